#pragma once

#include "model/QORPatch.h"

/*  What differs between two patches read whole from the same slot, in the
    parts a musician tells apart: a patch read again after the instrument was
    away, compared with the one read before it, says what was done to it
    meanwhile (a knob turned, a module moved, another patch loaded). The
    patch's name is compared by the caller, which keeps the name first read.

    Values are compared where both patches have the module (the same index and
    type); a module added, removed, moved or renamed counts as the modules'
    change, not its values'. The notes the voices hold, and the patch's notes,
    which the instrument keeps none of, are no part of what is compared.

    Both patches are read under the editor's lock.
*/
struct QORPatchDifferences
{
    bool values = false;      // a parameter's value, a morph range or a morph knob, a module's custom values
    bool morphs = false;      // which parameters a morph group moves, and its keyboard assignment
    bool knobs = false;       // the panel's knob assignments
    bool controllers = false; // the MIDI controller assignments
    bool modules = false;     // a module added, removed, moved or renamed
    bool cables = false;      // a cable added, removed or coloured otherwise
    bool settings = false;    // the patch's settings: ranges, bend, portamento, voices, octave, retrigger, pedal

    bool any() const noexcept { return values || morphs || knobs || controllers || modules || cables || settings; }

    static QORPatchDifferences between (const QORPatch& before, const QORPatch& after);
};
