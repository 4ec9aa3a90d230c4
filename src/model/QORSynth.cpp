/*
 * Fills the slots of the instrument model, looks up its patch memory entries and tells the
 * listeners of changes. An empty patch takes the same path as one read elsewhere: newPatchInSlot()
 * goes through replaceSlotPatch(), which stores the patch and then notifies.
 */
#include "QORSynth.h"
#include "QORListenerWalk.h"

QORSynth::QORSynth()
{
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i] = std::make_unique<QORSlot> (i);
}

template <typename Callback>
void QORSynth::callListeners (Callback&& callback)
{
    callEachListener (listeners, callback);
}

void QORSynth::notifyPatchListChanged()
{
    callListeners ([] (Listener& l)
                   { l.patchListChanged(); });
}

void QORSynth::notifySynthChanged()
{
    callListeners ([this] (Listener& l)
                   { l.synthChanged (this); });
}

void QORSynth::notifySlotPatchChanged (QORSlot* slot)
{
    callListeners ([slot] (Listener& l)
                   { l.slotPatchChanged (slot); });
}

void QORSynth::newPatchInSlot (int slot, int patchId)
{
    replaceSlotPatch (slot, new QORPatch(), patchId);
}

bool QORSynth::replaceSlotPatch (int slot, QORPatch::Ptr newPatch, int patchId)
{
    auto* s = getSlot (slot);

    // Refusing a null patch here keeps the slot's patch from becoming null.
    if (s == nullptr || newPatch == nullptr)
        return false;

    s->patch = std::move (newPatch); // the old patch lives on while anyone still holds it
    s->patchId = patchId;
    // Called once patch and id are both set, so a listener sees the two that belong together.
    notifySlotPatchChanged (s);
    return true;
}

QORPatchListEntry* QORSynth::getPatchListEntry (int bank, int position) noexcept
{
    if (! juce::isPositiveAndBelow (bank, numBanks) || ! juce::isPositiveAndBelow (position, QORPatchListBank::numEntries))
        return nullptr;

    return &patchLists[(size_t) bank].entries[(size_t) position];
}

void QORSynth::addListener (Listener* listener)
{
    // A listener is held once however often it is added, so one removal is enough.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void QORSynth::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}
