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

/*  Tells a panel's polled refresh whether its controls may show less than the
    model holds: the editor's model revision moved since the last full pass, or
    the panel was touched (the slot or patch it shows changed, or the musician
    worked one of its controls). Every edit moves the revision, taken or
    refused, so a control left showing a refused value is set back at the next
    pass; a touch covers what a control took without reaching the editor. While
    neither happened, a pass reads nothing: it runs thirty times a second
    however idle the window. Message thread only.
*/
class QORPanelPass
{
public:
    /** True when the pass must read the model and set the controls again; the
        revision is taken before the model is read, so a change noted while it
        is read is looked at again next time.
    */
    bool isDue (const QOREditor& editor) noexcept;

    void touch() noexcept { touched = true; }

    /** The full passes made so far (tests). */
    int getNumReads() const noexcept { return reads; }

private:
    juce::uint64 shownRevision = 0;
    bool touched = true;
    int reads = 0;
};
