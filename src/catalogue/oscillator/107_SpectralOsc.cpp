/*
 * Describes a spectral oscillator with tuning, an adjustable spectral shape and a choice of
 * partials. Two pitch inputs, an FMA input and a shape input modulate it, and it offers an audio
 * output and a slave output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType107()
{
    // Each modulation input has its own depth, but the numbers differ: FMA input 0 uses parameter
    // 6, pitch inputs 1 and 2 use 4 and 5, and spectral input 3 uses 7. The partials selector
    // stores 0 for Odd and 1 for All and starts at All. Spectral shape itself is parameter 2, kept
    // apart from its modulation depth.
    static const QORModuleDefinition d = QORCatalogueEntry ("SpectralOsc", "Spectral Osc", 5, { 7.90625, 2.40625, 0.5, 0.75, 1.75, 0.75 })
        .param (0, "Coarse", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "spectral shape", 7, 0, 127, 64, { F::plainValue })
        .param (3, "partials", 1, 0, 1, 1, { F::plainValue })
        .param (4, "pitch mod:1", 7, 0, 127, 0, { F::plainValue })
        .param (5, "pitch mod:2", 7, 0, 127, 0, { F::plainValue })
        .param (6, "FMA", 7, 0, 127, 0, { F::plainValue })
        .param (7, "spectral shape mod", 7, 0, 127, 0, { F::plainValue })
        .param (8, "KBT", 1, 0, 1, 1, { F::plainValue })
        .param (9, "mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 97, 52, "FMA")
        .input (1, S::control, 6, 52, "Pitch mod:1")
        .input (2, S::control, 51, 52, "Pitch mod:2")
        .input (3, S::control, 167, 52, "Spectral mod")
        .output (0, S::audio, 238, 57, "out")
        .output (1, S::slave, 6, 27, "Slave out")
        .label (6, 16, 13, 9, -1, { "Slv" })
        .label (53, 14, 20, 9, -1, { "Freq" })
        .label (96, 3, 30, 9, -1, { "Coarse" })
        .label (136, 3, 17, 9, -1, { "Fine" })
        .label (168, 5, 35, 9, -1, { "Spectral" })
        .label (174, 14, 24, 9, -1, { "shape" })
        .label (215, 26, 32, 9, -1, { "Partials" })
        .label (3, 43, 21, 9, -1, { "Pitch" })
        .label (47, 43, 21, 9, -1, { "Pitch" })
        .label (92, 43, 24, 9, -1, { "FMA" })
        .valueDisplay (34, 24, 55, 15, 0, { " 0" })
        .knob (95, 12, 29, 29, 0)
        .knob (134, 18, 21, 21, 1)
        .knob (177, 24, 21, 21, 2)
        .selector (211, 36, 41, 15, 3, { "Odd", "All" }, 2, horizontal())
        .knob (25, 50, 19, 19, 4)
        .knob (70, 50, 19, 19, 5)
        .knob (116, 50, 19, 19, 6)
        .knob (186, 49, 19, 19, 7)
        .toggle (139, 52, 22, 15, 8, { "KBT" }, 0)
        .toggle (222, 56, 15, 15, 9, { "M" }, 0)
        .defaultMarker (140, 12, 9, 5, 1);
    // The function-local static is built once and lives until the program ends, so callers can
    // keep this reference.
    return d;
}
