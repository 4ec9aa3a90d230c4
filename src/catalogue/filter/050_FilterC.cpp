/*
 * Describes the static relative of FilterD: one audio input, no modulation inputs, and three
 * simultaneous filter outputs. Gain control is a toggle that starts switched on.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType050()
{
    // LP is output 0 at height 43 and HP is output 2 at height 13, so the panel still reads HP,
    // BP, LP downwards although the indices run upwards. Reordering the outputs to match the
    // picture would change what each index means.
    static const QORModuleDefinition d = QORCatalogueEntry ("FilterC", "Filter C, 12dB static multimode filter", 4,
                                                            { 1.78125, 0.4375, 0.21875, 0.15625, 2.625, 0.40625 })
        .param (0, "freq", 7, 0, 127, 60, { F::cutoffFrequency, F::cutoffNoteName }, 0)
        .param (1, "resonance", 7, 0, 127, 0, { F::plainValue })
        .param (2, "gain control", 1, 0, 1, 1, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 200, 28, "in")
        .output (0, S::audio, 238, 43, "LP out")
        .output (1, S::audio, 238, 28, "BP out")
        .output (2, S::audio, 238, 13, "HP out")
        .label (24, 21, 19, 9, -1, { "Freq" })
        .label (102, 15, 45, 9, -1, { "Resonance" })
        .label (94, 3, 116, 9, -1, { "12db static multimode filter" })
        .label (224, 16, 9, 9, -1, { "HP" })
        .label (224, 31, 9, 9, -1, { "BP" })
        .label (224, 45, 9, 9, -1, { "LP" })
        .valueDisplay (10, 31, 48, 15, 0, { " 0" })
        .valueDisplay (111, 23, 25, 15, 1, { " 0" })
        .knob (64, 23, 29, 29, 0)
        .knob (149, 23, 29, 29, 1)
        .toggle (111, 40, 25, 15, 2, { "GC" }, 0);
    return d;
}
