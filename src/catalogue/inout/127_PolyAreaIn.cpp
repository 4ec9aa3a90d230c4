/*
 * Describes the stereo audio input of the poly area, with a level meter and a +6dB toggle.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType127()
{
    // The meter scale repeats the one in AudioIn with every figure moved 24 to the left, for
    // instance "30" from 114 to 90, which leaves room for the toggle at 196. The meter itself is
    // bound to no parameter; only the toggle uses parameter 0.
    static const QORModuleDefinition d = QORCatalogueEntry ("PolyAreaIn", "Poly Area In", 2, { 2.2, 1, 1, 1, 2, 1 }, false, true)
        .param (0, "+6db", 1, 0, 1, 0, { F::plainValue })
        .output (0, S::audio, 223, 13, "left")
        .output (1, S::audio, 238, 13, "right")
        .label (84, 3, 18, 9, -1, { "L" })
        .label (84, 17, 21, 9, -1, { "R" })
        .label (90, 11, 9, 9, -1, { "30" })
        .label (103, 11, 9, 9, -1, { "20" })
        .label (117, 11, 7, 9, -1, { "10" })
        .label (131, 11, 4, 9, -1, { "7" })
        .label (141, 11, 4, 9, -1, { "5" })
        .label (151, 11, 4, 9, -1, { "3" })
        .label (162, 11, 4, 9, -1, { "2" })
        .label (172, 11, 4, 9, -1, { "1" })
        .label (181, 11, 4, 9, -1, { "0" })
        .label (227, 4, 6, 9, -1, { "L" })
        .label (242, 4, 6, 9, -1, { "R" })
        .meter (93, 3, 101, 28, -1, {}, 0, meter (M::stereoLevel))
        .toggle (196, 12, 26, 15, 0, { "+6dB" }, 0);
    return d;
}
