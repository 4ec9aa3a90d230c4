/*
 * Describes a detector for one chosen note, with a gate and two control outputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType067()
{
    // The note is stored as a number from 0 to 127, starting at 60, and shown through the note
    // name format. Display and knob share parameter 0.
    static const QORModuleDefinition d = QORCatalogueEntry ("NoteDetect", "Note detector", 2, { 0, 0, 0, 0, 2.65625, 0.28125 })
        .param (0, "note", 7, 0, 127, 60, { F::noteName }, 0)
        .output (0, S::logic, 182, 8, "--- ")
        .output (1, S::control, 210, 8, "--- ")
        .output (2, S::control, 238, 8, "--- ")
        .label (161, 11, 18, 9, -1, { "Gate" })
        .label (202, 11, 6, 9, -1, { "V" })
        .label (230, 11, 6, 9, -1, { "R" })
        .valueDisplay (98, 7, 32, 15, 0, { " 0" })
        .knob (134, 5, 19, 19, 0);
    return d;
}
