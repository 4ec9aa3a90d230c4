/*
 * Describes a fixed clock divider with MIDI clock and reset inputs, three logic outputs and no
 * parameters.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType077()
{
    // Outputs are numbered from right to left: index 0 at 238 is captioned 16, 1 at 211 is T8 and
    // 2 at 182 is 8.
    static const QORModuleDefinition d = QORCatalogueEntry ("ClkDivFix", "Clock divider, fixed", 2,
                                                            { 0.84375, 0.75, 0.4375, 0.09375, 2.625, 0.25 })
        .input (0, S::logic, 118, 8, "---")
        .input (1, S::logic, 155, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .output (1, S::logic, 211, 8, "--- ")
        .output (2, S::logic, 182, 8, "--- ")
        .label (84, 11, 27, 9, -1, { "Midi cl" })
        .label (135, 11, 14, 9, -1, { "Rst" })
        .label (176, 11, 8, 9, -1, { "8" })
        .label (199, 11, 11, 9, -1, { "T8" })
        .label (229, 11, 10, 9, -1, { "16" });
    return d;
}
