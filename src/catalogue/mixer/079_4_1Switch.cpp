/*
 * Describes a four-to-one audio switch: a selector picks the input, each input has its own level,
 * and a mute acts beside them.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType079()
{
    // Parameter 0 is the selector, which shifts the levels by one against the inputs: input 0 goes
    // with parameter 1 and input 3 with parameter 4. The selector stores 0 to 3 under captions 1
    // to 4, so a stored 2 means the input captioned 3.
    static const QORModuleDefinition d = QORCatalogueEntry ("4-1Switch", "4-1 Switch", 3,
                                                            { 1.03125, 0.21875, 0.28125, 0.15625, 0.875, 0.53125 })
        .param (0, "in", 2, 0, 3, 0, { F::plainValue })
        .param (1, "level 1", 7, 0, 127, 127, { F::plainValue })
        .param (2, "level 2", 7, 0, 127, 127, { F::plainValue })
        .param (3, "level 3", 7, 0, 127, 127, { F::plainValue })
        .param (4, "level 4", 7, 0, 127, 127, { F::plainValue })
        .param (5, "mute", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 38, 26, "---")
        .input (1, S::audio, 89, 26, "---")
        .input (2, S::audio, 140, 26, "---")
        .input (3, S::audio, 191, 26, "---")
        .output (0, S::audio, 238, 26, "--- ")
        .label (52, 29, 4, 9, -1, { "1" })
        .label (104, 29, 4, 9, -1, { "2" })
        .label (155, 29, 4, 9, -1, { "3" })
        .label (206, 29, 4, 9, -1, { "4" })
        .label (148, 7, 20, 9, -1, { "Input" })
        .selector (171, 3, 81, 15, 0, { "1", "2", "3", "4" }, 4, horizontal())
        .knob (13, 21, 19, 19, 1)
        .knob (64, 21, 19, 19, 2)
        .knob (115, 21, 19, 19, 3)
        .knob (166, 21, 19, 19, 4)
        .toggle (222, 25, 15, 15, 5, { "M" }, 0);
    return d;
}
