/*
 * Describes a ring and amplitude modulator with three audio inputs, one output, a depth setting
 * and its modulation amount.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType117()
{
    // The captions 0, AM and RM go round the depth knob, so the default 64, mid-range, points at
    // AM. The default marker belongs there: its centre, 157 + 4.5, equals the knob's, 151 + 10.5.
    static const QORModuleDefinition d = QORCatalogueEntry ("RingMod", "Ring and amplitude modulator", 3,
                                                            { 1.90625, 0.4375, 0.09375, 0.15625, 0.875, 0.34375 })
        .param (0, "ringModDepthMod", 7, 0, 127, 0, { F::plainValue })
        .param (1, "ringModDepth", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::audio, 200, 27, "---")
        .input (1, S::audio, 219, 4, "---")
        .input (2, S::audio, 93, 22, "---")
        .output (0, S::audio, 238, 27, "--- ")
        .label (89, 9, 44, 9, -1, { "Mod depth" })
        .label (144, 32, 5, 9, -1, { "0" })
        .label (154, 4, 15, 9, -1, { "AM" })
        .label (174, 32, 13, 9, -1, { "RM" })
        .label (199, 6, 17, 9, -1, { "Mod" })
        .knob (112, 20, 19, 19, 0)
        .knob (151, 18, 21, 21, 1)
        .defaultMarker (157, 12, 9, 5, 1);
    return d;
}
