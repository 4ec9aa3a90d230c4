/*
 * Describes an oscillator without a waveform selector, offering tuning, frequency and FMA
 * modulation, an AM input, an audio output and a slave output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType009()
{
    // Depths run opposite to the inputs: FMA input 0 sits beside the knob for parameter 4, and
    // freqmod input 1 beside the knob for parameter 3. The AM input has no depth parameter. KBT is
    // one bit and starts on, while both modulation depths start at 0.
    static const QORModuleDefinition d = QORCatalogueEntry ("OscC", "OSC C", 4, { 4.96875, 1.09375, 0.5625, 0.09375, 1.75, 0.53125 })
        .param (0, "coarse", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "KBT", 1, 0, 1, 1, { F::plainValue })
        .param (3, "pitch mod", 7, 0, 127, 0, { F::plainValue })
        .param (4, "fma mod", 7, 0, 127, 0, { F::plainValue })
        .param (5, "mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 166, 37, "FMA")
        .input (1, S::audio, 43, 37, "freqmod")
        .input (2, S::audio, 180, 6, "AM")
        .output (0, S::audio, 238, 42, "--- ")
        .output (1, S::slave, 7, 41, "--- ")
        .label (6, 16, 19, 9, -1, { "Freq" })
        .label (22, 44, 13, 9, -1, { "Slv" })
        .label (90, 16, 29, 9, -1, { "Coarse" })
        .label (127, 16, 17, 9, -1, { "Fine" })
        .label (163, 9, 15, 9, -1, { "AM" })
        .label (162, 27, 21, 9, -1, { "FMA" })
        .valueDisplay (31, 17, 55, 15, 0, { " 0" })
        .knob (90, 25, 29, 29, 0)
        .knob (125, 33, 21, 21, 1)
        .toggle (200, 13, 26, 15, 2, { "KBT" }, 0)
        .knob (62, 35, 19, 19, 3)
        .knob (185, 35, 19, 19, 4)
        .toggle (222, 41, 15, 15, 5, { "M" }, 0)
        .defaultMarker (132, 27, 9, 5, 1);
    return d;
}
