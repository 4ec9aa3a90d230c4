#include "QORQuitGuard.h"

#include "QORMainController.h"
#include "model/QORPatchFile.h"

/*  "Save Patches...": the folder box, and the files written into the folder
    it shows.
*/

namespace
{
juce::String folderMessage (const juce::File& folder)
{
    return "Choose the folder to save the patches the editor holds into. They are saved into the folder selected, "
           "else the folder shown:\n"
           + folder.getFullPathName();
}

bool mayNameAFile (juce::juce_wchar c)
{
    // Control characters (line breaks among them) split a name wherever it is listed.
    if (c < 0x20 || c == 0x7f || c == '/' || c == 0)
        return false;

#if JUCE_WINDOWS
    return juce::String ("<>:\"\\|?*").indexOfChar (c) < 0;
#elif JUCE_MAC
    return c != ':';
#else
    return true;
#endif
}

// A name shown in a list of files: its line breaks shown, not taken.
juce::String shownName (const juce::String& name)
{
    return "\"" + name.replace ("\r\n", "\\n").replace ("\n", "\\n").replace ("\r", "\\n") + "\"";
}
} // namespace

//==============================================================================
juce::String QORQuitGuard::cutToBytes (const juce::String& name, size_t maxBytes)
{
    auto cut = name;

    while (cut.getNumBytesAsUTF8() > maxBytes)
        cut = cut.dropLastCharacters (juce::jmax (1, (int) ((cut.getNumBytesAsUTF8() - maxBytes) / 4)));

    return cut;
}

juce::String QORQuitGuard::fileNameFor (const juce::String& patchName)
{
    const auto name = patchName.trim().isNotEmpty() ? patchName : QORPatch().name;
    juce::String legal;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        legal << (mayNameAFile (*p) ? *p : (juce::juce_wchar) '_');

    // A leading dot hides a file from the lists that show it.
    if (legal.startsWithChar ('.'))
        legal = "_" + legal;

#if JUCE_WINDOWS
    // Trailing dots and blanks vanish from a file's name there.
    if (legal.endsWithChar ('.') || legal.endsWithChar (' '))
        legal << "_";
#endif

    return cutToBytes (legal, maxFileNameBytes - 4) + ".pch";
}

juce::String QORQuitGuard::patchNameOf (const juce::File& file)
{
    return patchNameFromPath (file.getFullPathName());
}

juce::StringArray QORQuitGuard::Saved::describeFiles() const
{
    juce::StringArray lines;

    for (int i = 0; i < files.size(); ++i)
    {
        auto line = files[i].getFullPathName();

        if (i < names.size() && patchNameOf (files[i]) != names[i])
            line << " (holds the patch " << shownName (names[i]) << ")";

        lines.add (line);
    }

    return lines;
}

juce::File QORQuitGuard::placeFor (const juce::File& folder, const int slot, const juce::String& patchName,
                                   const juce::Array<juce::File>& taken)
{
    if (const auto file = folder.getChildFile (fileNameFor (patchName)); ! file.exists() && ! taken.contains (file))
        return file;

    // A name already taken goes into a folder of the slot's own.
    return placeInOwnFolder (folder, "Slot " + slotLetter (slot), patchName, taken);
}

juce::File QORQuitGuard::placeInOwnFolder (const juce::File& folder, const juce::String& own, const juce::String& patchName,
                                           const juce::Array<juce::File>& taken)
{
    const auto fileName = fileNameFor (patchName);

    // The file keeps the patch's name whatever folder it goes into: a number
    // in it would come back as the name.
    for (int n = 1;; ++n)
    {
        const auto sub = folder.getChildFile (n == 1 ? own : own + " " + juce::String (n));

        if (sub.existsAsFile())
            continue;

        if (const auto file = sub.getChildFile (fileName); ! file.exists() && ! taken.contains (file))
            return file;
    }
}

juce::String QORQuitGuard::writeInPlace (const QORPatchFileText& text, const juce::File& file)
{
    if (text.refusal.isNotEmpty())
        return text.refusal;

    // Only a file written leaves its folder: a save refused makes none.
    juce::Array<juce::File> made;

    for (auto f = file.getParentDirectory(); ! f.isDirectory() && f != f.getParentDirectory(); f = f.getParentDirectory())
        made.insert (0, f);

    for (const auto& f : made)
        if (const auto result = f.createDirectory(); result.failed())
        {
            for (int i = made.size(); --i >= 0;)
                made[i].deleteFile();

            return f.getFullPathName() + " could not be made: " + result.getErrorMessage();
        }

    const auto error = savePatchFileText (text, file);

    if (error.isNotEmpty())
        for (int i = made.size(); --i >= 0;)
            made[i].deleteFile(); // an empty folder only

    return error;
}

juce::File QORQuitGuard::getFolderToSaveInto() const
{
    if (folderBrowser == nullptr)
        return {};

    // A folder picked in the list is the one named in the box's field.
    if (folderBrowser->getNumSelectedFiles() == 1)
        if (const auto picked = folderBrowser->getSelectedFile (0); picked.isDirectory())
            return picked;

    return folderBrowser->getRoot();
}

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
                                                                             answer (savePatches, getFolderToSaveInto()); }),
                          false);
}

void QORQuitGuard::folderShown (const juce::File&)
{
    if (! isChoosingFolder())
        return;

    boxMessage = folderMessage (getFolderToSaveInto());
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

    for (const auto& line : saved.describeFiles())
        juce::Logger::writeToLog ("Quit: saved " + line);

    if (saved.wasOk())
        return {};

    auto told = saved.problems.joinIntoString ("\n");

    if (! saved.files.isEmpty())
        told << "\n\nSaved: " << saved.describeFiles().joinIntoString ("\n");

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

        // Only the text is made under the lock, as File > Save makes it. A
        // name typed for the slot and waiting for its read goes with it.
        QORPatchFileText text;
        juce::String name;

        {
            const juce::ScopedLock sl (editor.lock);
            text = makePatchFileText (*patch);
            name = patch->name;
        }

        name = nameWaitingFor (editor, slot).value_or (name);
        const auto file = placeFor (folder, slot, name, saved.files);

        if (const auto error = writeInPlace (text, file); error.isNotEmpty())
            saved.problems.add ("Slot " + slotLetter (slot) + " was not saved: " + error);
        else
            saved.add (file, name);
    }

    return saved;
}
