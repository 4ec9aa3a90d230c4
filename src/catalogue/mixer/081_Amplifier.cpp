/*
 * Describes an amplifier with one input, one output and a gain setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType081()
{
    // Gain is kept as a raw 0 to 127 value and shown through amplifierGain, not as the plain
    // number.
    static const QORModuleDefinition d = QORCatalogueEntry ("Amplifier", "Amplifier", 2,
                                                            { 0.65625, 0.1875, 0.09375, 0, 0.875, 0.28125 })
        .param (0, "gain", 7, 0, 127, 64, { F::amplifierGain })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .valueDisplay (137, 7, 40, 15, 0, { " 0" })
        .knob (113, 5, 19, 19, 0);
    return d;
}
