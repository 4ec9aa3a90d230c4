/*
 * Describes a slave oscillator built for FM: it follows a master input, has its own detune and
 * fine tuning, and takes sync and FMB inputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType085()
{
    // Two inputs share the same placeholder name, so their positions tell them apart: input 1 at
    // 181 is under the FMB caption and input 2 at 157 is under Sync. FMB depth is parameter 3. The
    // stepper, display and large knob all edit detune, index 0.
    static const QORModuleDefinition d = QORCatalogueEntry ("OscSlvFM", "OSC Slave FM", 3, { 3.1875, 0.71875, 0.4375, 0.28125, 0.875, 0.5 })
        .param (0, "detune", 7, 0, 127, 64, { F::frequencyRatio, F::semitoneOffset, F::pitchFrequency }, 0)
        .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "-3oct", 1, 0, 1, 0, { F::plainValue })
        .param (3, "FMB", 7, 0, 127, 0, { F::plainValue })
        .param (4, "mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::slave, 5, 29, "Master in")
        .input (1, S::audio, 181, 14, "---")
        .input (2, S::audio, 157, 14, "---")
        .output (0, S::audio, 238, 28, "--- ")
        .label (4, 193, 16, 9, -1, { "Mst" })
        .label (90, 4, 29, 9, -1, { "Detune" })
        .label (127, 4, 17, 9, -1, { "Fine" })
        .label (152, 4, 21, 9, -1, { "Sync" })
        .label (179, 4, 19, 9, -1, { "FMB" })
        .label (31, 33, 32, 9, -1, { "Partials" })
        .valueDisplay (31, 16, 55, 15, 0, { " 0" })
        .knob (90, 13, 29, 29, 0)
        .knob (125, 19, 21, 21, 1)
        .toggle (156, 28, 32, 15, 2, { "-3 Oct" }, 0)
        .knob (200, 12, 19, 19, 3)
        .toggle (222, 27, 15, 15, 4, { "M" }, 0)
        .stepper (64, 32, 21, 11, 0, {}, 0, horizontal())
        .defaultMarker (131, 12, 9, 5, 1);
    return d;
}
