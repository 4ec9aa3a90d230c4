/*
 * Describes a 12dB filter that delivers its high, band and low pass signals at the same time on
 * three audio outputs. Frequency and resonance have a value display as well as a knob; key
 * tracking and modulation depth have a knob alone.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType049()
{
    // Output numbers here run HP 0, BP 1, LP 2, from top to bottom. FilterC counts the other way,
    // so an output index can't be carried over from one filter to the other.
    static const QORModuleDefinition d = QORCatalogueEntry ("FilterD", "Filter D, 12dB multimode filter", 5,
                                                            { 4.03125, 1.53125, 0.5625, 0.4375, 2.625, 0.4375 })
        .param (0, "frequency", 7, 0, 127, 60, { F::cutoffFrequency, F::cutoffNoteName }, 0)
        .param (1, "kbt", 7, 0, 127, 64, { F::plainValue })
        .param (2, "resonance", 7, 0, 127, 0, { F::plainValue })
        .param (3, "freqMod", 7, 0, 127, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::control, 20, 49, "---")
        .input (1, S::audio, 200, 41, "in")
        .output (0, S::audio, 238, 24, "HP out")
        .output (1, S::audio, 238, 41, "BP out")
        .output (2, S::audio, 238, 57, "LP out")
        .label (23, 18, 19, 9, -1, { "Freq" })
        .label (111, 19, 17, 9, -1, { "KBT" })
        .label (146, 15, 45, 9, -1, { "Resonance" })
        .label (115, 3, 88, 9, -1, { "12dB multimode filter" })
        .label (224, 27, 11, 9, -1, { "HP" })
        .label (224, 44, 11, 9, -1, { "BP" })
        .label (224, 60, 11, 9, -1, { "LP" })
        .valueDisplay (9, 28, 46, 15, 0, { " 0" })
        .valueDisplay (156, 24, 25, 15, 2, { " 0" })
        .knob (70, 34, 29, 29, 0)
        .knob (109, 34, 21, 21, 1)
        .knob (154, 41, 29, 29, 2)
        .knob (39, 47, 19, 19, 3);
    return d;
}
