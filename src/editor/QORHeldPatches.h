#pragma once

#include "model/QORSynth.h"

#include <array>

/*  What the editor core knows of each slot's patch between reads: whether it
    is whole as the editor has it (read whole, or loaded from a file or New),
    and, while the slot is read again, the patch the read fills.

    A slot read again (the link back after a loss, a new link, a read back
    after an unconfirmed edit or upload, a read that lost parts) keeps the
    patch it held as its shown and saved patch: the read fills a patch of its
    own, which replaces the held one only once it has arrived whole. A read
    that never ends, or ends without parts, leaves the musician's patch where
    it was. A new patch loaded on the instrument's panel is no read again: the
    slot takes an empty patch at once and the read fills it in place.

    While the link is down every whole patch is held: the instrument may hold
    another by the time it answers again. When a held patch carries edits the
    instrument never confirmed (the link went before it did), the whole read
    that follows does not replace it: the read's patch waits beside it until
    the musician chooses which of the two the slot keeps.

    The instrument keeps no notes: a read brings none. When the whole read
    brings back the patch the slot held, the held notes go with it; a patch
    the instrument got since (a new patch id, another name) starts without.

    Used by the editor core and its reply appliers under the editor's lock.
*/
class QORHeldPatches final
{
public:
    /** The slot's patch is whole as the editor has it: a file, New or a
        restored state was loaded into it.
    */
    void patchLoaded (int slot);

    /** A new patch is being read into the slot in place: nothing to hold. */
    void patchReplaced (int slot);

    /** The slot is read again: when its patch is whole it is held, and the
        read fills a new patch of its own. @returns true when held; false when
        the slot's patch was partial, and the caller gives it an empty one.
    */
    bool beginReadAgain (const QORSlot& slot);

    /** The patch a reply for the slot lands in: the one the read fills. */
    QORPatch* getPatchRead (const QORSlot& slot) const noexcept;

    /** A read of the slot arrived whole: its patch replaces the held one (with
        its notes, if it is the same patch). The listeners are told. @returns
        false when the held patch carries edits the instrument never confirmed:
        the read's patch then waits for the musician's choice (isAwaitingChoice).
    */
    bool readWhole (QORSynth& synth, int slot);

    /** A read of the slot stopped before it ended (the link went, or it lost
        parts): what it filled is dropped; a held patch stays held.
    */
    void readStopped (int slot);

    /** The link went: a whole patch stays held until read whole again, and
        remembers when it carries edits the instrument had not confirmed.
    */
    void linkLost (const QORSlot& slot, bool editsUnconfirmed);

    /** A whole read of the slot waits for the musician: keep the held patch
        (and send it) or take the instrument's.
    */
    bool isAwaitingChoice (int slot) const noexcept;

    /** The slot is held with edits the instrument never confirmed (awaiting
        the musician's choice or not yet read again).
    */
    bool holdsUnconfirmedEdits (int slot) const noexcept;

    /** The musician chose: the instrument's patch, read whole, replaces the
        held one (takeInstrument), or the held patch stays and is sent again.
        @returns false when no choice was awaited (the link went meanwhile).
    */
    bool choose (QORSynth& synth, int slot, bool takeInstrument);

    /** A new model for a new link, or a link back: each slot whose patch was
        whole keeps it (and its patch id) in the new model, held until read.
    */
    void carryWholePatches (const QORSynth& from, QORSynth& to) const;

    /** The slot shows the patch the editor held when a read of it began, and
        no read has arrived whole since: it may differ from the instrument's.
    */
    bool isHeld (int slot) const noexcept;

    /** True while a read of the slot fills a patch of its own. */
    bool isReadingIntoOwnPatch (int slot) const noexcept;

    /** Whether the patch a read brought is the one the slot held: the same
        name (as far as the instrument keeps it) and, as the instrument tells
        patches apart, the same patch id; an upload never acknowledged (id 0)
        by the same modules under the same indices.
    */
    static bool isSamePatch (const QORPatch& held, int heldPatchId, const QORPatch& read, int readPatchId);

private:
    struct Slot
    {
        QORPatch::Ptr read;
        int heldPatchId = 0;
        bool whole = false;
        bool held = false;

        // The held patch has edits the instrument never confirmed.
        bool unconfirmed = false;

        // The instrument's patch, read whole, waiting for the musician's choice.
        QORPatch::Ptr offered;
    };

    static void replaceHeld (QORSynth& synth, const Slot& s, QORPatch::Ptr read, int slot);

    static Slot* find (std::array<Slot, QORSynth::numSlots>& slots, int slot) noexcept;

    std::array<Slot, QORSynth::numSlots> slots;
};
