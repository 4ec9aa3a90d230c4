/*
 * Describes an overdrive module with an amount, its modulation depth and a custom view that
 * follows the amount.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType062()
{
    // Input 1 is a control signal here, while Clip and WaveWrap declare audio at the same index,
    // so the three entries are not interchangeable.
    static const QORModuleDefinition d = QORCatalogueEntry ("Overdrive", "Overdrive", 3,
                                                            { 4.0, 1.65625, 0.28125, 0.34375, 0.875, 0.34375 })
        .param (0, "overdriveMod", 7, 0, 127, 0, { F::plainValue })
        .param (1, "overdrive", 7, 0, 127, 0, { F::plainValue })
        .input (0, S::audio, 200, 27, "---")
        .input (1, S::control, 65, 22, "---")
        .output (0, S::audio, 238, 27, "--- ")
        .label (109, 3, 52, 9, -1, { "Overdrive" })
        .knob (84, 19, 21, 21, 0)
        .knob (115, 12, 29, 29, 1)
        .customView (155, 3, 39, 39, 1, {}, countOfGiven, sub (Sub::overdrive));
    return d;
}
