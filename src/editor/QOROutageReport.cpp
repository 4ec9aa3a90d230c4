#include "QOROutageReport.h"

#include <algorithm>

namespace
{
juce::String slotName (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, slot)));
}

juce::String activeNames (const std::array<bool, QORSynth::numSlots>& active)
{
    juce::StringArray names;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (active[(size_t) i])
            names.add (slotName (i));

    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

// Places counted from 1, as the browser shows them.
juce::String placeName (int bank, int position)
{
    return "bank " + juce::String (bank + 1) + ", position " + juce::String (position + 1);
}
} // namespace

void QOROutageReport::forgetPlace (Place place)
{
    stores.erase (std::remove (stores.begin(), stores.end(), place), stores.end());
}

void QOROutageReport::noteStore (int bank, int position)
{
    forgetPlace ({ bank, position });

    if (stores.size() >= maxStores)
        stores.erase (stores.begin());

    stores.push_back ({ bank, position });
}

void QOROutageReport::noteDelete (int bank, int position)
{
    forgetPlace ({ bank, position });
}

void QOROutageReport::linkBack (const QORSynth& before)
{
    // Taken at the first return only: a second loss before the instrument was
    // read whole leaves the musician's word in the first model.
    if (returned)
        return;

    returned = true;
    selectedBefore = before.selectedSlot;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (auto* s = before.getSlot (i))
            activeBefore[(size_t) i] = s->active;
}

void QOROutageReport::noteSelection (int slot)
{
    // Before the return the model taken at linkBack holds the choice anyway.
    if (returned && juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        selectedBefore = slot;
}

void QOROutageReport::noteActive (int slot, bool active)
{
    if (returned && juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        activeBefore[(size_t) slot] = active;
}

juce::StringArray QOROutageReport::compare (const QORSynth& after)
{
    juce::StringArray moved;
    const auto taken = std::exchange (stores, {});

    if (! std::exchange (returned, false))
        return moved;

    // The one-slot model has slot A alone, selected and active whatever was set.
    if (after.model != 2)
    {
        if (after.selectedSlot != selectedBefore)
            moved.add ("the selection of slot " + slotName (selectedBefore) + " (slot " + slotName (after.selectedSlot)
                       + " is selected, as on the instrument)");

        std::array<bool, QORSynth::numSlots> activeAfter {};

        for (int i = 0; i < QORSynth::numSlots; ++i)
            if (auto* s = after.getSlot (i))
                activeAfter[(size_t) i] = s->active;

        if (activeAfter != activeBefore)
            moved.add ("the active slots " + activeNames (activeBefore) + " (active now, as on the instrument: "
                       + activeNames (activeAfter) + ")");
    }

    for (const auto& place : taken)
    {
        const auto index = place.bank * QORPatchListBank::numEntries + place.position;

        if (! juce::isPositiveAndBelow (place.bank, QORSynth::numBanks) || ! juce::isPositiveAndBelow (place.position, QORPatchListBank::numEntries))
            continue;

        // A place the list read anew did not reach is not known to be free.
        const auto& entry = after.patchLists[(size_t) place.bank].entries[(size_t) place.position];

        if (! entry.used && index < after.patchListReadUpTo)
            moved.add ("the patch stored in memory at " + placeName (place.bank, place.position) + " (the place reads unused)");
    }

    return moved;
}
