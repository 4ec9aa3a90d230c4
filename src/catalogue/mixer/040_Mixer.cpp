/*
 * Describes an eight-input audio mixer with a volume for each channel, one -6dB switch, one output
 * and an LED.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

// The short name "Mixer" is also used by moduleType019, so that string alone cannot tell the two
// definitions apart.
const QORModuleDefinition& moduleType040()
{
    // A channel is held together by its index: input 0, parameter 0 and the first knob belong to
    // caption 1, and so on up to index 7 and caption 8. Index 8 is already taken by the -6dB
    // switch, so the run of volumes cannot grow without renumbering it. Volumes start at 100, not
    // at the maximum of 127.
    static const QORModuleDefinition d = QORCatalogueEntry ("Mixer", "8 inputs mixer", 4,
                                                            { 2.1875, 0.5, 0.28125, 0.34375, 0.90625, 0.6875 },
                                                            true, false)
        .param (0, "vol. 1", 7, 0, 127, 100, { F::plainValue })
        .param (1, "vol. 2", 7, 0, 127, 100, { F::plainValue })
        .param (2, "vol. 3", 7, 0, 127, 100, { F::plainValue })
        .param (3, "vol. 4", 7, 0, 127, 100, { F::plainValue })
        .param (4, "vol. 5", 7, 0, 127, 100, { F::plainValue })
        .param (5, "vol. 6", 7, 0, 127, 100, { F::plainValue })
        .param (6, "vol. 7", 7, 0, 127, 100, { F::plainValue })
        .param (7, "vol. 8", 7, 0, 127, 100, { F::plainValue })
        .param (8, "-6dB", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 11, 16, "---")
        .input (1, S::audio, 38, 16, "---")
        .input (2, S::audio, 65, 16, "---")
        .input (3, S::audio, 91, 16, "---")
        .input (4, S::audio, 119, 16, "---")
        .input (5, S::audio, 146, 16, "---")
        .input (6, S::audio, 173, 16, "---")
        .input (7, S::audio, 200, 16, "---")
        .output (0, S::audio, 238, 42, "--- ")
        .label (6, 18, 4, 9, -1, { "1" })
        .label (32, 18, 4, 9, -1, { "2" })
        .label (59, 18, 4, 9, -1, { "3" })
        .label (85, 18, 4, 9, -1, { "4" })
        .label (113, 18, 4, 9, -1, { "5" })
        .label (140, 18, 4, 9, -1, { "6" })
        .label (167, 18, 4, 9, -1, { "7" })
        .label (194, 18, 4, 9, -1, { "8" })
        .knob (7, 33, 19, 19, 0)
        .knob (34, 33, 19, 19, 1)
        .knob (61, 33, 19, 19, 2)
        .knob (88, 33, 19, 19, 3)
        .knob (115, 33, 19, 19, 4)
        .knob (142, 33, 19, 19, 5)
        .knob (169, 33, 19, 19, 6)
        .knob (196, 33, 19, 19, 7)
        .toggle (226, 15, 25, 15, 8, { "-6dB" }, 0)
        .led (228, 45, 7, 7);
    return d;
}
