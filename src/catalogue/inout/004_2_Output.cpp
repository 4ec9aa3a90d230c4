/*
 * Describes a stereo sink with a level, a mute-style toggle and a choice of destination.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType004()
{
    // The selector passes its caption count of 3 explicitly, and it must agree with the range 0 to
    // 2: 0 is "1/2", 1 is "3/4" and 2 is "CVA". The toggle captioned "M" drives the parameter
    // named bypass.
    static const QORModuleDefinition d = QORCatalogueEntry ("2 Output", "2 Output", 3, { 1.40625, 0.34375, 0.09375, 0.09375, 0, 0.375 })
        .param (0, "volume", 7, 0, 127, 115, { F::plainValue })
        .param (1, "out", 2, 0, 2, 0, { F::plainValue })
        .param (2, "bypass", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 173, 22, "---")
        .input (1, S::audio, 200, 22, "---")
        .label (7, 25, 48, 9, -1, { "Destination" })
        .label (175, 11, 32, 9, -1, { "Mix Bus" })
        .label (166, 25, 8, 9, -1, { "L" })
        .label (192, 25, 8, 9, -1, { "R" })
        .label (223, 3, 24, 9, -1, { "Level" })
        .knob (220, 12, 29, 29, 0)
        .selector (59, 21, 76, 15, 1, { "1/2", "3/4", "CVA" }, 3, horizontal())
        .toggle (140, 21, 15, 15, 2, { "M" }, 0);
    return d;
}
