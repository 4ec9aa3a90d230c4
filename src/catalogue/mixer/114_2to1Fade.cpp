/*
 * Describes a fader between two audio inputs with one output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType114()
{
    // One parameter governs the balance, so there are no separate input levels; it starts at 64,
    // the middle of its range.
    static const QORModuleDefinition d = QORCatalogueEntry ("2to1Fade", "2 in to 1 out fader", 2,
                                                            { 0.78125, 0.21875, 0.09375, 0, 0.875, 0.28125 })
        .param (0, "fade", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::audio, 164, 8, "---")
        .input (1, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .label (158, 11, 4, 9, -1, { "1" })
        .label (193, 11, 4, 9, -1, { "2" })
        .knob (109, 5, 19, 19, 0);
    return d;
}
