/*
 * Describes a module that adds an adjustable offset to an audio input.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType112()
{
    // The display is bound to the offset but also receives index 1, the unipolar switch, through
    // extra, so renumbering that switch means changing both places.
    static const QORModuleDefinition d = QORCatalogueEntry ("LevAdd", "Adjustable offset", 2,
                                                            { 0.53125, 0.15625, 0.09375, 0, 0.875, 0.34375 })
        .param (0, "offset", 7, 0, 127, 64, { F::levelValue })
        .param (1, "unipolar", 1, 0, 1, 1, { F::plainValue })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .valueDisplay (161, 8, 30, 15, 0, { " 0" }, 1, extra ({ 1 }))
        .knob (137, 5, 19, 19, 0)
        .toggle (101, 7, 25, 15, 1, { "Uni" }, 0);
    return d;
}
