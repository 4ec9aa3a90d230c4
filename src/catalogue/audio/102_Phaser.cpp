/*
 * Describes a phaser with eleven parameters, an audio input, two control inputs and one output.
 * Controls are listed by panel position, not by parameter number, so the index at the end of a
 * control is what links it to its setting. The custom view draws on three of those settings at
 * once.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType102()
{
    // Peaks is stored as 0 to 5 and shown one higher, so the default 2 reads as 3. The custom view
    // takes peaks (6) first, then feedback (5) and spread (7) as extras. The default marker is
    // centred over the feedback knob: 155 + 4.5 and 149 + 10.5 both give 159.5, so the two must
    // move together.
    static const QORModuleDefinition d = QORCatalogueEntry ("Phaser", "Phaser", 7,
                                                            { 12.5625, 3.40625, 1.15625, 1.09375, 0.875, 0.78125 })
        .param (0, "rate", 7, 0, 127, 60, { F::lfoRate })
        .param (1, "lfo", 1, 0, 1, 1, { F::plainValue })
        .param (2, "centerFreqMod", 7, 0, 127, 0, { F::plainValue })
        .param (3, "centerFreq", 7, 0, 127, 64, { F::phaserFrequency })
        .param (4, "spreadMod", 7, 0, 127, 0, { F::plainValue })
        .param (5, "feedback", 7, 0, 127, 64, { F::plainValue })
        .param (6, "peaks", 3, 0, 5, 2, { F::valuePlusOne })
        .param (7, "spread", 7, 0, 127, 64, { F::plainValue })
        .param (8, "bypass", 1, 0, 1, 0, { F::plainValue })
        .param (9, "depth", 7, 0, 127, 64, { F::plainValue })
        .param (10, "inLevel", 7, 0, 127, 127, { F::plainValue })
        .input (0, S::audio, 198, 86, "---")
        .input (1, S::control, 89, 83, "---")
        .input (2, S::control, 209, 55, "---")
        .output (0, S::audio, 238, 86, "--- ")
        .label (20, 25, 19, 9, -1, { "Rate" })
        .label (55, 25, 34, 9, -1, { "Depth" })
        .label (85, 11, 51, 9, -1, { "Center Freq" })
        .label (144, 14, 31, 9, -1, { "FeedBk" })
        .label (142, 65, 33, 9, -1, { "Peaks" })
        .label (180, 41, 29, 9, -1, { "Spread" })
        .valueDisplay (6, 35, 46, 15, 0, { " 0" })
        .valueDisplay (86, 21, 50, 15, 3, { " 0" })
        .valueDisplay (142, 78, 13, 15, 6, { "0" })
        .knob (14, 54, 29, 29, 0)
        .toggle (53, 78, 25, 15, 1, { "LFO" }, 0)
        .knob (56, 38, 21, 21, 9)
        .knob (93, 40, 29, 29, 3)
        .knob (108, 80, 19, 19, 2)
        .knob (149, 30, 21, 21, 5)
        .stepper (157, 75, 11, 21, 6)
        .knob (183, 51, 21, 21, 7)
        .toggle (220, 85, 15, 15, 8, { "B" }, 0)
        .knob (227, 53, 19, 19, 4)
        .knob (173, 81, 19, 19, 10)
        .defaultMarker (155, 24, 9, 5, 5)
        .customView (188, 3, 64, 34, 6, {}, countOfGiven, sub (Sub::phaser).extra ({ 5, 7 }));
    return d;
}
