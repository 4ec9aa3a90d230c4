/*
 * Describes a low pass filter with a choice of three slopes, key tracking and two control inputs
 * for frequency modulation. Knobs 3 and 4 sit beside inputs 0 and 1 and set how much of each is
 * applied. Slope and bypass have no knob; a selector and a toggle serve them.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType092()
{
    // The slope range 0 to 2 has to match the three captions: 0 is "12", 1 is "18" and the default
    // 2 is "24". The custom view is bound to slope (5) and also lists frequency (0) and resonance
    // (2).
    static const QORModuleDefinition d = QORCatalogueEntry ("FilterF", "Filter F, 24dB classic LP filter", 6,
                                                            { 5.53125, 2.0, 0.6875, 0.6875, 0.875, 0.59375 })
        .param (0, "frequency", 7, 0, 127, 60, { F::cutoffFrequency, F::cutoffNoteName }, 0)
        .param (1, "kbt", 7, 0, 127, 64, { F::plainValue })
        .param (2, "resonance", 7, 0, 127, 0, { F::plainValue })
        .param (3, "freqMod1", 7, 0, 127, 0, { F::plainValue })
        .param (4, "freqMod2", 7, 0, 127, 0, { F::plainValue })
        .param (5, "slope", 2, 0, 2, 2, { F::plainValue })
        .param (6, "bypass", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::control, 8, 32, "Freq mod:1")
        .input (1, S::control, 8, 60, "Freq mod:2")
        .input (2, S::audio, 200, 71, "in")
        .output (0, S::audio, 238, 71, "out")
        .label (109, 3, 76, 9, -1, { "Classic LP filter" })
        .label (64, 19, 19, 9, -1, { "Freq" })
        .label (107, 31, 17, 9, -1, { "KBT" })
        .label (153, 19, 15, 9, -1, { "Res" })
        .label (204, 41, 30, 9, -1, { "dB/Oct" })
        .valueDisplay (51, 29, 48, 15, 0, { " 0" })
        .valueDisplay (148, 29, 25, 15, 2, { " 0" })
        .knob (60, 47, 29, 29, 0)
        .knob (105, 47, 21, 21, 1)
        .knob (146, 47, 29, 29, 2)
        .knob (27, 30, 19, 19, 3)
        .knob (27, 57, 19, 19, 4)
        .selector (189, 50, 61, 15, 5, { "12", "18", "24" }, countOfGiven, horizontal())
        .toggle (222, 70, 15, 15, 6, { "B" }, 0)
        .customView (191, 3, 56, 36, 5, {}, countOfGiven, sub (Sub::filterF).extra ({ 0, 2 }));
    return d;
}
