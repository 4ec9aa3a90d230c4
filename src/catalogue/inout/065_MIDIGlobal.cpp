/*
 * Describes a source for three global MIDI signals.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType065()
{
    // Clock, sync and active are all logic outputs, and the module has no parameters, so nothing
    // on the panel needs a binding.
    static const QORModuleDefinition d = QORCatalogueEntry ("MIDIGlobal", "MIDI - global", 2, { 0.13, 1, 1, 0, 1, 1 })
        .output (0, S::logic, 120, 8, "Clock")
        .output (1, S::logic, 179, 8, "Sync")
        .output (2, S::logic, 238, 8, "Active")
        .label (95, 11, 22, 9, -1, { "Clock" })
        .label (154, 11, 21, 9, -1, { "Sync" })
        .label (206, 11, 29, 9, -1, { "Active" });
    return d;
}
