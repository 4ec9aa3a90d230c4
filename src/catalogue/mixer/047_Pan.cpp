/*
 * Describes a panner with an audio input, a modulation input and a stereo pair of outputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType047()
{
    // Output 0 lines up with the L caption and output 1 with R, so exchanging them would mirror
    // the stereo image. Pan starts at 64, the middle of its range, and its marker carries index 1.
    static const QORModuleDefinition d = QORCatalogueEntry ("Pan", "Pan", 3,
                                                            { 1.65625, 0.40625, 0.09375, 0.09375, 1.75, 0.34375 })
        .param (0, "pan mod", 7, 0, 127, 0, { F::plainValue })
        .param (1, "pan", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::audio, 200, 17, "---")
        .input (1, S::audio, 91, 20, "---")
        .output (0, S::audio, 238, 6, "--- ")
        .output (1, S::audio, 238, 26, "--- ")
        .label (89, 5, 15, 9, -1, { "Pan" })
        .label (140, 30, 5, 9, -1, { "L" })
        .label (171, 30, 5, 9, -1, { "R" })
        .label (231, 9, 5, 9, -1, { "L" })
        .label (231, 29, 5, 9, -1, { "R" })
        .knob (110, 17, 19, 19, 0)
        .knob (147, 12, 21, 21, 1)
        .defaultMarker (153, 8, 9, 5, 1);
    return d;
}
