/*
 * Describes a logic inverter; it has no parameters, so the entry holds just its input and output
 * and no widgets.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType070()
{
    static const QORModuleDefinition d = QORCatalogueEntry ("LogicInv", "Logic inverter", 2,
                                                            { 0.1875, 0.1875, 0.09375, 0, 0.875, 0.25 })
        .input (0, S::logic, 200, 8, "---")
        .output (0, S::logic, 238, 8, "--- ");
    return d;
}
