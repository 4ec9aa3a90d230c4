/*
 * Describes a slave oscillator that takes its pitch reference from a master through a slave input
 * and sets its own detune.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType011()
{
    // The value display, the large knob and the horizontal stepper all carry index 0, so they act
    // on one detune value. That value lists three formatters, giving a ratio, a semitone offset or
    // a frequency. The default marker belongs to Fine, index 1.
    static const QORModuleDefinition d = QORCatalogueEntry ("OscSlvC", "OSC Slave C", 3, { 6, 1.75, 0.15625, 0.21875, 0.875, 0.5 })
        .param (0, "Detune", 7, 0, 127, 64, { F::frequencyRatio, F::semitoneOffset, F::pitchFrequency }, 0)
        .param (1, "Fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "FMA", 7, 0, 127, 0, { F::plainValue })
        .param (3, "Mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 2, 0, 0)
        .input (0, S::slave, 5, 28, "---")
        .input (1, S::audio, 166, 18, "---")
        .output (0, S::audio, 238, 27, "--- ")
        .label (4, 18, 17, 9, -1, { "Mst" })
        .label (90, 3, 30, 9, -1, { "Detune" })
        .label (127, 3, 18, 9, -1, { "Fine" })
        .label (162, 9, 22, 9, -1, { "FMA" })
        .label (31, 32, 32, 9, -1, { "Partials" })
        .valueDisplay (31, 15, 55, 15, 0, { " 0" })
        .knob (90, 12, 29, 29, 0)
        .knob (125, 18, 21, 21, 1)
        .knob (185, 16, 19, 19, 2)
        .stepper (64, 31, 21, 11, 0, {}, 0, horizontal())
        .toggle (222, 26, 15, 15, 3, { "M" }, 0)
        .defaultMarker (132, 12, 9, 5, 1);
    return d;
}
