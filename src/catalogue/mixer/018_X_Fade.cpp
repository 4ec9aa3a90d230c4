/*
 * Describes a crossfader that blends two audio inputs into one output, with a third input to
 * modulate the blend.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType018()
{
    // Crossfade starts at 64, the middle of 0 to 127, and the default marker carries the same
    // index 1 as its knob. Modulation depth starts at 0.
    static const QORModuleDefinition d = QORCatalogueEntry ("X-Fade", "X-fade with modulator", 3,
                                                            { 1.65625, 0.40625, 0.09375, 0.15625, 0.875, 0.34375 })
        .param (0, "Modulation", 7, 0, 127, 0, { F::plainValue })
        .param (1, "Crossfade", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::audio, 200, 7, "in:1")
        .input (1, S::audio, 200, 25, "in:2")
        .input (2, S::audio, 91, 20, "xfade mod")
        .output (0, S::audio, 238, 16, "out")
        .label (89, 5, 30, 9, -1, { "X-fade" })
        .label (140, 31, 3, 9, -1, { "1" })
        .label (170, 31, 4, 9, -1, { "2" })
        .label (191, 10, 3, 9, -1, { "1" })
        .label (192, 28, 4, 9, -1, { "2" })
        .knob (110, 17, 19, 19, 0)
        .knob (147, 14, 21, 21, 1)
        .defaultMarker (153, 8, 9, 5, 1);
    return d;
}
