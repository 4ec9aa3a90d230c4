/*
 * Describes the smallest filter entry here: one audio path and one frequency parameter.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType086()
{
    // The display and the knob are both bound to parameter 0, so they present the same value,
    // formatted by a single format rather than a pair.
    static const QORModuleDefinition d = QORCatalogueEntry ("FilterA", "Filter A, 6dB static LP filter", 2,
                                                            { 0.65625, 0.1875, 0.09375, 0.09375, 0.875, 0.28125 })
        .param (0, "frequency", 7, 0, 127, 64, { F::filterFrequency }, 0)
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .label (218, 4, 15, 9, -1, { "6dB" })
        .valueDisplay (110, 7, 50, 15, 0, { " 0" })
        .knob (165, 5, 19, 19, 0);
    return d;
}
