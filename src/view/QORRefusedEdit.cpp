/*
 * Puts into words why an edit of a slot failed. The reasons come from the editor's state at the
 * time of asking, not from the refused call itself: whySlotRefuses gives the first that applies,
 * and the public functions supply their own when it finds none. tell builds the whole sentence and
 * passes it to the editor.
 */
#include "QORRefusedEdit.h"

namespace
{
// Why the slot takes no edit now; empty when it does.
juce::String whySlotRefuses (QOREditor& editor, int slot, const QORPatch* madeFor)
{
    if (editor.isLinkDown() || ! editor.connected.load())
        return "the instrument is not connected";

    if (editor.isSlotBeingRead (slot))
        return "the slot is being read from the instrument";

    // A null madeFor skips this test.
    if (madeFor != nullptr && ! editor.slotHolds (slot, madeFor))
        return "the slot holds another patch now";

    return {};
}
} // namespace

namespace QORRefusedEdit
{
juce::String whyRefused (QOREditor& editor, int slot, const QORPatch* madeFor)
{
    if (auto why = whySlotRefuses (editor, slot, madeFor); why.isNotEmpty())
        return why;

    return "the instrument did not take it";
}

juce::String whyNoMorphGroup (QOREditor& editor, int slot, const QORPatch* madeFor)
{
    if (auto why = whySlotRefuses (editor, slot, madeFor); why.isNotEmpty())
        return why;

    // The lock keeps the slot's patch and its map steady while the assignments are counted.
    const juce::ScopedLock sl (editor.lock);
    const auto* s = editor.synth->getSlot (slot);

    if (s != nullptr && s->patch != nullptr && s->patch->morphMap.assignments.size() >= QORMorphMap::maxAssignments)
        return "the patch's morph map is full (" + juce::String (QORMorphMap::maxAssignments) + " assignments)";

    return "the parameter has no morph group";
}

void tell (QOREditor& editor, const juce::String& what, int slot, const QORPatch* madeFor)
{
    // Slots count from 0, so slot 1 is named B.
    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    editor.reportProblem (what + " in slot " + slotName + ": " + whyRefused (editor, slot, madeFor) + ".");
}
} // namespace QORRefusedEdit
