/*
 * Describes a source with four outputs for the played note and no parameters or inputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType001()
{
    // The gate is a logic signal and the others are control signals. The sockets have no telling
    // names, so the labels beside them identify each one.
    static const QORModuleDefinition d = QORCatalogueEntry ("Keyboard", "Keyboard voice", 2, { 0, 0, 0, 0, 3, 1 })
        .output (0, S::control, 124, 8, "--- ")
        .output (1, S::logic, 162, 8, "--- ")
        .output (2, S::control, 200, 8, "--- ")
        .output (3, S::control, 238, 8, "--- ")
        .label (103, 10, 18, 9, -1, { "Note" })
        .label (140, 10, 20, 9, -1, { "Gate" })
        .label (186, 10, 12, 9, -1, { "Vel" })
        .label (224, 7, 14, 9, -1, { "Rel" })
        .label (224, 16, 14, 9, -1, { "vel" });
    return d;
}
