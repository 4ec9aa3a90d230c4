/*
 * Describes a stereo expander with a side-chain input, six continuous settings and three switches.
 * Each continuous setting has a display with its knob below, both carrying the same parameter
 * index. The meter and the LED are not tied to a parameter, as they show what the running module
 * reports.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

// Both flags are set, as for the compressor whose panel this shares: the instrument's light and
// meter reports count every module with an LED or a meter, so a clear flag here would shift each
// later value in those reports onto the wrong module.
const QORModuleDefinition& moduleType105()
{
    // Threshold runs 0 to 84 and gate 0 to 66, yet both use the same level format, so a change to
    // that format affects both readings. All six continuous settings take 7 bits, although three
    // of them stop short of 127. The row of figures from 60 to 3 is a plain label placed over the
    // meter: it spans 146 to 250 and the meter 150 to 250, so moving or resizing one without the
    // other makes the scale misread.
    static const QORModuleDefinition d = QORCatalogueEntry ("Expander", "Expander", 7,
                                                            { 8.28125, 1.8125, 0.6875, 0.625, 1.75, 0.6875 }, true, true)
        .param (0, "attack", 7, 0, 127, 0, { F::attackTime })
        .param (1, "release", 7, 0, 127, 20, { F::dynamicsReleaseTime })
        .param (2, "treshold", 7, 0, 84, 24, { F::expanderLevel })
        .param (3, "ratio", 7, 0, 66, 20, { F::ratio })
        .param (4, "gate", 7, 0, 66, 0, { F::expanderLevel })
        .param (5, "hold", 7, 0, 127, 0, { F::holdTime })
        .param (6, "sideChainActivation", 1, 0, 1, 0, { F::plainValue })
        .param (7, "sideChainMonitor", 1, 0, 1, 0, { F::plainValue })
        .param (8, "bypass", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 4, 18, "in L")
        .input (1, S::audio, 4, 35, "in R")
        .input (2, S::audio, 30, 18, "in SC")
        .output (0, S::audio, 238, 68, "out L")
        .output (1, S::audio, 238, 87, "out R")
        .label (19, 21, 10, 9, -1, { "L" })
        .label (19, 38, 10, 9, -1, { "R" })
        .label (45, 21, 42, 9, -1, { "Side chain" })
        .label (160, 5, 70, 9, -1, { "Gain reduction dB" })
        .label (166, 35, 50, 9, -1, { "Gate Active" })
        .label (6, 53, 30, 9, -1, { "Attack" })
        .label (42, 53, 32, 9, -1, { "Release" })
        .label (82, 53, 31, 9, -1, { "Tresh." })
        .label (122, 53, 21, 9, -1, { "Ratio" })
        .label (162, 53, 19, 9, -1, { "Gate" })
        .label (202, 53, 17, 9, -1, { "Hold" })
        .label (231, 71, 10, 9, -1, { "L" })
        .label (231, 89, 10, 9, -1, { "R" })
        .label (146, 21, 104, 9, -1, { "60 48 36 30 24 18 12 9 6 3" })
        .valueDisplay (2, 62, 38, 15, 0, { " 0" })
        .valueDisplay (42, 62, 35, 15, 1, { " 0" })
        .valueDisplay (79, 62, 37, 15, 2, { " 0" })
        .valueDisplay (118, 62, 30, 15, 3, { " 0" })
        .valueDisplay (154, 62, 37, 15, 4, { " 0" })
        .valueDisplay (193, 62, 37, 15, 5, { " 0" })
        .knob (10, 78, 21, 21, 0)
        .knob (49, 78, 21, 21, 1)
        .knob (87, 78, 21, 21, 2)
        .knob (122, 78, 21, 21, 3)
        .knob (162, 78, 21, 21, 4)
        .knob (201, 78, 21, 21, 5)
        .toggle (31, 35, 25, 15, 6, { "Act" }, 0)
        .toggle (66, 35, 25, 15, 7, { "Mon" }, 0)
        .toggle (237, 52, 15, 15, 8, { "B" }, 0)
        .meter (150, 15, 100, 5, -1, {}, countOfGiven, meter (M::stepIndicator))
        .led (220, 36, 7, 7);
    // The static is built on the first call, once even if threads race, and later calls return the
    // same object.
    return d;
}
