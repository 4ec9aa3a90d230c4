#include "QORMainController.h"

#include <algorithm>

/*  The question asked when the instrument answers again and a slot's held
    patch carries edits it never confirmed: send the held patch, or take the
    instrument's (with what its panel changed while the question stood, which
    the question tells, also what was changed while the instrument was away
    and found when it was read again). And Save while the link is down, for
    the held patch.
*/

namespace
{
// Told from the link's threads: handled on the message thread, while the window stands.
void postForSlot (QORMainController& controller, void (QORMainController::*handle) (int), int slot)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<QORMainController> (&controller), handle, slot]
                                     {
                                         if (auto* c = safe.getComponent())
                                             (c->*handle) (slot); });
}

juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

juce::String questionTitle (int slot)
{
    return "Patch in Slot " + slotLetter (slot);
}

juce::String heldPatchQuestion (const QOREditor& editor, int slot)
{
    const auto slotName = slotLetter (slot);
    const auto held = editor.getSlotPatch (slot);
    auto message = "The patch in slot " + slotName + (held != nullptr ? " (\"" + held->name + "\")" : juce::String())
                   + " has edits the instrument never confirmed, and the instrument has been read again since.\n\n";

    // What the musician does on the panel while asked is in what they choose between.
    const auto changes = editor.getPanelChangesOffered (slot);

    if (changes.any())
    {
        juce::StringArray what;

        if (changes.isRenamed())
            what.add ("renamed from \"" + changes.nameRead + "\" to \"" + changes.name + "\"");

        if (changes.values)
            what.add ("values changed");

        if (changes.morphs)
            what.add ("morph groups assigned anew");

        if (changes.knobs)
            what.add ("knobs assigned anew");

        if (changes.controllers)
            what.add ("MIDI controllers assigned anew");

        if (changes.modules)
            what.add ("modules added, removed, moved or renamed");

        if (changes.cables)
            what.add ("cables changed");

        if (changes.settings)
            what.add ("patch settings changed");

        message << "Since this question came, the instrument's patch in slot " << slotName << " was changed on its panel: "
                << what.joinIntoString (", ") << ". Taking it takes these changes; sending the editor's patch replaces them.\n\n";
    }

    return message + "Send the editor's patch to the instrument, or take the instrument's patch? Until you choose, "
                     "the slot shows and saves the editor's patch.";
}
} // namespace

void QORMainController::heldPatchAwaitsChoice (int slot)
{
    postForSlot (*this, &QORMainController::askHeldPatch, slot);
}

void QORMainController::askHeldPatch (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto title = questionTitle (slot);

    // Once for the slot, however often it is told while the question stands or waits.
    const auto asked = [&title] (const Box& b)
    { return b.kind == BoxKind::heldPatch && b.title == title; };

    if ((dialog != nullptr && asked (standing)) || std::any_of (waitingBoxes.begin(), waitingBoxes.end(), asked))
        return;

    if (! editor->isSlotAwaitingChoice (slot))
        return;

    Box box;
    box.kind = BoxKind::heldPatch;
    box.title = title;
    box.message = heldPatchQuestion (*editor, slot);
    box.buttons = { "Send the editor's patch", "Take the instrument's patch" };
    box.onResult = [this, slot] (int result)
    { answerHeldPatch (slot, result); };
    box.stillTrue = [this, slot]
    { return editor->isSlotAwaitingChoice (slot); };
    enqueueBox (std::move (box));
}

void QORMainController::instrumentPatchChangedOnPanel (int slot)
{
    postForSlot (*this, &QORMainController::retellHeldPatch, slot);
}

void QORMainController::retellHeldPatch (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! editor->isSlotAwaitingChoice (slot))
        return;

    const auto title = questionTitle (slot);
    const auto message = heldPatchQuestion (*editor, slot);

    // Told in the box the musician reads, not in one opened anew: a click or
    // key on its way to this one would answer the other.
    if (dialog != nullptr && standing.kind == BoxKind::heldPatch && standing.title == title && standing.message != message)
    {
        standing.message = message;
        dialog->setMessage (message);
    }

    for (auto& b : waitingBoxes)
        if (b.kind == BoxKind::heldPatch && b.title == title)
            b.message = message;
}

void QORMainController::answerHeldPatch (int slot, int result)
{
    // Closed with no answer (by the window manager, or with every box when a
    // quit began): the slot takes no edits until the musician chooses, so the
    // question comes again.
    if (result != 1 && result != 2)
    {
        if (! endingWithoutAsking)
            askHeldPatch (slot);

        return;
    }

    const auto done = result == 1 ? editor->sendHeldPatch (slot) : editor->takeInstrumentPatch (slot);
    const auto slotName = slotLetter (slot);

    if (done.failed())
    {
        showFailure ("Choice for Slot " + slotName, done.getErrorMessage());
        return;
    }

    // Kept for when the instrument answers, and said so: nothing reached it
    // yet. Once carried out (or the link set up anew) that is no longer so,
    // and the notice goes, waiting or standing.
    if (editor->isSlotChoiceKept (slot))
        showFailure ("Choice for Slot " + slotName,
                     (result == 1 ? "The editor's patch has not been sent to slot " + slotName + " yet: "
                                  : "Slot " + slotName + " has not taken the instrument's patch yet: ")
                         + "the instrument's patch in that slot is being read (or the instrument does not answer). "
                           "Your choice is carried out once it has been read; the slot takes no edits until then.",
                     [this, slot]
                     { return editor->isSlotChoiceKept (slot); });
}

void QORMainController::heldPatchDisplaced (int slot)
{
    postForSlot (*this, &QORMainController::tellDisplacedPatches, slot);
}

void QORMainController::tellDisplacedPatches (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The question about the slot's held patch is no longer true: the patch is not in the slot.
    if (dialog != nullptr && standing.kind == BoxKind::heldPatch && standing.title == questionTitle (slot)
        && ! editor->isSlotAwaitingChoice (slot))
    {
        standing = {};
        ++boxesShown;
        dialog.reset();

        if (auto* top = getTopLevelComponent())
            top->repaint();
    }

    for (const auto& d : editor->getDisplacedPatches())
    {
        if (d.slot != slot)
            continue;

        const auto told = [&d] (const Box& b)
        { return b.kind == BoxKind::displacedPatch && b.about == d.patch.get(); };

        if ((dialog != nullptr && told (standing)) || std::any_of (waitingBoxes.begin(), waitingBoxes.end(), told))
            continue;

        const auto slotName = slotLetter (slot);
        juce::String name;

        {
            const juce::ScopedLock sl (editor->lock);
            name = d.patch->name;
        }

        Box box;
        box.kind = BoxKind::displacedPatch;
        box.about = d.patch.get();
        box.title = d.nobodyAsked ? "Patch Set Aside from Slot " + slotName : "Slot " + slotName + " Loaded on the Instrument";
        box.message = (d.nobodyAsked ? "When the instrument was read again, the editor's patch \"" + name + "\" in slot " + slotName
                                           + " had edits the instrument never confirmed, and no window was open to ask "
                                             "which patch the slot keeps. The slot took the instrument's patch, so that "
                                             "the host's values reach it, and the editor's patch was set aside."
                                     : "The instrument loaded another patch into slot " + slotName + " from its panel. The editor's patch \""
                                           + name + "\" had edits the instrument never confirmed, and is no longer in the slot.")
                      + "\n\nSave the editor's patch to a file, or discard it?";
        box.buttons = { "Save Patch...", "Discard" };
        box.onResult = [this, slot, patch = d.patch] (int result)
        { answerDisplacedPatch (slot, patch, result); };
        box.stillTrue = [this, patch = d.patch.get()]
        { return editor->isDisplaced (patch); };
        enqueueBox (std::move (box));
    }

    showNextBox();
}

void QORMainController::answerDisplacedPatch (int slot, QORPatch::Ptr patch, int result)
{
    if (result == 2)
        editor->forgetDisplacedPatch (patch.get());
    else if (result == 1)
        saveDisplacedPatch (slot, patch);
    else if (! endingWithoutAsking)
        tellDisplacedPatches (slot); // closed with no answer: asked again
}

void QORMainController::saveDisplacedPatch (int slot, QORPatch::Ptr patch)
{
    // Cancelled by the musician: the patch is still aside, and the box comes
    // again. A window hidden meanwhile sets the chooser aside and brings it back.
    launchSaveChooser (patch, [this, slot, patch] (const juce::File& file, const juce::String& proposedName)
                       {
                           if (file == juce::File())
                               tellDisplacedPatches (slot);
                           else
                               saveDisplacedPatchAs (slot, patch, file, proposedName); });
}

void QORMainController::saveDisplacedPatchAs (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName)
{
    if (! file.getFileName().endsWithIgnoreCase (".pch"))
        file = file.getSiblingFile (file.getFileName() + ".pch");

    const auto write = [this, slot, patch, file, proposedFileName]
    {
        // Let go once it is on disk; otherwise the failure is told, and the box comes again.
        if (saveFile (slot, patch, file, proposedFileName))
            editor->forgetDisplacedPatch (patch.get());

        tellDisplacedPatches (slot);
    };

    if (! file.exists())
    {
        write();
        return;
    }

    ask ("Save", "\"" + file.getFileName() + "\" already exists in " + file.getParentDirectory().getFullPathName() + ".\nDo you want to replace it?",
         [this, slot, write] (bool confirmed)
         {
             if (confirmed)
                 write();
             else
                 tellDisplacedPatches (slot);
         });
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
