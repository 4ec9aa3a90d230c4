/*
 * Describes a master clock with a tempo, an on/off switch and a reset input. It puts out two pulse
 * rates, a sync signal and a slave signal for oscillators.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType068()
{
    // By their captions the first two outputs give 24 and 4 pulses per beat, so six pulses of
    // output 0 fall to one of output 1. Output 2 is the slave signal, set on the left side away
    // from the rest.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("ClkGen", "Clock generator", 3, { 1.0, 0.78125, 0.4375, 0.28125, 3.53125, 0.34375 })
            .param (0, "rate", 7, 0, 127, 64, { F::clockTempo })
            .param (1, "onoff", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::logic, 7, 15, "Reset")
            .output (0, S::logic, 238, 3, "24p")
            .output (1, S::logic, 238, 16, "4p")
            .output (2, S::slave, 7, 29, "Slave out")
            .output (3, S::logic, 238, 29, "Sync out")
            .label (22, 18, 24, 9, -1, { "Reset" })
            .label (22, 33, 14, 9, -1, { "Slv" })
            .label (88, 10, 20, 9, -1, { "Rate" })
            .label (184, 5, 50, 9, -1, { "24 pulses/b" })
            .label (189, 19, 45, 9, -1, { "4 pulses/b" })
            .label (212, 31, 21, 9, -1, { "Sync" })
            .valueDisplay (70, 19, 55, 15, 0, { " 0" })
            .knob (129, 17, 19, 19, 0)
            .toggle (154, 19, 25, 15, 1, { "On" }, 0);
    return d;
}
