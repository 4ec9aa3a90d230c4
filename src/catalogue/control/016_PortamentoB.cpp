/*
 * Describes a portamento module with a control input, a logic input captioned Jmp and a single
 * time setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType016()
{
    // Time has a knob but no display, and its format is the plain value, not a duration.
    static const QORModuleDefinition d = QORCatalogueEntry ("PortamentoB", "Portamento B", 2,
                                                            { 0.53125, 0.46875, 0.15625, 0.21875, 0.875, 0.28125 })
        .param (0, "time", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::control, 200, 8, "---")
        .input (1, S::logic, 178, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .label (99, 10, 20, 9, -1, { "Time" })
        .label (153, 10, 17, 9, -1, { "Jmp" })
        .knob (122, 5, 19, 19, 0);
    return d;
}
