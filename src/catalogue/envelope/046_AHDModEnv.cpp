/*
 * Describes an attack, hold and decay envelope started by a trigger input, with a modulation input
 * and depth for each of its three stages. The envelope leaves on a control output, beside a
 * separate audio input and output. The custom view reads the three stage times.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType046()
{
    // A stage numbered 0 to 2 has its depth at stage + 3 and its modulation input at stage + 1:
    // hold is 1, so depth 4 and input 2. The view takes attack first, with hold and decay as
    // extras, and gets no depths. The first flag is set because the panel has an LED; the second
    // is clear as there is no meter.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("AHDModEnv", "AHD env. with modulation", 5, { 2.46875, 1.75, 1.3125, 0.21875, 1.75, 0.53125 }, true, false)
            .param (0, "Attack", 7, 0, 127, 0, { F::envelopeTime }, 0)
            .param (1, "Hold", 7, 0, 127, 32, { F::envelopeTime }, 0)
            .param (2, "Decay", 7, 0, 127, 77, { F::envelopeTime }, 0)
            .param (3, "Attack mod", 7, 0, 127, 0, { F::plainValue })
            .param (4, "Hold mod", 7, 0, 127, 0, { F::plainValue })
            .param (5, "Decay mod", 7, 0, 127, 0, { F::plainValue })
            .input (0, S::logic, 7, 27, "Trig")
            .input (1, S::control, 53, 54, "Attack mod")
            .input (2, S::control, 101, 54, "Hold mod")
            .input (3, S::control, 149, 54, "Decay mod")
            .input (4, S::audio, 200, 57, "in")
            .input (5, S::control, 8, 57, "Amp")
            .output (0, S::control, 238, 36, "Env out")
            .output (1, S::audio, 238, 57, "out")
            .label (5, 17, 16, 9, -1, { "Trig" })
            .label (5, 47, 20, 9, -1, { "Amp" })
            .label (218, 39, 16, 9, -1, { "Env" })
            .label (41, 35, 7, 9, -1, { "A" })
            .label (88, 35, 7, 9, -1, { "H" })
            .label (136, 35, 7, 9, -1, { "D" })
            .valueDisplay (39, 14, 35, 15, 0, { " 0" })
            .valueDisplay (87, 14, 35, 15, 1, { " 0" })
            .valueDisplay (136, 14, 35, 15, 2, { " 0" })
            .knob (50, 30, 21, 21, 0)
            .knob (97, 30, 21, 21, 1)
            .knob (145, 30, 21, 21, 2)
            .knob (72, 51, 19, 19, 3)
            .knob (120, 51, 19, 19, 4)
            .knob (168, 51, 19, 19, 5)
            .led (22, 30, 7, 7, -1)
            .customView (181, 3, 72, 28, 0, {}, countOfGiven, sub (Sub::ahd).extra ({ 1, 2 }).unusedExtras (0));
    return d;
}
