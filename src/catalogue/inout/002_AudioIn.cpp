/*
 * Describes a stereo audio source with a level meter and nothing to adjust.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType002()
{
    // The meter is bound to no parameter (-1), and the scale figures from 30 to 0 are separate
    // labels placed over its area, so moving the meter means moving them too. The flag pair false,
    // true occurs in the entries with a meter.
    static const QORModuleDefinition d = QORCatalogueEntry ("AudioIn", "Audio In", 2, { 2.2, 1, 1, 1, 2, 1 }, false, true)
        .output (0, S::audio, 222, 13, "--- ")
        .output (1, S::audio, 238, 13, "--- ")
        .label (90, 3, 18, 9, -1, { "Left" })
        .label (90, 17, 21, 9, -1, { "Right" })
        .label (114, 11, 9, 9, -1, { "30" })
        .label (127, 11, 9, 9, -1, { "20" })
        .label (141, 11, 7, 9, -1, { "10" })
        .label (155, 11, 4, 9, -1, { "7" })
        .label (165, 11, 4, 9, -1, { "5" })
        .label (175, 11, 4, 9, -1, { "3" })
        .label (186, 11, 4, 9, -1, { "2" })
        .label (196, 11, 4, 9, -1, { "1" })
        .label (205, 11, 4, 9, -1, { "0" })
        .label (226, 4, 6, 9, -1, { "L" })
        .label (242, 4, 6, 9, -1, { "R" })
        .meter (116, 3, 101, 28, -1, {}, 0, meter (M::stereoLevel));
    return d;
}
