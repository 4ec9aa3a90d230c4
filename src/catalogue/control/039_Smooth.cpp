/*
 * Describes a one-in, one-out control module that smooths its signal over a settable time.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType039()
{
    // The stored value, 0 to 127, is turned into a time by the display format.
    static const QORModuleDefinition d = QORCatalogueEntry ("Smooth", "Smooth", 2,
                                                            { 0.25, 0.21875, 0.09375, 0.09375, 0.875, 0.28125 })
        .param (0, "time", 7, 0, 127, 64, { F::logicTime })
        .input (0, S::control, 200, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .valueDisplay (109, 7, 47, 15, 0, { " 0" })
        .knob (160, 5, 19, 19, 0);
    return d;
}
