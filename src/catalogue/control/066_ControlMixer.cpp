/*
 * Describes a two-input control mixer in which each input has an invert switch and a level,
 * followed by one mode switch for the module.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType066()
{
    // Parameters are interleaved by channel: 0 and 1 serve the first input, 2 and 3 the second.
    // The mode switch is parameter 4 although it is drawn leftmost. Both levels start at full,
    // 127.
    static const QORModuleDefinition d = QORCatalogueEntry ("ControlMixer", "Control signal mixer", 2,
                                                            { 0.1875, 0.1875, 0.09375, 0.09375, 0.875, 0.46875 })
        .param (0, "inv1", 1, 0, 1, 0, { F::plainValue })
        .param (1, "level1", 7, 0, 127, 127, { F::plainValue })
        .param (2, "inv2", 1, 0, 1, 0, { F::plainValue })
        .param (3, "level2", 7, 0, 127, 127, { F::plainValue })
        .param (4, "mode", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::control, 133, 8, "---")
        .input (1, S::control, 197, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .toggle (111, 7, 20, 15, 0, { "Inv" }, 0)
        .knob (149, 5, 19, 19, 1)
        .toggle (175, 7, 20, 15, 2, { "Inv" }, 0)
        .knob (213, 5, 19, 19, 3)
        .toggle (84, 7, 20, 15, 4, { "Lin" }, 0);
    return d;
}
