/*
 * Describes a low frequency oscillator with an adjustable pulse width instead of a waveform
 * choice. It takes rate modulation, pulse width modulation and a reset, and offers a normal and a
 * slave output. The depth knobs for the two modulations stand beside their inputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

// A function-local static makes the first call do the building, and C++ guarantees that this
// happens once even if several threads arrive together.
const QORModuleDefinition& moduleType025()
{
    // Output 0 is the waveform and output 1 the slave signal, the other way round from LFOA. The
    // rate display lists range (1) as an extra next to rate (0). Default markers belong to key
    // tracking (5) and pulse width (7), both of which start at 64.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("LFOB", "LFO B", 5, { 1.1875, 1.0625, 0.5, 0.28125, 1.75, 0.625 }, true, false)
            .param (0, "rate", 7, 0, 127, 64, { F::lfoRate }, 0)
            .param (1, "range", 2, 0, 3, 1, { F::plainValue })
            .param (2, "phase", 7, 0, 127, 64, { F::phaseDegrees }, 0)
            .param (3, "rateMod", 7, 0, 127, 0, { F::plainValue })
            .param (4, "mono", 1, 0, 1, 0, { F::plainValue })
            .param (5, "rateKbt", 7, 0, 127, 64, { F::plainValue })
            .param (6, "pwMod", 7, 0, 127, 0, { F::plainValue })
            .param (7, "pulseWidth", 7, 0, 127, 64, { F::plainValue })
            .input (0, S::control, 24, 50, "rate mod")
            .input (1, S::logic, 7, 28, "reset")
            .input (2, S::control, 162, 48, "Pulse width mod")
            .output (0, S::control, 238, 58, "out")
            .output (1, S::slave, 7, 58, "Slave out")
            .label (6, 18, 14, 9, -1, { "Rst" })
            .label (7, 48, 13, 9, -1, { "Slv" })
            .label (25, 20, 19, 9, -1, { "Rate" })
            .label (21, 40, 19, 9, -1, { "Rate" })
            .label (130, 32, 17, 9, -1, { "KBT" })
            .label (139, 3, 25, 9, -1, { "Phase" })
            .label (159, 36, 15, 9, -1, { "PW" })
            .valueDisplay (46, 17, 47, 15, 0, { " 0" }, countOfGiven, extra ({ 1 }).unusedExtras (0))
            .valueDisplay (136, 11, 32, 15, 2, { " 0" })
            .knob (66, 38, 29, 29, 0)
            .knob (173, 5, 21, 21, 2)
            .knob (43, 48, 19, 19, 3)
            .knob (128, 48, 21, 21, 5)
            .knob (181, 45, 19, 19, 6)
            .knob (205, 43, 21, 21, 7)
            .toggle (98, 5, 27, 15, 4, { "Mono" }, 0)
            .selector (101, 24, 21, 43, 1, { "Sub", "Lo", "Hi" })
            .led (241, 49, 7, 7, -1)
            .customView (200, 5, 49, 20, 2, {}, countOfGiven, sub (Sub::lfoB))
            .defaultMarker (134, 42, 9, 5, 5)
            .defaultMarker (211, 38, 9, 5, 7);
    return d;
}
