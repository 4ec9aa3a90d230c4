/*
 * Describes a random pulse source with density as its one setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType035()
{
    // The pulses leave as a logic signal. The led is bound to no parameter (-1), unlike the
    // density knob.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("RndPulsGen", "Random pulse generator", 2, { 0.34375, 0.3125, 0.21875, 0.15625, 0.875, 0.28125 }, true, false)
            .param (0, "density", 7, 0, 127, 64, { F::plainValue })
            .output (0, S::logic, 238, 12, "out")
            .label (145, 11, 32, 9, -1, { "Density" })
            .knob (182, 5, 19, 19, 0)
            .led (241, 3, 7, 7, -1);
    return d;
}
