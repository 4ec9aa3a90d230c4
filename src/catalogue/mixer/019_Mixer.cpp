/*
 * Describes a three-input audio mixer with one output and a level knob for each input.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType019()
{
    // Inputs, parameters and knobs pair by index while the captions count from 1, so index 0 is
    // channel 1. Keep the three sets aligned; all levels start at the maximum, 127.
    static const QORModuleDefinition d = QORCatalogueEntry ("Mixer", "3 inputs mixer", 2,
                                                            { 0.8890625, 0.21875, 0.15625, 0.09375, 0.875, 0.875 })
        .param (0, "in sense 1", 7, 0, 127, 127, { F::plainValue })
        .param (1, "in sense 2", 7, 0, 127, 127, { F::plainValue })
        .param (2, "in sense 3", 7, 0, 127, 127, { F::plainValue })
        .input (0, S::audio, 91, 8, "in:1")
        .input (1, S::audio, 142, 8, "in:2")
        .input (2, S::audio, 193, 8, "in:3")
        .output (0, S::audio, 238, 8, "out")
        .label (84, 11, 3, 9, -1, { "1" })
        .label (136, 11, 4, 9, -1, { "2" })
        .label (187, 11, 4, 9, -1, { "3" })
        .knob (110, 5, 19, 19, 0)
        .knob (161, 5, 19, 19, 1)
        .knob (212, 5, 19, 19, 2);
    return d;
}
