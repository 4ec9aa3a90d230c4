#include "QORMainController.h"
#include "QORQuitGuard.h"

#include "model/QORFileSaving.h"
#include "model/QORPatchFile.h"

#include <algorithm>
#include <utility>

/*  The command actions. Each one takes the slot (and the patch) it acts on when
    the command starts, or when its slot chooser is confirmed: a dialog or
    chooser that completes later acts on those, never on whatever is selected
    by then. Failures are told to the user; the process's working folder is
    never changed.
*/

namespace
{
juce::File& lastFolderRef()
{
    static juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder;
}

/** The last folder used, or the nearest one above it still there (removed
    since, or on a drive unplugged): a chooser opened on a folder that is gone
    lists nothing and offers no new folder.
*/
juce::File startFolder()
{
    auto folder = lastFolderRef();

    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    return folder;
}

bool hasPatchExtension (const juce::String& fileName)
{
    return fileName.endsWith (".pch") || fileName.endsWith (".PCH");
}

constexpr const char* instrumentAwayReason = "The instrument is not connected; try again when it is.";

juce::String nameOf (QOREditor& editor, const QORPatch& patch)
{
    const juce::ScopedLock sl (editor.lock);
    return patch.name;
}

// The name a patch keeps when it would be given none: its own, or a new patch's.
juce::String keptPatchName (QOREditor& editor, const QORPatch& patch)
{
    const auto name = nameOf (editor, patch);
    return name.trim().isNotEmpty() ? name : QORPatch().name;
}

// Nothing before the extension: the patch would take an empty name, and the
// file would be hidden. It is saved under the patch's own name instead; what
// the musician is told of it is returned (empty when the file had a name).
juce::String nameTheFile (QOREditor& editor, const QORPatch& patch, juce::File& file)
{
    if (file.getFileName().dropLastCharacters (4).trim().isNotEmpty())
        return {};

    const auto kept = keptPatchName (editor, patch);
    file = file.getSiblingFile (QORQuitGuard::fileNameFor (kept));
    return "A file needs a name before \".pch\": the patch keeps its name \"" + kept + "\" and is saved as \"" + file.getFileName() + "\".";
}

int indexOfIdentifier (const juce::ReferenceCountedArray<MidiDeviceListEntry>& devices, const juce::String& identifier)
{
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i]->info.identifier == identifier)
            return i;

    return -1;
}
} // namespace

juce::File QORMainController::getLastFolder()
{
    return lastFolderRef();
}

//==============================================================================
void QORMainController::newPatch()
{
    pendingCommand = newDialogKind;
    runDialog ("New Patch", {}, juce::MessageBoxIconType::NoIcon, newDialog.get(), [this]
               {
                   const auto slot = newDialog->choice - 1;

                   // Lost while the box stood: the slots wait to be read again,
                   // but it is the instrument's absence that refuses the patch.
                   if (editor->isLinkDown())
                   {
                       showFailure ("New Patch", "No new patch was made: " + juce::String (instrumentAwayReason));
                       return;
                   }

                   const auto result = editor->loadPatch (slot, QORPatch::Ptr (new QORPatch()));

                   if (result.failed())
                       showFailure ("New Patch", "No new patch was made: " + result.getErrorMessage()); });
}

void QORMainController::openPatch()
{
    pendingCommand = openDialogKind;
    Chooser chooser;
    chooser.title = "Choose a file to open...";
    chooser.start = startFolder();
    chooser.filters = "*.pch;*.PCH";
    chooser.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectMultipleItems;
    chooser.onAnswer = [this] (const juce::File& file)
    {
        if (file != juce::File() && file.existsAsFile())
            askSlotAndOpen (file);
    };
    launchChooser (std::move (chooser));
}

void QORMainController::askSlotAndOpen (const juce::File& file)
{
    // The file goes where the musician is looking unless they choose
    // otherwise: Return loads into the slot shown in front.
    {
        const juce::ScopedLock sl (editor->lock);

        if (editor->synth != nullptr)
            newDialog->chooseSlot (editor->synth->selectedSlot);
    }

    runDialog ("New Patch", {}, juce::MessageBoxIconType::NoIcon, newDialog.get(), [this, file]
               { openFile (newDialog->choice - 1, file); });
}

void QORMainController::openFile (int slot, const juce::File& file)
{
    const auto result = editor->isLinkDown() ? juce::Result::fail (instrumentAwayReason)
                                             : editor->loadPatchFile (slot, file.getFullPathName());

    if (result.failed())
    {
        showFailure ("Open", "The patch was not opened; slot " + juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, slot)))
                                 + " is unchanged.\n\n" + result.getErrorMessage());
        return;
    }

    lastFolderRef() = file.getParentDirectory();
}

void QORMainController::savePatch()
{
    int slot = 0;
    QORPatch::Ptr patch;

    {
        const juce::ScopedLock sl (editor->lock);
        slot = editor->synth->selectedSlot;
        patch = editor->getSlotPatch (slot);
    }

    if (patch == nullptr || refuseUnreadSlot (slot))
        return;

    launchSaveChooser (patch, [this, slot, patch] (const juce::File& file, const juce::String& proposedName)
                       {
                           if (file != juce::File())
                               askAndSave (slot, patch, file, proposedName); });
}

void QORMainController::launchSaveChooser (QORPatch::Ptr patch, std::function<void (const juce::File&, const juce::String&)> onAnswer)
{
    juce::String proposedName;

    {
        const juce::ScopedLock sl (editor->lock);

        // Named as every file the program names after a patch; the save is
        // told the name proposed, so that only a name typed renames the patch.
        proposedName = QORQuitGuard::fileNameFor (patch->name);
    }

    Chooser chooser;
    chooser.title = "Choose a file to save...";
    chooser.start = startFolder().getChildFile (proposedName);
    chooser.filters = "*";
    chooser.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    chooser.onAnswer = [onAnswer = std::move (onAnswer), proposedName] (const juce::File& file)
    { onAnswer (file, proposedName); };
    launchChooser (std::move (chooser));
}

void QORMainController::askAndSave (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName)
{
    if (! hasPatchExtension (file.getFileName()))
        file = file.getSiblingFile (file.getFileName() + ".pch");

    auto proposed = proposedFileName;

    // The name proposed, left as it was, while the patch was renamed (on the
    // instrument's panel) after the chooser opened: the file is named after
    // the patch as it is now, which opens again under that name, and the
    // musician, who saw the old name proposed, is told.
    const auto nameNow = nameOf (*editor, *patch);
    const auto fileNow = QORQuitGuard::fileNameFor (nameNow);

    if (proposedFileName.isNotEmpty() && file.getFileName() == proposedFileName && fileNow != proposedFileName)
    {
        file = file.getSiblingFile (fileNow);
        proposed = fileNow;
        showFailure ("Save", "The patch was renamed \"" + nameNow + "\" while the file chooser proposed \"" + proposedFileName
                                 + "\": it is saved as \"" + fileNow + "\", under its name as it is now.");
    }

    // Named by the program, the file gives the patch no name.
    if (const auto told = nameTheFile (*editor, *patch, file); told.isNotEmpty())
    {
        showFailure ("Save", told);
        proposed = file.getFileName();
    }

    // Asked for the name that will be written, extension included.
    if (file.exists())
        runDialog ("Save", "\"" + file.getFileName() + "\" already exists in " + file.getParentDirectory().getFullPathName() + ".\nDo you want to replace it?",
                   juce::MessageBoxIconType::WarningIcon, nullptr, [this, slot, patch, file, proposed]
                   { saveFile (slot, patch, file, proposed); });
    else
        saveFile (slot, patch, file, proposed);
}

bool QORMainController::refuseUnreadSlot (int slot)
{
    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slot));

    // A slot being read in place holds only part of its patch; one read again
    // still holds the patch the editor had, which is saved as it stands.
    if (editor->isSlotBeingRead (slot) && ! editor->isSlotHeld (slot))
    {
        showFailure ("Save", "The patch of slot " + slotName + " is being read from the instrument; save it once it has been read.");
        return true;
    }

    // A read that lost parts of the patch: a file of it would lack them for good.
    if (editor->isSlotIncomplete (slot))
    {
        showFailure ("Save", "The patch of slot " + slotName + " could not be read completely from the instrument and may lack parts; "
                                                               "it was not saved. Load it on the instrument again to read it whole.");
        return true;
    }

    return false;
}

bool QORMainController::saveFile (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName)
{
    // The slot may have been read again, and failed, while the chooser stood.
    if (editor->slotHolds (slot, patch.get()) && refuseUnreadSlot (slot))
        return false;

    if (! hasPatchExtension (file.getFileName()))
        file = file.getSiblingFile (file.getFileName() + ".pch");

    // Only a name the musician typed (or a file they picked) names the patch:
    // the one proposed holds only what a file's name can of the patch's.
    auto namedByMusician = file.getFileName() != proposedFileName;

    if (const auto told = nameTheFile (*editor, *patch, file); told.isNotEmpty())
    {
        showFailure ("Save", told);
        namedByMusician = false;
    }

    // Notes still being typed are part of the patch saved.
    if (mainComponent != nullptr)
        mainComponent->storeTypedNotes();

    // Only the text is made under the lock; writing, syncing and reading the
    // file back happen outside it, so a slow disk never holds up the link.
    QORPatchFileText text;

    {
        const juce::ScopedLock sl (editor->lock);
        text = makePatchFileText (*patch);
    }

    // A patch too large to be opened again is refused here with the reason.
    const auto error = savePatchFileText (text, file);

    if (error.isNotEmpty())
    {
        showFailure ("Save", "The patch was not saved; nothing was changed.\n\n" + error);
        return false;
    }

    lastFolderRef() = file.getParentDirectory();
    const auto name = file.getFileName().dropLastCharacters (4);

    // The patch the editor held while its slot is read again: the file has it
    // as it stands, and the musician is told that the instrument may hold
    // another. It keeps its name, which the read compares with the instrument's.
    if (editor->slotHolds (slot, patch.get()) && editor->isSlotHeld (slot))
    {
        const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
        showFailure ("Save", "The patch of slot " + slotName + " was saved as the editor holds it; it has not been read whole "
                                                               "from the instrument since, and may differ from the patch the instrument holds.");
        return true;
    }

    // A name as it stands is no rename: nothing is sent, and the slot is not marked edited.
    if (! namedByMusician || name == nameOf (*editor, *patch))
        return true;

    // Renamed (and the name sent) while the slot still holds the patch saved.
    if (editor->slotHolds (slot, patch.get()))
    {
        editor->setPatchName (slot, name);
        return true;
    }

    editor->renamePatchUnsent (patch, name);
    return true;
}

void QORMainController::patchNameHeldOtherwise (int, const juce::String& message)
{
    // Told after the name is taken, wherever it was given (the patch
    // information, Save), so the musician reads the name the instrument shows.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<QORMainController> (this), message]
                                     {
                                         if (safeThis == nullptr)
                                             return;

                                         Box box;
                                         box.kind = BoxKind::notice;
                                         box.title = "Patch Name";
                                         box.message = message;
                                         box.icon = juce::MessageBoxIconType::InfoIcon;
                                         safeThis->enqueueBox (std::move (box)); });
}

//==============================================================================
void QORMainController::showMidiSetup()
{
    pendingCommand = midiDialogKind;
    rememberOpenDevices();
    editor->midi->refreshDevices();
    midiComponent = std::make_unique<QORMidiComponent> (editor->midi.get(), lastMidiChoice);
    midiComponent->setLookAndFeel (&lookAndFeel);

    runDialog (
        "Midi", {}, juce::MessageBoxIconType::NoIcon, midiComponent.get(), [this]
        { confirmMidiSetup (midiComponent->getChoice()); },
        [this]
        { midiComponent.reset(); });
}

void QORMainController::applyMidiSetup (const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    // Disabled until the new link reports a connection; the main component lets
    // go of the old model before the link replaces it, and the edits its panels
    // hold back reach the instrument they were made for first.
    connected = false;
    sendHeldBackEdits();

    // A loss of the old link still waiting to be told would ask the musician
    // for what was just done; the new link tells of its own.
    waitingBoxes.erase (std::remove_if (waitingBoxes.begin(), waitingBoxes.end(), [] (const Box& b)
                                        { return b.kind == BoxKind::connectionLost; }),
                        waitingBoxes.end());
    removeChildComponent (mainComponent.get());
    mainComponent.reset();

    auto& midi = *editor->midi;
    midi.refreshDevices();
    juce::StringArray problems;

    const auto open = [&midi, &problems] (bool isInput, const juce::String& identifier)
    {
        if (identifier.isEmpty())
            return;

        const auto devices = isInput ? midi.getInputDevices() : midi.getOutputDevices();
        const auto index = indexOfIdentifier (devices, identifier);
        const auto what = juce::String (isInput ? "MIDI input" : "MIDI output");

        if (index < 0)
            problems.add ("The " + what + " chosen is no longer there; none was opened.");
        else if (! midi.openDevice (isInput, index))
            problems.add ("The " + what + " \"" + devices[index]->info.name + "\" could not be opened.");
    };

    open (true, inputIdentifier);
    open (false, outputIdentifier);
    editor->resetConnection();
    ++linkSetups;
    replaceMainComponent();

    if (! problems.isEmpty())
        showFailure ("Midi", problems.joinIntoString ("\n"));
}
