/*
 * Describes a 24dB filter with a selectable type and slope, two frequency modulation inputs and
 * one for resonance. Each modulation input has a knob next to it for its depth. A custom view
 * brings together the settings that make up the response.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType051()
{
    // Input and parameter numbers don't run in step: frequency modulation uses input 0 with
    // parameter 2 and input 3 with parameter 8, resonance modulation uses input 1 with parameter
    // 5, and the signal itself enters at input 2. The slope defaults to 1, the second caption,
    // "24". The view is bound to slope (7) and also lists frequency (3), resonance (6) and type
    // (0).
    static const QORModuleDefinition d = QORCatalogueEntry ("FilterE", "Filter E, 24dB filter", 6,
                                                            { 6.625, 1.46875, 0.5625, 0.625, 0.875, 0.75 })
        .param (0, "filterType", 2, 0, 3, 0, { F::plainValue })
        .param (1, "gainControl", 1, 0, 1, 1, { F::plainValue })
        .param (2, "frequencyMod", 7, 0, 127, 0, { F::plainValue })
        .param (3, "frequency", 7, 0, 127, 60, { F::cutoffFrequency, F::cutoffNoteName }, 0)
        .param (4, "kbt", 7, 0, 127, 64, { F::plainValue })
        .param (5, "resonanceMod", 7, 0, 127, 0, { F::plainValue })
        .param (6, "resonance", 7, 0, 127, 0, { F::plainValue })
        .param (7, "slope", 1, 0, 1, 1, { F::plainValue })
        .param (8, "frequencyMod2", 7, 0, 127, 0, { F::plainValue })
        .param (9, "bypass", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 8, 41, "Freq mod:1")
        .input (1, S::audio, 148, 67, "Res mod")
        .input (2, S::audio, 200, 73, "in")
        .input (3, S::audio, 8, 65, "Freq mod:2")
        .output (0, S::audio, 238, 73, "out")
        .label (159, 6, 15, 9, -1, { "Res" })
        .label (24, 21, 19, 9, -1, { "Freq" })
        .label (89, 42, 17, 9, -1, { "KBT" })
        .label (208, 40, 30, 9, -1, { "dB/Oct" })
        .valueDisplay (45, 19, 48, 15, 3, { " 0" })
        .valueDisplay (165, 15, 25, 15, 6, { " 0" })
        .selector (115, 21, 21, 58, 0, { "LP", "BP", "HP", "BR" })
        .toggle (142, 15, 22, 15, 1, { "GC" }, 0)
        .knob (27, 38, 19, 19, 2)
        .knob (54, 35, 29, 29, 3)
        .knob (87, 58, 21, 21, 4)
        .knob (167, 64, 19, 19, 5)
        .knob (153, 31, 29, 29, 6)
        .selector (202, 50, 41, 15, 7, { "12", "24" }, countOfGiven, horizontal())
        .knob (27, 63, 19, 19, 8)
        .customView (195, 3, 55, 36, 7, {}, countOfGiven, sub (Sub::filterE).extra ({ 3, 6, 0 }))
        .toggle (222, 72, 15, 15, 9, { "B" }, 0);
    return d;
}
