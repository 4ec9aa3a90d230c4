#pragma once

#include "link/QORMessage.h"
#include "model/QORSynth.h"

#include <vector>

class QOREditor;

/*  The frames written with no reply of their own (parameter values, morph
    ranges, stores and deletes in the instrument's memory) that no reply had
    confirmed when the link was lost or set up again: the instrument may not
    have heard them.

    Each is taken with what the model then said of its target (the patch's
    name, the module's type), so that once the instrument has been read anew
    a value goes back only to the patch it was set on. A value or range the
    re-read patch already holds arrived; one the musician set again since
    (its slot read before the others, or a knob turned on the instrument) is
    older than their word and is forgotten; one whose patch and module are
    still there is set again, so that the musician's last word stands; one whose
    patch the editor has sent whole since went with it; every other one is
    named to the musician.

    Used by the editor core under its lock (keep, supersede), and with no lock
    held after the instrument has been read (restore).
*/
class QORUnheardWrites final
{
public:
    /** Keeps the frames, described from the model as it stands (before the
        re-read replaces it). A later frame for the same target replaces an
        earlier one. Call with the editor's lock held.
    */
    void keep (const std::vector<QORSendMessage::Ptr>& frames, const QORSynth& synth);

    /** Sets again through the editor's operations what the re-read instrument
        lacks and can still take, forgets the rest, and returns what could not
        be sent again in words (empty when nothing). Call with no lock held,
        once the slots have been read.
    */
    juce::StringArray restore (QOREditor& editor);

    enum class Kind
    {
        value,
        morphRange,
        other
    };

    /** The musician set this value or morph range (in the editor, or on the
        instrument's panel): what was kept of it unheard, or is being set again
        now, is older and is not set over the musician's word. Call with the
        editor's lock held.
    */
    void supersede (Kind kind, int slot, int location, int module, int parameter);

    /** False when the value or morph range being set again (restore) was
        superseded since it was taken. Call with the editor's lock held.
    */
    bool isStillDue (Kind kind, int slot, int location, int module, int parameter) const;

private:
    struct Write
    {
        Kind kind = Kind::other;
        int slot = 0, patchId = 0, location = 0, module = 0, parameter = 0, value = 0;
        bool superseded = false;
        int moduleType = -1; // -1: the module was not in the model
        juce::String patchName, description;
        QORPatch::Ptr patch; // the model's patch the frame was written for
    };

    static Write describe (const QORSendMessage& frame, const QORSynth& synth);

    /** The parameter of the write in the slot's patch when the slot still holds its patch and module, else null. */
    static QORParameter* findTarget (const Write& write, QOREditor& editor);

    /** The slot's patch the write was made on has gone to the instrument
        whole since (the held patch sent at the musician's choice): the value
        went with it, whatever the patch id the instrument gave it.
    */
    static bool wentWithPatch (const Write& write, QOREditor& editor);

    /** True when the write arrived or was set again. */
    static bool restoreOne (const Write& write, QOREditor& editor);

    /** True when the write sets this very target. */
    static bool sets (const Write& write, Kind kind, int slot, int location, int module, int parameter) noexcept;

    std::vector<Write> writes;

    // What restore sets again now, taken from `writes`; guarded by the editor's lock.
    std::vector<Write> restoring;
    static constexpr size_t maxWrites = 512;
};
