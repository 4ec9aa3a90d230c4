#include "QORRefusedEdit.h"

namespace QORRefusedEdit
{
juce::String whyRefused (QOREditor& editor, int slot, const QORPatch* madeFor)
{
    if (editor.isLinkDown() || ! editor.connected.load())
        return "the instrument is not connected";

    if (editor.isSlotBeingRead (slot))
        return "the slot is being read from the instrument";

    if (madeFor != nullptr && ! editor.slotHolds (slot, madeFor))
        return "the slot holds another patch now";

    return "the instrument did not take it";
}

void tell (QOREditor& editor, const juce::String& what, int slot, const QORPatch* madeFor)
{
    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    editor.reportProblem (what + " in slot " + slotName + ": " + whyRefused (editor, slot, madeFor) + ".");
}
} // namespace QORRefusedEdit
