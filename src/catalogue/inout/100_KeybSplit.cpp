/*
 * Describes a keyboard splitter that takes note, gate and velocity in and offers the same three
 * signals out. Two parameters, shown as note names, set the lower and upper limits.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType100()
{
    // Inputs and outputs pair up by index, signal kind and height: index 1 is the logic gate at
    // height 15 on both sides. Changing one side alone would break that pairing.
    static const QORModuleDefinition d = QORCatalogueEntry ("KeybSplit", "Keyboard Split", 3, { 0.79, 1, 1, 1, 3, 1 })
        .param (0, "lower", 7, 0, 127, 64, { F::noteName }, 0)
        .param (1, "upper", 7, 0, 127, 64, { F::noteName }, 0)
        .input (0, S::control, 200, 2, "---")
        .input (1, S::logic, 200, 15, "---")
        .input (2, S::control, 200, 28, "---")
        .output (0, S::control, 238, 2, "--- ")
        .output (1, S::logic, 238, 15, "--- ")
        .output (2, S::control, 238, 28, "--- ")
        .label (90, 5, 25, 9, -1, { "Lower" })
        .label (131, 5, 24, 9, -1, { "Upper" })
        .label (216, 5, 20, 9, -1, { "Note" })
        .label (216, 18, 20, 9, -1, { "Gate" })
        .label (219, 31, 12, 9, -1, { "Vel" })
        .valueDisplay (55, 18, 32, 15, 0, { " 0" })
        .valueDisplay (155, 18, 32, 15, 1, { " 0" })
        .knob (92, 15, 21, 21, 0)
        .knob (131, 15, 21, 21, 1);
    return d;
}
