/*
 * Adds, moves, renames and deletes modules in one area of a slot's patch. Each edit checks its
 * input, changes the patch and then sends the result, so the instrument hears only of changes the
 * editor has made. A move travels as a plain message, while the other edits are written by a
 * modification encoder and cut into frames. Moving a module to its own place or giving it its own
 * name succeeds without sending.
 */
#include "QOREditOperations.h"
#include "QOREditor.h"

#include "link/QOREditMessages.h"
#include "link/QORPatchEncoder.h"
#include "link/QORPatchModificationEncoder.h"
#include "model/QORModuleTable.h"

namespace
{
// Module positions travel in single data bytes.
constexpr int maxGridPosition = 127;

/** Why a section may not take another module of the type, or an empty string. */
juce::String whyNotAllowed (const QORSection& section, int type)
{
    // Types 1, 2, 63, 65 and 127 may stand only once in an area, and the section's flags tell
    // whether one is there. Type 127 is refused in the poly area before its flag is looked at.
    // Every other type gets an empty string, which means it is allowed.
    switch (type)
    {
        case 1: return section.hasKeyboard ? "the area has a keyboard module already" : "";
        case 2: return section.hasAudioIn ? "the area has an audio input already" : "";
        case 63: return section.hasKbdPatch ? "the area has a patch keyboard module already" : "";
        case 65: return section.hasMidiGlobal ? "the area has a global MIDI module already" : "";
        case 127:
            if (section.location == QORSectionLocation::poly)
                return "the poly area input belongs in the common area";

            return section.hasPolyAreaIn ? "the area has a poly area input already" : "";
        default: return {};
    }
}

bool isGridPosition (int column, int row) noexcept
{
    // Both ends are included: 0 and 127 are places, -1 and 128 are not.
    return juce::isPositiveAndNotGreaterThan (column, maxGridPosition) && juce::isPositiveAndNotGreaterThan (row, maxGridPosition);
}
} // namespace

// Returns the new module's index, or -1 when the module was refused.
int QOREditOperations::addModule (int slot, int patchId, int location, int type, int column, int row)
{
    const EditScope scope (*this);
    auto* section = findEditableSection (slot, location, "adding a module");

    if (section == nullptr)
        return -1;

    // The comma puts -1 in place of what refuse returns. Its false would become 0 as an int, which
    // callers could not tell from an index by testing for a negative number.
    if (type < 1 || ! QORModuleDefinitionTable::isValidType (type) || ! moduleDefinitions.isDefined (type))
        return refuse ("adding a module: there is no module type " + juce::String (type)), -1;

    if (auto why = whyNotAllowed (*section, type); why.isNotEmpty())
        return refuse ("adding a module of type " + juce::String (type) + ": " + why), -1;

    if (! isGridPosition (column, row))
        return refuse ("adding a module: no grid place at column " + juce::String (column) + ", row " + juce::String (row)), -1;

    const auto index = section->findFreeIndex();

    if (index < 0)
        return refuse ("adding a module: all 127 module indices of the area are in use"), -1;

    // The index is chosen here and handed to the patch, so the editor and the instrument number
    // the module alike. The patch can still refuse, and nothing has been sent at that point.
    auto* module = editor.synth->getSlot (slot)->patch->addModule (location, type, column, row, index);

    if (module == nullptr)
        return refuse ("adding a module of type " + juce::String (type) + ": the patch refused it"), -1;

    // Adding is encoded on the seven bit base, while renaming and deleting use the eight bit one.
    // The record is written from the module as the patch made it, with the index it was given.
    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::sevenBitBase);
    encoder.writeAddModule (*module);
    enqueueModificationFrames (slot, patchId, encoder.makeFrames());
    return index;
}

bool QOREditOperations::moveModule (int slot, int patchId, int location, int moduleIndex, int column, int row)
{
    const EditScope scope (*this);
    auto* module = findModule (slot, location, moduleIndex, "moving a module");

    if (module == nullptr)
        return false;

    if (! isGridPosition (column, row))
        return refuse ("moving a module: no grid place at column " + juce::String (column) + ", row " + juce::String (row));

    // Dropping a module where it already stands is a success, not a refusal, and costs no message.
    if (module->column == column && module->row == row)
        return true;

    module->column = column;
    module->row = row;

    auto* message = new QORMoveModuleMessage();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setPatchId (patchId);
    message->setLocation (location);
    message->setModule (moduleIndex);
    message->setColumn (column);
    message->setRow (row);
    enqueue ({ owner });
    return true;
}

bool QOREditOperations::renameModule (int slot, int patchId, int location, int moduleIndex, const juce::String& name)
{
    const EditScope scope (*this);
    auto* module = findModule (slot, location, moduleIndex, "renaming a module");

    if (module == nullptr)
        return false;

    // Refused before the comparison, so an empty name is an error even for a module whose name is
    // empty already.
    if (name.isEmpty())
        return refuse ("renaming a module: the name is empty");

    if (name == module->name)
        return true;

    // The musician's text stays whole in the editor and the patch's file; the
    // instrument gets what it can hold, and a read of the slot that brings
    // that back leaves the editor's name (QORHeldPatches::moduleNameAfterRead).
    editor.synth->getSlot (slot)->patch->setModuleName (location, moduleIndex, name);

    // Logged only when the instrument's form of the name differs from the one given; the rename
    // goes out either way.
    if (const auto held = QORPatchEncoder::heldName (name, true); held != name)
        editor.log ("module " + juce::String (moduleIndex) + " of area " + juce::String (location) + " in slot " + juce::String (slot)
                    + " named \"" + name + "\" is held by the instrument as \"" + held + "\"");

    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::eightBitBase);
    encoder.writeModuleRename (location, moduleIndex, name);
    enqueueModificationFrames (slot, patchId, encoder.makeFrames());
    return true;
}

bool QOREditOperations::deleteModule (int slot, int patchId, int location, int moduleIndex)
{
    const EditScope scope (*this);
    auto* module = findModule (slot, location, moduleIndex, "deleting a module");

    if (module == nullptr)
        return false;

    auto& patch = *editor.synth->getSlot (slot)->patch;

    // What the instrument must release along with the module, parameter by
    // parameter, taken from the maps (which the instrument holds) rather than
    // from the parameters' flags alone.
    juce::Array<int> knobs, controllers, morphParameters;

    // Everything is gathered before removeModule, because the module and its parameters must not
    // be read after it, and the assignments can no longer be looked up then.
    for (auto* p : module->parameters)
    {
        // The whole knob map is searched, so a parameter found under two knobs has both released.
        // A knob is listed once even if it turns up again, which keeps its release from being sent
        // twice.
        for (auto& k : patch.knobMap)
            if (! k.isFree() && k.location == location && k.moduleIndex == moduleIndex && k.parameterNumber == p->number)
                knobs.addIfNotAlreadyThere (k.knob);

        if (patch.morphMap.findAssignment (location, moduleIndex, p->number) != nullptr)
            morphParameters.add (p->number);

        for (auto& c : patch.midiControllerMap.assigned)
            if (c.location == location && c.moduleIndex == moduleIndex && c.parameterNumber == p->number)
                controllers.addIfNotAlreadyThere (c.controller);
    }

    // Removing the module also undoes its cables, and the returned list is the only record of what
    // the instrument must be told about them.
    const auto cableChanges = patch.removeModule (location, moduleIndex);

    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::eightBitBase);

    for (auto& change : cableChanges)
    {
        // A removed cable and a change to a cable that stays are written in different forms, so
        // the kind has to be tested for each entry.
        if (change.kind == QORCableModification::removeCable)
            encoder.writeCableRecord (change);
        else
            encoder.writeCableModification (change);
    }

    for (auto k : knobs)
        encoder.writeKnobRelease (k);

    for (auto p : morphParameters)
        encoder.writeMorphRelease (location, moduleIndex, p);

    for (auto c : controllers)
        encoder.writeControllerRelease (c);

    // The deletion is written last, so that the releases before it still refer to a module the
    // instrument has. For module 5 with one cable and knob 2 the order is the cable's removal, the
    // release of knob 2 and the deletion of 5, all in one encoder and framed together.
    encoder.writeModuleDeletion (location, moduleIndex);
    enqueueModificationFrames (slot, patchId, encoder.makeFrames());
    return true;
}
