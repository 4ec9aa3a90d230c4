#include "UiTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "model/QORPatchFile.h"
#include "ui/QORAnswerBox.h"

/*  The patch the editor holds while the instrument is away: File > Save works
    and says the instrument may hold another; when the instrument answers again
    and the held patch has edits it never confirmed, the musician is asked once
    whether to send the held patch or take the instrument's, and until then the
    slot shows and saves the held one.
*/
namespace
{
using uitest::ControllerFixture;

struct HeldPatches : ControllerFixture
{
    HeldPatches()
    {
        sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
    }

    int polyModules (int slot)
    {
        return inModel ([slot] (const QORSynth& s)
                        { return s.getSlot (slot)->patch->polySection.modules.size(); });
    }

    bool saveEnabled()
    {
        juce::ApplicationCommandInfo info (QORMainController::savePatchCommand);
        controller->getCommandInfo (QORMainController::savePatchCommand, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    /** Slot B selected, then a module added to it that the instrument, gone
        silent, never confirms, until the link is lost. @returns the held patch.
    */
    /** A slot's patch name, read under the lock the MIDI input thread renames it under. */
    juce::String slotPatchName (int slot)
    {
        const juce::ScopedLock sl (editor->lock);
        return editor->getSlotPatch (slot)->name;
    }

    QORPatch::Ptr editSlotBAndLoseTheLink()
    {
        editor->selectSlot (1);
        EXPECT_TRUE (editortest::waitUntil ([this]
                                            { return sim.getSettings().selectedSlot == 1; }));

        EXPECT_TRUE (addToSlotBAndLoseTheLink());
        return editor->getSlotPatch (1);
    }

    /** Answers the question about slot B with Send, and waits until the
        instrument holds the editor's patch, with its one module more.
    */
    bool sendTheHeldPatchToSlotB (int modulesBefore)
    {
        return uitest::clickBoxButton ("Send the editor's patch")
               && uitest::pumpUntil ([this]
                                     { return ! editor->isSlotBeingRead (1) && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                     30000)
               && (int) sim.getSlotPatch (1).poly.modules.size() == modulesBefore + 1;
    }

    int modulesSaved (const juce::File& file)
    {
        const auto saved = readPatchFile (file);
        EXPECT_TRUE (saved.wasOk()) << saved.error;
        return saved.wasOk() ? saved.patch->polySection.modules.size() : -1;
    }

    /** Slot B edited, the link lost and back: the question about B stands. */
    QORPatch::Ptr askAboutSlotB()
    {
        const auto held = editSlotBAndLoseTheLink();
        sim.setResponding (true);
        EXPECT_TRUE (waitForBox ("Patch in Slot B"));
        return held;
    }

    /** A patch named "Stored Lead" at memory place 0/7, for the panel to load. */
    void storeALeadAtPlaceSeven()
    {
        auto stored = editortest::realPatch ("nordmicromodular/4pete.pch");
        stored.name = "Stored Lead";
        sim.setMemoryPatch (0, 7, stored);
    }

    /** Types the keys (as xdotool names them) on the display, into the
        window of the box standing, as a musician types them.
    */
    bool typeOnBox (const juce::String& keys)
    {
        auto* box = controller->getDialog();

        if (keys.isEmpty())
            return true;

        if (box == nullptr || box->getPeer() == nullptr)
            return false;

        const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle());
        juce::StringArray arguments { "windowfocus", "--sync", window, "key", "--delay", "40" };
        arguments.addTokens (keys, " ", "");
        return desktoppointer::xdotool (arguments);
    }

    /** The text of the button of the box standing that the keyboard reached (empty for none). */
    juce::String focusedAnswer()
    {
        auto* box = dynamic_cast<QORAnswerBox*> (controller->getDialog());
        auto* b = box != nullptr ? box->getFocusedAnswer() : nullptr;
        return b != nullptr ? b->getButtonText() : juce::String();
    }

    /** Return, Space and Escape, then a Tab: the keys before the Tab reach no
        button, and once the Tab has come round (so have they) its first button
        has the focus. @returns false unless the box still stands then.
    */
    bool keysBeforeATabChooseNothing (const juce::String& title, const juce::String& firstButton)
    {
        juce::Component::SafePointer<juce::Component> box (controller->getDialog());
        return typeOnBox ("Return space Escape KP_Enter Tab")
               && uitest::pumpUntil ([this, &firstButton]
                                     { return focusedAnswer() == firstButton; })
               && uitest::pumpPosted() && box != nullptr && box == controller->getDialog() && box->getName() == title;
    }

    /** The text of the box standing, its title first, as it is read out (empty for none). */
    juce::String boxText()
    {
        auto* box = controller->getDialog();
        return box != nullptr ? box->getDescription() : juce::String();
    }

    /** A knob of a slot on the instrument's panel: a poly module of the
        instrument's patch (for slot B, the editor's has it too), its first
        parameter, and a value the instrument's does not hold.
    */
    struct PanelKnob
    {
        int module = -1, value = 0;
    };

    PanelKnob knobToTurn (int slot = 1)
    {
        for (const auto& m : sim.getSlotPatch (slot).poly.modules)
            if (! m.values.empty())
                return { m.index, m.values[0] == 0 ? 1 : 0 };

        return {};
    }

    int valueInModel (int module)
    {
        return inModel ([module] (const QORSynth& s)
                        {
                            auto* p = s.getSlot (1)->patch->findParameter (QORSectionLocation::poly, module, 0);
                            return p != nullptr ? p->value : -1; });
    }

    int valueOnInstrument (int module, int slot = 1)
    {
        for (const auto& m : sim.getSlotPatch (slot).poly.modules)
            if (m.index == module && ! m.values.empty())
                return m.values[0];

        return -1;
    }

    uitest::TempFolder temp;
};

TEST_F (HeldPatches, SaveWorksWhileTheLinkIsDownAndSaysTheInstrumentMayDiffer)
{
    for (int slot : { 0, 2, 3 })
        sim.setSlotPatch (slot, editortest::realPatch ("nordmicromodular/4pete.pch"));

    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);
    EXPECT_TRUE (saveEnabled());

    const auto held = editSlotBAndLoseTheLink();
    ASSERT_FALSE (controller->isConnected());
    EXPECT_TRUE (editor->isSlotHeld (1));

    // File > Save is there, and opens its chooser rather than refusing.
    EXPECT_TRUE (saveEnabled());
    controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_NE (controller->getFileChooser(), nullptr);
    EXPECT_FALSE (controller->getLastFailure().startsWith ("Save:")) << controller->getLastFailure();
    ASSERT_TRUE (uitest::closeDialog (0));

    // What it writes is the held patch with the module added, and the musician
    // is told the instrument may hold another.
    const auto file = temp.folder.getChildFile ("away.pch");
    controller->saveFile (1, held, file);
    EXPECT_TRUE (controller->getLastFailure().contains ("may differ")) << controller->getLastFailure();
    EXPECT_EQ (modulesSaved (file), modulesBefore + 1);
    EXPECT_EQ (editor->getSlotPatch (1), held);

    while (uitest::closeDialog (0))
        ;

    // Each slot holds its patch, and each is saved as it stands.
    for (int slot = 0; slot < 4; ++slot)
    {
        SCOPED_TRACE (slot);
        editor->selectSlot (slot);
        EXPECT_TRUE (saveEnabled());

        const auto patch = editor->getSlotPatch (slot);
        const auto each = temp.folder.getChildFile ("slot " + juce::String (slot) + ".pch");
        controller->saveFile (slot, patch, each);
        EXPECT_TRUE (controller->getLastFailure().contains ("may differ")) << controller->getLastFailure();
        EXPECT_EQ (modulesSaved (each), polyModules (slot));
        EXPECT_GT (modulesSaved (each), 0);

        while (uitest::closeDialog (0))
            ;
    }

    // Open and New stay off while the instrument is away.
    juce::ApplicationCommandInfo open (QORMainController::openPatchCommand);
    controller->getCommandInfo (QORMainController::openPatchCommand, open);
    EXPECT_NE (open.flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST_F (HeldPatches, WhenTheInstrumentIsBackTheMusicianChoosesOnceWhichPatchTheSlotKeeps)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);

    struct Case
    {
        const char* button;
        bool heldKept;
    };

    for (const auto& c : { Case { "Take the instrument's patch", false }, Case { "Send the editor's patch", true } })
    {
        SCOPED_TRACE (c.button);
        const auto held = editSlotBAndLoseTheLink();
        ASSERT_EQ (polyModules (1), modulesBefore + 1);

        // Back: the slot is read whole, and the question stands.
        sim.setResponding (true);
        ASSERT_TRUE (waitForBox ("Patch in Slot B"));
        uitest::savePicture (*controller->getDialog(), "held-patch-question");

        // Meanwhile the slot shows and saves the held patch, and Save is there.
        EXPECT_TRUE (editor->isSlotAwaitingChoice (1));
        EXPECT_EQ (editor->getSlotPatch (1), held);
        EXPECT_TRUE (saveEnabled());
        const auto file = temp.folder.getChildFile (juce::String ("meanwhile ") + (c.heldKept ? "sent" : "taken") + ".pch");
        controller->saveFile (1, held, file);
        EXPECT_EQ (modulesSaved (file), modulesBefore + 1);
        EXPECT_TRUE (controller->getLastFailure().contains ("may differ")) << controller->getLastFailure();

        // The window goes with the question unanswered (a plug-in's window
        // closed): the slot keeps waiting, and the next window asks again.
        if (! c.heldKept)
        {
            EXPECT_TRUE (editor->isSlotAwaitingChoice (1));
            controller.reset();
            controller = std::make_unique<QORMainController> (editor.get());
            controller->setBounds (0, 0, 1400, 1300);
            controller->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            controller->setVisible (true);
            ASSERT_TRUE (uitest::pumpUntil ([this]
                                            { return controller->getDialog() != nullptr; }));
            EXPECT_EQ (controller->getDialog()->getName(), "Patch in Slot B");
            EXPECT_EQ (editor->getSlotPatch (1), held);
        }

        // The question is on top (a save's note waits behind it): answered in its box.
        ASSERT_TRUE (uitest::clickBoxButton (c.button));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->isSlotBeingRead (1) && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                        30000));
        ASSERT_TRUE (settle());

        EXPECT_EQ (polyModules (1), c.heldKept ? modulesBefore + 1 : modulesBefore);
        EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), c.heldKept ? modulesBefore + 1 : modulesBefore);
        EXPECT_EQ (editor->getSlotPatch (1) == held, c.heldKept);

        // Asked once: what stands now is no second question.
        while (auto* box = controller->getDialog())
        {
            EXPECT_NE (box->getName(), "Patch in Slot B");
            uitest::closeDialog (0);
        }

        EXPECT_FALSE (editor->isSlotAwaitingChoice (1));
    }
}

TEST_F (HeldPatches, AQuestionClosedWithoutAnAnswerIsAskedAgainAndTheSlotNeverStaysLocked)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);

    struct Case
    {
        const char* how;
        std::function<void()> close;
    };

    const Case cases[] = {
        { "the window manager's close (Alt+F4)", [this]
          { static_cast<juce::Component*> (controller->getDialog())->userTriedToCloseWindow(); } },
        { "every box cancelled, as a quit does before Stay", []
          { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); } },
    };

    const auto held = askAboutSlotB();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        ASSERT_NE (controller->getDialog(), nullptr);
        // Known by a weak reference: the box asked again may take the closed one's memory.
        juce::Component::SafePointer<juce::Component> closed (controller->getDialog());
        c.close();

        // Asked again in a box of its own; the slot still waits, and holds the patch.
        ASSERT_TRUE (uitest::pumpUntil ([this, closed]
                                        { return closed == nullptr && controller->getDialog() != nullptr
                                                 && controller->getDialog()->getName() == "Patch in Slot B"; }));
        EXPECT_TRUE (editor->isSlotAwaitingChoice (1));
        EXPECT_EQ (editor->getSlotPatch (1), held);
    }

    // Answered, the slot takes edits again.
    ASSERT_TRUE (sendTheHeldPatchToSlotB (modulesBefore));
}

// "Communication Lost" closed with Return, and the Return again (a repeat on a
// loaded machine, or one meant for another window) as the question comes: no
// key answers it, and nothing reaches the instrument until the musician clicks.
TEST_F (HeldPatches, AReturnMeantForAnotherBoxNeverAnswersTheQuestion)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);
    const auto pressReturn = [this]
    {
        auto* box = controller->getDialog();
        ASSERT_NE (box, nullptr);
        box->toFront (true);
        ASSERT_TRUE (uitest::pumpPosted());
        ASSERT_NE (box->getPeer(), nullptr);

        // As the display delivers a key: to the component with the keyboard focus.
        box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (uitest::pumpPosted());
    };

    editor->selectSlot (1);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return sim.getSettings().selectedSlot == 1; }));
    sim.setResponding (false);
    ASSERT_GE (editor->addModule (1, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    const auto held = editor->getSlotPatch (1);
    ASSERT_TRUE (waitForBox ("Communication Lost"));
    pressReturn();

    // Closed (a note of the edit lost may stand now in its place).
    EXPECT_TRUE (controller->getDialog() == nullptr || controller->getDialog()->getName() != "Communication Lost");

    sim.setResponding (true);
    ASSERT_TRUE (waitForBox ("Patch in Slot B"));
    pressReturn();
    ASSERT_TRUE (settle());

    ASSERT_NE (controller->getDialog(), nullptr);
    EXPECT_EQ (controller->getDialog()->getName(), "Patch in Slot B");
    EXPECT_TRUE (editor->isSlotAwaitingChoice (1));
    EXPECT_EQ (editor->getSlotPatch (1), held);
    EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), modulesBefore);

    // A click answers it.
    ASSERT_TRUE (sendTheHeldPatchToSlotB (modulesBefore));
}

TEST_F (HeldPatches, APatchLoadedOnThePanelIntoTheAskedAboutSlotIsToldAndOffersToSaveTheEditorsPatch)
{
    storeALeadAtPlaceSeven();
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);

    const auto held = askAboutSlotB();
    sim.loadPatchOnPanel (1, 0, 7);

    // The question goes; the box says what happened and offers to save.
    ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));
    uitest::savePicture (*controller->getDialog(), "held-patch-displaced");
    ASSERT_EQ (editor->getDisplacedPatches().size(), 1u);
    EXPECT_EQ (editor->getDisplacedPatches()[0].patch, held);

    // Save Patch... opens the chooser; cancelled, the box comes again.
    ASSERT_TRUE (uitest::clickBoxButton ("Save Patch..."));
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)) != nullptr; }));
    ASSERT_TRUE (uitest::closeDialog (0));
    ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));

    // Discarded: let go, and the box is done.
    ASSERT_TRUE (uitest::clickBoxButton ("Discard"));
    EXPECT_TRUE (editor->getDisplacedPatches().empty());
    EXPECT_EQ (modulesBefore + 1, held->polySection.modules.size());

    // The slot has the instrument's new patch, and takes edits.
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! editor->isSlotBeingRead (1) && slotMatches (1); },
                                    30000));
    EXPECT_EQ (slotPatchName (1), juce::String ("Stored Lead"));
    EXPECT_FALSE (editor->isSlotAwaitingChoice (1));

    while (auto* box = controller->getDialog())
    {
        EXPECT_NE (box->getName(), "Slot B Loaded on the Instrument");
        EXPECT_NE (box->getName(), "Patch in Slot B");
        uitest::closeDialog (0);
    }
}

TEST_F (HeldPatches, AnAnswerGivenWhileTheInstrumentIsAwayIsKeptToldUnderATitleOfItsOwnAndCarriedOut)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);
    askAboutSlotB();

    // Away again, the question standing; answered.
    sim.setResponding (false);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! editor->connected.load(); },
                                    30000));

    // The loss is told in front of the question, which comes back once that box is closed.
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getDialog() != nullptr && controller->getDialog()->getName() == "Communication Lost"; }));
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getDialog() != nullptr && controller->getDialog()->getName() == "Patch in Slot B"; }));
    ASSERT_TRUE (uitest::clickBoxButton ("Send the editor's patch"));
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_TRUE (controller->getLastFailure().startsWith ("Choice for Slot B: The editor's patch has not been sent"))
        << controller->getLastFailure();
    EXPECT_TRUE (editor->isSlotChoiceKept (1));

    // Back: carried out, and the lost link's box, no longer true, is not shown.
    sim.setResponding (true);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->isConnected() && ! editor->isSlotBeingRead (1)
                                             && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                    30000));
    EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), modulesBefore + 1);
    EXPECT_FALSE (editor->isSlotChoiceKept (1));

    // The notice that the choice waits is no longer true, nor is the lost
    // link's box (the link may go again while slot B's read after the first
    // return still runs, and that loss is told): standing, each goes at the
    // window's next refresh pass; waiting, it is not shown.
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    {
                                        auto* box = controller->getDialog();
                                        return box == nullptr || (box->getName() != "Choice for Slot B" && box->getName() != "Communication Lost"); },
                                    30000));

    while (auto* box = controller->getDialog())
    {
        EXPECT_NE (box->getName(), "Patch in Slot B");
        EXPECT_NE (box->getName(), "Communication Lost");
        EXPECT_NE (box->getName(), "Choice for Slot B");
        uitest::closeDialog (0);
    }
}

TEST_F (HeldPatches, SavePatchInTheLoadedOnTheInstrumentBoxWritesTheEditorsPatchAsFileSaveDoes)
{
    storeALeadAtPlaceSeven();
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);

    const auto held = askAboutSlotB();
    juce::String heldName;

    {
        const juce::ScopedLock sl (editor->lock);
        heldName = held->name;
    }

    sim.loadPatchOnPanel (1, 0, 7);
    ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));

    // A regular file where the chosen file's folder should be: nothing can be written there.
    ASSERT_TRUE (temp.folder.getChildFile ("not a folder").replaceWithText ("in the way\n"));

    struct Case
    {
        const char* what;
        juce::String typed; // over the name proposed (the patch's own); empty keeps it
        bool written;
    };

    const Case cases[] = {
        { "a file that cannot be written", "not a folder/" + heldName + ".pch", false },
        { "the name proposed", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (uitest::clickBoxButton ("Save Patch..."));
        const auto chosen = uitest::answerSaveChooser (temp.folder, c.typed, "held-patch-displaced-chooser").chosen;
        ASSERT_NE (chosen, juce::File());

        if (! c.written)
        {
            // Told, the patch still aside, and the box comes again.
            EXPECT_TRUE (controller->getLastFailure().startsWith ("Save: The patch was not saved")) << controller->getLastFailure();
            EXPECT_FALSE (chosen.existsAsFile());
            ASSERT_EQ (editor->getDisplacedPatches().size(), 1u);
            EXPECT_EQ (editor->getDisplacedPatches()[0].patch, held);
            ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));
            continue;
        }

        // Written as File > Save writes it: the file opens as the editor's
        // patch, module added, under the patch's own name; the patch is let go.
        EXPECT_EQ (chosen, temp.folder.getChildFile (heldName + ".pch"));
        const auto saved = readPatchFile (chosen);
        ASSERT_TRUE (saved.wasOk()) << saved.error;
        EXPECT_EQ (saved.patch->name, heldName);
        EXPECT_EQ (saved.patch->polySection.modules.size(), (size_t) modulesBefore + 1);
        {
            const juce::ScopedLock sl (editor->lock);
            EXPECT_EQ (makePatchFileText (*saved.patch).text, makePatchFileText (*held).text);
        }
        EXPECT_TRUE (editor->getDisplacedPatches().empty());
    }

    // Nothing more is asked of the displaced patch, nor of the slot.
    ASSERT_TRUE (uitest::pumpPosted());

    while (auto* box = controller->getDialog())
    {
        EXPECT_NE (box->getName(), "Slot B Loaded on the Instrument");
        EXPECT_NE (box->getName(), "Patch in Slot B");
        uitest::closeDialog (0);
    }

    // The slot takes the instrument's patch once its read has come whole.
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! editor->isSlotBeingRead (1) && slotMatches (1); },
                                    30000));
    EXPECT_EQ (slotPatchName (1), juce::String ("Stored Lead"));
}

TEST_F (HeldPatches, MidiSetupConfirmedOnceTheLinkCameBackByItselfSetsNothingUpAgainAndAsksOnce)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);
    const auto held = editSlotBAndLoseTheLink();

    // Setup > Midi, opened while the instrument is away, still stands when it answers again.
    controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getDialog() != nullptr && controller->getDialog()->getName() == "Midi"; }));
    sim.setResponding (true);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->ready.load() && editor->isSlotAwaitingChoice (1); },
                                    30000));
    const auto model = editor->getSynth();

    // OK with the devices the link uses: the link is not set up (nor the slots read) again.
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (waitForBox ("Patch in Slot B"));
    EXPECT_EQ (editor->getSynth(), model);
    EXPECT_TRUE (controller->isConnected());
    EXPECT_EQ (editor->getSlotPatch (1), held);

    // The one question, answered once, is carried out.
    ASSERT_TRUE (sendTheHeldPatchToSlotB (modulesBefore));
    EXPECT_FALSE (controller->getLastFailure().startsWith ("Choice for Slot B")) << controller->getLastFailure();
    EXPECT_EQ (editor->getSynth(), model);

    while (auto* box = controller->getDialog())
    {
        EXPECT_NE (box->getName(), "Patch in Slot B");
        uitest::closeDialog (0);
    }
}

// The question and the box of a displaced patch, worked with the display's
// own keys: nothing a key does before the musician's Tab chooses anything;
// Tab and Shift+Tab go round the buttons, and Return or Space presses the
// one they reached.
TEST_F (HeldPatches, TheKeyboardAnswersOnceTheMusiciansTabHasReachedAButton)
{
    storeALeadAtPlaceSeven();
    ASSERT_TRUE (connectAndShow());
    const juce::String send ("Send the editor's patch"), take ("Take the instrument's patch");

    struct Case
    {
        const char* moreKeys; // after the first Tab
        juce::String reached;
        const char* press;
    };

    const Case cases[] = {
        { "", send, "Return" },
        { "Tab", take, "space" },
        { "Tab Tab", send, "space" },
        { "shift+Tab", take, "Return" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("Tab ") + c.moreKeys + " " + c.press);
        const auto modulesBefore = (int) sim.getSlotPatch (1).poly.modules.size();
        const auto held = askAboutSlotB();
        ASSERT_TRUE (keysBeforeATabChooseNothing ("Patch in Slot B", send));
        EXPECT_TRUE (editor->isSlotAwaitingChoice (1));

        ASSERT_TRUE (typeOnBox (c.moreKeys));
        ASSERT_TRUE (uitest::pumpUntil ([&]
                                        { return focusedAnswer() == c.reached; }))
            << focusedAnswer();
        uitest::savePicture (*controller->getDialog(), "held-patch-question-keyboard");

        ASSERT_TRUE (typeOnBox (c.press));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->isSlotAwaitingChoice (1) && ! editor->isSlotBeingRead (1)
                                                 && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                        30000));
        ASSERT_TRUE (settle());
        const auto sent = c.reached == send;
        EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), sent ? modulesBefore + 1 : modulesBefore);
        EXPECT_EQ (editor->getSlotPatch (1) == held, sent);

        while (auto* box = controller->getDialog())
        {
            EXPECT_NE (box->getName(), "Patch in Slot B");
            uitest::closeDialog (0);
        }
    }

    // The box of a patch loaded on the panel over the held one: Discard, by the keys.
    askAboutSlotB();
    sim.loadPatchOnPanel (1, 0, 7);
    ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));
    ASSERT_TRUE (keysBeforeATabChooseNothing ("Slot B Loaded on the Instrument", "Save Patch..."));
    EXPECT_EQ (editor->getDisplacedPatches().size(), 1u);
    ASSERT_TRUE (typeOnBox ("Tab"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return focusedAnswer() == "Discard"; }));
    ASSERT_TRUE (typeOnBox ("space"));
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->getDisplacedPatches().empty(); }));
}
// The musician renames the patch or turns a knob on the instrument's panel
// while "Patch in Slot B" stands: the question says so in the very box they
// read, and each answer gives what it says, the panel's newest change taken
// or replaced knowingly.
TEST_F (HeldPatches, WhatThePanelChangesInTheInstrumentsPatchIsToldInTheStandingQuestionAndTheAnswerGivesIt)
{
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);

    struct Case
    {
        const char* what;
        juce::String rename; // empty: not renamed
        bool turnKnob;
        bool send;
    };

    const Case cases[] = {
        { "a rename, then Take", "Panel Rename", false, false },
        { "a knob, then Take", {}, true, false },
        { "a knob and a rename, then Send", "Sent Over", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto held = askAboutSlotB();
        juce::Component::SafePointer<juce::Component> box (controller->getDialog());
        const auto asked = boxText();
        const auto nameBefore = sim.getSlotPatch (1).name;
        const auto knob = knobToTurn();
        ASSERT_GE (knob.module, 0);
        int heldValue;
        juce::String heldName;

        {
            const juce::ScopedLock sl (editor->lock);
            heldName = held->name;
            heldValue = held->findParameter (QORSectionLocation::poly, knob.module, 0)->value;
        }

        EXPECT_FALSE (asked.contains ("changed on its panel")) << asked;

        // Renamed twice, as a musician types a name: the newest is what is told and taken.
        if (c.turnKnob)
            sim.turnKnob (1, QORSectionLocation::poly, knob.module, 0, knob.value);

        if (c.rename.isNotEmpty())
        {
            sim.renamePatchOnPanel (1, "First Try");
            EXPECT_TRUE (uitest::pumpUntil ([this]
                                            { return boxText().contains ("to \"First Try\""); }))
                << boxText();
            sim.renamePatchOnPanel (1, c.rename);
        }

        juce::StringArray told;

        if (c.rename.isNotEmpty())
            told.add ("renamed from \"" + nameBefore + "\" to \"" + c.rename + "\"");

        if (c.turnKnob)
            told.add ("values changed");

        // Each case tells its own: the musician answers it all the same.
        EXPECT_TRUE (uitest::pumpUntil ([&]
                                        {
                                            const auto text = boxText();
                                            return std::all_of (told.begin(), told.end(), [&text] (const juce::String& t)
                                                                { return text.contains (t); }); }))
            << boxText();
        ASSERT_TRUE (settle());

        // Told in place: the same box, still unanswered, and only the change is new.
        EXPECT_EQ (box.getComponent(), controller->getDialog());
        EXPECT_TRUE (editor->isSlotAwaitingChoice (1));
        EXPECT_TRUE (boxText().contains ("the instrument's patch in slot B was changed on its panel")) << boxText();
        EXPECT_TRUE (boxText().endsWith ("Until you choose, the slot shows and saves the editor's patch.")) << boxText();
        EXPECT_GT (boxText().length(), asked.length());
        uitest::savePicture (*controller->getDialog(), "held-patch-question-panel-changed");

        // Its keys are as before: none chooses until the musician's Tab.
        ASSERT_TRUE (keysBeforeATabChooseNothing ("Patch in Slot B", "Send the editor's patch"));
        EXPECT_EQ (box.getComponent(), controller->getDialog());

        ASSERT_TRUE (uitest::clickBoxButton (c.send ? "Send the editor's patch" : "Take the instrument's patch"));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->isSlotBeingRead (1) && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                        30000));
        ASSERT_TRUE (settle());
        EXPECT_TRUE (slotMatches (1));

        // Sent, the instrument holds the editor's patch; taken, the slot holds
        // the instrument's with the panel's newest name and value.
        const auto name = slotPatchName (1);
        EXPECT_EQ (name, c.send ? heldName : c.rename.isNotEmpty() ? c.rename
                                                                   : nameBefore);
        EXPECT_EQ (sim.getSlotPatch (1).name, name);
        EXPECT_EQ (valueInModel (knob.module), c.send ? heldValue : c.turnKnob ? knob.value
                                                                               : heldValue);
        EXPECT_EQ (valueOnInstrument (knob.module), valueInModel (knob.module));
        EXPECT_EQ ((int) sim.getSlotPatch (1).poly.modules.size(), c.send ? modulesBefore + 1 : modulesBefore);
        EXPECT_EQ (editor->getSlotPatch (1) == held, c.send);

        while (auto* other = controller->getDialog())
        {
            EXPECT_NE (other->getName(), "Patch in Slot B");
            uitest::closeDialog (0);
        }
    }
}

// The instrument goes away while "Patch in Slot B" stands, and a knob is
// turned on its panel meanwhile, its report lost with the link: read again
// once it is back, the question standing again after the loss's box tells
// it, and Take gives the value turned. Away and back with nothing
// done, the question stays as asked.
TEST_F (HeldPatches, AKnobTurnedWhileTheInstrumentWasAwayIsToldInTheStandingQuestion)
{
    ASSERT_TRUE (connectAndShow());

    for (const auto turned : { false, true })
    {
        SCOPED_TRACE (turned ? "a knob turned while away" : "nothing done while away");
        askAboutSlotB();
        const auto asked = boxText();
        const auto knob = knobToTurn();
        ASSERT_GE (knob.module, 0);
        const auto valueBefore = valueOnInstrument (knob.module);

        sim.setResponding (false);
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->connected.load(); },
                                        30000));

        if (turned)
            sim.turnKnob (1, QORSectionLocation::poly, knob.module, 0, knob.value);

        // Back, and read again: the slot asked about stays marked as being
        // read until the musician chooses.
        sim.setResponding (true);
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return editor->ready.load(); },
                                        30000));
        ASSERT_TRUE (settle());

        // The loss came in front of the question and went with the return
        // (or its account of the outage stands, closed here): the question
        // stands again, still unanswered, with nothing answered on the way.
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        {
                                            auto* standing = controller->getDialog();

                                            if (standing != nullptr && standing->getName().startsWith ("Communication"))
                                                uitest::closeDialog (0);

                                            return standing != nullptr && standing->getName() == "Patch in Slot B"; },
                                        30000));
        EXPECT_TRUE (editor->isSlotAwaitingChoice (1));

        if (turned)
        {
            EXPECT_TRUE (uitest::pumpUntil ([this]
                                            { return boxText().contains ("values changed"); }))
                << boxText();
            EXPECT_TRUE (boxText().contains ("the instrument's patch in slot B was changed on its panel")) << boxText();
            uitest::savePicture (*controller->getDialog(), "held-patch-question-changed-while-away");
        }
        else
        {
            EXPECT_EQ (boxText(), asked);
        }

        ASSERT_TRUE (uitest::clickBoxButton ("Take the instrument's patch"));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->isSlotBeingRead (1) && editor->protocol->getSender().getNumQueued() == 0 && slotMatches (1); },
                                        30000));
        ASSERT_TRUE (settle());
        EXPECT_EQ (valueInModel (knob.module), turned ? knob.value : valueBefore);
        EXPECT_EQ (valueOnInstrument (knob.module), valueInModel (knob.module));

        while (auto* other = controller->getDialog())
        {
            EXPECT_NE (other->getName(), "Patch in Slot B");
            uitest::closeDialog (0);
        }
    }
}

// Reports that change nothing in slot B's patch on offer (a knob of another
// slot, a knob turned to the value it holds) leave the question as asked; one
// that comes while the question waits its turn is in it when it comes.
TEST_F (HeldPatches, TheQuestionChangesOnlyForAChangeToThePatchOnOfferAndAWaitingOneComesWithIt)
{
    sim.setSlotPatch (0, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (connectAndShow());
    const auto modulesBefore = polyModules (1);
    const auto held = askAboutSlotB();
    juce::Component::SafePointer<juce::Component> box (controller->getDialog());
    const auto asked = boxText();
    const auto knob = knobToTurn();
    ASSERT_GE (knob.module, 0);

    const auto inSlotA = knobToTurn (0);
    ASSERT_GE (inSlotA.module, 0);
    sim.turnKnob (0, QORSectionLocation::poly, inSlotA.module, 0, inSlotA.value);
    sim.turnKnob (1, QORSectionLocation::poly, knob.module, 0, valueOnInstrument (knob.module));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return slotMatches (0); }));
    ASSERT_TRUE (settle());
    EXPECT_EQ (box.getComponent(), controller->getDialog());
    EXPECT_EQ (boxText(), asked);

    // Asked again after a close without an answer, and the question waits
    // behind a problem's box: the rename meanwhile is in it when it comes.
    controller->problemReported ("Something else went wrong.");
    ASSERT_TRUE (uitest::pumpPosted());
    static_cast<juce::Component*> (controller->getDialog())->userTriedToCloseWindow();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getDialog() != nullptr && controller->getDialog()->getName() == "Problem"
                                             && controller->getNumBoxesWaiting() > 0; }));
    const auto nameBefore = sim.getSlotPatch (1).name;
    sim.renamePatchOnPanel (1, "While Waiting");
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->getPanelChangesOffered (1).isRenamed(); }));
    ASSERT_TRUE (settle());
    ASSERT_EQ (controller->getDialog()->getName(), "Problem");
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getDialog() != nullptr; }));
    ASSERT_EQ (controller->getDialog()->getName(), "Patch in Slot B");
    EXPECT_TRUE (boxText().contains ("renamed from \"" + nameBefore + "\" to \"While Waiting\"")) << boxText();

    ASSERT_TRUE (sendTheHeldPatchToSlotB (modulesBefore));
    EXPECT_EQ (editor->getSlotPatch (1), held);
}

// A patch loaded on the panel into the slot after a change the question told:
// the patch on offer is gone, and so is the question; what the panel does to
// the new patch asks nothing and changes no box.
TEST_F (HeldPatches, APatchLoadedOnThePanelAfterAToldChangeEndsTheQuestion)
{
    storeALeadAtPlaceSeven();
    ASSERT_TRUE (connectAndShow());
    askAboutSlotB();
    sim.renamePatchOnPanel (1, "Renamed First");
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return boxText().contains ("to \"Renamed First\""); }))
        << boxText();

    sim.loadPatchOnPanel (1, 0, 7);
    ASSERT_TRUE (waitForBox ("Slot B Loaded on the Instrument"));
    EXPECT_FALSE (editor->isSlotAwaitingChoice (1));
    EXPECT_FALSE (editor->getPanelChangesOffered (1).any());
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! editor->isSlotBeingRead (1) && slotMatches (1); },
                                    30000));
    const auto told = boxText();

    sim.renamePatchOnPanel (1, "Renamed After");
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return slotPatchName (1) == "Renamed After"; }));
    ASSERT_TRUE (settle());
    EXPECT_EQ (boxText(), told);
    EXPECT_EQ (controller->getNumBoxesWaiting(), 0);
    ASSERT_TRUE (uitest::clickBoxButton ("Discard"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (controller->getDialog(), nullptr);
}
} // namespace
