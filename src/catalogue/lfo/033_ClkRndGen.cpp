/*
 * Describes a random step source that is clocked from outside.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType033()
{
    // Clock in is a logic signal, while the steps leave as a control signal. Both parameters are
    // plain on/off values that start at 0, each with its own toggle.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("ClkRndGen", "Clocked random step generator", 2, { 0.625, 0.625, 0.21875, 0.21875, 0.875, 0.34375 })
            .param (0, "mono", 1, 0, 1, 0, { F::plainValue })
            .param (1, "white", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::logic, 200, 8, "clock in")
            .output (0, S::control, 238, 8, "out")
            .label (180, 10, 12, 9, -1, { "Clk" })
            .toggle (108, 7, 28, 15, 0, { "Mono" }, 0)
            .toggle (138, 7, 28, 15, 1, { "White" }, 0);
    return d;
}
