/*
 * Describes a percussion oscillator with trigger and amp inputs, pitch modulation, and settings
 * for click, decay and punch that shape the hit.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType095()
{
    // Fine tuning is parameter 5, away from the main pitch at 0 although their knobs sit side by
    // side, so the default marker carries 5 and not 1 as in the other oscillators. Pitch
    // modulation input 2 goes with depth parameter 4. Punch is a one-bit switch that starts off.
    static const QORModuleDefinition d = QORCatalogueEntry ("PercOsc", "Percussion OSC", 4, { 4.875, 1.53125, 0.5, 0.5, 0.875, 0.59375 })
        .param (0, "pitch", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "click", 7, 0, 127, 64, { F::plainValue })
        .param (2, "decay", 7, 0, 127, 64, { F::plainValue })
        .param (3, "punch", 1, 0, 1, 0, { F::plainValue })
        .param (4, "pitchmod", 7, 0, 127, 0, { F::plainValue })
        .param (5, "pitchfine", 7, 0, 127, 64, { F::plainValue })
        .param (6, "mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 7, 42, "trig")
        .input (1, S::audio, 7, 26, "amp")
        .input (2, S::control, 106, 34, "pitchmod")
        .output (0, S::audio, 238, 42, "out")
        .label (4, 16, 20, 9, -1, { "Amp" })
        .label (21, 45, 16, 9, -1, { "Trig" })
        .label (45, 17, 19, 9, -1, { "Click" })
        .label (74, 17, 16, 9, -1, { "Dcy" })
        .label (160, 6, 21, 9, -1, { "Pitch" })
        .label (192, 6, 17, 9, -1, { "Fine" })
        .valueDisplay (100, 11, 55, 15, 0, { " 0" })
        .knob (157, 18, 29, 29, 0)
        .knob (46, 27, 21, 21, 1)
        .knob (72, 27, 21, 21, 2)
        .toggle (221, 23, 30, 15, 3, { "Punch" }, 0)
        .knob (125, 31, 19, 19, 4)
        .knob (191, 23, 21, 21, 5)
        .toggle (221, 41, 15, 15, 6, { "M" }, 0)
        .defaultMarker (197, 17, 9, 5, 5);
    return d;
}
