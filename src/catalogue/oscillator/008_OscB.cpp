/*
 * Describes an oscillator with selectable waveform, tuning, pulse width and several modulation
 * depths. Besides its audio output it has a slave output, the kind of connector that the slave
 * oscillator entries take as an input.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType008()
{
    // Inputs and depth parameters do not share numbers, so pair them by position: pitch inputs 1
    // and 2 sit beside the knobs for parameters 4 and 5, and FMA input 0 beside the knob for 6.
    // The waveform captions are picture names in value order, from 0 for wf_sine to 3 for
    // wf_square. KBT is a 0 to 127 knob here, whereas moduleType009 has it as an on/off toggle.
    static const QORModuleDefinition d = QORCatalogueEntry ("OscB", "OSC B", 6, { 8.28125, 6.25, 0.6875, 0.5, 1.75, 0.6875 })
        .param (0, "Coarse", 7, 0, 127, 64, { F::pitchFrequency, F::noteName }, 0)
        .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
        .param (2, "KBT", 7, 0, 127, 64, { F::plainValue })
        .param (3, "waveform", 2, 0, 3, 0, { F::plainValue })
        .param (4, "pitch mod:1", 7, 0, 127, 0, { F::plainValue })
        .param (5, "pitch mod:2", 7, 0, 127, 0, { F::plainValue })
        .param (6, "FMA mod", 7, 0, 127, 0, { F::plainValue })
        .param (7, "PW mod", 7, 0, 127, 64, { F::plainValue })
        .param (8, "mute", 1, 0, 1, 0, { F::plainValue })
        .custom (0, 1, 0, 0)
        .input (0, S::audio, 92, 68, "FMA")
        .input (1, S::control, 5, 68, "Pitch")
        .input (2, S::control, 47, 68, "Pitch")
        .input (3, S::control, 175, 32, "PWmod")
        .output (0, S::audio, 238, 72, "out")
        .output (1, S::slave, 9, 41, "Slave")
        .label (24, 44, 13, 9, -1, { "Slv" })
        .label (3, 58, 22, 9, -1, { "Pitch" })
        .label (43, 58, 22, 9, -1, { "Pitch" })
        .label (89, 58, 22, 9, -1, { "FMA" })
        .label (68, 15, 30, 9, -1, { "Coarse" })
        .label (107, 15, 18, 9, -1, { "Fine" })
        .label (141, 15, 18, 9, -1, { "KBT" })
        .label (178, 12, 32, 9, -1, { "PWidth" })
        .valueDisplay (9, 24, 55, 15, 0, { " 0" })
        .knob (68, 25, 29, 29, 0)
        .knob (105, 31, 21, 21, 1)
        .knob (138, 31, 21, 21, 2)
        .knob (194, 29, 19, 19, 7)
        .selector (228, 8, 23, 57, 3, { "wf_sine", "wf_tri", "wf_saw", "wf_square" }, 4, images())
        .knob (24, 65, 19, 19, 4)
        .knob (66, 65, 19, 19, 5)
        .knob (111, 65, 19, 19, 6)
        .toggle (222, 71, 15, 15, 8, { "M" }, 0)
        .defaultMarker (111, 25, 9, 5, 1)
        .defaultMarker (144, 25, 9, 5, 2);
    return d;
}
