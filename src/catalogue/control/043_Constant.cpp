/*
 * Describes a control source with no inputs: a value and a unipolar switch feed one output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType043()
{
    // The display also receives parameter 1 as an extra, so its reading can depend on the unipolar
    // switch.
    static const QORModuleDefinition d = QORCatalogueEntry ("Constant", "Constant", 2,
                                                            { 0, 0, 0, 0, 0.875, 0.34375 })
        .param (0, "value", 7, 0, 127, 64, { F::levelValue })
        .param (1, "unipolar", 1, 0, 1, 0, { F::plainValue })
        .output (0, S::control, 238, 8, "--- ")
        .valueDisplay (141, 8, 40, 15, 0, { " 0" }, 1, extra ({ 1 }))
        .knob (185, 5, 19, 19, 0)
        .toggle (100, 8, 27, 15, 1, { "Uni" }, 0);
    return d;
}
