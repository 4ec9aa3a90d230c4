/*  Open and Save of ".pch" files through the controller, with real files: a
    file that cannot be opened leaves the slot and the instrument as they were
    and says why; Save asks before replacing, for the name it will write, and
    a save that fails leaves the old file and says why.
*/
#include "UiTestFixture.h"

#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include "helpers/RealPatches.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using uitest::ControllerFixture;

struct FileCommands : ControllerFixture
{
    FileCommands()
    {
        sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
    }

    juce::String modalTitle()
    {
        auto* w = juce::Component::getCurrentlyModalComponent();
        return w != nullptr ? w->getName() : juce::String();
    }

    uitest::TempFolder temp;
};

TEST_F (FileCommands, AFileThatIsNoPatchIsRefusedWithTheSlotAndInstrumentUnchanged)
{
    ASSERT_TRUE (connectAndShow());
    const auto folder = temp.folder;

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    const Case cases[] = {
        { "not-a-patch.pch", [] (const juce::File& f)
          { f.replaceWithText ("this is a letter, not a patch\n"); } },
        { "empty.pch", [] (const juce::File& f)
          { f.create(); } },
        { "huge.pch", [] (const juce::File& f)
          {
              juce::FileOutputStream out (f);
              const juce::MemoryBlock block (1024 * 1024, true);

              for (int i = 0; i < 50; ++i)
                  out.write (block.getData(), block.getSize());
          } },
        { "unreadable.pch", [] (const juce::File& f)
          {
              // Unreadable for a user; as root, a folder of that name cannot be read as a file.
              if (::geteuid() == 0)
                  f.createDirectory();
              else
              {
                  f.replaceWithText (writePatchText (QORPatch()));
                  ::chmod (f.getFullPathName().toRawUTF8(), 0);
              }
          } },
        { "missing.pch", [] (const juce::File&) {} },
        { "crowded.pch", [] (const juce::File& f)
          {
              // One module more in the poly area than the instrument holds.
              juce::String text = "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n[/Header]\n[ModuleDump]\n1\n";

              for (int i = 0; i < 128; ++i)
                  text << i << " 43 " << i % 12 << " " << (i / 12) * 3 << "\n";

              f.replaceWithText (text + "[/ModuleDump]\n");
          } },
        // No writer will come: reading it would wait for ever.
        { "waiting.pch", [] (const juce::File& f)
          { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        c.make (file);

        const auto patchBefore = editor->getSlotPatch (1);
        const auto idBefore = sim.getPatchId (1);
        controller->openFile (1, file);

        EXPECT_EQ (editor->getSlotPatch (1), patchBefore) << c.name;
        EXPECT_TRUE (controller->getLastFailure().startsWith ("Open: The patch was not opened; slot B is unchanged.")) << controller->getLastFailure();
        EXPECT_TRUE (controller->getLastFailure().contains (c.name)) << controller->getLastFailure();
        ASSERT_TRUE (settle()) << c.name;
        EXPECT_EQ (sim.getPatchId (1), idBefore) << c.name; // nothing uploaded
        EXPECT_TRUE (slotMatches (1)) << c.name;

        if (auto* box = juce::Component::getCurrentlyModalComponent(); box != nullptr)
            uitest::savePicture (*box, "open-refused-" + file.getFileNameWithoutExtension());

        while (juce::Component::getCurrentlyModalComponent() != nullptr)
            uitest::closeDialog (0);
    }
}

TEST_F (FileCommands, OpenAsksForTheSlotAndLoadsTheFileThere)
{
    ASSERT_TRUE (connectAndShow());
    const auto file = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");
    ASSERT_TRUE (file.existsAsFile());
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    controller->askSlotAndOpen (file);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return modalTitle() == "New Patch"; }));
    controller->getNewDialog().slotButtons[3]->triggerClick();
    ASSERT_TRUE (uitest::closeDialog (1));

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk());
    EXPECT_EQ (writePatchText (*editor->getSlotPatch (3)), writePatchText (*read.patch));
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return slotMatches (3); }));
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), cwd);
    EXPECT_EQ (QORMainController::getLastFolder(), file.getParentDirectory());
}

TEST_F (FileCommands, OpensSlotChooserStandsOnTheSlotInViewAndReturnLoadsThere)
{
    ASSERT_TRUE (connectAndShow());
    const auto file = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");
    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk());

    // Slot B chosen in the chooser last, then another slot brought into view.
    controller->askSlotAndOpen (file);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return modalTitle() == "New Patch"; }));
    controller->getNewDialog().slotButtons[1]->triggerClick();
    ASSERT_TRUE (uitest::closeDialog (1));
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return slotMatches (1); }));

    for (int inView : { 3, 0, 2 })
    {
        SCOPED_TRACE ("slot in view " + juce::String (inView));
        editor->selectSlot (inView);
        main().refresh();

        controller->askSlotAndOpen (file);
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return modalTitle() == "New Patch"; }));

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (controller->getNewDialog().slotButtons[(size_t) i]->getToggleState(), i == inView) << "toggle " << i;

        if (inView == 3)
            uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "open-chooser-on-slot-in-view");

        // Return takes the chooser as it stands.
        auto* box = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (box, nullptr);
        box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return modalTitle() != "New Patch"; }));
        ASSERT_TRUE (uitest::pumpPosted());

        EXPECT_EQ (writePatchText (*editor->getSlotPatch (inView)), writePatchText (*read.patch));
        EXPECT_TRUE (editortest::waitUntil ([this, inView]
                                            { return slotMatches (inView); }));
    }
}

TEST_F (FileCommands, SaveWritesTheFinalNameAndRenamesThePatch)
{
    ASSERT_TRUE (connectAndShow());
    const auto patch = editor->getSlotPatch (1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    struct Case
    {
        const char* chosen;
        const char* written;
        const char* patchName;
    };

    for (const auto& c : { Case { "plain", "plain.pch", "plain" },
                           Case { "upper.PCH", "upper.PCH", "upper" },
                           Case { "mixed.Pch", "mixed.Pch.pch", "mixed.Pch" },
                           Case { "lower.pch", "lower.pch", "lower" } })
    {
        controller->askAndSave (1, patch, temp.folder.getChildFile (c.chosen));
        const auto written = temp.folder.getChildFile (c.written);
        ASSERT_TRUE (written.existsAsFile()) << c.written;
        EXPECT_EQ (editor->getSlotPatch (1)->name, c.patchName);

        const auto bytes = written.loadFileAsString();
        EXPECT_FALSE (bytes.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

        const auto read = readPatchFile (written);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (writePatchText (*read.patch).fromFirstOccurrenceOf ("\n", false, false),
                   writePatchText (*editor->getSlotPatch (1)).fromFirstOccurrenceOf ("\n", false, false));
    }

    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), cwd);
    EXPECT_EQ (QORMainController::getLastFolder(), temp.folder);
    EXPECT_TRUE (controller->getLastFailure().isEmpty());
}

// File > Save as the musician meets it: the chooser proposes the patch's name
// with only what a file's name cannot hold replaced, as every file the
// program names after a patch; accepted as proposed, it leaves the patch's
// name as it was, in the editor and on the instrument, and sends nothing; a
// name typed into the chooser names the patch, and the box that tells what
// the instrument holds of it calls the name typed the name as given.
TEST_F (FileCommands, SaveProposesTheFileAfterThePatchAndOnlyANameTypedRenamesIt)
{
    ASSERT_TRUE (connectAndShow());
    editor->selectSlot (1);
    ASSERT_TRUE (settle());

    struct Case
    {
        const char* what;
        juce::String patchName; // given in the editor before the save
        juce::String typed;     // into the chooser; empty: the proposed name accepted
        juce::String proposed;  // the file's name the chooser proposes
        juce::String written;   // the file's name written
        juce::String after;     // the patch's name afterwards
    };

    const auto u8 = [] (const char* text)
    { return juce::String::fromUTF8 (text); };
    const auto mixed = u8 (u8"Pad/Bass: what? ärger über 16");
    const auto umlauts = u8 (u8"Größenwahn Bässe überall");
    const auto beyond = u8 (u8"Keys \U0001F3B9 \U0001D11E");
    const auto longName = juce::String::repeatedString ("Long pad ", 34); // 306 bytes: a file's name holds 255
    const auto cut = longName.substring (0, 251) + ".pch";

    const Case cases[] = {
        { "slash, colon, question mark, umlauts", mixed, {}, u8 (u8"Pad_Bass: what? ärger über 16.pch"), u8 (u8"Pad_Bass: what? ärger über 16.pch"), mixed },
        { "a line break", "Two\nLines", {}, "Two_Lines.pch", "Two_Lines.pch", "Two\nLines" },
        { "a leading dot", ".hidden pad", {}, "_.hidden pad.pch", "_.hidden pad.pch", ".hidden pad" },
        { "umlauts", umlauts, {}, umlauts + ".pch", umlauts + ".pch", umlauts },
        { "past U+FFFF", beyond, {}, beyond + ".pch", beyond + ".pch", beyond },
        { "over-long", longName, {}, cut, cut, longName },
        { "the proposed name typed again", "Pad/Bass", "Pad_Bass.pch", "Pad_Bass.pch", "Pad_Bass.pch", "Pad/Bass" },
        { "the patch's own name typed", "Plain Lead", "Plain Lead", "Plain Lead.pch", "Plain Lead.pch", "Plain Lead" },
        { "a name typed", mixed, "Typed: bass?", u8 (u8"Pad_Bass: what? ärger über 16.pch"), "Typed: bass?.pch", "Typed: bass?" },
        { "a name typed the instrument cannot hold", "Plain", umlauts + ".PCH", "Plain.pch", umlauts + ".PCH", umlauts },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editor->setPatchName (1, c.patchName));
        ASSERT_TRUE (settle());

        while (controller->getDialog() != nullptr)
            ASSERT_TRUE (uitest::closeDialog (0));

        const auto instrumentsName = sim.getSlotPatch (1).name;
        const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
        const auto renames = c.after != c.patchName;

        controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
        const auto answer = uitest::answerSaveChooser (temp.folder, c.typed, "save-chooser");
        ASSERT_NE (answer.chosen, juce::File());
        EXPECT_EQ (answer.proposed, c.proposed);

        // Saved: the patch's name as it stands is no edit of the slot.
        if (! renames)
            EXPECT_FALSE (editor->isSlotEditUnconfirmed (1));

        ASSERT_TRUE (settle());

        const auto written = temp.folder.getChildFile (c.written);
        EXPECT_TRUE (written.existsAsFile()) << written.getFullPathName();
        EXPECT_TRUE (readPatchFile (written).wasOk());
        EXPECT_EQ (editor->getSlotPatch (1)->name, c.after);
        EXPECT_TRUE (controller->getLastFailure().isEmpty()) << controller->getLastFailure();

        if (! renames)
        {
            EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore) << "nothing sent";
            EXPECT_EQ (sim.getSlotPatch (1).name, instrumentsName);
            EXPECT_EQ (controller->getDialog(), nullptr);
            continue;
        }

        EXPECT_EQ (sim.getSlotPatch (1).name, QORPatchEncoder::heldName (c.after, false));
        const auto told = QOREditor::describeHeldPatchName (1, c.after);

        if (told.isEmpty())
            continue;

        // What the box says is the name typed, as given.
        ASSERT_NE (controller->getDialog(), nullptr);
        EXPECT_EQ (controller->getDialog()->getName(), "Patch Name");
        EXPECT_TRUE (told.contains ("the name as given, \"" + c.after + "\"")) << told;
        uitest::savePicture (*controller->getDialog(), "save-typed-name-box");
        ASSERT_TRUE (uitest::closeDialog (0));
    }
}

// File > Save's chooser stands while the instrument's panel renames the
// patch: the name it proposed, left as it was, gives way to the patch's name
// as it is when saved (the file opens again under that name), and the
// musician, who saw the old name proposed, is told; a name typed names the
// patch as ever; with no rename, the file is the one proposed and nothing is told.
TEST_F (FileCommands, TheFileSavedIsNamedAfterThePatchAsItIsWhenSavedAfterARenameOnThePanel)
{
    ASSERT_TRUE (connectAndShow());
    editor->selectSlot (1);
    ASSERT_TRUE (settle());

    struct Case
    {
        const char* what;
        bool renamedOnPanel;
        juce::String typed;   // into the chooser; empty: the proposed name left
        juce::String written; // the file's name written
        bool told;
    };

    const Case cases[] = {
        { "renamed, the proposed name left", true, {}, "Morning.pch", true },
        { "renamed, a name typed", true, "Evening", "Evening.pch", false },
        { "not renamed, the proposed name left", false, {}, "Night.pch", false },
    };

    const auto patchName = [this]
    {
        const juce::ScopedLock sl (editor->lock);
        return editor->getSlotPatch (1)->name;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editor->setPatchName (1, "Night"));
        ASSERT_TRUE (settle());

        while (controller->getDialog() != nullptr)
            ASSERT_TRUE (uitest::closeDialog (0));

        for (const auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();

        controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
        ASSERT_TRUE (uitest::pumpUntil ([]
                                        { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));

        if (c.renamedOnPanel)
        {
            sim.renamePatchOnPanel (1, "Morning");
            ASSERT_TRUE (uitest::pumpUntil ([&patchName]
                                            { return patchName() == "Morning"; }));
        }

        const auto answer = uitest::answerSaveChooser (temp.folder, c.typed, "save-chooser-before-a-panel-rename");
        ASSERT_NE (answer.chosen, juce::File());
        EXPECT_EQ (answer.proposed, "Night.pch");
        ASSERT_TRUE (settle());

        // The one file written, named after the patch it holds, as it opens again.
        const auto files = temp.folder.findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getFileName(), c.written);
        const auto read = readPatchFile (files[0]);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (read.patch->name, patchName());
        EXPECT_EQ (sim.getSlotPatch (1).name, patchName());

        // What the musician reads: the box standing, or none.
        if (c.told)
        {
            ASSERT_NE (controller->getDialog(), nullptr);
            const auto text = controller->getDialog()->getDescription();
            EXPECT_EQ (controller->getDialog()->getName(), "Save");
            EXPECT_TRUE (text.contains ("proposed \"Night.pch\"")) << text;
            EXPECT_TRUE (text.contains ("saved as \"Morning.pch\"")) << text;
            uitest::savePicture (*controller->getDialog(), "save-after-a-panel-rename");
        }
        else
        {
            EXPECT_EQ (controller->getDialog(), nullptr);
        }
    }
}

TEST_F (FileCommands, AFileNamedOnlyByItsExtensionIsSavedUnderThePatchsNameWhichItKeeps)
{
    ASSERT_TRUE (connectAndShow());
    const auto patch = editor->getSlotPatch (1);
    const auto name = patch->name;
    ASSERT_TRUE (name.isNotEmpty());
    const auto named = temp.folder.getChildFile (juce::File::createLegalFileName (name) + ".pch");

    for (const auto* chosen : { ".pch", ".PCH", " .pch" })
    {
        SCOPED_TRACE (chosen);
        named.deleteFile();
        controller->askAndSave (1, patch, temp.folder.getChildFile (chosen));
        ASSERT_TRUE (settle());

        EXPECT_FALSE (temp.folder.getChildFile (chosen).exists()) << "no hidden file";
        ASSERT_TRUE (named.existsAsFile());
        const auto read = readPatchFile (named);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (editor->getSlotPatch (1)->name, name);
        EXPECT_EQ (sim.getSlotPatch (1).name, name);
        EXPECT_EQ (controller->getLastFailure(), "Save: A file needs a name before \".pch\": the patch keeps its name \"" + name
                                                     + "\" and is saved as \"" + named.getFileName() + "\".");
    }
}

// Notes typed into the slot window, the focus still in their editor and the
// change not yet told, are saved with the patch.
TEST_F (FileCommands, SaveTakesTheNotesBeingTyped)
{
    ASSERT_TRUE (connectAndShow());
    auto* window = main().getSlotWindow (1);
    ASSERT_NE (window, nullptr);
    window->buttonClicked (window->notesButton.get());
    window->notesEditor->setText ({}, false);
    window->notesEditor->insertTextAtCaret ("Typed, not yet told");

    const auto file = temp.folder.getChildFile ("typed.pch");
    controller->saveFile (1, editor->getSlotPatch (1), file);
    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->notes.trim(), "Typed, not yet told");
}

TEST_F (FileCommands, SaveAsksBeforeReplacingTheFileItWillWrite)
{
    ASSERT_TRUE (connectAndShow());
    const auto patch = editor->getSlotPatch (1);
    const auto target = temp.folder.getChildFile ("kept.pch");
    ASSERT_TRUE (target.replaceWithText ("the old file"));

    // Chosen without the extension: the question is for "kept.pch".
    controller->askAndSave (1, patch, temp.folder.getChildFile ("kept"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return modalTitle() == "Save"; }));
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "save-replace-question");
    ASSERT_TRUE (uitest::closeDialog (0));
    EXPECT_EQ (target.loadFileAsString(), "the old file");

    controller->askAndSave (1, patch, temp.folder.getChildFile ("kept"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return modalTitle() == "Save"; }));
    ASSERT_TRUE (uitest::closeDialog (1));
    EXPECT_TRUE (readPatchFile (target).wasOk());
    EXPECT_EQ (editor->getSlotPatch (1)->name, "kept");
}

TEST_F (FileCommands, ASaveThatFailsLeavesTheOldFileAndThePatchNameAndSaysWhy)
{
    ASSERT_TRUE (connectAndShow());
    const auto patch = editor->getSlotPatch (1);
    const auto nameBefore = patch->name;
    const auto idBefore = sim.getPatchId (1);

    // A target that may not be replaced, and a folder that cannot hold a file
    // (a file stands where the folder should).
    const auto readOnly = temp.folder.getChildFile ("old.pch");
    ASSERT_TRUE (readOnly.replaceWithText ("the old file"));
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto notAFolder = temp.folder.getChildFile ("plain-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));

    for (const auto& target : { readOnly, notAFolder.getChildFile ("new.pch") })
    {
        controller->saveFile (1, patch, target);
        EXPECT_TRUE (controller->getLastFailure().startsWith ("Save: The patch was not saved")) << controller->getLastFailure();
        EXPECT_TRUE (controller->getLastFailure().contains (target.getFileName())) << controller->getLastFailure();
        EXPECT_EQ (editor->getSlotPatch (1)->name, nameBefore);
    }

    EXPECT_EQ (readOnly.loadFileAsString(), "the old file");
    EXPECT_EQ (notAFolder.loadFileAsString(), "not a folder");
    ASSERT_TRUE (settle());
    EXPECT_EQ (sim.getPatchId (1), idBefore);
    EXPECT_TRUE (slotMatches (1));
    readOnly.setReadOnly (false);
}

TEST_F (FileCommands, APatchTooLargeToOpenAgainIsNotSavedAndTheBoxSaysWhy)
{
    ASSERT_TRUE (connectAndShow());
    const auto patch = editor->getSlotPatch (1);
    const auto nameBefore = patch->name;

    // Notes past what a patch file may hold (5.5 MB; the reader opens 4 MB).
    {
        const juce::ScopedLock sl (editor->lock);
        patch->notes = juce::String::repeatedString ("notes typed on and on ", 250000);
    }

    const auto target = temp.folder.getChildFile ("long.pch");
    ASSERT_TRUE (target.replaceWithText ("the old file"));
    controller->saveFile (1, patch, target);

    const auto failure = controller->getLastFailure();
    EXPECT_TRUE (failure.startsWith ("Save: The patch was not saved; nothing was changed.")) << failure;
    EXPECT_TRUE (failure.contains (target.getFullPathName() + ": the patch would make a file of 55")) << failure;
    EXPECT_TRUE (failure.contains ("could not be opened again; shorten its notes or module names; the file was left as it was"))
        << failure;
    EXPECT_EQ (target.loadFileAsString(), "the old file");
    EXPECT_EQ (editor->getSlotPatch (1)->name, nameBefore);

    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return modalTitle() == "Save"; }));
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "save-too-large");
    ASSERT_TRUE (uitest::closeDialog (0));
}

TEST_F (FileCommands, TheFileTabLoadsIntoTheSelectedSlot)
{
    ASSERT_TRUE (connectAndShow());
    editor->selectSlot (2);
    const auto file = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");
    EXPECT_TRUE (main().loadIntoSelectedSlot (file).wasOk());
    EXPECT_EQ (editor->getSlotPatch (2)->name, patchNameFromPath (file.getFullPathName()));
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return slotMatches (2); }));
}
} // namespace

namespace
{
TEST_F (FileCommands, WhileASlotIsReadAgainOpenAndSaveRefuseAndSaySo)
{
    sim.setMemoryPatch (0, 0, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (connectAndShow());

    // The instrument loads a stored patch into slot A on its panel and loses
    // every other reply: each read of the slot comes out incomplete and the
    // slot is read again, for seconds, while no two replies in a row are lost
    // (which would count toward a lost link).
    const auto loadLosingEveryOtherReply = [this]
    {
        for (int skip = 0; skip < 100; ++skip)
        {
            qorsim::Fault lost;
            lost.kind = qorsim::Fault::Kind::drop;
            lost.skip = skip;
            sim.addFault (lost);
        }

        sim.loadPatchOnPanel (0, 0, 0);
        return editortest::waitUntil ([this]
                                      { return editor->isSlotBeingRead (0); });
    };

    ASSERT_TRUE (loadLosingEveryOtherReply());

    const auto patchBefore = editor->getSlotPatch (0);
    controller->openFile (0, realpatches::folder().getChildFile ("nordmicromodular/4pete.pch"));
    EXPECT_TRUE (controller->getLastFailure().startsWith ("Open: The patch was not opened; slot A is unchanged.")) << controller->getLastFailure();
    EXPECT_TRUE (controller->getLastFailure().contains ("being read")) << controller->getLastFailure();
    EXPECT_EQ (editor->getSlotPatch (0), patchBefore);

    // A box of the read's own (a late reply given up, so the slot is read
    // again) may follow at any moment, and the commands wait while one
    // stands: as a musician would, close it and ask again.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

    const juce::String refused ("Save: The patch of slot A is being read");

    while (! controller->getLastFailure().startsWith (refused) && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        while (uitest::closeDialog (0))
            ;

        // On a loaded machine every read may have given up before the command
        // came (the slot then refuses as incomplete): the panel loads again.
        if (! editor->isSlotBeingRead (0))
        {
            ASSERT_TRUE (loadLosingEveryOtherReply());
            continue;
        }

        controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
        ASSERT_TRUE (uitest::pumpPosted());
    }

    EXPECT_TRUE (controller->getLastFailure().startsWith (refused)) << controller->getLastFailure() << "\n"
                                                                    << logLines.lines.joinIntoString ("\n");
    EXPECT_EQ (controller->getFileChooser(), nullptr);
    uitest::closeDialog (0);

    sim.clearFaults();

    if (! editor->isSlotBeingRead (0))
        sim.loadPatchOnPanel (0, 0, 0);
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return ! editor->isSlotBeingRead (0) && slotMatches (0); },
                                        30000));
}
} // namespace

namespace
{
TEST_F (FileCommands, ASlotReadAgainSavesThePatchItHeldWithItsNotesAndSaysItMayDiffer)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = inModel ([] (const QORSynth& s)
                                        { return s.getSlot (1)->patch->polySection.modules.size(); });
    {
        const juce::ScopedLock sl (editor->lock);
        editor->synth->getSlot (1)->patch->notes = "play it slow";
    }

    editor->selectSlot (1);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return sim.getSettings().selectedSlot == 1; }));

    // The instrument stops answering after an edit: the slot is read back, and
    // the read never comes.
    sim.setResponding (false);
    ASSERT_GE (editor->addModule (1, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->isSlotBeingRead (1) || ! editor->connected.load(); },
                                    30000));

    ASSERT_TRUE (uitest::pumpPosted());
    uitest::savePicture (*controller, "file-commands-slot-held");

    const auto held = temp.folder.getChildFile ("held.pch");
    controller->saveFile (1, editor->getSlotPatch (1), held);
    EXPECT_TRUE (controller->getLastFailure().contains ("may differ")) << controller->getLastFailure();

    auto saved = readPatchFile (held);
    ASSERT_TRUE (saved.wasOk()) << saved.error;
    EXPECT_EQ (saved.patch->polySection.modules.size(), modulesBefore + 1);
    EXPECT_EQ (saved.patch->notes.trimEnd(), "play it slow");

    while (uitest::closeDialog (0))
        ;

    // Only a link that went asks which patch the slot keeps (a read back the
    // instrument answers in time replaces the patch, as told): the instrument
    // answers again once the link is down, however fast the read back ran.
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! editor->connected.load(); },
                                    30000));

    // Back and read whole, the musician takes the instrument's patch: the
    // notes stay with the patch, and the next save has them.
    sim.setResponding (true);
    ASSERT_TRUE (uitest::answerBox ("Patch in Slot B", "Take the instrument's patch"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->ready.load() && ! editor->isSlotBeingRead (1) && slotMatches (1); },
                                    30000));

    while (uitest::closeDialog (0))
        ;

    const auto after = temp.folder.getChildFile ("after.pch");
    controller->saveFile (1, editor->getSlotPatch (1), after);
    saved = readPatchFile (after);
    ASSERT_TRUE (saved.wasOk()) << saved.error;
    EXPECT_EQ (saved.patch->notes.trimEnd(), "play it slow");
}

TEST_F (FileCommands, ASlotReadIncompletelyIsNeverSavedAsThePatch)
{
    ASSERT_TRUE (connectAndShow());
    editortest::loadOnPanelLosingEveryRead (sim, 2);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return sim.getNumPendingFaults() == 0 && ! editor->isSlotBeingRead (2) && editor->isSlotIncomplete (2); },
                                    20000));
    while (uitest::closeDialog (0))
        ;

    editor->selectSlot (2);
    controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
    EXPECT_TRUE (controller->getLastFailure().startsWith ("Save: The patch of slot C could not be read completely")) << controller->getLastFailure();
    EXPECT_EQ (controller->getFileChooser(), nullptr);
    uitest::closeDialog (0);

    // Nor when the chooser was already standing for it.
    const auto file = temp.folder.getChildFile ("partial.pch");
    controller->saveFile (2, editor->getSlotPatch (2), file);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (controller->getLastFailure().contains ("could not be read completely")) << controller->getLastFailure();
}
} // namespace

TEST_F (FileCommands, AFileWhoseNameIsNotUtf8OpensUnderTheNameWithItsUnreadableByteReplaced)
{
    ASSERT_TRUE (connectAndShow());
    editor->selectSlot (2);

    const auto path = temp.folder.getFullPathName().toStdString() + "/caf\xe9 pete.pch";
    ASSERT_TRUE (realpatches::folder().getChildFile ("nordmicromodular/4pete.pch").copyFileTo (temp.folder.getChildFile ("plain.pch")));
    ASSERT_EQ (::rename (temp.folder.getChildFile ("plain.pch").getFullPathName().toRawUTF8(), path.c_str()), 0);

    // As the file tab lists the folder: the name's bytes as the file system holds them.
    const auto listed = temp.folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (listed.size(), 1);
    const auto idBefore = sim.getPatchId (2);
    EXPECT_TRUE (main().loadIntoSelectedSlot (listed[0]).wasOk());

    const auto patch = editor->getSlotPatch (2);
    const auto name = juce::String::fromUTF8 ("caf\xef\xbf\xbd pete");
    EXPECT_EQ (patch->name, name);

    // The name as the window shows it once the upload has been acknowledged.
    ASSERT_TRUE (uitest::pumpUntil ([this, patch, idBefore]
                                    { return sim.getPatchId (2) != idBefore && main().getPatchInfo().getShown().patch == patch
                                             && main().getSlotWindow (2)->shownPatch == patch; },
                                    15000));
    EXPECT_EQ (main().getPatchInfo().getNameLabel().getText(), name);
    uitest::savePicture (*controller, "opened-name-not-utf8");
}
