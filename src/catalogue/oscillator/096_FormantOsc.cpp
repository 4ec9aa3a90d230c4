/*
 * Describes a formant oscillator with tuning, a timbre setting, two pitch modulation inputs, a
 * timbre modulation input, an audio output and a slave output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType096()
{
    // Pitch modulation inputs 0 and 1 take their depths from parameters 5 and 6, while the timbre
    // input has no depth parameter. There are two displays: one bound to pitch, index 0, and one
    // to timbre, index 4, which has its own formatter instead of plainValue. Widget order differs
    // from parameter order, so go by the index.
    static const QORModuleDefinition d = QORCatalogueEntry ("FormantOsc", "Formant Osc", 4, { 9.0625, 2.53125, 0.5625, 0.5, 1.75, 0.59375 })
        .param (0, "Coarse", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "KBT", 1, 0, 1, 1, { F::plainValue })
        .param (3, "mute", 1, 0, 1, 0, { F::plainValue })
        .param (4, "timbre", 7, 0, 127, 0, { F::timbre }, 0)
        .param (5, "pitch mod:1", 7, 0, 127, 0, { F::plainValue })
        .param (6, "pitch mod:2", 7, 0, 127, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::control, 7, 36, "Pitch mod:1")
        .input (1, S::control, 48, 36, "Pitch mod:2")
        .input (2, S::control, 156, 15, "Timbre mod")
        .output (0, S::audio, 238, 42, "out")
        .output (1, S::slave, 156, 42, "Slave out")
        .label (7, 16, 19, 9, -1, { "Freq" })
        .label (94, 16, 29, 9, -1, { "Coarse" })
        .label (130, 16, 17, 9, -1, { "Fine" })
        .label (156, 32, 12, 9, -1, { "Slv" })
        .label (174, 5, 30, 9, -1, { "Timbre" })
        .valueDisplay (33, 18, 55, 15, 0, { " 0" })
        .valueDisplay (172, 14, 32, 15, 4, { " 0" })
        .toggle (181, 38, 25, 15, 2, { "KBT" }, 0)
        .toggle (222, 41, 15, 15, 3, { "M" }, 0)
        .knob (207, 11, 21, 21, 4)
        .knob (26, 34, 19, 19, 5)
        .knob (67, 34, 19, 19, 6)
        .knob (94, 25, 29, 29, 0)
        .knob (128, 33, 21, 21, 1)
        .defaultMarker (135, 27, 9, 5, 1);
    return d;
}
