/*
 * Describes a module that takes velocity and note signals and gives one control output, shaped by
 * a left gain, a breakpoint and a right gain.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType115()
{
    // Both gains run 0 to 48 in 6 bits and start at 24, the midpoint. The custom view takes left
    // gain (1) first, with breakpoint (2) and right gain (3) as extras; velocity sensitivity is
    // not passed to it. Input 0 is velocity and input 1 is the note, as their captions show.
    static const QORModuleDefinition d = QORCatalogueEntry ("NoteVelScal", "Note and Velocity Scaler", 4,
                                                            { 0.875, 0.78125, 0.34375, 0.34375, 0.875, 0.4375 })
        .param (0, "VelocitySens", 7, 0, 127, 0, { F::plainValue })
        .param (1, "leftGain", 6, 0, 48, 24, { F::velocityGain })
        .param (2, "breakPoint", 7, 0, 127, 64, { F::noteName })
        .param (3, "righhtGain", 6, 0, 48, 24, { F::velocityGain })
        .input (0, S::control, 5, 42, "---")
        .input (1, S::control, 29, 42, "---")
        .output (0, S::control, 238, 42, "--- ")
        .label (4, 32, 12, 9, -1, { "Vel" })
        .label (25, 32, 19, 9, -1, { "Note" })
        .label (44, 21, 36, 9, -1, { "Vel Sens" })
        .label (91, 3, 26, 9, -1, { "L Gain" })
        .label (125, 3, 32, 9, -1, { "Brk Pnt" })
        .label (163, 3, 26, 9, -1, { "R Gain" })
        .valueDisplay (90, 12, 32, 15, 1, { " 0" })
        .valueDisplay (125, 12, 32, 15, 2, { " 0" })
        .valueDisplay (160, 12, 32, 15, 3, { " 0" })
        .knob (54, 31, 21, 21, 0)
        .knob (96, 31, 21, 21, 1)
        .knob (131, 31, 21, 21, 2)
        .knob (166, 31, 21, 21, 3)
        .customView (196, 2, 56, 31, 1, {}, 0, sub (Sub::noteVelocityScale).extra ({ 2, 3 }));
    return d;
}
