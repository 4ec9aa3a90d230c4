/*
 * Describes a one-parameter audio module whose single setting is stepped by a button pair and read
 * from a display.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType054()
{
    // Values 0 to 12 make 13 steps, so parameter 0 takes 4 bits.
    static const QORModuleDefinition d = QORCatalogueEntry ("Quantizer", "Quantizer", 2,
                                                            { 0.53125, 0.15625, 0.09375, 0, 0.875, 0.28125 })
        .param (0, "bits", 4, 0, 12, 12, { F::quantizerBits })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .label (119, 12, 16, 9, -1, { "Bits" })
        .valueDisplay (139, 8, 32, 15, 0, { " 0" })
        .stepper (173, 5, 11, 21, 0);
    return d;
}
