/*
 * Describes a portamento module laid out like PortamentoB, but with its logic input captioned On.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType048()
{
    // The two entries differ in their resource figures too, so one cannot stand in for the other.
    static const QORModuleDefinition d = QORCatalogueEntry ("PortamentoA", "Portamento A", 2,
                                                            { 0.46875, 0.4375, 0.09375, 0.21875, 0.875, 0.28125 })
        .param (0, "time", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::control, 200, 8, "---")
        .input (1, S::logic, 178, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .label (99, 10, 20, 9, -1, { "Time" })
        .label (164, 10, 11, 9, -1, { "On" })
        .knob (122, 5, 19, 19, 0);
    return d;
}
