/*
 * Describes an ADSR envelope with a selectable attack shape and an invert switch. Gate, retrigger
 * and amplitude inputs sit at the left; the envelope leaves on a control output, and an audio
 * input and output share the bottom row. A custom view is fed from the stage settings.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType020()
{
    // The flag pair true, false matches an LED with no meter. Attack shape holds index 0, so the
    // stages are 1 to 4 and invert is 5; the view takes 1 first, then 2 to 5. Displays and knobs
    // repeat every 37 units (54, 91, 128, 165 and 61, 98, 135, 172), so a stage has to move as a
    // pair.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("ADSR", "ADSR envelope", 5, { 1.625, 1.0625, 1.03125, 0.21875, 1.75, 0.53125 }, true, false)
            .param (0, "Attack Shape", 2, 0, 2, 0, { F::plainValue })
            .param (1, "Attack", 7, 0, 127, 0, { F::envelopeTime }, 0)
            .param (2, "Decay", 7, 0, 127, 77, { F::envelopeTime }, 0)
            .param (3, "Sustain", 7, 0, 127, 127, { F::envelopeLevel }, 0)
            .param (4, "Release", 7, 0, 127, 0, { F::envelopeTime }, 0)
            .param (5, "Invert", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::audio, 200, 57, "---")
            .input (1, S::logic, 7, 24, "---")
            .input (2, S::logic, 7, 41, "---")
            .input (3, S::control, 7, 57, "---")
            .output (0, S::control, 238, 37, "--- ")
            .output (1, S::audio, 238, 57, "--- ")
            .label (22, 27, 19, 9, -1, { "Gate" })
            .label (22, 45, 25, 9, -1, { "Retrig" })
            .label (22, 61, 20, 9, -1, { "Amp" })
            .label (50, 59, 7, 9, -1, { "A" })
            .label (88, 59, 7, 9, -1, { "D" })
            .label (125, 59, 7, 9, -1, { "S" })
            .label (162, 59, 7, 9, -1, { "R" })
            .label (217, 39, 16, 9, -1, { "Env" })
            .valueDisplay (54, 32, 35, 15, 1, { " 0" })
            .valueDisplay (91, 32, 35, 15, 2, { " 0" })
            .valueDisplay (128, 32, 35, 15, 3, { " 0" })
            .valueDisplay (165, 32, 35, 15, 4, { " 0" })
            .selector (55, 15, 67, 15, 0, { "env_log", "env_lin", "env_exp" }, countOfGiven, images().horizontal())
            .knob (61, 48, 21, 21, 1)
            .knob (98, 48, 21, 21, 2)
            .knob (135, 48, 21, 21, 3)
            .knob (172, 48, 21, 21, 4)
            .toggle (150, 15, 25, 15, 5, { "env_inv" }, countOfGiven, images())
            .led (10, 15, 7, 7, -1)
            .customView (182, 2, 70, 28, 1, {}, countOfGiven, sub (Sub::adsr).extra ({ 2, 3, 4, 5 }).unusedExtras (0));
    return d;
}
