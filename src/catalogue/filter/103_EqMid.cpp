/*
 * Describes a one-band parametric equaliser with frequency, gain and bandwidth, plus an input
 * level and a bypass. The first three have value displays and also feed the response view.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType103()
{
    // The view is bound to frequency (0) and lists gain (1) and bandwidth (2) as extras. In the
    // entries here the flag pair true, false goes with a panel that has an led, so keep the two
    // together when either changes.
    static const QORModuleDefinition d = QORCatalogueEntry ("EqMid", "Parametric Eq", 4,
                                                            { 3.34375, 1.0625, 0.34375, 0.5625, 0.875, 0.46875 }, true, false)
        .param (0, "frequency", 7, 0, 127, 60, { F::eqFrequency })
        .param (1, "gain", 7, 0, 127, 64, { F::eqGain })
        .param (2, "bandwidth", 7, 0, 127, 64, { F::eqBandwidth })
        .param (3, "bypass", 1, 0, 1, 0, { F::plainValue })
        .param (4, "inLevel", 7, 0, 127, 127, { F::plainValue })
        .input (0, S::audio, 200, 41, "in")
        .output (0, S::audio, 238, 41, "out")
        .label (53, 20, 19, 9, -1, { "Freq" })
        .label (104, 4, 17, 9, -1, { "Gain" })
        .label (149, 4, 15, 9, -1, { "BW" })
        .valueDisplay (40, 29, 45, 15, 0, { " 0" })
        .valueDisplay (91, 13, 40, 15, 1, { " 0" })
        .valueDisplay (135, 13, 40, 15, 2, { " 0" })
        .knob (7, 22, 29, 29, 0)
        .knob (101, 30, 21, 21, 1)
        .knob (144, 30, 21, 21, 2)
        .toggle (221, 40, 15, 15, 3, { "B" }, 0)
        .knob (175, 36, 19, 19, 4)
        .customView (195, 2, 56, 31, 0, {}, countOfGiven, sub (Sub::eqMid).extra ({ 1, 2 }))
        .led (241, 33, 7, 7);
    return d;
}
