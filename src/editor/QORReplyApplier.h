#pragma once

#include "model/QORSynth.h"

#include <array>
#include <bitset>

class QOREditor;
class QORReceiveMessage;
struct QORSynthSettingsFields;

/*  Applies the instrument's replies and dumps to the model of a QOREditor: the
    identify reply, the global settings, the patch-memory pages and answers, the
    acknowledgements, every section of a slot's patch and the report that a
    slot holds a new patch.

    A message about a slot's patch lands only in the patch it belongs to: one
    whose patch id is not the slot's current one is late (it belongs to a patch
    the slot no longer holds) and is dropped; after a new-patch-in-slot report,
    everything for that slot is dropped until the acknowledgement that starts
    its new read; and each section dump that adds to the patch (modules,
    cables, the maps) is applied once per read, so a duplicated reply adds
    nothing twice. Every drop is logged. Nothing that does not fit the model
    (a slot, module or parameter that is not there) is half-applied. A slot
    read again while it keeps the patch it held gets its replies in the patch
    the read fills, which replaces the held one once the read ends whole: when
    its last request (after the parse-finished one) is answered and the link
    reported none of its parts lost. Until then the slot stays being read.

    Runs on the MIDI input thread with QORMIDI::lock and the editor's model lock
    held; model listeners are called with both held.
*/
class QORReplyApplier final
{
public:
    explicit QORReplyApplier (QOREditor& editorToUse) : editor (editorToUse) {}

    /** Applies one reply or dump. The editor's model lock must be held. */
    void apply (const QORReceiveMessage& message);

    /** Forgets the per-slot read state (the model was replaced). Model lock held. */
    void reset();

    /** The slot's read ended incomplete or was stopped: no later answer ends it
        whole. Model lock held.
    */
    void readStopped (int slot);

    /** A change report for a slot found nothing to change in the patch the
        slot's read fills (its part has not come yet). @returns what becomes of
        the change, for the log: the read about to begin brings it, or the slot
        is read again once this read ends; empty when no read of the slot is
        under way. Model lock held.
    */
    juce::String reportMissed (int slot);

    //==============================================================================
    // Shared with the change reports.

    /** The global settings, the name and the four MIDI channels, each followed by
        a synthChanged notification (18 in all).
    */
    static void applySettingsFields (QORSynth& synth, const QORSynthSettingsFields& fields);

    /** Binds a knob 0..22 to a parameter, first freeing the parameter the knob
        held. Refused (false, nothing changed) when the knob is out of range or
        the parameter does not exist.
    */
    static bool bindKnob (QORPatch& patch, int knob, int location, int moduleIndex, int parameterNumber);

    /** Frees a knob record 0..22 and clears its parameter's flags. */
    static void releaseKnob (QORPatch& patch, int knob);

    /** A morph range as the model holds it (-127..127) from the instrument's 8-bit form. */
    static int signedMorphRange (int wireValue) noexcept { return wireValue >= 128 ? wireValue - 256 : wireValue; }

private:
    //==============================================================================
    struct SlotRead
    {
        // From a new-patch-in-slot report until the acknowledgement that starts
        // the slot's new read: replies still in flight for the old patch.
        bool awaitingAck = false;

        // The section dumps applied since the read began, by dumpKey.
        std::bitset<64> applied;

        // The notes, the last dump of a read, have come: the next parse-finished
        // acknowledgement for the slot closes the read's dumps.
        bool notesApplied = false;

        // The dumps applied since the read began, each once.
        int dumpsApplied = 0;

        // Every dump came before the parse-finished acknowledgement: the answer
        // to the read's last request ends it whole, unless the link reported
        // the read incomplete first.
        bool endsAtLastAnswer = false;

        // A change reported on the instrument's panel during the read found
        // nothing to change: the read that ends whole is followed by another.
        bool readAgainAtEnd = false;
    };

    /** The slot's patch when the message may be applied to it, else nullptr (logged). */
    QORPatch* patchFor (const QORReceiveMessage& message, bool appliesOnce);

    void applyIdentity (const QORReceiveMessage& message);
    void applySettings (const QORReceiveMessage& message);
    void applyPatchListPage (const QORReceiveMessage& message);
    void applyDeleteResponse (const QORReceiveMessage& message);
    void applyPatchAck (const QORReceiveMessage& message);
    void applyParseFinished (const QORReceiveMessage& message);
    void applySelectedParameter (const QORReceiveMessage& message);
    void readAgainForReport (int slot, bool slotShowsRead);
    void applyNewPatchInSlot (const QORReceiveMessage& message);
    void applyHeader (const QORReceiveMessage& message);
    void applyModules (const QORReceiveMessage& message);
    void applyCables (const QORReceiveMessage& message);
    void applyParameters (const QORReceiveMessage& message);
    void applyMorphMap (const QORReceiveMessage& message);
    void applyKnobMap (const QORReceiveMessage& message);
    void applyControllers (const QORReceiveMessage& message);
    void applyNames (const QORReceiveMessage& message);
    void applyNotes (const QORReceiveMessage& message);
    void applyCustomValues (const QORReceiveMessage& message);

    void selectSlot (QORSynth& synth, int slot);
    void log (const QORReceiveMessage& message, const juce::String& what) const;

    QOREditor& editor;
    std::array<SlotRead, QORSynth::numSlots> reads;
};
