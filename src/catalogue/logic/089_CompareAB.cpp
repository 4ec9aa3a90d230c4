/*
 * Describes a comparator of two control inputs with a logic output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType089()
{
    // Input 0 sits beside A and input 1 beside B, so swapping them would reverse the captioned
    // test.
    static const QORModuleDefinition d = QORCatalogueEntry ("CompareAB", "Compare", 2,
                                                            { 0.1875, 0.1875, 0, 0, 0.875, 0.25 })
        .input (0, S::control, 160, 8, "---")
        .input (1, S::control, 190, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .label (150, 11, 10, 9, -1, { "A" })
        .label (182, 11, 10, 9, -1, { "B" })
        .label (212, 11, 24, 9, -1, { "A>=B" });
    return d;
}
