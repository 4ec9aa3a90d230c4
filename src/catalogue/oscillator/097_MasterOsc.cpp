/*
 * Describes a master oscillator that makes no audio itself: its single output is of the slave
 * kind, meant to drive the slave oscillators' master inputs.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType097()
{
    // The two pitch modulation inputs, 0 and 1, take their depths from parameters 3 and 4, whose
    // knobs sit just to the right of each input. Both depths start at 0, so a patched cable
    // changes nothing until a knob is raised.
    static const QORModuleDefinition d = QORCatalogueEntry ("MasterOsc", "Master Oscillator", 3, { 0.762, 0.6875, 0.21875, 0.15625, 0.875, 0.5 })
        .param (0, "Pitch", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "P.Fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "KBT", 7, 0, 1, 64, { F::plainValue })
        .param (3, "Pitch mod:1", 7, 0, 127, 0, { F::plainValue })
        .param (4, "Pitch mod:2", 7, 0, 127, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::control, 158, 22, "Pitch mod:1")
        .input (1, S::control, 200, 22, "Pitch mod:2")
        .output (0, S::slave, 5, 28, "Slave out")
        .label (4, 18, 14, 9, -1, { "Slv" })
        .label (90, 3, 29, 9, -1, { "Coarse" })
        .label (127, 3, 14, 9, -1, { "Fine" })
        .label (154, 12, 22, 9, -1, { "Pitch" })
        .label (195, 12, 22, 9, -1, { "Pitch" })
        .valueDisplay (31, 20, 55, 15, 0, { " 0" })
        .knob (90, 12, 29, 29, 0)
        .knob (125, 18, 21, 21, 1)
        .defaultMarker (131, 12, 9, 5, 1)
        .toggle (227, 3, 25, 15, 2, { "KBT" }, 0)
        .knob (177, 20, 19, 19, 3)
        .knob (219, 20, 19, 19, 4);
    return d;
}
