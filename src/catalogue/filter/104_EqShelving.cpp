/*
 * Describes a shelving equaliser whose mode parameter decides between the low and the high shelf.
 * It is laid out much like EqMid, with a two-way selector in place of the bandwidth knob.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType104()
{
    // Mode 0 lines up with "Lo", the default, and 1 with "Hi". The view's extras are again 1 and
    // 2, but here 2 is the mode and not a bandwidth.
    static const QORModuleDefinition d = QORCatalogueEntry ("EqShelving", "Hi and lo shelving eq", 4,
                                                            { 2.4375, 0.5625, 0.21875, 0.15625, 0.875, 0.46875 }, true, false)
        .param (0, "frequency", 7, 0, 127, 60, { F::eqFrequency })
        .param (1, "gain", 7, 0, 127, 64, { F::eqGain })
        .param (2, "mode", 1, 0, 1, 0, { F::plainValue })
        .param (3, "bypass", 1, 0, 1, 0, { F::plainValue })
        .param (4, "inLevel", 7, 0, 127, 127, { F::plainValue })
        .input (0, S::audio, 200, 41, "in")
        .output (0, S::audio, 238, 41, "out")
        .label (53, 20, 19, 9, -1, { "Freq" })
        .label (115, 4, 17, 9, -1, { "Gain" })
        .valueDisplay (40, 30, 45, 15, 0, { " 0" })
        .valueDisplay (100, 14, 47, 15, 1, { " 0" })
        .knob (6, 23, 29, 29, 0)
        .knob (114, 31, 21, 21, 1)
        .selector (159, 4, 21, 29, 2, { "Lo", "Hi" })
        .toggle (221, 40, 15, 15, 3, { "B" }, 0)
        .knob (175, 36, 19, 19, 4)
        .customView (195, 2, 56, 31, 0, {}, countOfGiven, sub (Sub::eqShelving).extra ({ 1, 2 }))
        .led (241, 33, 7, 7);
    return d;
}
