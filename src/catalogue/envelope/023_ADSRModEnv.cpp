/*
 * Describes an ADSR envelope in which each stage has its own modulation input and depth knob.
 * Stage settings, depths and inputs run in the same A, D, S, R order, so fixed offsets link them.
 * The envelope and an audio signal have separate outputs, and a custom view follows the stages and
 * the invert switch.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType023()
{
    // For a stage numbered 0 to 3, the depth parameter is stage + 4 and the modulation input is
    // stage + 2: sustain is 2, so its depth is 6 and its input 4. With no shape setting, stage
    // indices are one lower than in ADSR, and the view takes 0 first, then 1, 2, 3 and 8. Each
    // depth knob stands 19 units right of its input, as in 34 + 19 = 53 for attack.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("ADSRModEnv", "ADSR env. with modulation", 6, { 3.34375, 2.53125, 2.59375, 0.15625, 1.75, 0.6875 }, true, false)
            .param (0, "Attack", 7, 0, 127, 0, { F::envelopeTime }, 0)
            .param (1, "Decay", 7, 0, 127, 77, { F::envelopeTime }, 0)
            .param (2, "Sustain", 7, 0, 127, 127, { F::envelopeLevel }, 0)
            .param (3, "Release", 7, 0, 127, 0, { F::envelopeTime }, 0)
            .param (4, "Attack mod", 7, 0, 127, 0, { F::plainValue })
            .param (5, "Decay mod", 7, 0, 127, 0, { F::plainValue })
            .param (6, "Sustain mod", 7, 0, 127, 0, { F::plainValue })
            .param (7, "Release mod", 7, 0, 127, 0, { F::plainValue })
            .param (8, "Invert", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::logic, 8, 49, "Gate")
            .input (1, S::logic, 8, 73, "Retrig")
            .input (2, S::control, 34, 67, "A mod")
            .input (3, S::control, 74, 67, "D mod")
            .input (4, S::control, 114, 67, "S mod")
            .input (5, S::control, 154, 67, "R mod")
            .input (6, S::audio, 200, 72, "in")
            .input (7, S::control, 8, 25, "Amp")
            .output (0, S::control, 238, 51, "Env out")
            .output (1, S::audio, 238, 72, "out")
            .label (5, 15, 20, 9, -1, { "Amp" })
            .label (4, 39, 19, 9, -1, { "Gate" })
            .label (3, 63, 25, 9, -1, { "Retrig" })
            .label (216, 53, 16, 9, -1, { "Env" })
            .label (34, 43, 7, 9, -1, { "A" })
            .label (73, 43, 7, 9, -1, { "D" })
            .label (109, 43, 7, 9, -1, { "S" })
            .label (146, 43, 7, 9, -1, { "R" })
            .valueDisplay (33, 17, 35, 15, 0, { " 0" })
            .valueDisplay (70, 17, 35, 15, 1, { " 0" })
            .valueDisplay (106, 17, 35, 15, 2, { " 0" })
            .valueDisplay (142, 17, 35, 15, 3, { " 0" })
            .knob (43, 34, 21, 21, 0)
            .knob (80, 34, 21, 21, 1)
            .knob (116, 34, 21, 21, 2)
            .knob (153, 34, 21, 21, 3)
            .knob (53, 64, 19, 19, 4)
            .knob (93, 64, 19, 19, 5)
            .knob (133, 64, 19, 19, 6)
            .knob (173, 64, 19, 19, 7)
            .toggle (181, 37, 25, 15, 8, { "env_inv" }, countOfGiven, images())
            .led (22, 52, 7, 7, -1)
            .customView (181, 4, 70, 28, 0, {}, countOfGiven, sub (Sub::adsr).extra ({ 1, 2, 3, 8 }).unusedExtras (0));
    return d;
}
