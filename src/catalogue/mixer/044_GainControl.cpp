/*
 * Describes a gain controller that multiplies two audio inputs into one output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType044()
{
    // Input 0 is the one beside the Control caption. The shift toggle names a picture, not text,
    // which is why it passes images().
    static const QORModuleDefinition d = QORCatalogueEntry ("GainControl", "Gain controller (multiply)", 2,
                                                            { 0.78125, 0.21875, 0.09375, 0, 0.875, 0.28125 })
        .param (0, "shift", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 134, 8, "---")
        .input (1, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .label (99, 11, 30, 9, -1, { "Control" })
        .toggle (159, 7, 25, 15, 0, { "lev_shift_up" }, 1, images());
    return d;
}
