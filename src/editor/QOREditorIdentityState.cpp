/*
 * Flattens the synth's identity and each slot's patch and read state into one list of numbers, so
 * that two snapshots can be compared with a plain ==.
 */
#include "QOREditor.h"

#include "QORHeldPatches.h"

#include <cstdint>

std::vector<juce::int64> QOREditor::identityReplyState() const
{
    std::vector<juce::int64> state { synth->model, synth->serialNumber, synth->osVersionMajor, synth->osVersionMinor };

    // A one-slot instrument's identity empties slots B-D of what they held or were reading.
    for (int i = 0; i < QORSynth::numSlots; ++i)
    {
        const auto* slot = synth->getSlot (i);
        // The address stands for the patch object: a replaced patch shows, an edit inside it does
        // not.
        state.push_back ((juce::int64) reinterpret_cast<std::uintptr_t> (slot->patch.get()));
        state.push_back (slot->patchId);
        state.push_back (slotsBeingRead[(size_t) i]);
        state.push_back (slotsIncomplete[(size_t) i]);
        state.push_back (slotsEdited[(size_t) i]);
        state.push_back (heldPatches->isHeld (i));
        state.push_back (heldPatches->isAwaitingChoice (i));
    }

    return state;
}
