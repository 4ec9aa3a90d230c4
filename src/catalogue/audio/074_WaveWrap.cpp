/*
 * Describes a wave-wrapping module with an audio signal input, a second audio input beside the
 * small wrapMod knob, and one output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

// The last resource figure is 0.34275, where Overdrive has 0.34375: this type's own figure, not a slip.
const QORModuleDefinition& moduleType074()
{
    // The large knob and the custom view both name parameter 1, so they show the same wrap value;
    // wrapMod is not passed to the view.
    static const QORModuleDefinition d = QORCatalogueEntry ("WaveWrap", "Wave Wrapper", 3,
                                                            { 2.6875, 0.625, 0.09375, 0.15625, 0.875, 0.34275 })
        .param (0, "wrapMod", 7, 0, 127, 0, { F::plainValue })
        .param (1, "wrap", 7, 0, 127, 0, { F::plainValue })
        .input (0, S::audio, 200, 28, "---")
        .input (1, S::audio, 65, 23, "---")
        .output (0, S::audio, 238, 28, "--- ")
        .label (118, 4, 23, 9, -1, { "Wrap" })
        .knob (84, 20, 19, 19, 0)
        .knob (115, 13, 29, 29, 1)
        .customView (155, 3, 39, 39, 1, {}, countOfGiven, sub (Sub::waveWrap));
    return d;
}
