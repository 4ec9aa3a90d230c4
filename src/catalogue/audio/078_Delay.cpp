/*
 * Describes a delay module with one audio input, a control input for modulation and two audio
 * outputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType078()
{
    // The fixed 2.65 ms caption sits beside output 0, at the top. The display and the larger knob
    // share parameter 1, which starts at 64 and is shown as a time.
    static const QORModuleDefinition d = QORCatalogueEntry ("Delay", "Delay line", 3,
                                                            { 8, 1.84375, 9.25, 9.25, 1.75, 0.34375 })
        .param (0, "modulation", 7, 0, 127, 0, { F::plainValue })
        .param (1, "time", 7, 0, 127, 64, { F::delayTime })
        .input (0, S::audio, 200, 27, "---")
        .input (1, S::control, 68, 22, "---")
        .output (0, S::audio, 238, 4, "--- ")
        .output (1, S::audio, 238, 27, "--- ")
        .label (127, 6, 24, 9, -1, { "Time" })
        .label (203, 6, 32, 9, -1, { "2.65 ms" })
        .valueDisplay (113, 16, 47, 15, 1, { " 0" })
        .knob (87, 20, 19, 19, 0)
        .knob (163, 14, 21, 21, 1);
    return d;
}
