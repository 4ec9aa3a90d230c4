/*
 * Describes a comparator that tests a control input against an adjustable level and gives a logic
 * output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType059()
{
    // The A>=C caption puts equality on the true side; the level comes from parameter 0, not from
    // a second input.
    static const QORModuleDefinition d = QORCatalogueEntry ("CompareLev", "Compare to level", 2,
                                                            { 0.1875, 0.1875, 0.09375, 0.09375, 0.875, 0.28125 })
        .param (0, "level", 7, 0, 127, 64, { F::levelValue })
        .input (0, S::control, 190, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .label (181, 11, 10, 9, -1, { "A" })
        .label (212, 11, 24, 9, -1, { "A>=C" })
        .valueDisplay (104, 7, 40, 15, 0, { " 0" })
        .knob (147, 5, 19, 19, 0);
    return d;
}
