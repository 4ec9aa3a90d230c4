#include "QORMainController.h"

#include <algorithm>

/*  The question asked when the instrument answers again and a slot's held
    patch carries edits it never confirmed: send the held patch, or take the
    instrument's. And Save while the link is down, for the held patch.
*/

void QORMainController::heldPatchAwaitsChoice (int slot)
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<QORMainController> (this), slot]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->askHeldPatch (slot); });
}

void QORMainController::askHeldPatch (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto title = "Patch in Slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot));

    // Once for the slot, however often it is told while the question stands or waits.
    const auto asked = [&title] (const Box& b)
    { return b.kind == BoxKind::heldPatch && b.title == title; };

    if ((dialog != nullptr && asked (standing)) || std::any_of (waitingBoxes.begin(), waitingBoxes.end(), asked))
        return;

    if (! editor->isSlotAwaitingChoice (slot))
        return;

    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    const auto held = editor->getSlotPatch (slot);

    Box box;
    box.kind = BoxKind::heldPatch;
    box.title = title;
    box.message = "The patch in slot " + slotName + (held != nullptr ? " (\"" + held->name + "\")" : juce::String())
                  + " has edits the instrument never confirmed, and the instrument has been read again since.\n\n"
                    "Send the editor's patch to the instrument, or take the instrument's patch? Until you choose, "
                    "the slot shows and saves the editor's patch.";
    box.buttons = { "Send the editor's patch", "Take the instrument's patch" };
    box.onResult = [this, slot] (int result)
    { answerHeldPatch (slot, result); };
    enqueueBox (std::move (box));
}

void QORMainController::answerHeldPatch (int slot, int result)
{
    // Closed with no answer (the window went): the slot keeps its patch and
    // waits, and the next window asks again.
    if (result != 1 && result != 2)
        return;

    const auto done = result == 1 ? editor->sendHeldPatch (slot) : editor->takeInstrumentPatch (slot);

    if (done.failed())
        showFailure ("Patch in Slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot)), done.getErrorMessage());
}

bool QORMainController::maySaveWhileAway() const
{
    int slot = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        slot = editor->synth->selectedSlot;
    }

    return editor->isSlotHeld (slot);
}
