/*
 * Passes each edit of a patch or of the synth's settings on to the object behind `edits` and hands
 * its result back unchanged. Where the model may have changed, a guard object at the top of the
 * method calls noteModelChanged as the method returns, on failure as on success. The last few
 * methods do their work here instead, writing to the patch or the synth under the editor's lock.
 * In those the guard stands before the lock, an order that has to be kept.
 */
#include "QOREditor.h"

#include "QOREditOperations.h"

// The edit operations live in QOREditOperations; the front only forwards, and
// notes the change once the operation is over, whatever it did.

namespace
{
// Works through its destructor: the value of a return statement is worked out first, then the
// locals go, so the note follows the edit on each way out, early returns included. It must be a
// named local; an unnamed temporary would die at once and note the change before the edit ran.
struct NoteChange
{
    QOREditor& editor;
    ~NoteChange() { editor.noteModelChanged(); }
};
} // namespace

juce::Result QOREditor::loadPatchFile (int slot, const juce::String& path)
{
    const NoteChange note { *this };
    return edits->loadPatchFile (slot, path);
}

// Also reached from sendHeldNow with the editor's lock already held. The note made here then goes
// out under that lock, and carryOutChoice makes another once it has let go. A failed result makes
// sendHeldNow mark the slot as still holding an unsent change.
juce::Result QOREditor::loadPatch (int slot, QORPatch::Ptr patch)
{
    const NoteChange note { *this };
    return edits->loadPatch (slot, patch);
}

bool QOREditor::sendPatchName (int slot)
{
    const NoteChange note { *this };
    return edits->sendPatchName (slot);
}

bool QOREditor::sendPatchSettings (int slot)
{
    const NoteChange note { *this };
    return edits->sendPatchSettings (slot);
}

// Makes no note, like the overload that takes madeFor and like askMemoryPlace: a caller that needs
// the model change noted must see to it elsewhere.
void QOREditor::sendSynthSettings()
{
    edits->sendSynthSettings();
}

int QOREditor::addModule (int slot, int patchId, int location, int type, int column, int row)
{
    const NoteChange note { *this };
    return edits->addModule (slot, patchId, location, type, column, row);
}

bool QOREditor::moveModule (int slot, int patchId, int location, int module, int column, int row)
{
    const NoteChange note { *this };
    return edits->moveModule (slot, patchId, location, module, column, row);
}

bool QOREditor::renameModule (int slot, int patchId, int location, int module, const juce::String& name)
{
    const NoteChange note { *this };
    return edits->renameModule (slot, patchId, location, module, name);
}

bool QOREditor::deleteModule (int slot, int patchId, int location, int module)
{
    const NoteChange note { *this };
    return edits->deleteModule (slot, patchId, location, module);
}

bool QOREditor::connectCable (int slot, int patchId, int location, int moduleA, int connectorA, int directionA, int moduleB, int connectorB, int directionB)
{
    const NoteChange note { *this };
    return edits->connectCable (slot, patchId, location, moduleA, connectorA, directionA, moduleB, connectorB, directionB);
}

// Needs no slot and no editor state: the answer comes from the section and the two connectors
// passed in, so asking notes no change.
bool QOREditor::mayConnect (const QORSection& section, const QORConnector* a, const QORConnector* b)
{
    return QOREditOperations::mayConnect (section, a, b);
}

bool QOREditor::disconnectConnector (int slot, int patchId, int location, int module, int connector, int direction)
{
    const NoteChange note { *this };
    return edits->disconnectConnector (slot, patchId, location, module, connector, direction);
}

bool QOREditor::disconnectConnector (int slot, int patchId, int location, const QORConnector* connector)
{
    const NoteChange note { *this };
    return edits->disconnectConnector (slot, patchId, location, connector);
}

bool QOREditor::setCableColour (int slot, int patchId, int location, int module, int connector, int direction, int colour)
{
    const NoteChange note { *this };
    return edits->setCableColour (slot, patchId, location, module, connector, direction, colour);
}

bool QOREditor::setParameterValue (int slot, int patchId, int location, int module, int parameter, int value)
{
    const NoteChange note { *this };
    return edits->setParameterValue (slot, patchId, location, module, parameter, value);
}

// The last argument has two readings: with morphRange true it is the range of the parameter's
// morph, otherwise the parameter's own value. Both ways pass SetBy::unheardAgain, which the plain
// setters here do not name.
bool QOREditor::setUnheardAgain (bool morphRange, int slot, int patchId, int location, int module, int parameter, int value)
{
    const NoteChange note { *this };
    using SetBy = QOREditOperations::SetBy;

    if (morphRange)
        return edits->setMorphRange (slot, patchId, location, module, parameter, value, SetBy::unheardAgain);

    return edits->setParameterValue (slot, patchId, location, module, parameter, value, SetBy::unheardAgain);
}

bool QOREditor::setCustomValues (int slot, int patchId, const QORCustomValues& values)
{
    const NoteChange note { *this };
    return edits->setCustomValues (slot, patchId, values);
}

bool QOREditor::setMorphRange (int slot, int patchId, int location, int module, int parameter, int range)
{
    const NoteChange note { *this };
    return edits->setMorphRange (slot, patchId, location, module, parameter, range);
}

bool QOREditor::addMorphAssignment (int slot, int patchId, int location, int morph, int module, int parameter)
{
    const NoteChange note { *this };
    return edits->addMorphAssignment (slot, patchId, location, morph, module, parameter);
}

bool QOREditor::removeMorphAssignment (int slot, int patchId, int location, int module, int parameter)
{
    const NoteChange note { *this };
    return edits->removeMorphAssignment (slot, patchId, location, module, parameter);
}

bool QOREditor::assignKnob (int slot, int patchId, int location, int module, int parameter, int knob)
{
    const NoteChange note { *this };
    return edits->assignKnob (slot, patchId, location, module, parameter, knob);
}

bool QOREditor::removeKnobAssignment (int slot, int patchId, int knob)
{
    const NoteChange note { *this };
    return edits->removeKnobAssignment (slot, patchId, knob);
}

bool QOREditor::assignMidiController (int slot, int patchId, int location, int module, int parameter, int controller)
{
    const NoteChange note { *this };
    return edits->assignMidiController (slot, patchId, location, module, parameter, controller);
}

bool QOREditor::removeMidiController (int slot, int patchId, int controller)
{
    const NoteChange note { *this };
    return edits->removeMidiController (slot, patchId, controller);
}

bool QOREditor::setKeyboardAssignment (int slot, int patchId, int morph, int kind)
{
    const NoteChange note { *this };
    return edits->setKeyboardAssignment (slot, patchId, morph, kind);
}

bool QOREditor::storePatchInMemory (int slot, int bank, int position)
{
    const NoteChange note { *this };
    return edits->storePatchInMemory (slot, bank, position);
}

// Takes the patch to store from the caller, where the overload above gives only the slot.
bool QOREditor::storePatchInMemory (int slot, const QORPatch::Ptr& patch, int bank, int position, QORFailureToldBy toldBy)
{
    const NoteChange note { *this };
    return edits->storePatchInMemory (slot, patch, bank, position, toldBy);
}

bool QOREditor::deletePatchFromMemory (int bank, int position, QORFailureToldBy toldBy)
{
    const NoteChange note { *this };
    return edits->deletePatchFromMemory (bank, position, toldBy);
}

bool QOREditor::loadPatchFromMemory (int slot, int bank, int position)
{
    const NoteChange note { *this };
    return edits->loadPatchFromMemory (slot, bank, position);
}

bool QOREditor::askMemoryPlace (int bank, int position)
{
    return edits->askMemoryPlace (bank, position);
}

bool QOREditor::setSynthSettings (const QORSynth* madeFor, const QORSynthSettings& settings, bool sendNow,
                                  const QORSynth::Listener* except)
{
    const NoteChange note { *this };
    return edits->setSynthSettings (madeFor, settings, sendNow, except);
}

bool QOREditor::sendSynthSettings (const QORSynth* madeFor)
{
    return edits->sendSynthSettings (madeFor);
}

//==============================================================================
void QOREditor::setPatchNotes (const QORPatch::Ptr& patch, const juce::String& notes)
{
    // Declared before the lock, so destroyed after it: the lock is released first and
    // noteModelChanged runs outside it. A null patch writes nothing but is still noted.
    const NoteChange note { *this };
    const juce::ScopedLock sl (lock);

    if (patch != nullptr)
        patch->notes = notes;
}

void QOREditor::renamePatchUnsent (const QORPatch::Ptr& patch, const juce::String& name)
{
    // Changes the name in the model only; sending it is a separate call, sendPatchName.
    const NoteChange note { *this };
    const juce::ScopedLock sl (lock);

    if (patch != nullptr)
        patch->name = name;
}

bool QOREditor::setSeparatorPosition (int slot, const QORPatch::Ptr& patch, int position)
{
    // Not made needless by the note inside sendPatchSettings: that one fires before a refused
    // position is put back, this one after.
    const NoteChange note { *this };
    const juce::ScopedLock sl (lock);

    // The slot may have taken another patch since the caller got this one; the send below goes by
    // slot number and would then concern the wrong patch.
    if (! slotHolds (slot, patch.get()))
        return false;

    // Sending takes only the slot, so the new position goes into the patch first and the old one
    // is kept for a failure. With 300 held and 450 asked for, a failed send leaves 300 and returns
    // false.
    const auto before = patch->separatorPosition;
    patch->separatorPosition = position;

    // Called with the lock held, which works because JUCE's critical section lets the same thread
    // enter again.
    if (sendPatchSettings (slot))
        return true;

    // The patch keeps the separator the instrument has.
    patch->separatorPosition = before;
    return false;
}

bool QOREditor::restoreSynthSettings (const QORSynth* madeFor, const std::function<void (QORSynth&)>& restore)
{
    const NoteChange note { *this };
    const juce::ScopedLock sl (lock);

    // Compared by address: settings made for a synth object that has since been replaced are
    // refused, as is null.
    if (madeFor == nullptr || madeFor != synth.get())
        return false;

    // Runs under the lock, so the callback should be short; it must not be empty, since calling an
    // empty std::function throws.
    restore (*synth);
    return true;
}
