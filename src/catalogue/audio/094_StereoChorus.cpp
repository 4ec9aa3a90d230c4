/*
 * Describes a chorus module that takes one audio input and gives a left and a right output, with
 * detune, amount and bypass settings.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType094()
{
    // The L and R captions sit at heights 6 and 31, beside the outputs at 4 and 27, so output 0 is
    // left and output 1 is right. Swapping the output indices would contradict the panel.
    static const QORModuleDefinition d = QORCatalogueEntry ("StereoChorus", "Stereo chorus", 3,
                                                            { 9.125, 3, 18.09375, 10.6875, 1.75, 0.375 })
        .param (0, "detune", 7, 0, 127, 64, { F::plainValue })
        .param (1, "amount", 7, 0, 127, 64, { F::plainValue })
        .param (2, "bypass", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 200, 15, "---")
        .output (0, S::audio, 238, 4, "--- ")
        .output (1, S::audio, 238, 27, "--- ")
        .label (99, 6, 29, 9, -1, { "Detune" })
        .label (137, 6, 34, 9, -1, { "Amount" })
        .label (230, 6, 8, 9, -1, { "L" })
        .label (230, 31, 8, 9, -1, { "R" })
        .knob (102, 16, 21, 21, 0)
        .knob (143, 16, 21, 21, 1)
        .toggle (222, 14, 15, 15, 2, { "B" }, 0);
    return d;
}
