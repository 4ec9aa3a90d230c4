/*
 * Describes a slave oscillator with a rate and one control output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType028()
{
    // Its input has the slave signal kind that the master oscillators put out. The rate has two
    // formats, a ratio and an absolute rate, and is declared along with a custom entry.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("LFOSlvC", "LFO Slave C", 2, { 0.78125, 0.6875, 0.34375, 0.15625, 0.875, 0.28125 }, true, false)
            .param (0, "rate", 7, 0, 127, 64, { F::frequencyRatio, F::lfoRate }, 0)
            .custom (0, 1, 0, 0)
            .input (0, S::slave, 112, 8, "---")
            .output (0, S::control, 238, 12, "--- ")
            .label (92, 11, 16, 14, -1, { "Mst" })
            .valueDisplay (131, 7, 47, 15, 0, { " 0" })
            .knob (182, 5, 19, 19, 0)
            .led (241, 3, 7, 7, -1);
    return d;
}
