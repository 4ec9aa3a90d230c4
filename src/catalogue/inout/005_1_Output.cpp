/*
 * Describes a mono sink that sends its one input to one of six destinations.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType005()
{
    // Range, captions and explicit count must change together: values 0 to 5 cover six captions,
    // so 3 is "4" and 4 is "L".
    static const QORModuleDefinition d = QORCatalogueEntry ("1 Output", "1 Output", 3, { 1.28125, 0.3125, 0.09375, 0.09375, 0, 0.375 })
        .param (0, "volume", 7, 0, 127, 115, { F::plainValue })
        .param (1, "out", 3, 0, 5, 0, { F::plainValue })
        .param (2, "bypass", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 200, 22, "---")
        .label (7, 25, 19, 9, -1, { "Dest" })
        .label (199, 12, 14, 9, -1, { "Mix" })
        .label (223, 3, 24, 9, -1, { "Level" })
        .knob (220, 12, 29, 29, 0)
        .selector (33, 21, 133, 15, 1, { "1", "2", "3", "4", "L", "R" }, 6, horizontal())
        .toggle (172, 21, 15, 15, 2, { "M" }, 0);
    return d;
}
