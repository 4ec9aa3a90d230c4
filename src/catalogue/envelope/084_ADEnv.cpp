/*
 * Builds the catalogue entry for an attack-decay envelope and hands out one shared definition. The
 * chain declares parameters, then sockets, then panel items, which refer back to the parameters by
 * index.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

// The definition is built on the first call, and later calls return the same object.
const QORModuleDefinition& moduleType084()
{
    // The custom view is bound to attack (0) and takes decay (1) as an extra, so renumbering
    // either parameter means changing both the binding and the extra list.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("AD-Env", "Attack decay envelope", 3, { 1.4375, 0.875, 0.75, 0.21875, 1.75, 0.375 }, true, false)
            .param (0, "Attack", 7, 0, 127, 0, { F::envelopeTime })
            .param (1, "Decay", 7, 0, 127, 77, { F::envelopeTime })
            .param (2, "Gate", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::logic, 8, 28, "Trig")
            .input (1, S::audio, 200, 28, "in")
            .input (2, S::control, 41, 28, "Amp")
            .output (0, S::control, 238, 10, "Env out")
            .output (1, S::audio, 238, 28, "out")
            .label (38, 18, 20, 9, -1, { "Amp" })
            .label (68, 28, 30, 9, -1, { "Attack" })
            .label (134, 28, 16, 9, -1, { "Dcy" })
            .valueDisplay (93, 3, 35, 15, 0, { " 0" })
            .valueDisplay (146, 3, 35, 15, 1, { " 0" })
            .knob (101, 19, 21, 21, 0)
            .knob (153, 19, 21, 21, 1)
            .toggle (6, 13, 25, 15, 2, { "Gate" }, 0)
            .led (23, 31, 7, 7, -1)
            .customView (194, 2, 41, 25, 0, {}, countOfGiven, sub (Sub::ad).extra ({ 1 }));
    return d;
}
