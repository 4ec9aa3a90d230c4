/*  A quit while the instrument has not confirmed what was sent to it, against
    the simulated instrument: nothing on its way quits at once; an upload or a
    store to a slow instrument is waited for, in a box, and the quit goes on
    once it is confirmed; a silent instrument leaves the musician to choose
    between staying, quitting anyway and saving the patches to files, with the
    question naming what the instrument may not hold.
*/
#include "UiTestFixture.h"

#include "model/QORPatchFile.h"
#include "ui/QORQuitGuard.h"

#include "helpers/RealPatches.h"
#include "helpers/XErrors.h"

#include <array>
#include <set>

namespace
{
using uitest::pumpUntil;

struct QuitGuard : editortest::LinkedEditor
{
    QuitGuard()
    {
        EXPECT_TRUE (xerrors::keepXErrorsHarmless());

        // The protocol's own time-outs: a reply 300 ms late is a slow
        // instrument, not a lost one.
        editor.reset();
        editor = std::make_unique<QOREditor> (std::vector<std::shared_ptr<QORMidiDeviceSource>> { device }, QORProtocolTiming());
        editor->setLog (logLines.sink());
        editor->addListener (&listener);
        editor->delegate = &delegate;
        guard = std::make_unique<QORQuitGuard> (*editor);
    }

    ~QuitGuard() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->exitModalState (0);
            uitest::pumpPosted();
        }

        guard.reset();
    }

    void beginQuit()
    {
        guard->begin ([this]
                      { ++quits; });
    }

    /** Linked, the instrument falls silent over a module added to slot A,
        which is never confirmed; the quit waits 100 ms for it.
    */
    void leaveAnEditUnconfirmed()
    {
        ASSERT_TRUE (connect());
        sim.setResponding (false);
        ASSERT_GE (editor->addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
        guard->setWaitTime (100);
    }

    /** Begins the quit and waits until it asks. */
    void beginQuitUntilAsked()
    {
        beginQuit();
        ASSERT_TRUE (pumpUntil ([this]
                                { return guard->isAsking(); }));
    }

    juce::String boxText() const
    {
        auto* box = guard->getBox();
        return box != nullptr ? box->getName() + "\n" + guard->getBoxMessage() : juce::String();
    }

    std::unique_ptr<QORQuitGuard> guard;
    int quits = 0;
};

TEST_F (QuitGuard, NothingOnItsWayQuitsAtOnce)
{
    ASSERT_TRUE (connect());
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return editortest::linkCaughtUp (*editor, sim, *device); }));
    EXPECT_EQ (guard->describeUnconfirmed(), "");

    beginQuit();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (guard->getBox(), nullptr);
    EXPECT_FALSE (guard->isUnderWay());
}

// An upload and a store to an instrument that takes 300 ms a reply: the quit
// waits, saying so, and goes on by itself once the instrument has confirmed
// them; the instrument then holds what was sent.
TEST_F (QuitGuard, ASlowInstrumentsUploadOrStoreIsWaitedForAndThenTheQuitGoesOn)
{
    ASSERT_TRUE (connect());
    auto read = readPatchFile (realpatches::file ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (read.wasOk()) << read.error;

    struct Case
    {
        const char* what;
        std::function<bool()> send;
        std::function<bool()> arrived;
    };

    const Case cases[] = {
        { "an upload", [&]
          { return editor->loadPatch (2, read.patch).wasOk(); },
          [&]
          { return slotMatches (2); } },
        { "a store", [&]
          { return editor->storePatchInMemory (2, 1, 7); },
          [&]
          { return sim.getMemoryEntry (1, 7).used; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editortest::waitUntil ([this]
                                            { return editortest::linkCaughtUp (*editor, sim, *device); }));
        sim.setReplyLatency (300.0);
        quits = 0;
        guard->setWaitTime (30000);

        ASSERT_TRUE (c.send());
        EXPECT_NE (guard->describeUnconfirmed(), "");
        beginQuit();

        EXPECT_EQ (quits, 0);
        EXPECT_TRUE (guard->isWaiting());
        EXPECT_TRUE (boxText().contains (QORQuitGuard::waitingText)) << boxText();

        if (auto* box = guard->getBox())
            uitest::savePicture (*box, juce::String ("quit-waiting-for-") + c.what);

        EXPECT_TRUE (pumpUntil ([this]
                                { return quits > 0; },
                                30000));
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (guard->getBox(), nullptr);
        EXPECT_FALSE (guard->isUnderWay());
        EXPECT_TRUE (c.arrived());
        sim.setReplyLatency (1.0);
    }
}

// The instrument falls silent right after an edit: the wait ends when the link
// is given up, and the musician is asked, with the edit named. Each answer
// does what it says: staying keeps the program, quitting anyway quits, saving
// writes every slot's patch as the editor holds it to a file and quits.
TEST_F (QuitGuard, ASilentInstrumentLeavesTheMusicianToChooseWithTheEditNamed)
{
    struct Case
    {
        const char* what;
        int answer;
        bool quits;
        bool saves;
    };

    const Case cases[] = {
        { "stay", QORQuitGuard::stay, false, false },
        { "quit anyway", QORQuitGuard::quitAnyway, true, false },
        { "save the patches", QORQuitGuard::savePatches, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::TempFolder temp;

        // Each case on a link set up anew: one still counting the time-outs of
        // the last case's silence may be lost in the middle of this one.
        sim.setResponding (true);
        ASSERT_TRUE (connect());
        const auto caughtUp = [this]
        {
            return editor->connected.load() && editor->ready.load() && editortest::linkCaughtUp (*editor, sim, *device)
                   && (! editor->isSlotBeingRead (0) || editor->isSlotAwaitingChoice (0));
        };
        ASSERT_TRUE (pumpUntil (caughtUp, 30000));

        // The last case's edit was never confirmed: unless the link read the
        // slot back before it went, the slot waits for the musician's choice,
        // and takes the instrument's.
        if (editor->isSlotAwaitingChoice (0))
        {
            ASSERT_TRUE (editor->takeInstrumentPatch (0).wasOk());
            ASSERT_TRUE (pumpUntil (caughtUp, 30000));
            ASSERT_FALSE (editor->isSlotBeingRead (0));
        }

        quits = 0;
        guard->setWaitTime (30000);

        sim.setResponding (false);
        const auto modules = inModel ([] (const QORSynth& s)
                                      { return s.getSlot (0)->patch->polySection.modules.size(); });
        ASSERT_GE (editor->addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0) << logLines.lines.joinIntoString ("\n");
        const auto edit = guard->describeUnconfirmed();
        ASSERT_NE (edit, "");

        beginQuit();
        EXPECT_TRUE (guard->isWaiting());
        ASSERT_TRUE (pumpUntil ([this]
                                { return guard->isAsking(); },
                                30000))
            << guard->isUnderWay() << " " << quits << " " << editor->connected.load() << " " << guard->describeUnconfirmed() << "\n"
            << logLines.lines.joinIntoString ("\n");
        // Named once, whether in the link's words or the question's.
        const auto named = boxText().indexOf (edit);
        EXPECT_GE (named, 0) << boxText() << "\n"
                             << edit;
        EXPECT_LT (boxText().indexOf (named + 1, edit), 0) << boxText();
        // Drawn as the main window's boxes are (the icon inside the box).
        EXPECT_NE (dynamic_cast<QORLookAndFeel*> (&guard->getBox()->getLookAndFeel()), nullptr);
        EXPECT_EQ (quits, 0);

        guard->answer (c.answer, temp.folder);
        EXPECT_EQ (quits, c.quits ? 1 : 0);
        EXPECT_FALSE (guard->isUnderWay());
        EXPECT_EQ (guard->getBox(), nullptr);

        // One file a slot, each opening again with the slot's patch under its own name.
        const auto files = temp.folder.findChildFiles (juce::File::findFiles, true, "*.pch");
        EXPECT_EQ (files.size(), c.saves ? 4 : 0);
        std::set<int> slotsFound;

        for (const auto& file : files)
        {
            auto saved = readPatchFile (file);
            ASSERT_TRUE (saved.wasOk()) << saved.error;

            for (int slot = 0; slot < 4; ++slot)
            {
                const auto [name, count] = inModel ([slot] (const QORSynth& s)
                                                    { return std::pair { s.getSlot (slot)->patch->name, s.getSlot (slot)->patch->polySection.modules.size() }; });

                if (slotsFound.count (slot) == 0 && saved.patch->name == name && saved.patch->polySection.modules.size() == count)
                {
                    slotsFound.insert (slot);
                    break;
                }
            }
        }

        EXPECT_EQ (slotsFound.size(), c.saves ? 4u : 0u) << files.size();
        EXPECT_EQ (inModel ([] (const QORSynth& s)
                            { return s.getSlot (0)->patch->polySection.modules.size(); }),
                   modules + 1);
    }
}

// The question's own buttons, clicked on the screen: "Stay" keeps the program
// and a second quit asks again; "Quit Anyway" quits.
TEST_F (QuitGuard, TheQuestionsButtonsAnswerIt)
{
    ASSERT_NO_FATAL_FAILURE (leaveAnEditUnconfirmed());
    ASSERT_NO_FATAL_FAILURE (beginQuitUntilAsked());
    ASSERT_NE (guard->getBox(), nullptr);
    uitest::savePicture (*guard->getBox(), "quit-question");
    EXPECT_TRUE (uitest::clickBoxButton ("Stay"));
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (guard->isUnderWay());

    // The edit the link gives up meanwhile is told in a box this quit does
    // not see; once the link is given up too, the slot holds it unconfirmed.
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! editor->connected.load(); },
                            30000));
    beginQuit();
    ASSERT_TRUE (pumpUntil ([this]
                            { return guard->isAsking(); }))
        << guard->isUnderWay() << " " << quits << " " << editor->connected.load() << " " << guard->describeUnconfirmed() << "\n"
        << guard->getBoxMessage();
    EXPECT_TRUE (uitest::clickBoxButton ("Quit Anyway"));
    EXPECT_EQ (quits, 1);
}

// A component the framework keeps modal while nothing of it shows (it entered
// that state off the screen) is a box nobody can answer: the quit neither
// steps aside for it nor waits for it, and asks; a box that shows is waited for.
TEST_F (QuitGuard, AModalNobodySeesHoldsNoQuitBackAndOneThatShowsIsWaitedFor)
{
    ASSERT_NO_FATAL_FAILURE (leaveAnEditUnconfirmed());

    uitest::UnseenModal unseen;
    ASSERT_TRUE (unseen.isCurrentlyModal (false));
    ASSERT_FALSE (unseen.isShowing());
    EXPECT_FALSE (QORQuitGuard::aModalBoxShows());

    ASSERT_NO_FATAL_FAILURE (beginQuitUntilAsked());
    ASSERT_NE (guard->getBox(), nullptr);
    EXPECT_TRUE (uitest::clickBoxButton ("Stay"));
    unseen.exitModalState (0);
    ASSERT_TRUE (uitest::pumpPosted());

    // The control: a box on the screen is one the musician answers first.
    juce::Component shown;
    shown.setBounds (10, 10, 100, 100);
    shown.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    shown.setVisible (true);
    shown.enterModalState (false);
    ASSERT_TRUE (pumpUntil ([&shown]
                            { return shown.isShowing(); }));
    EXPECT_TRUE (QORQuitGuard::aModalBoxShows());
    EXPECT_FALSE (QORQuitGuard::aModalBoxShows (&shown));
    shown.exitModalState (0);
    shown.removeFromDesktop();
}

// Return in the question keeps the work, whichever button would take the
// keyboard first: it answers "Stay".
TEST_F (QuitGuard, ReturnInTheQuestionStays)
{
    ASSERT_NO_FATAL_FAILURE (leaveAnEditUnconfirmed());
    ASSERT_NO_FATAL_FAILURE (beginQuitUntilAsked());
    auto* box = guard->getBox();
    ASSERT_NE (box, nullptr);
    box->toFront (true);
    ASSERT_TRUE (uitest::pumpPosted());
    ASSERT_NE (box->getPeer(), nullptr);

    // As the display delivers a key: to the component with the keyboard focus.
    box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this]
                            { return ! guard->isUnderWay(); }));
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (guard->getBox(), nullptr);
}

// "Save Patches..." names each file after its patch, whatever the name holds,
// saved again and again into one folder: the file opens again under the
// patch's own name, or, where the name cannot be a file's, the list of the
// files says which holds which patch.
TEST_F (QuitGuard, EachSavedFileOpensAgainUnderThePatchsOwnName)
{
    ASSERT_TRUE (connect());
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return editortest::linkCaughtUp (*editor, sim, *device); }));

    struct Case
    {
        const char* what;
        std::array<juce::String, 4> names;
        int saves;
        bool fileNamesGiveTheName;
    };

    const auto utf8 = [] (const char* text)
    { return juce::String (juce::CharPointer_UTF8 (text)); };
    const auto longName = juce::String::repeatedString (utf8 ("\xc3\xa9"), 150); // 300 bytes of UTF-8
    const Case cases[] = {
        { "characters some systems refuse", { "Bass #2: Lead?", "50% *wet* <dry>", "a|b\\c", utf8 ("\xc3\x9c"
                                                                                                   "n"
                                                                                                   "\xc3\xaf"
                                                                                                   "c"
                                                                                                   "\xc3\xb6"
                                                                                                   "d"
                                                                                                   "\xc3\xa9 ~ & ; '") },
          1,
          true },
        { "the same name in every slot, three saves", { "4pete", "4pete", "4pete", "4pete" }, 3, true },
        { "the default name, three saves", { "NO NAME", "NO NAME", "NO NAME", "NO NAME" }, 3, true },
        { "a name too long for a file", { longName, "Short", "Short2", "Short3" }, 1, false },
        { "line breaks and a separator", { "Line one\nLine two", "Carriage\rReturn", "Both\r\nEnds", "Up/Down" }, 1, false },
        { "a leading dot", { ".hidden", "..", "Plain", "Plain " }, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::TempFolder temp;

        {
            const juce::ScopedLock sl (editor->lock);

            for (int slot = 0; slot < 4; ++slot)
                editor->synth->getSlot (slot)->patch->name = c.names[(size_t) slot];
        }

        juce::StringArray listed;
        std::multiset<juce::String> opened, expected;

        for (int save = 0; save < c.saves; ++save)
        {
            const auto saved = QORQuitGuard::savePatchFiles (*editor, temp.folder, { 0, 1, 2, 3 });
            EXPECT_TRUE (saved.wasOk()) << saved.problems.joinIntoString ("\n");
            EXPECT_EQ (saved.files.size(), 4);
            listed.addArray (saved.describeFiles());

            for (const auto& name : c.names)
                expected.insert (name);
        }

        // Each file read back as File > Open reads it, none written over another.
        const auto files = temp.folder.findChildFiles (juce::File::findFiles, true, "*.pch");
        EXPECT_EQ (files.size(), 4 * c.saves);

        for (const auto& file : files)
        {
            EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u) << file.getFullPathName();
            EXPECT_FALSE (file.getFileName().containsAnyOf ("\r\n")) << file.getFullPathName();
            const auto read = readPatchFile (file);
            ASSERT_TRUE (read.wasOk()) << read.error;
            opened.insert (read.patch->name);
        }

        if (c.fileNamesGiveTheName)
        {
            EXPECT_EQ (opened, expected);
            EXPECT_FALSE (listed.joinIntoString ("\n").contains ("holds the patch")) << listed.joinIntoString ("\n");
        }

        // One line a file, and each name a file could not give back said there.
        EXPECT_EQ (listed.size(), 4 * c.saves);

        for (const auto& line : listed)
            EXPECT_FALSE (line.containsAnyOf ("\r\n")) << line;

        for (int slot = 0; slot < 4; ++slot)
        {
            const auto& name = c.names[(size_t) slot];

            if (opened.count (name) == 0)
            {
                const auto shown = "holds the patch \"" + name.replace ("\r\n", "\\n").replace ("\n", "\\n").replace ("\r", "\\n") + "\"";
                EXPECT_TRUE (listed.joinIntoString ("\n").contains (shown)) << shown << "\n"
                                                                            << listed.joinIntoString ("\n");
            }
        }
    }
}

// A quit nobody can answer (a signal) waits as long, then goes on without a
// question; one that came while the question stood ends it.
TEST_F (QuitGuard, AQuitNobodyCanAnswerGoesOnWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE (leaveAnEditUnconfirmed());

    guard->begin ([this]
                  { ++quits; },
                  false);
    EXPECT_TRUE (guard->isWaiting());
    ASSERT_TRUE (pumpUntil ([this]
                            { return quits > 0; }));
    EXPECT_FALSE (guard->isAsking());
    EXPECT_EQ (guard->getBox(), nullptr);

    beginQuit();
    ASSERT_TRUE (pumpUntil ([this]
                            { return guard->isAsking() || ! guard->isUnderWay(); }));

    if (guard->isUnderWay())
    {
        guard->stopAsking();
        EXPECT_FALSE (guard->isUnderWay());
    }

    EXPECT_EQ (quits, 2);
}

//==============================================================================
/*  A slot holding a patch with an edit the instrument never confirmed (a
    module added, the instrument silent until the link was given up), with the
    main window's controller, which asks about the held patch once the
    instrument is back.
*/
struct QuitWithHeldSlot : uitest::ControllerFixture
{
    QuitWithHeldSlot()
    {
        sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
        guard = std::make_unique<QORQuitGuard> (*editor);
    }

    ~QuitWithHeldSlot() override
    {
        while (uitest::closeDialog (0))
            ;

        guard.reset();
    }

    int polyModules (int slot)
    {
        return inModel ([slot] (const QORSynth& s)
                        { return s.getSlot (slot)->patch->polySection.modules.size(); });
    }

    /** @returns the held patch of slot B. */
    QORPatch::Ptr editSlotBAndLoseTheLink()
    {
        EXPECT_TRUE (addToSlotBAndLoseTheLink());
        EXPECT_TRUE (editor->isSlotHoldingUnconfirmedEdits (1));
        return editor->getSlotPatch (1);
    }

    void beginQuit()
    {
        guard->begin ([this]
                      { ++quits; });
    }

    /** Begins the quit and takes "Save Patches...": the folder box's list shows the folder. */
    void openFolderBoxAt (const juce::File& folder)
    {
        beginQuit();
        ASSERT_TRUE (guard->isAsking());
        ASSERT_TRUE (uitest::clickBoxButton ("Save Patches..."));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return guard->isChoosingFolder(); }));
        ASSERT_NE (guard->getFolderBrowser(), nullptr);
        guard->getFolderBrowser()->setRoot (folder);
    }

    /** Takes the folder box's button that saves, and waits for the quit. */
    void saveHereAndQuit()
    {
        ASSERT_TRUE (uitest::clickBoxButton (QORQuitGuard::saveHereText));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return quits > 0; }));
    }

    std::unique_ptr<QORQuitGuard> guard;
    int quits = 0;
};

// The link down: nothing is in the link's queue, but slot B's module never
// reached the instrument. The quit asks at once and names the slot; staying
// keeps the program, quitting anyway quits.
TEST_F (QuitWithHeldSlot, TheLinkDownAndAHeldSlotWithAnAddedModuleAsksNamingTheSlot)
{
    ASSERT_TRUE (connectAndShow());
    editSlotBAndLoseTheLink();
    ASSERT_EQ (guard->describeUnconfirmed().contains ("slot B (\"4pete\")"), true) << guard->describeUnconfirmed();

    for (const auto answer : { QORQuitGuard::stay, QORQuitGuard::quitAnyway })
    {
        SCOPED_TRACE (answer);
        beginQuit();
        EXPECT_EQ (quits, 0);
        ASSERT_TRUE (guard->isAsking());
        EXPECT_TRUE (guard->getBoxMessage().contains ("may not hold: the edits made in slot B (\"4pete\")")) << guard->getBoxMessage();
        EXPECT_TRUE (guard->getBoxMessage().contains ("not connected")) << guard->getBoxMessage();
        uitest::savePicture (*guard->getBox(), "quit-held-slot");

        guard->answer (answer);
        EXPECT_EQ (quits, answer == QORQuitGuard::quitAnyway ? 1 : 0);
        EXPECT_FALSE (guard->isUnderWay());
    }
}

// The instrument back, the question "Patch in Slot B" stands: the quit leaves
// it standing (its own box steps aside), goes on only once it is answered, and
// the answer is carried out first: the editor's patch sent and confirmed, or
// the instrument's taken.
TEST_F (QuitWithHeldSlot, TheQuestionOfTheHeldSlotIsAnsweredBeforeTheQuitGoesOn)
{
    ASSERT_TRUE (connectAndShow());

    struct Case
    {
        const char* button;
        int modulesAdded;
    };

    for (const auto& c : { Case { "Send the editor's patch", 1 }, Case { "Take the instrument's patch", 0 } })
    {
        SCOPED_TRACE (c.button);
        quits = 0;
        const auto modulesBefore = (int) sim.getSlotPatch (1).poly.modules.size();
        editSlotBAndLoseTheLink();

        sim.setResponding (true);
        ASSERT_TRUE (waitForBox ("Patch in Slot B"));

        beginQuit();
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return guard->getBox() == nullptr; }));
        ASSERT_TRUE (uitest::pumpPosted());
        EXPECT_EQ (quits, 0);
        EXPECT_TRUE (guard->isUnderWay());
        ASSERT_NE (controller->getDialog(), nullptr);
        EXPECT_EQ (controller->getDialog()->getName(), "Patch in Slot B");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), controller->getDialog());

        ASSERT_TRUE (uitest::clickBoxButton (c.button));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return quits > 0; },
                                        30000))
            << guard->getBoxMessage();
        EXPECT_EQ (quits, 1);
        EXPECT_FALSE (editor->isSlotHoldingUnconfirmedEdits (1));
        EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), modulesBefore + c.modulesAdded);
        EXPECT_EQ (polyModules (1), modulesBefore + c.modulesAdded);
        EXPECT_EQ (guard->describeUnconfirmed(), "");

        while (uitest::closeDialog (0))
            ;
    }
}

// Notes too long for a patch file in slot A: "Save Patches..." writes no file
// the reader would refuse; it says why, and the program stays.
TEST_F (QuitWithHeldSlot, SavePatchesRefusesAPatchTooLargeToOpenAgainAndDoesNotQuit)
{
    ASSERT_TRUE (connectAndShow());
    uitest::TempFolder temp;

    // Short lines: 3.75 MB of notes, which the file's CR LF line ends make
    // larger than a patch file may be.
    std::string lines;

    for (int line = 0; line < 750000; ++line)
        lines += "note\n";

    const auto notes = juce::String (lines);

    editor->setPatchNotes (editor->getSlotPatch (0), notes);
    editSlotBAndLoseTheLink();

    // Slot A's name is taken in the folder: its file would go into a folder of its own.
    const auto taken = temp.folder.getChildFile (QORQuitGuard::fileNameFor (editor->getSlotPatch (0)->name));
    ASSERT_TRUE (taken.replaceWithText ("taken"));

    beginQuit();
    ASSERT_TRUE (guard->isAsking());
    guard->answer (QORQuitGuard::savePatches, temp.folder);

    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (guard->isUnderWay());
    ASSERT_TRUE (guard->isAsking());
    EXPECT_TRUE (guard->getBoxMessage().contains ("Slot A was not saved")) << guard->getBoxMessage();
    EXPECT_TRUE (guard->getBoxMessage().contains ("could not be opened again")) << guard->getBoxMessage();
    EXPECT_TRUE (guard->getBoxMessage().contains ("did not quit")) << guard->getBoxMessage();
    uitest::savePicture (*guard->getBox(), "quit-save-refused");

    // Every file written opens again; slot A's was not written, and left no folder.
    EXPECT_FALSE (temp.folder.getChildFile ("Slot A").exists());
    auto files = temp.folder.findChildFiles (juce::File::findFiles, true, "*.pch");
    files.removeAllInstancesOf (taken);
    EXPECT_EQ (files.size(), 3);

    for (const auto& file : files)
    {
        EXPECT_LE (file.getSize(), maxPatchFileBytes);
        const auto read = readPatchFile (file);
        EXPECT_TRUE (read.wasOk()) << read.error;
        EXPECT_NE (read.patch != nullptr ? read.patch->notes : juce::String(), notes);
    }
}

// The folder box of "Save Patches...", worked with its buttons: it saves into
// the folder it shows, one with no folders in it to pick, and the quit goes on.
TEST_F (QuitWithHeldSlot, TheFolderBoxSavesIntoTheFolderItShows)
{
    ASSERT_TRUE (connectAndShow());
    uitest::TempFolder temp;
    const auto held = editSlotBAndLoseTheLink();

    ASSERT_NO_FATAL_FAILURE (openFolderBoxAt (temp.folder));
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_TRUE (guard->getBoxMessage().contains (temp.folder.getFullPathName())) << guard->getBoxMessage();
    uitest::savePicture (*guard->getBox(), "quit-save-patches-folder");

    ASSERT_NO_FATAL_FAILURE (saveHereAndQuit());

    // Slot B's file is named after its patch, and opens with the module added.
    const auto file = temp.folder.getChildFile ("4pete.pch");
    ASSERT_TRUE (file.existsAsFile()) << temp.folder.findChildFiles (juce::File::findFiles, true).size();
    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "4pete");
    EXPECT_EQ (read.patch->polySection.modules.size(), held->polySection.modules.size());
}
// A folder picked in the folder box's list is the one saved into, as its
// field names it, not the folder the list shows.
TEST_F (QuitWithHeldSlot, TheFolderBoxSavesIntoAFolderPickedInItsList)
{
    ASSERT_TRUE (connectAndShow());
    uitest::TempFolder temp;
    const auto picked = temp.folder.getChildFile ("Picked");
    ASSERT_TRUE (picked.createDirectory().wasOk());
    editSlotBAndLoseTheLink();

    ASSERT_NO_FATAL_FAILURE (openFolderBoxAt (temp.folder));
    auto* browser = guard->getFolderBrowser();
    ASSERT_NE (browser->getDisplayComponent(), nullptr);

    // The list is read on a thread of its own, and a pick made before it has
    // caught up with the folder shown is dropped: picked until it holds.
    ASSERT_TRUE (uitest::pumpUntil ([this, browser, &picked]
                                    {
                                        if (guard->getFolderToSaveInto() != picked)
                                            browser->getDisplayComponent()->setSelectedFile (picked);

                                        return guard->getFolderToSaveInto() == picked; },
                                    30000));
    EXPECT_TRUE (guard->getBoxMessage().contains (picked.getFullPathName())) << guard->getBoxMessage();
    uitest::savePicture (*guard->getBox(), "quit-save-patches-picked-folder");

    ASSERT_NO_FATAL_FAILURE (saveHereAndQuit());
    EXPECT_TRUE (picked.getChildFile ("4pete.pch").existsAsFile());
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.pch").size(), 0);
}

// The question stands with the instrument away; the instrument comes back:
// the question of the held slot comes through at once (the Quit box steps
// aside), and once it is answered the Quit box asks again saying what is
// true now: connected, and the patch sent confirmed.
TEST_F (QuitWithHeldSlot, TheQuestionFollowsTheLinkAndLetsTheHeldSlotsQuestionThrough)
{
    ASSERT_TRUE (connectAndShow());
    editSlotBAndLoseTheLink();

    beginQuit();
    ASSERT_TRUE (guard->isAsking());
    EXPECT_TRUE (guard->getBoxMessage().contains ("not connected")) << guard->getBoxMessage();

    sim.setResponding (true);
    ASSERT_TRUE (waitForBox ("Patch in Slot B"));
    EXPECT_TRUE (guard->isUnderWay());
    EXPECT_EQ (guard->getBox(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), controller->getDialog());

    ASSERT_TRUE (uitest::clickBoxButton ("Send the editor's patch"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return guard->isAsking() && guard->getBoxMessage().contains ("now holds everything"); },
                                    30000))
        << guard->getBoxMessage();
    EXPECT_FALSE (guard->getBoxMessage().contains ("not connected")) << guard->getBoxMessage();
    EXPECT_EQ (quits, 0);
    uitest::savePicture (*guard->getBox(), "quit-instrument-back");

    guard->answer (QORQuitGuard::stay);
    EXPECT_FALSE (guard->isUnderWay());
    EXPECT_EQ (quits, 0);
}
} // namespace
