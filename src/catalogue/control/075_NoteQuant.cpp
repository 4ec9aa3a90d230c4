/*
 * Describes a one-in, one-out control module that quantizes notes, set by a range and a notes
 * value.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType075()
{
    // The two settings have separate formats. Range is turned with a knob, while notes moves with
    // a stepper, though both are 7-bit values from 0 to 127.
    static const QORModuleDefinition d = QORCatalogueEntry ("NoteQuant", "Note quantizer", 2,
                                                            { 0.4375, 0.40625, 0.15625, 0.09375, 0.875, 0.34375 })
        .param (0, "range", 7, 0, 127, 127, { F::quantizeRange })
        .param (1, "notes", 7, 0, 127, 0, { F::quantizeNotes })
        .input (0, S::control, 200, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .label (93, 3, 25, 9, -1, { "Range" })
        .label (156, 3, 24, 9, -1, { "Notes" })
        .valueDisplay (88, 12, 35, 15, 0, { " 0" })
        .valueDisplay (156, 12, 25, 15, 1, { " 0" })
        .knob (125, 4, 19, 19, 0)
        .stepper (182, 7, 11, 21, 1);
    return d;
}
