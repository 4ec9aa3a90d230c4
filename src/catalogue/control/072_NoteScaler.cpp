/*
 * Describes a one-in, one-out control module with a single transpose setting.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType072()
{
    // Transpose starts at 0, the bottom of its range, and the display format turns it into
    // semitones.
    static const QORModuleDefinition d = QORCatalogueEntry ("NoteScaler", "Note scaler", 2,
                                                            { 0.15625, 0.15625, 0.09375, 0.09375, 0.875, 0.28125 })
        .param (0, "transpose", 7, 0, 127, 0, { F::transposeSemitones })
        .input (0, S::control, 200, 8, "---")
        .output (0, S::control, 238, 8, "--- ")
        .valueDisplay (96, 7, 58, 15, 0, { " 0" })
        .knob (159, 5, 19, 19, 0);
    return d;
}
