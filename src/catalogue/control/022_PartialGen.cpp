/*
 * Describes a one-in, one-out control module with a single range setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType022()
{
    // The range starts at its maximum, 127. Display and knob both name parameter 0, so they stay
    // in step.
    static const QORModuleDefinition d = QORCatalogueEntry ("PartialGen", "Partial generator", 2,
                                                            { 0.59375, 0.53125, 0.28125, 2.1875, 0.875, 0.28125 })
        .param (0, "range", 7, 0, 127, 127, { F::partialRange })
        .input (0, S::control, 200, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .valueDisplay (115, 7, 45, 15, 0, { " 0" })
        .knob (165, 5, 19, 19, 0);
    return d;
}
