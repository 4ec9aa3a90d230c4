/*
 * Describes a two-input logic gate whose operation is chosen with a selector.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType073()
{
    // Two bits could hold four codes, but the maximum is 2 to match the three captions: 0 AND, 1
    // OR, 2 XOR.
    static const QORModuleDefinition d = QORCatalogueEntry ("LogicProc", "Logic processor", 2,
                                                            { 0.28125, 0.25, 0.09375, 0, 0.875, 0.28125 })
        .param (0, "mode", 2, 0, 2, 0, { F::plainValue })
        .input (0, S::logic, 180, 8, "---")
        .input (1, S::logic, 200, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .selector (90, 7, 82, 15, 0, { "AND", "OR", "XOR" }, 3, horizontal());
    return d;
}
