/*
 * Describes a logic delay with one logic input, one logic output and a time setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType037()
{
    // The display and the knob share index 0, so both follow the same time value.
    static const QORModuleDefinition d = QORCatalogueEntry ("LogicDelay", "Logic delay", 2,
                                                            { 0.625, 0.5625, 0.15625, 0.28125, 0.875, 0.28125 })
        .param (0, "time", 7, 0, 127, 64, { F::logicTime })
        .input (0, S::logic, 200, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .valueDisplay (107, 7, 37, 15, 0, { " 0" })
        .knob (158, 5, 19, 19, 0);
    return d;
}
