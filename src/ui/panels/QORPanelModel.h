#pragma once

#include "editor/QOREditor.h"

/*  What the main window's panels show: the instrument's selected slot and the
    patch it holds, copied under the editor's lock. The panels keep the shared
    objects, so a replaced model or patch stays valid until they let go, and
    they notice a replacement by identity even when nothing else changed.
*/
struct QORShownPatch
{
    QORSynth::Ptr synth;
    int slot = -1;
    QORPatch::Ptr patch;

    bool operator== (const QORShownPatch& o) const noexcept
    {
        return synth == o.synth && slot == o.slot && patch == o.patch;
    }
    bool operator!= (const QORShownPatch& o) const noexcept { return ! operator== (o); }

    /** The selected slot's patch now; empty without an editor or a model. Takes the lock. */
    static QORShownPatch selectedIn (QOREditor* editor);
};

/** The sum of one resource figure (0..5) over a section's modules. Run under the editor's lock. */
double sumOfResource (const QORSection& section, int figure);
