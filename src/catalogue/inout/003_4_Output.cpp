/*
 * Describes a sink that takes four audio inputs to the mix bus under a single level.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType003()
{
    // One volume parameter, starting at 115 of 127, serves all four inputs; there is no level for
    // a single channel. The labels "1" to "4" match inputs 0 to 3.
    static const QORModuleDefinition d = QORCatalogueEntry ("4 Output", "4 Output", 3, { 2.0328125, 0.46875, 0.09375, 0, 0, 0.28125 })
        .param (0, "volume", 7, 0, 127, 115, { F::plainValue })
        .input (0, S::audio, 110, 21, "---")
        .input (1, S::audio, 140, 21, "---")
        .input (2, S::audio, 170, 21, "---")
        .input (3, S::audio, 200, 21, "---")
        .label (223, 3, 24, 9, -1, { "Level" })
        .label (71, 24, 32, 9, -1, { "Mix bus" })
        .label (114, 11, 6, 9, -1, { "1" })
        .label (144, 11, 6, 9, -1, { "2" })
        .label (174, 11, 6, 9, -1, { "3" })
        .label (204, 11, 6, 9, -1, { "4" })
        .knob (220, 12, 29, 29, 0);
    return d;
}
