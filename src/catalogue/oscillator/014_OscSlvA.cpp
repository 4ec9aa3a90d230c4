/*
 * Describes a slave oscillator with a selectable waveform. It follows a master through input 0 and
 * adds sync, FMA and AM inputs to its own detune, fine tuning and mute.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType014()
{
    // FMA is the one modulation input with a depth, parameter 3; Sync and AM have none. The
    // selector chains horizontal() onto images() because its four pictures lie in a row 89 wide,
    // where moduleType008 stacks the same four in a column. The Partials stepper edits detune,
    // parameter 0, not a value of its own.
    static const QORModuleDefinition d = QORCatalogueEntry ("OscSlvA", "OSC Slave A", 4, { 7.625, 5.875, 0.4375, 0.28125, 0.875, 0.5 })
        .param (0, "Detune", 7, 0, 127, 64, { F::frequencyRatio, F::semitoneOffset, F::pitchFrequency }, 0)
        .param (1, "Fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "Waveform", 2, 0, 3, 0, { F::plainValue })
        .param (3, "FMA mod", 7, 0, 127, 0, { F::plainValue })
        .param (4, "Mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 2, 0, 0)
        .input (0, S::slave, 5, 42, "Slave in")
        .input (1, S::audio, 167, 37, "FMA")
        .input (2, S::audio, 16, 26, "Sync")
        .input (3, S::audio, 226, 23, "AM")
        .output (0, S::audio, 238, 43, "out")
        .label (12, 16, 21, 9, -1, { "Sync" })
        .label (20, 45, 16, 9, -1, { "Mst" })
        .label (99, 9, 29, 9, -1, { "Detune" })
        .label (40, 40, 32, 9, -1, { "Partials" })
        .label (138, 9, 17, 9, -1, { "Fine" })
        .label (164, 26, 17, 9, -1, { "FMA" })
        .label (209, 26, 12, 9, -1, { "AM" })
        .valueDisplay (39, 21, 55, 15, 0, { " 0" })
        .knob (100, 20, 29, 29, 0)
        .knob (135, 26, 21, 21, 1)
        .selector (162, 3, 89, 15, 2, { "wf_sine", "wf_tri", "wf_saw", "wf_square" }, 4, images().horizontal())
        .knob (186, 35, 19, 19, 3)
        .stepper (73, 38, 21, 11, 0, {}, 0, horizontal())
        .toggle (222, 41, 15, 15, 4, { "M" }, 0)
        .defaultMarker (140, 20, 9, 5, 1);
    return d;
}
