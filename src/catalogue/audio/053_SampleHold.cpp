/*
 * Builds the record of type 053, two units of height with a logic input, an audio input and an
 * audio output, and no parameter or panel-element rows.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType053()
{
    static const QORModuleDefinition d = QORCatalogueEntry ("Sample&Hold", "Sample and hold", 2,
                                                            { 1.03125, 0.25, 0, 0.09375, 0.875, 0.25 })
        .input (0, S::logic, 164, 8, "---")
        .input (1, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ");
    return d;
}
