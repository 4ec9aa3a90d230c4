/*
 * Describes a slave oscillator with waveform, phase, mono and mute settings. It follows a master
 * through its slave input and can be reset by a logic signal. The rate can be shown as a ratio or
 * as an absolute rate.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType080()
{
    // It uses the same lfoA view as LFOA, bound to waveform (2) here too, but phase is parameter 1
    // in this module and 6 in that one, so the extra list differs.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("LFOSlvA", "LFO Slave A", 4, { 1.21875, 1.90625, 0.4375, 0.21875, 0.875, 0.5 }, true, false)
            .param (0, "rate", 7, 0, 127, 64, { F::frequencyRatio, F::lfoRate })
            .param (1, "phase", 7, 0, 127, 64, { F::phaseDegrees })
            .param (2, "waveform", 3, 0, 4, 0, { F::plainValue })
            .param (3, "mono", 1, 0, 1, 0, { F::plainValue })
            .param (4, "mute", 1, 0, 1, 0, { F::plainValue })
            .custom (0, 1, 0, 0)
            .input (0, S::slave, 7, 21, "Master in")
            .input (1, S::logic, 7, 42, "Reset")
            .output (0, S::control, 238, 42, "out")
            .label (22, 24, 16, 9, -1, { "Mst" })
            .label (22, 46, 13, 9, -1, { "Rst" })
            .label (92, 11, 19, 9, -1, { "Rate" })
            .label (142, 3, 23, 9, -1, { "Phase" })
            .valueDisplay (40, 18, 48, 15, 0, { " 0" })
            .valueDisplay (139, 12, 21, 15, 1, { " 0" })
            .knob (88, 22, 29, 29, 0)
            .knob (173, 5, 21, 21, 1)
            .toggle (48, 40, 24, 15, 3, { "Mono" }, 0)
            .selector (122, 37, 96, 15, 2, { "wf_sine", "wf_tri", "wf_saw", "wf_saw_inv", "wf_square" }, countOfGiven,
                       images().horizontal())
            .toggle (222, 41, 15, 15, 4, { "M" }, 0)
            .led (241, 33, 7, 7, -1)
            .customView (200, 5, 49, 20, 2, {}, countOfGiven, sub (Sub::lfoA).extra ({ 1 }));
    // The reference stays valid until static objects are destroyed at program exit, so callers can
    // keep it without a copy.
    return d;
}
