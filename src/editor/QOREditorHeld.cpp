#include "QOREditor.h"

#include "QORHeldPatches.h"

#include "model/QORPatchFile.h"

#include <algorithm>
#include <utility>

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

bool QOREditor::isSlotChoiceKept (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->isChoiceKept (slot);
}

QORHeldPatches::PanelChanges QOREditor::getPanelChangesOffered (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->getPanelChanges (slot);
}

bool QOREditor::isSlotHoldingUnconfirmedEdits (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->isUnsettled (slot);
}

bool QOREditor::isSlotEditUnconfirmed (int slot) const
{
    const juce::ScopedLock sl (lock);

    // A value waiting in the queue counts too: no longer an edit to choose
    // about after a loss, but one the instrument lacks should the program end now.
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots)
           && (holdsUnconfirmedChange (slot) || (protocol != nullptr && protocol->getSender().hasValueWaitingFor (slot)));
}

bool QOREditor::holdsUnconfirmedChange (int slot) const
{
    const auto* s = synth != nullptr ? synth->getSlot (slot) : nullptr;
    return s != nullptr
           && (slotsEdited[(size_t) slot] || (unsentChanges[(size_t) slot].patch != nullptr && unsentChanges[(size_t) slot].patch == s->patch));
}

juce::Result QOREditor::sendHeldPatch (int slot)
{
    return carryOutChoice (slot, false);
}

juce::Result QOREditor::takeInstrumentPatch (int slot)
{
    return carryOutChoice (slot, true);
}

juce::Result QOREditor::carryOutChoice (int slot, bool takeInstrument)
{
    juce::Result result = juce::Result::ok();

    {
        const juce::ScopedLock sl (lock);

        if (! heldPatches->isUnsettled (slot))
            return juce::Result::fail ("Slot " + slotLetter (slot) + " no longer waits for a choice; nothing was sent.");

        // Carried out only on a link that is up and a slot no read fills now:
        // the read under way (or the one the link makes when it comes back)
        // carries it out when it arrives whole.
        const auto now = connected.load() && ! slotsBeingRead[(size_t) slot] && ! protocol->getSender().isReadingSlot (slot);

        if (now && ! takeInstrument)
        {
            result = sendHeldNow (slot);
        }
        else if (now && heldPatches->choose (*synth, slot, true))
        {
            slotsIncomplete[(size_t) slot] = false;
        }
        else
        {
            heldPatches->keepChoice (slot, takeInstrument);

            // No whole read of the instrument's patch is at hand: one is made.
            if (now && protocol->getSender().readSlotAgain (slot))
            {
                slotsBeingRead[(size_t) slot] = true;
                heldPatches->beginReadAgain (*synth->getSlot (slot));
            }

            log ("slot " + juce::String (slot) + ": the musician's choice waits for the instrument's patch to be read whole");
        }
    }

    noteModelChanged();
    return result;
}

juce::Result QOREditor::sendHeldNow (int slot)
{
    const auto held = synth->getSlot (slot)->patch;
    heldPatches->settle (slot);

    // Under the lock from the choice to the upload: no edit comes between.
    const auto sent = loadPatch (slot, held);

    // Not sent after all: the patch still carries what the instrument never
    // confirmed, and is held as such when the link goes, whatever the
    // instrument confirms meanwhile.
    if (sent.failed())
        noteUnsentChange (slot, true);

    return sent;
}

void QOREditor::keepDisplaced (int slot, QORPatch::Ptr patch)
{
    if (patch == nullptr)
        return;

    log ("slot " + juce::String (slot) + ": a patch loaded on the instrument's panel displaced the held patch \"" + patch->name
         + "\", which carries edits the instrument never confirmed; it is kept aside for the musician");
    displaced.push_back ({ slot, std::move (patch) });
    displacedToTell.push_back (slot);
}

void QOREditor::setHeldAside (int slot)
{
    if (! heldPatches->isUnsettled (slot))
        return;

    if (auto held = synth->getSlot (slot)->patch; held != nullptr && ! isDisplaced (held.get()))
    {
        log ("slot " + juce::String (slot) + ": no window can ask which patch the slot keeps; the held patch \""
             + held->name + "\", which carries edits the instrument never confirmed, is set aside for the musician "
             + "and the slot takes the instrument's patch");
        displaced.push_back ({ slot, std::move (held), true });
        displacedToTell.push_back (slot);
    }

    // Taken now when the instrument's patch is at hand read whole; else the
    // read that brings it whole (made now, or once the link is back) does.
    carryOutChoice (slot, true);
}

void QOREditor::setMusicianAsked (bool windowToAsk)
{
    {
        const juce::ScopedLock sl (lock);
        musicianAsked = windowToAsk;

        // The window that asked went: nobody answers the question it left.
        if (! windowToAsk)
            for (int slot = 0; slot < QORSynth::numSlots; ++slot)
                if (heldPatches->isAwaitingChoice (slot)
                    && std::find (choicesToAsk.begin(), choicesToAsk.end(), slot) == choicesToAsk.end())
                    choicesToAsk.push_back (slot);
    }

    askChoices();
}

void QOREditor::keepAside (int slot, QORPatch::Ptr patch, bool nobodyAsked)
{
    if (patch == nullptr || ! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    {
        const juce::ScopedLock sl (lock);
        const auto text = writePatchText (*patch);

        // A patch's text does not hold its name: two patches alike but for the
        // name are two things the musician made, and both are kept. One the
        // same in both is there already (a project opened again, a host's revert).
        for (const auto& d : displaced)
            if (d.slot == slot && d.patch->name == patch->name && writePatchText (*d.patch) == text)
            {
                log ("slot " + juce::String (slot) + ": the patch \"" + patch->name
                     + "\" is set aside already, the same in every part; it is kept once");
                return;
            }

        displaced.push_back ({ slot, std::move (patch), nobodyAsked });
        displacedToTell.push_back (slot);
    }

    askChoices();
}

std::vector<QOREditor::DisplacedPatch> QOREditor::getDisplacedPatches() const
{
    const juce::ScopedLock sl (lock);
    return displaced;
}

bool QOREditor::isDisplaced (const QORPatch* patch) const
{
    const juce::ScopedLock sl (lock);
    return patch != nullptr && std::any_of (displaced.begin(), displaced.end(), [patch] (const DisplacedPatch& d)
                                            { return d.patch.get() == patch; });
}

void QOREditor::forgetDisplacedPatch (const QORPatch* patch)
{
    const juce::ScopedLock sl (lock);
    displaced.erase (std::remove_if (displaced.begin(), displaced.end(), [patch] (const DisplacedPatch& d)
                                     { return d.patch.get() == patch; }),
                     displaced.end());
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

void QOREditor::noteUnsentChange (int slot, bool wholePatch)
{
    if (auto* s = synth->getSlot (slot))
    {
        auto& unsent = unsentChanges[(size_t) slot];
        unsent.wholePatch = (unsent.wholePatch && unsent.patch == s->patch) || wholePatch;
        unsent.patch = s->patch;
    }
}

void QOREditor::noteUnsentChangeSent (int slot, bool wholePatch)
{
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots) && (wholePatch || ! unsentChanges[(size_t) slot].wholePatch))
        unsentChanges[(size_t) slot] = {};
}

void QOREditor::forgetConfirmedEdits()
{
    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (slotsEdited[(size_t) i] && ! protocol->getSender().hasEditAwaitingReplyFor (i))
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
        // The instrument's patch waiting beside the held one may change while
        // the instrument is away: the read after the link is back brings it
        // anew. The question stands meanwhile, and an answer is kept.
        if (heldPatches->isUnsettled (i))
            heldPatches->readStopped (i);

        heldPatches->linkLost (*synth->getSlot (i), holdsUnconfirmedChange (i));
    }

    // The held patches carry them now.
    slotsEdited.fill (false);
    unsentChanges.fill ({});
}

void QOREditor::askChoices()
{
    std::vector<int> slots, moved, due, offersChanged;
    juce::StringArray unsent;

    {
        const juce::ScopedLock sl (lock);

        due = std::exchange (heldToSend, {});

        for (auto slot : due)
            if (heldPatches->isChoiceKept (slot))
                if (const auto sent = sendHeldNow (slot); sent.failed())
                    unsent.add ("The editor's patch could not be sent to slot " + slotLetter (slot) + " as chosen: "
                                + sent.getErrorMessage());

        slots.swap (choicesToAsk);

        // With no window to ask, no slot waits for an answer nobody can give
        // (the host's values for it would be held back all the while): the
        // musician's patch goes aside, offered when a window opens.
        if (! musicianAsked)
        {
            for (auto slot : slots)
                setHeldAside (slot);

            slots.clear();
        }

        moved.swap (displacedToTell);
        offersChanged.swap (offersChangedToTell);
    }

    if (! due.empty())
        noteModelChanged();

    for (auto& message : unsent)
        reportProblem (message);

    for (auto slot : moved)
        walkListeners ([slot] (Listener& l)
                       { l.heldPatchDisplaced (slot); });

    for (auto slot : offersChanged)
    {
        log ("slot " + juce::String (slot) + " was read again while the musician is asked which patch it keeps, "
             + "and the instrument's patch differs from the one on offer before: the question tells it");
        walkListeners ([slot] (Listener& l)
                       { l.instrumentPatchChangedOnPanel (slot); });
    }

    for (auto slot : slots)
    {
        log ("slot " + juce::String (slot) + " was read whole, but holds edits the instrument never confirmed: "
             + "the musician chooses which patch it keeps");
        walkListeners ([slot] (Listener& l)
                       { l.heldPatchAwaitsChoice (slot); });
    }
}
