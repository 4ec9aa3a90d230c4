/*
 * Changes and sends the header settings and the name of a patch, and asks the instrument for its
 * current notes. The editor's methods pass the call on, then tell the views and, after a rename,
 * report a name the instrument holds differently. The operations behind them take the patch the
 * caller had in mind and refuse if the slot holds another by now. A setting can be sent at once or
 * held back, marked as unsent, until sendPatchSettings sends the header.
 */
#include "QOREditOperations.h"
#include "QOREditor.h"

#include "link/QORPatchEncoder.h"
#include "link/QORRequestMessages.h"

//==============================================================================
// The front forwards, as for the other edits, and notes the change for the views.

bool QOREditor::setPatchSetting (int slot, const QORPatch::Ptr& patch, QORPatchSetting setting, int value, bool sendNow)
{
    const auto done = edits->setPatchSetting (slot, patch, setting, value, sendNow);
    // Noted whether or not the edit was done, as in the other forwarding methods here.
    noteModelChanged();
    return done;
}

bool QOREditor::sendPatchSettings (int slot, const QORPatch::Ptr& patch)
{
    const auto done = edits->sendPatchSettings (slot, patch);
    noteModelChanged();
    return done;
}

bool QOREditor::setPatchName (int slot, const juce::String& name)
{
    const auto done = edits->setPatchName (slot, name);
    noteModelChanged();

    // Only a name that was really set is reported; a refused one changed nothing on the
    // instrument.
    if (done)
        tellHeldPatchName (slot, name);

    return done;
}

// For callers that act on a certain patch, such as after a delay: the rename is refused if the
// slot has changed patches, where the form without a patch names whatever the slot holds.
bool QOREditor::setPatchName (int slot, const QORPatch::Ptr& patch, const juce::String& name)
{
    const auto done = edits->setPatchName (slot, patch, name);
    noteModelChanged();

    if (done)
        tellHeldPatchName (slot, name);

    return done;
}

// Returns an empty string when the instrument holds the name unchanged, which tellHeldPatchName
// takes as nothing to tell.
juce::String QOREditor::describeHeldPatchName (int slot, const juce::String& name)
{
    const auto held = QORPatchEncoder::heldName (name, false);

    if (held == name)
        return {};

    // Slot 0 becomes A and slot 2 becomes C. A slot out of range is clamped to the nearest one, so
    // the text still gets a slot letter.
    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, QORSynth::numSlots - 1, slot)));
    return "The instrument holds patch names of up to 16 characters, of the Latin-1 set only (any other character becomes "
           "'?'): it holds the patch in slot "
           + slotName + " as \"" + held + "\". The editor keeps the name as given, \"" + name
           + "\" (a file saved from it is named after it, with '_' for what a file's name cannot hold).";
}

void QOREditor::tellHeldPatchName (int slot, const juce::String& name)
{
    const auto message = describeHeldPatchName (slot, name);

    if (message.isEmpty())
        return;

    log (message);
    // The message is captured by reference, so the walk has to be over before this method returns.
    walkListeners ([slot, &message] (Listener& l)
                   { l.patchNameHeldOtherwise (slot, message); });
}

bool QOREditor::requestCurrentNotes (int slot, const QORPatch::Ptr& patch)
{
    const auto done = edits->requestCurrentNotes (slot, patch);
    noteModelChanged();
    return done;
}

//==============================================================================
QORPatch* QOREditOperations::findPatchMadeFor (int slot, const QORPatch::Ptr& patch, const char* edit)
{
    // The check for an editable patch comes first and gives its own reason, so the comparison
    // below is made only for a slot that has one.
    auto* current = findEditablePatch (slot, edit);

    if (current == nullptr)
        return nullptr;

    // The slot holds another patch now: the edit belongs to one that is gone
    // from the instrument, and would overwrite what replaced it.
    if (! editor.slotHolds (slot, patch.get()))
    {
        refuse (juce::String (edit) + ": slot " + juce::String (slot) + " holds another patch now");
        return nullptr;
    }

    return current;
}

bool QOREditOperations::setPatchSetting (int slot, const QORPatch::Ptr& patch, QORPatchSetting setting, int value, bool sendNow)
{
    // The enum is checked as a number before it reaches get and set, as a cast can give it a value
    // outside the settings.
    if (! juce::isPositiveAndBelow ((int) setting, QORPatchSettings::count))
        return refuse ("setting the patch header: there is no setting " + juce::String ((int) setting));

    const EditScope scope (*this);
    auto* p = findPatchMadeFor (slot, patch, "setting the patch header");

    if (p == nullptr)
        return false;

    // What the patch reads back before and after is compared, not the value passed in. A set that
    // leaves the stored setting as it was therefore sends nothing and still counts as done.
    const auto before = QORPatchSettings::get (*p, setting);
    QORPatchSettings::set (*p, setting, value);

    if (QORPatchSettings::get (*p, setting) == before)
        return true;

    // Held back, the change is the instrument's lack until it is sent,
    // whatever the instrument confirms meanwhile.
    if (sendNow)
        sendSettings (slot, *p);
    else
        editor.noteUnsentChange (slot, false);

    return true;
}

void QOREditOperations::sendSettings (int slot, const QORPatch& patch)
{
    // The packet is encoded from the whole patch, not from one setting. Three settings changed
    // with sendNow false thus go out together in one later packet, and the unsent mark is cleared
    // once that packet is queued.
    enqueueSinglePacket (slot, QORPatchEncoder::encodePatchSettings (patch));
    editor.noteUnsentChangeSent (slot, false);
}

bool QOREditOperations::sendPatchSettings (int slot, const QORPatch::Ptr& patch)
{
    const EditScope scope (*this);
    auto* p = findPatchMadeFor (slot, patch, "sending the patch settings");

    if (p == nullptr)
        return false;

    // Sent without looking for a difference, so a caller can use it to end a run of held back
    // changes.
    sendSettings (slot, *p);
    return true;
}

bool QOREditOperations::setPatchName (int slot, const QORPatch::Ptr& patch, const juce::String& name)
{
    const EditScope scope (*this);

    if (findPatchMadeFor (slot, patch, "naming the patch") == nullptr)
        return false;

    // The check and the rename stay within the scope opened above. The inner call opens another
    // one, so scopes must be able to nest.
    return setPatchName (slot, name);
}

bool QOREditOperations::requestCurrentNotes (int slot, const QORPatch::Ptr& patch)
{
    const EditScope scope (*this);

    if (findPatchMadeFor (slot, patch, "asking for the current notes") == nullptr)
        return false;

    QORSendMessage::Ptr request (new QORNoteDumpRequestMessage());
    request->setSlot (slot);
    // The id is read from the slot now, not taken from the caller. The check above has shown that
    // the slot exists and holds the expected patch.
    request->setPatchId (editor.synth->getSlot (slot)->patchId);
    enqueue ({ request });
    return true;
}
