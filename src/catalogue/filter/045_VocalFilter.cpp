/*
 * Describes a filter that is steered between three chosen vowels. Parameters 0 to 2 hold the
 * vowels, each with its own stepper and display, while parameters 3 to 8 are set by knobs. The two
 * control inputs sit beside the knobs for their modulation amounts, 5 for the vowel and 7 for the
 * frequency.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType045()
{
    // Panel items find their parameter by the last index, not by their place in the chain: the
    // first default marker belongs to resonance (8) and the second to frequency (6), both of which
    // start at 64.
    static const QORModuleDefinition d = QORCatalogueEntry ("VocalFilter", "Vocal filter", 5,
                                                            { 7.59375, 3.0625, 1.78125, 2.0625, 0.875, 0.6875 })
        .param (0, "leftVowel", 4, 0, 8, 0, { F::vowelName })
        .param (1, "midVowel", 4, 0, 8, 1, { F::vowelName })
        .param (2, "rightVowel", 4, 0, 8, 2, { F::vowelName })
        .param (3, "inAmplification", 7, 0, 127, 100, { F::plainValue })
        .param (4, "vowelSelect", 7, 0, 127, 64, { F::plainValue })
        .param (5, "vowelSelectMod", 7, 0, 127, 0, { F::plainValue })
        .param (6, "frequency", 7, 0, 127, 64, { F::plainValue })
        .param (7, "frequencyMod", 7, 0, 127, 0, { F::plainValue })
        .param (8, "resonance", 7, 0, 127, 64, { F::plainValue })
        .input (0, S::audio, 200, 56, "in")
        .input (1, S::control, 91, 51, "Vowel mod")
        .input (2, S::control, 41, 51, "Freq mod")
        .output (0, S::audio, 238, 56, "out")
        .label (9, 23, 15, 9, -1, { "Res" })
        .label (37, 19, 19, 9, -1, { "Freq" })
        .label (116, 3, 67, 9, -1, { "Vowel navigator" })
        .valueDisplay (88, 22, 28, 15, 0, { " 0" })
        .valueDisplay (130, 16, 28, 15, 1, { " 0" })
        .valueDisplay (172, 22, 28, 15, 2, { " 0" })
        .stepper (117, 19, 11, 21, 0)
        .stepper (159, 13, 11, 21, 1)
        .stepper (201, 19, 11, 21, 2)
        .knob (175, 51, 19, 19, 3)
        .knob (134, 39, 29, 29, 4)
        .knob (110, 48, 19, 19, 5)
        .knob (58, 23, 21, 21, 6)
        .knob (60, 48, 19, 19, 7)
        .knob (6, 39, 21, 21, 8)
        .defaultMarker (12, 33, 9, 5, 8)
        .defaultMarker (64, 17, 9, 5, 6);
    return d;
}
