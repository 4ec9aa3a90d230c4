/*
 * Describes a noise source with one audio output, a color setting and no inputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType031()
{
    // Color starts at 0, and the captions beside the knob name its ends, White and Colored.
    static const QORModuleDefinition d = QORCatalogueEntry ("Noise", "Noise generator", 2, { 1.65625, 0.40625, 0.28125, 0.15625, 0.875, 0.28125 })
        .param (0, "color", 7, 0, 127, 0, { F::plainValue })
        .output (0, S::audio, 238, 8, "out")
        .label (117, 16, 25, 9, -1, { "White" })
        .label (169, 16, 31, 9, -1, { "Colored" })
        .knob (146, 4, 21, 21, 0);
    return d;
}
