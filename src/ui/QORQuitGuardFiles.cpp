#include "QORQuitGuard.h"

#include "QORMainController.h"
#include "model/QORPatchFile.h"

/*  "Save Patches...": the folder box, and the files written into the folder
    it shows.
*/

namespace
{
// The reader names a patch after its file: the file is named after the patch.
juce::String fileNameFor (const juce::String& patchName)
{
    const auto name = patchName.trim().isNotEmpty() ? patchName : QORPatch().name;
    const auto legal = juce::File::createLegalFileName (name).trim();
    return (legal.isNotEmpty() ? legal : juce::String ("patch")) + ".pch";
}

juce::String folderMessage (const juce::File& folder)
{
    return "Choose the folder to save the patches the editor holds into. They are saved into the folder shown:\n"
           + folder.getFullPathName();
}
} // namespace

//==============================================================================
void QORQuitGuard::chooseFolderAndSave()
{
    closeBox();
    mode = Mode::choosingFolder;

    auto start = QORMainController::getLastFolder();

    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The box saves into the folder its browser shows, whether or not it has
    // folders to pick: a chooser that takes only a picked folder cannot take
    // the one it shows when nothing in it can be picked.
    folderBrowser = std::make_unique<juce::FileBrowserComponent> (juce::FileBrowserComponent::openMode
                                                                      | juce::FileBrowserComponent::canSelectDirectories
                                                                      | juce::FileBrowserComponent::filenameBoxIsReadOnly,
                                                                  start, nullptr, nullptr);
    folderBrowser->setSize (560, 320);
    folderWatch = std::make_unique<FolderWatch> (*folderBrowser, [this] (const juce::File& folder)
                                                 { folderShown (folder); });

    boxMessage = folderMessage (start);
    box = std::make_unique<juce::AlertWindow> ("Save Patches", boxMessage, juce::MessageBoxIconType::NoIcon);
    box->setLookAndFeel (&lookAndFeel);
    box->addCustomComponent (folderBrowser.get());
    box->addButton (saveHereText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto serial = ++boxSerial;
    box->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (aliveToken), serial] (int result)
                                                                     {
                                                                         if (alive.expired() || serial != boxSerial || ! underWay)
                                                                             return;

                                                                         // Closed without a folder: the question again.
                                                                         if (result != 1 || folderBrowser == nullptr)
                                                                             ask();
                                                                         else
                                                                             answer (savePatches, folderBrowser->getRoot()); }),
                          false);
}

void QORQuitGuard::folderShown (const juce::File& folder)
{
    if (! isChoosingFolder())
        return;

    boxMessage = folderMessage (folder);
    box->setMessage (boxMessage);
}

//==============================================================================
juce::String QORQuitGuard::savePatchesTo (const juce::File& folder) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Array<int> slots;

    {
        const juce::ScopedLock sl (editor.lock);

        for (int slot = 0; slot < (editor.synth != nullptr && editor.synth->model == 2 ? 1 : QORSynth::numSlots); ++slot)
            slots.add (slot);
    }

    auto saved = savePatchFiles (editor, folder, slots);

    for (const auto& file : saved.files)
        juce::Logger::writeToLog ("Quit: saved " + file.getFullPathName());

    if (saved.wasOk())
        return {};

    auto told = saved.problems.joinIntoString ("\n");

    if (! saved.files.isEmpty())
    {
        juce::StringArray paths;

        for (const auto& file : saved.files)
            paths.add (file.getFullPathName());

        told << "\n\nSaved: " << paths.joinIntoString ("\n");
    }

    return told;
}

QORQuitGuard::Saved QORQuitGuard::savePatchFiles (QOREditor& editor, const juce::File& folder, const juce::Array<int>& slots)
{
    Saved saved;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        saved.problems.add (folder.getFullPathName() + " could not be made; no patch was saved");
        return saved;
    }

    for (auto slot : slots)
    {
        const auto patch = editor.getSlotPatch (slot);

        if (patch == nullptr)
            continue;

        // A slot read in place, or a read that lost parts: a file of it would lack them for good.
        if (editor.isSlotIncomplete (slot) || (editor.isSlotBeingRead (slot) && ! editor.isSlotHeld (slot)))
        {
            saved.problems.add ("Slot " + slotLetter (slot) + " holds only part of its patch; it was not saved.");
            continue;
        }

        // Only the text is made under the lock, as File > Save makes it.
        QORPatchFileText text;
        juce::String fileName;

        {
            const juce::ScopedLock sl (editor.lock);
            text = makePatchFileText (*patch);
            fileName = fileNameFor (patch->name);
        }

        // A name already taken goes into a folder of the slot's own, where it
        // keeps the patch's name; never over a file.
        auto file = folder.getChildFile (fileName);

        if (file.exists() || saved.files.contains (file))
        {
            const auto own = folder.getChildFile ("Slot " + slotLetter (slot));

            if (! own.isDirectory() && ! own.createDirectory().wasOk())
            {
                saved.problems.add ("Slot " + slotLetter (slot) + ": " + own.getFullPathName() + " could not be made; it was not saved.");
                continue;
            }

            file = own.getChildFile (fileName).getNonexistentSibling (false);
        }

        if (const auto error = savePatchFileText (text, file); error.isNotEmpty())
            saved.problems.add ("Slot " + slotLetter (slot) + " was not saved: " + error);
        else
            saved.files.add (file);
    }

    return saved;
}
