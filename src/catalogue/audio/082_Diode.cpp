/*
 * Describes a one-in, one-out audio module whose behaviour is chosen from three modes.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType082()
{
    // Two bits could hold 0 to 3, but the range stops at 2 to match the three images.
    static const QORModuleDefinition d = QORCatalogueEntry ("Diode", "Diode processing", 2,
                                                            { 0.65625, 0.1875, 0.0, 0.0, 0.875, 0.28125 })
        .param (0, "mode", 2, 0, 2, 0, { F::plainValue })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .selector (105, 7, 76, 15, 0, { "wf_sine", "diode_half", "diode_full" }, countOfGiven, images().horizontal());
    return d;
}
