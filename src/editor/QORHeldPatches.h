#pragma once

#include "QORPatchDifferences.h"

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
    the musician chooses which of the two the slot keeps. Such a patch is
    unsettled until then, whatever the reads after it lose and however often
    the link goes again: the slot takes no edits, and the musician is asked
    once. A choice made while the instrument cannot carry it out (the link is
    down, or the slot is being read) is kept and carried out once the read
    arrives; changes reported from the instrument's panel meanwhile land in
    the instrument's patch, never in the held one.

    The instrument keeps names cut to what it holds: a read that brings the
    held patch's name as the instrument holds it leaves the name whole.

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

    /** A new patch is being read into the slot in place: nothing to hold.
        @returns true when the slot's patch carried edits the instrument never
        confirmed: the caller keeps it aside, for the musician to save.
    */
    bool patchReplaced (int slot);

    /** The slot is read again: when its patch is whole it is held, and the
        read fills a new patch of its own. @returns true when held; false when
        the slot's patch was partial, and the caller gives it an empty one.
    */
    bool beginReadAgain (const QORSlot& slot);

    /** The patch a reply for the slot lands in: the one the read fills. */
    QORPatch* getPatchRead (const QORSlot& slot) const noexcept;

    /** What became of a read that arrived whole. */
    enum class Outcome
    {
        taken,        // the read's patch is the slot's (nothing unconfirmed, or the musician took it)
        askMusician,  // it waits beside the held patch, and the musician is to be asked
        alreadyAsked, // it waits beside the held patch, and the question stands already
        offerChanged, // as alreadyAsked, and it differs from the patch on offer before it: getPanelChanges tells more
        sendHeld      // the musician chose the held patch: the caller sends it
    };

    /** A read of the slot arrived whole: its patch replaces the held one (with
        its notes, if it is the same patch), unless the held patch carries edits
        the instrument never confirmed: the read's patch then waits for the
        musician's choice, or the choice already made is carried out. A read
        that follows one already on offer (the instrument was away meanwhile)
        is compared with it whole, and what differs is among the changes told.
    */
    Outcome readWhole (QORSynth& synth, int slot);

    /** A read of the slot ended short of parts and is not made again: a held
        patch that carries unconfirmed edits stays unsettled. @returns askMusician
        when the musician is to be asked now, sendHeld when the choice made was
        the held patch, alreadyAsked when the question stands, taken when there
        is nothing to choose (the musician's choice of the instrument's patch
        could not be carried out: they are asked again).
    */
    Outcome readEndedShort (int slot);

    /** A read of the slot stopped before it ended (the link went, or it lost
        parts): what it filled is dropped; a held patch stays held.
    */
    void readStopped (int slot);

    /** The link went: a whole patch stays held until read whole again, and
        remembers when it carries edits the instrument had not confirmed.
    */
    void linkLost (const QORSlot& slot, bool editsUnconfirmed);

    /** The musician is asked which patch the slot keeps and has not answered. */
    bool isAwaitingChoice (int slot) const noexcept;

    /** The slot holds a patch with edits the instrument never confirmed, and
        the musician's choice has not been carried out: it takes no edits.
    */
    bool isUnsettled (int slot) const noexcept;

    /** The musician answered and the answer waits for the instrument (a read
        of the slot arriving whole, or the link coming back).
    */
    bool isChoiceKept (int slot) const noexcept;

    /** The musician chose now: the instrument's patch, read whole, replaces
        the held one (takeInstrument), or the held patch stays for the caller
        to send. @returns false when the slot is not unsettled, or the choice
        cannot be carried out now (no whole read of the instrument's patch
        waits beside it): keep it then.
    */
    bool choose (QORSynth& synth, int slot, bool takeInstrument);

    /** Keeps the musician's answer for when the instrument's patch has been
        read whole. @returns false when the slot is not unsettled.
    */
    bool keepChoice (int slot, bool takeInstrument);

    /** The held patch is being sent: the slot is settled. */
    void settle (int slot);

    /** A new model for a new link, or a link back: each slot whose patch was
        whole keeps it (and its patch id) in the new model, held until read.
    */
    void carryWholePatches (const QORSynth& from, QORSynth& to) const;

    /** The slot shows the patch the editor held when a read of it began, and
        no read has arrived whole since: it may differ from the instrument's.
    */
    bool isHeld (int slot) const noexcept;

    /** The slot is unsettled and no patch of the instrument's is read into or
        waits beside the musician's: a change on the instrument's panel has no
        patch of its own to land in. The read made before the instrument's
        patch can be taken brings it.
    */
    bool holdsOnlyMusiciansPatch (int slot) const noexcept;

    /** What was changed in the instrument's patch waiting beside the held
        one, since it was first read whole for the musician's choice: told by
        the instrument's panel as it is done, or found when the patch is read
        again after the instrument was away (kept over the reads after a loss,
        until the slot is settled).
    */
    struct PanelChanges : QORPatchDifferences
    {
        juce::String nameRead, name; // the patch's name as first read, and now

        bool isRenamed() const noexcept { return name != nameRead; }
        bool any() const noexcept { return isRenamed() || QORPatchDifferences::any(); }

        /** Adds what a read found changed to what was told before. @returns
            true when that tells something new.
        */
        bool add (const QORPatchDifferences& found);
    };

    enum class PanelChange
    {
        name,
        values,
        knobs
    };

    /** A report from the instrument's panel changed patch (the slot's patch
        being read, or on offer). @returns true when it is the instrument's
        patch on offer and what getPanelChanges says of it changed: the
        musician is asked knowing it.
    */
    bool changedOnPanel (int slot, const QORPatch* patch, PanelChange change);

    PanelChanges getPanelChanges (int slot) const;

    /** True while a read of the slot fills a patch of its own. */
    bool isReadingIntoOwnPatch (int slot) const noexcept;

    /** Whether the patch a read brought is the one the slot held: the same
        name (as far as the instrument keeps it) and, as the instrument tells
        patches apart, the same patch id; an upload never acknowledged (id 0)
        by the same modules under the same indices.
    */
    static bool isSamePatch (const QORPatch& held, int heldPatchId, const QORPatch& read, int readPatchId);

    /** The name a patch keeps when the instrument tells it instrumentName: the
        editor's whole name when that is the editor's as the instrument tells
        it (cut to 16 characters, '?' for what a byte cannot carry, and with
        sevenBitOnly, as a report of a rename on its panel does, for every
        character beyond ASCII), else the instrument's.
    */
    static juce::String nameAfterRead (const juce::String& editorName, const juce::String& instrumentName,
                                       bool sevenBitOnly = false);

    /** The name a module keeps when the instrument tells it instrumentName:
        the editor's whole name when the instrument holds that as a rename
        sends it (seven bits a character) or as the whole patch does (eight),
        else the instrument's.
    */
    static juce::String moduleNameAfterRead (const juce::String& editorName, const juce::String& instrumentName);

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

        // What the panel changed in the patch on offer since it was first read.
        PanelChanges panel;

        // The patch last on offer, kept while the instrument is away and its
        // patch read again: the read that comes whole is compared with it.
        QORPatch::Ptr lastOffered;

        // The musician has been asked (and not yet answered) which patch the slot keeps.
        bool asked = false;

        enum class Choice
        {
            none,
            sendHeld,
            takeInstrument
        };

        // An answer waiting for the instrument.
        Choice choice = Choice::none;
    };

    static void replaceHeld (QORSynth& synth, const Slot& s, QORPatch::Ptr read, int slot);

    static Slot* find (std::array<Slot, QORSynth::numSlots>& slots, int slot) noexcept;

    std::array<Slot, QORSynth::numSlots> slots;
};
