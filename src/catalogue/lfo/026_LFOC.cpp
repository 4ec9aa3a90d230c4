/*
 * Describes a reduced low frequency oscillator with waveform, range, mono and mute settings but no
 * phase, key tracking or reset input. It still offers a slave output beside the normal one.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType026()
{
    // Mute is parameter 5 here but 7 in LFOA, so indices don't carry over between the oscillators.
    // The five image names cover waveform values 0 to 4, and countOfGiven fills the count position
    // so that the image and horizontal options can follow it.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("LFOC", "LFO C", 4, { 1.46875, 1.0625, 0.5, 0.15625, 1.75, 0.5 }, true, false)
            .param (0, "rate", 7, 0, 127, 64, { F::lfoRate }, 0)
            .param (1, "range", 2, 0, 2, 1, { F::plainValue })
            .param (2, "waveform", 3, 0, 4, 0, { F::plainValue })
            .param (3, "rateMod", 7, 0, 4, 0, { F::plainValue })
            .param (4, "mono", 1, 0, 1, 0, { F::plainValue })
            .param (5, "mute", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::control, 29, 38, "Rate mod")
            .output (0, S::control, 238, 42, "out")
            .output (1, S::slave, 4, 42, "Slave out")
            .label (4, 32, 13, 9, -1, { "Slv" })
            .label (25, 27, 19, 9, -1, { "Rate" })
            .label (103, 10, 19, 9, -1, { "Rate" })
            .valueDisplay (49, 17, 47, 15, 0, { " 0" }, countOfGiven, extra ({ 1 }).unusedExtras (0))
            .knob (98, 20, 29, 29, 0)
            .knob (48, 35, 19, 19, 3)
            .toggle (222, 41, 15, 15, 5, { "M" }, 0)
            .selector (156, 5, 96, 15, 2, { "wf_sine", "wf_tri", "wf_saw", "wf_saw_inv", "wf_square" }, countOfGiven,
                       images().horizontal())
            .toggle (178, 31, 28, 15, 4, { "Mono" }, 0)
            .selector (131, 9, 21, 43, 1, { "Sub", "Lo", "Hi" })
            .led (241, 33, 7, 7, -1);
    return d;
}
