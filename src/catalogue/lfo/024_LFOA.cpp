/*
 * Describes a low frequency oscillator with a selectable waveform, rate range, phase, key tracking
 * and mute. It can be modulated in rate, reset by a logic signal, and can drive slave oscillators
 * through an output of its own signal kind. Knobs, selectors and displays meet in the shared
 * parameter indices.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType024()
{
    // Output 0 is the slave signal and output 1 the waveform, the reverse of LFOB and LFOC. The
    // rate display is bound to rate (0) and also lists range (1). The waveform selector treats its
    // captions as image names, so value 3 goes with "wf_saw_inv". The custom view joins waveform
    // (2) with phase (6).
    static const QORModuleDefinition d =
        QORCatalogueEntry ("LFOA", "LFO A", 5, { 1.78125, 2.375, 0.5625, 0.21875, 1.75, 10.625 }, true, false)
            .param (0, "rate", 7, 0, 127, 64, { F::lfoRate }, 0)
            .param (1, "range", 2, 0, 2, 1, { F::plainValue })
            .param (2, "waveform", 3, 0, 4, 0, { F::plainValue })
            .param (3, "rateMod", 7, 0, 127, 0, { F::plainValue })
            .param (4, "mono", 1, 0, 1, 0, { F::plainValue })
            .param (5, "rateKbt", 7, 0, 127, 64, { F::plainValue })
            .param (6, "phase", 7, 0, 127, 64, { F::phaseDegrees }, 0)
            .param (7, "mute", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::control, 24, 50, "---")
            .input (1, S::logic, 7, 27, "---")
            .output (0, S::slave, 7, 57, "--- ")
            .output (1, S::control, 238, 57, "--- ")
            .label (5, 16, 16, 9, -1, { "Rst" })
            .label (6, 46, 15, 9, -1, { "Slv" })
            .label (24, 21, 21, 9, -1, { "Rate" })
            .label (21, 39, 21, 9, -1, { "Rate" })
            .label (139, 2, 24, 9, -1, { "Phase" })
            .label (128, 30, 19, 9, -1, { "KBT" })
            .valueDisplay (46, 18, 47, 15, 0, { " 0" }, countOfGiven, extra ({ 1 }).unusedExtras (0))
            .valueDisplay (136, 11, 33, 15, 6, { " 0" })
            .knob (66, 37, 29, 29, 0)
            .selector (100, 23, 21, 43, 1, { "Sub", "Lo", "Hi" })
            .selector (156, 32, 96, 15, 2, { "wf_sine", "wf_tri", "wf_saw", "wf_saw_inv", "wf_square" }, countOfGiven,
                       images().horizontal())
            .knob (43, 47, 19, 19, 3)
            .toggle (96, 4, 28, 15, 4, { "Mono" }, 0)
            .knob (127, 46, 21, 21, 5)
            .knob (173, 5, 21, 21, 6)
            .toggle (222, 56, 15, 15, 7, { "M" }, 0)
            .led (241, 49, 7, 7, -1)
            .customView (200, 5, 49, 20, 2, {}, countOfGiven, sub (Sub::lfoA).extra ({ 6 }).unusedExtras (0))
            .defaultMarker (133, 40, 9, 5, 5);
    return d;
}
