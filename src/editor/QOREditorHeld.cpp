#include "QOREditor.h"

#include "QORHeldPatches.h"

/*  The patches the editor holds while the instrument is away, and the choice
    the musician makes for one with edits the instrument never confirmed once
    the instrument has been read again.
*/

namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}
} // namespace

bool QOREditor::isSlotAwaitingChoice (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->isAwaitingChoice (slot);
}

bool QOREditor::isSlotHoldingUnconfirmedEdits (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->holdsUnconfirmedEdits (slot);
}

bool QOREditor::isSlotEditUnconfirmed (int slot) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slotsEdited[(size_t) slot];
}

juce::Result QOREditor::sendHeldPatch (int slot)
{
    QORPatch::Ptr held;

    {
        const juce::ScopedLock sl (lock);

        if (! heldPatches->choose (*synth, slot, false))
            return juce::Result::fail ("Slot " + slotLetter (slot) + " no longer waits for a choice.");

        held = synth->getSlot (slot)->patch;
    }

    noteModelChanged();
    const auto sent = loadPatch (slot, held);

    // Not sent after all: the patch still carries what the instrument never
    // confirmed, and is held as such when the link goes.
    if (sent.failed())
    {
        const juce::ScopedLock sl (lock);
        slotsEdited[(size_t) slot] = true;
    }

    return sent;
}

juce::Result QOREditor::takeInstrumentPatch (int slot)
{
    {
        const juce::ScopedLock sl (lock);

        if (! heldPatches->choose (*synth, slot, true))
            return juce::Result::fail ("Slot " + slotLetter (slot) + " no longer waits for a choice.");

        slotsIncomplete[(size_t) slot] = false;
    }

    noteModelChanged();
    return juce::Result::ok();
}

void QOREditor::noteEdit (int slot, const char* edit)
{
    static constexpr const char* changeNothing[] = { "asking for the current notes", "storing a patch", "loading a patch from memory" };

    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    for (auto* request : changeNothing)
        if (juce::String (edit) == request)
            return;

    slotsEdited[(size_t) slot] = true;
}

void QOREditor::noteWrittenAtOnce (int slot)
{
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots) && ! protocol->getSender().hasPendingFor (slot))
        slotsEdited[(size_t) slot] = false;
}

void QOREditor::forgetConfirmedEdits()
{
    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (slotsEdited[(size_t) i] && ! protocol->getSender().hasPendingFor (i))
            slotsEdited[(size_t) i] = false;
}

void QOREditor::stopReadsAtLoss()
{
    // A slot read in place holds part of a patch until a read of it ends whole.
    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (slotsBeingRead[(size_t) i] && ! heldPatches->isHeld (i))
            slotsIncomplete[(size_t) i] = true;

    stopReads();

    for (int i = 0; i < QORSynth::numSlots; ++i)
    {
        // A read waiting for the musician's choice is asked again once the link is back.
        if (heldPatches->isAwaitingChoice (i))
            heldPatches->readStopped (i);

        heldPatches->linkLost (*synth->getSlot (i), slotsEdited[(size_t) i]);
    }

    slotsEdited.fill (false);
    choicesToAsk.clear();
}

void QOREditor::askChoices()
{
    std::vector<int> slots;

    {
        const juce::ScopedLock sl (lock);
        slots.swap (choicesToAsk);
    }

    for (auto slot : slots)
    {
        log ("slot " + juce::String (slot) + " was read whole, but holds edits the instrument never confirmed: "
             + "the musician chooses which patch it keeps");
        walkListeners ([slot] (Listener& l)
                       { l.heldPatchAwaitsChoice (slot); });
    }
}
