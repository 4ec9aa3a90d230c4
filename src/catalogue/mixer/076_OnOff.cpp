/*
 * Describes an on/off switch for a single audio path.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType076()
{
    // The parameter defaults to 1, so the switch starts in the on position.
    static const QORModuleDefinition d = QORCatalogueEntry ("OnOff", "on|off switch", 2,
                                                            { 0.40625, 0.125, 0, 0, 0.875, 0.28125 })
        .param (0, "on/off", 1, 0, 1, 1, { F::plainValue })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .toggle (160, 7, 22, 15, 0, { "On" }, 0);
    return d;
}
