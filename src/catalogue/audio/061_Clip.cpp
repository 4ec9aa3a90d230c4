/*
 * Describes a three-parameter clipping module with two audio inputs, one output and a custom view
 * tied to parameter 1.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType061()
{
    // The last number of each knob is a parameter index: the smaller knob edits clipMod (0), the
    // larger clip (1). Renumbering parameters means updating these too.
    static const QORModuleDefinition d = QORCatalogueEntry ("Clip", "Clip", 3,
                                                            { 1.53125, 0.375, 0.09375, 0.15625, 0.875, 0.375 })
        .param (0, "clipMod", 7, 0, 127, 0, { F::plainValue })
        .param (1, "clip", 7, 0, 127, 0, { F::plainValue })
        .param (2, "sym", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 200, 27, "---")
        .input (1, S::audio, 65, 21, "---")
        .output (0, S::audio, 238, 27, "--- ")
        .label (122, 3, 14, 9, -1, { "Clip" })
        .knob (84, 19, 19, 19, 0)
        .knob (115, 12, 29, 29, 1)
        .toggle (31, 20, 25, 15, 2, { "Sym" }, 0)
        .customView (155, 3, 39, 39, 1, {}, countOfGiven, sub (Sub::clip));
    return d;
}
