/*
 * Describes a keyboard source that reports the latest note, its velocities and a gate for the
 * whole patch.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType063()
{
    // The last two captions contain a line break, which is why their labels are 21 high instead of
    // 9.
    static const QORModuleDefinition d = QORCatalogueEntry ("KbdPatch1", "Keyboard Patch", 3, { 0, 0, 0, 0, 4, 1 })
        .output (0, S::control, 42, 27, "--- ")
        .output (1, S::logic, 104, 27, "--- ")
        .output (2, S::control, 166, 27, "--- ")
        .output (3, S::control, 228, 27, "--- ")
        .label (22, 17, 50, 9, -1, { "Latest note" })
        .label (88, 17, 46, 9, -1, { "Patch gate" })
        .label (159, 6, 28, 21, -1, { "Latest\nvel on" })
        .label (221, 6, 28, 21, -1, { "Latest\nrel vel" });
    return d;
}
