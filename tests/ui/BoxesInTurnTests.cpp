/*  The boxes of the main window stand one at a time: a lost link that comes
    while a dialog stands is told in front of it, boxes that come
    together are shown in turn, each closed by one click, and a question asked
    while another stands closes that one properly first. A loss while the
    slots are read is told too, also after a return. No problem told is held
    back by a box that went untrue while the window was hidden.
*/
#include "UiTestFixture.h"

#include "helpers/RealPatches.h"
#include "ui/QORQuitGuard.h"

namespace
{
using uitest::ControllerFixture;

struct BoxesInTurn : ControllerFixture
{
    /** A patch loaded into slot C on the instrument's panel, its read losing
        this many cable dumps; true once the read has ended (with none lost,
        once the slot is whole: the read may not have begun yet).
    */
    bool loadIntoSlotCLosingCableDumps (int lost)
    {
        editortest::loadOnPanelLosingCableDumps (sim, 2, lost);
        return uitest::pumpUntil ([this, lost]
                                  { return sim.getNumPendingFaults() == 0 && ! editor->isSlotBeingRead (2)
                                           && (lost > 0 || ! editor->isSlotIncomplete (2)); },
                                  30000)
               && settle();
    }

    /** The instrument falls silent (or its MIDI device vanishes) until the link
        is marked lost and the loss handed to this window.
    */
    bool loseTheLink (bool deviceVanishes = false)
    {
        if (! deviceVanishes)
            return ControllerFixture::loseTheLink();

        device->setPresent (false);
        return waitUntilTheLinkIsLost();
    }

    /** The instrument answers again; a device that vanished is set up again, as the box asks. */
    bool bringTheLinkBack()
    {
        sim.setResponding (true);

        if (! device->isPresent())
        {
            device->setPresent (true);
            editor->midi->refreshDevices();
            controller->applyMidiSetup (editor->midi->getInputDevices()[0]->info.identifier,
                                        editor->midi->getOutputDevices()[0]->info.identifier);
        }

        return uitest::pumpUntil ([this]
                                  { return controller->isConnected() && editor->ready.load() && main().getShownSynth() == editor->getSynth().get(); },
                                  30000);
    }

    /** Whether the box titled so stands on top, with none waiting, within ms. */
    bool toldWithin (const juce::String& title, int ms)
    {
        return uitest::pumpUntil ([this, &title]
                                  { return boxOnTop() == title && controller->getNumBoxesWaiting() == 0; },
                                  ms);
    }

    /** A problem told: its box stands within a second, saying it. */
    void expectTheProblemToldWithinASecond (const juce::String& problem)
    {
        controller->problemReported (problem);
        EXPECT_TRUE (toldWithin ("Problem", 1000)) << boxOnTop() << ", waiting " << controller->getNumBoxesWaiting();
        EXPECT_TRUE (controller->getShownProblems().contains (problem));
    }

    /** The instrument goes silent: once the link is lost, its box stands within a second; then closed, with the problems it brought. */
    void expectTheLossToldWithinASecond()
    {
        sim.setResponding (false);
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! controller->isConnected(); },
                                        30000));
        EXPECT_TRUE (toldWithin ("Communication Lost", 1000)) << boxOnTop() << ", waiting " << controller->getNumBoxesWaiting();
        ASSERT_TRUE (uitest::clickBoxButton ("OK"));
        closeProblemBoxes();
    }

    /** Closes the Problem boxes standing, one click each, as the musician would. */
    void closeProblemBoxes()
    {
        while (boxOnTop() == "Problem")
            ASSERT_TRUE (uitest::clickBoxButton ("OK")) << controller->getShownProblems();
    }

    /** Opens a dialog as the musician would: a Problem box the link's return
        brought (values it could not send again) is closed first, and the
        dialog asked for again when that box had refused it.
    */
    bool openPastProblems (const std::function<void()>& open, const juce::String& title)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            closeProblemBoxes();
            open();

            if (uitest::pumpUntil ([&title]
                                   { return boxOnTop() == title || boxOnTop() == "Problem"; })
                && boxOnTop() == title)
                return true;
        }

        return false;
    }

    bool pressKey (int key) { return controller->getCommandManager().getKeyMappings()->keyPressed (juce::KeyPress (key, juce::ModifierKeys::commandModifier, 0), controller.get()); }

    uitest::TempFolder temp;
};

TEST_F (BoxesInTurn, ALinkLostWhileADialogStandsIsToldInFrontOfIt)
{
    ASSERT_TRUE (connectAndShow());
    const auto patchFile = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");
    const auto existing = temp.folder.getChildFile ("existing.pch");
    ASSERT_TRUE (existing.replaceWithText ("an old file"));

    const struct
    {
        const char* name;
        const char* title;
        bool deviceVanishes;
        std::function<void()> open;
    } dialogs[] = {
        { "New's slot chooser", "New Patch", false, [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false); } },
        { "Open's slot chooser", "New Patch", true, [this, patchFile]
          { controller->askSlotAndOpen (patchFile); } },
        { "Save's question", "Save", false, [this, existing]
          { controller->askAndSave (1, editor->getSlotPatch (1), existing); } },
        { "the MIDI setup", "Midi", true, [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false); } },
        { "a Problem box", "Problem", false, [this]
          { controller->problemReported ("A problem told before the link went."); } },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.name);
        const auto patchBefore = editor->getSlotPatch (1);
        ASSERT_TRUE (openPastProblems (d.open, d.title));

        ASSERT_TRUE (loseTheLink (d.deviceVanishes));

        // Told at once, in a box of its own in front of the dialog, which stands aside meanwhile.
        EXPECT_TRUE (uitest::pumpUntil ([]
                                        { return boxOnTop() == "Communication Lost"; },
                                        1000))
            << boxOnTop();
        EXPECT_EQ (uitest::boxesShown(), 1);

        // Edits made after it are refused, and the musician has been told why.
        const auto patchId = inModel ([] (const QORSynth& s)
                                      { return s.getSlot (1)->patchId; });
        EXPECT_LT (editor->addModule (1, patchId, QORSectionLocation::poly, 7, 9, 40), 0);
        EXPECT_EQ (editor->getSlotPatch (1), patchBefore);

        ASSERT_TRUE (uitest::clickBoxButton ("OK"));

        // The dialog comes back as it stood; cancelled (a Problem box has OK alone).
        EXPECT_EQ (boxOnTop(), d.title);
        EXPECT_EQ (uitest::boxesShown(), 1);
        ASSERT_TRUE (uitest::clickBoxButton (juce::String (d.title) == "Problem" ? "OK" : "Cancel"));

        // What the link's end left unsent may follow, in boxes of its own; the loss is told once.
        closeProblemBoxes();

        EXPECT_EQ (uitest::boxesShown(), 0) << boxOnTop();
        ASSERT_TRUE (bringTheLinkBack());
    }
}

// The window shows the instrument as soon as the link is up, before its slots
// are read: a loss during those reads is told, as on the first connect, so
// after a loss told, answered and a return.
TEST_F (BoxesInTurn, ALossWhileTheSlotsAreReadIsToldAlsoAfterAReturn)
{
    const struct
    {
        const char* what;
        bool afterAReturn;
    } cases[] = {
        { "the first connect's reads", false },
        { "the reads after a loss told and answered", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The instrument answers one request of slot B's read, then falls silent.
        std::atomic<bool> held { false };
        const auto holdAtSlotBsRead = [this, &held]
        {
            sim.setBeforeAnswer ([this, &held] (int slot, int)
                                 {
                                     if (slot == 1 && editor->connected.load() && ! held.exchange (true))
                                         sim.setResponding (false); });
        };

        if (c.afterAReturn)
        {
            ASSERT_TRUE (loseTheLink());
            ASSERT_TRUE (uitest::answerBox ("Communication Lost", "OK"));
            closeProblemBoxes();
            holdAtSlotBsRead();
            sim.setResponding (true);
        }
        else
        {
            holdAtSlotBsRead();
            ASSERT_TRUE (editor->midi->openDevice (true, 0) && editor->midi->openDevice (false, 0));
            editor->resetConnection();
        }

        ASSERT_TRUE (waitForBox ("Communication Lost")) << "held: " << held.load();
        EXPECT_TRUE (held.load());
        EXPECT_FALSE (editor->ready.load());

        // Back, and read whole: the box is no longer true and goes by itself.
        sim.setBeforeAnswer (nullptr);
        ASSERT_TRUE (bringTheLinkBack());
        EXPECT_TRUE (uitest::pumpUntil ([]
                                        { return boxOnTop() != "Communication Lost"; }));
    }
}

TEST_F (BoxesInTurn, BoxesThatComeTogetherAreShownInTurnEachClosedByOneClick)
{
    ASSERT_TRUE (connectAndShow());
    const auto selectedBefore = inModel ([] (const QORSynth& s)
                                         { return s.selectedSlot; });

    controller->problemReported ("A value could not be sent to the instrument.");
    ASSERT_TRUE (loseTheLink());
    ASSERT_TRUE (postedWorkDone());

    // Quick keys and clicks meanwhile start nothing and select nothing.
    const auto tryEverything = [this]
    {
        pressKey ('n');
        pressKey ('o');
        auto* buttons = main().getSlotButtons();
        uitest::clickOnScreen (*controller, buttons->localPointToGlobal (buttons->getButtonArea (3).getCentre()));
        return postedWorkDone();
    };

    juce::StringArray seen;

    for (int turn = 1; uitest::boxesShown() > 0 && turn <= 3; ++turn)
    {
        ASSERT_TRUE (tryEverything());
        EXPECT_EQ (uitest::boxesShown(), 1) << "turn " << turn;
        seen.add (boxOnTop());
        uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "boxes-in-turn-" + juce::String (turn));
        EXPECT_TRUE (uitest::clickBoxButton ("OK")) << seen[turn - 1] << " needed more than one click";
        ASSERT_TRUE (postedWorkDone());
    }

    // The loss comes in front of the box that stood, which comes back after it.
    EXPECT_EQ (seen.joinIntoString ("|"), "Communication Lost|Problem");
    EXPECT_EQ (uitest::boxesShown(), 0);
    EXPECT_EQ (inModel ([] (const QORSynth& s)
                        { return s.selectedSlot; }),
               selectedBefore);
    EXPECT_EQ (controller->getDialog(), nullptr);
}

TEST_F (BoxesInTurn, AQuestionAskedWhileAnotherStandsClosesThatOneFirst)
{
    ASSERT_TRUE (connectAndShow());
    const auto first = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");
    const auto second = temp.folder.getChildFile ("second.pch");
    ASSERT_TRUE (first.copyFileTo (second));
    const auto slotThreeBefore = editor->getSlotPatch (2);

    // The MIDI setup stands; its content goes with it, its devices untouched.
    controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Midi"; }));
    ASSERT_NE (controller->getMidiComponent(), nullptr);
    const auto* mainBefore = &main();

    controller->askSlotAndOpen (first);
    ASSERT_TRUE (postedWorkDone());
    EXPECT_EQ (controller->getMidiComponent(), nullptr);
    EXPECT_EQ (&main(), mainBefore) << "the MIDI setup was applied";
    EXPECT_TRUE (controller->isConnected());

    // A second slot chooser replaces the first, which opens nothing.
    controller->askSlotAndOpen (second);
    ASSERT_TRUE (postedWorkDone());
    EXPECT_EQ (uitest::boxesShown(), 1);
    EXPECT_EQ (boxOnTop(), "New Patch");
    ASSERT_NE (controller->getDialog(), nullptr);

    controller->getNewDialog().slotButtons[2]->triggerClick();
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (uitest::boxesShown(), 0);
    EXPECT_NE (editor->getSlotPatch (2), slotThreeBefore);
    EXPECT_EQ (QORMainController::getLastFolder(), temp.folder);
}
} // namespace

namespace
{
TEST_F (BoxesInTurn, ABoxWaitsForAMenuAndTheCommandChosenInItStartsNothing)
{
    ASSERT_TRUE (connectAndShow());

    // A menu stands (modal, as the menu bar's are) when a problem is reported.
    juce::Component menu;
    menu.setBounds (10, 10, 100, 100);
    menu.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    menu.setVisible (true);
    menu.enterModalState (false);
    controller->problemReported ("Reported while a menu stood.");
    ASSERT_TRUE (postedWorkDone());
    EXPECT_EQ (uitest::boxesShown(), 0);

    // The menu closes as its command is chosen: the box waiting comes first, alone.
    menu.exitModalState (0);
    controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false);
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Problem"; }));
    EXPECT_TRUE (controller->getShownProblems().contains ("Reported while a menu stood."));
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (postedWorkDone());
    EXPECT_EQ (uitest::boxesShown(), 0);
    menu.removeFromDesktop();
}
} // namespace

namespace
{
TEST_F (BoxesInTurn, ThePatchMemoryBoxesStandInTheOneLineOfBoxes)
{
    qorsim::Patch stored;
    stored.name = "Kept Lead";
    sim.setMemoryPatch (0, 5, stored);
    ASSERT_TRUE (connectAndShow());
    auto* browser = main().getSynthBrowser();
    ASSERT_NE (browser, nullptr);
    browser->selectBank (0);
    ASSERT_TRUE (uitest::pumpUntil ([browser]
                                    {
                                        browser->update();
                                        return browser->getShownEntry (5).used && browser->isShownRowKnown (7); }));

    // A problem stands when the browser has something to tell: its box waits.
    controller->problemReported ("A problem told first.");
    ASSERT_TRUE (postedWorkDone());
    ASSERT_EQ (boxOnTop(), "Problem");
    browser->loadRow (7);
    ASSERT_TRUE (postedWorkDone());
    EXPECT_EQ (uitest::boxesShown(), 1);
    EXPECT_EQ (boxOnTop(), "Problem");

    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (uitest::boxesShown(), 1);
    ASSERT_EQ (boxOnTop(), "Patch memory");
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "patch-memory-notice");
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (uitest::boxesShown(), 0);

    // The Replace question: Cancel stores nothing, OK stores slot A's patch.
    const auto slotName = editor->getSlotPatch (0)->name;

    for (const auto* answer : { "Cancel", "OK" })
    {
        SCOPED_TRACE (answer);
        browser->storeSlotAt (0, 5);
        ASSERT_TRUE (postedWorkDone());
        EXPECT_EQ (uitest::boxesShown(), 1);
        ASSERT_EQ (boxOnTop(), "Patch memory");
        uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "patch-memory-question");
        ASSERT_TRUE (uitest::clickBoxButton (answer));
        ASSERT_TRUE (settle());
        EXPECT_EQ (sim.getMemoryEntry (0, 5).patch.name, juce::String (answer) == "OK" ? slotName : juce::String ("Kept Lead"));
    }

    EXPECT_EQ (uitest::boxesShown(), 0);
}
} // namespace

namespace
{
TEST_F (BoxesInTurn, ANewPatchRefusedOnceTheLinkWentSaysTheInstrumentIsAway)
{
    ASSERT_TRUE (connectAndShow());
    const auto patchBefore = editor->getSlotPatch (1);
    controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false);
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "New Patch"; }));
    controller->getNewDialog().slotButtons[1]->triggerClick();

    ASSERT_TRUE (loseTheLink());

    // The loss is told in front of the dialog, which comes back after it.
    ASSERT_EQ (boxOnTop(), "Communication Lost");
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_EQ (boxOnTop(), "New Patch");
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (controller->getLastFailure(), "New Patch: No new patch was made: The instrument is not connected; try again when it is.");
    EXPECT_EQ (editor->getSlotPatch (1), patchBefore);

    // The loss and the refusal are told in turn, one box each.
    juce::StringArray seen;

    while (uitest::boxesShown() > 0 && seen.size() < 5)
    {
        seen.add (boxOnTop());
        ASSERT_TRUE (uitest::clickBoxButton ("OK"));
        ASSERT_TRUE (postedWorkDone());
    }

    EXPECT_FALSE (seen.contains ("Communication Lost")) << seen.joinIntoString ("|");
    EXPECT_TRUE (seen.contains ("New Patch")) << seen.joinIntoString ("|");
    ASSERT_TRUE (bringTheLinkBack());
}
} // namespace

namespace
{
using uitest::shareShownAsDrawn;

TEST_F (BoxesInTurn, WhereABoxClosedTheWindowUnderItIsShownAgainWithoutThePointerMoving)
{
    ASSERT_TRUE (connectAndShow());
    controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false);
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "New Patch"; }));
    const auto newBoxArea = juce::Component::getCurrentlyModalComponent()->getScreenBounds();
    ASSERT_TRUE (loseTheLink());

    // The lost link's box comes in front of the New box; Cancel brings the
    // New box back, and Cancel in that one leaves none.
    ASSERT_EQ (boxOnTop(), "Communication Lost");
    const auto lostBoxArea = juce::Component::getCurrentlyModalComponent()->getScreenBounds();
    ASSERT_TRUE (uitest::clickBoxButton ("Cancel"));
    ASSERT_EQ (boxOnTop(), "New Patch");
    ASSERT_TRUE (uitest::clickBoxButton ("Cancel"));
    closeProblemBoxes();
    ASSERT_EQ (uitest::boxesShown(), 0);

    for (const auto& area : { lostBoxArea, newBoxArea })
    {
        SCOPED_TRACE (area.toString());
        double share = 0.0;
        EXPECT_TRUE (uitest::pumpUntil ([&]
                                        {
                                            share = shareShownAsDrawn (*controller, area);
                                            return share > 0.99; },
                                        5000))
            << "shown as drawn: " << share;
    }

    ASSERT_TRUE (bringTheLinkBack());
}

TEST_F (BoxesInTurn, AProblemWithASlotsReadIsShownOnlyWhileItIsStillSo)
{
    ASSERT_TRUE (connectAndShow());

    struct Case
    {
        const char* what;
        int cableDumpsLost;
        juce::String shown;
    };

    const Case cases[] = {
        { "read again, whole", 1, {} },
        { "every read lost a part", 6,
          "The patch in slot C could not be read completely from the instrument; it may lack parts until it is loaded again." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A box stands meanwhile: the problems wait their turn behind it.
        controller->showFailure ("Standing", "A box the musician has not closed yet.");
        ASSERT_EQ (boxOnTop(), "Standing");

        ASSERT_TRUE (loadIntoSlotCLosingCableDumps (c.cableDumpsLost));
        EXPECT_EQ (editor->isSlotIncomplete (2), c.shown.isNotEmpty());
        ASSERT_EQ (boxOnTop(), "Standing");

        ASSERT_TRUE (uitest::clickBoxButton ("OK"));
        ASSERT_TRUE (postedWorkDone());

        if (c.shown.isEmpty())
        {
            EXPECT_NE (boxOnTop(), "Problem") << controller->getShownProblems();
        }
        else
        {
            EXPECT_EQ (boxOnTop(), "Problem");
            EXPECT_EQ (controller->getShownProblems(), c.shown);

            // Standing, it goes by itself once the slot has been read whole.
            ASSERT_TRUE (loadIntoSlotCLosingCableDumps (0));
            ASSERT_FALSE (editor->isSlotIncomplete (2));
            EXPECT_TRUE (uitest::pumpUntil ([]
                                            { return boxOnTop() != "Problem"; }))
                << controller->getShownProblems();
            EXPECT_EQ (controller->getShownProblems(), "");
        }

        EXPECT_EQ (boxOnTop(), "");
    }
}

TEST_F (BoxesInTurn, AStandingProblemBoxThatSaysMoreThanASlotsReadStays)
{
    ASSERT_TRUE (connectAndShow());

    // Both wait behind a box standing, and come in one.
    controller->showFailure ("Standing", "A box the musician has not closed yet.");
    controller->problemReported ("Something else went wrong.");
    ASSERT_TRUE (loadIntoSlotCLosingCableDumps (6));
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (postedWorkDone());
    ASSERT_EQ (boxOnTop(), "Problem");
    ASSERT_TRUE (controller->getShownProblems().contains ("could not be read completely")) << controller->getShownProblems();

    // The slot is read whole: the other line is still so, and the box stays.
    ASSERT_TRUE (loadIntoSlotCLosingCableDumps (0));
    ASSERT_FALSE (editor->isSlotIncomplete (2));
    EXPECT_EQ (boxOnTop(), "Problem");
    EXPECT_TRUE (controller->getShownProblems().contains ("Something else went wrong.")) << controller->getShownProblems();
    closeProblemBoxes();
    EXPECT_EQ (boxOnTop(), "");
}

// A plug-in's window hidden by its host sets its box aside, to come back when
// it shows again; a box of a slot's read that the slot, read whole meanwhile,
// made untrue is not shown again, and what was told while it waited is.
TEST_F (BoxesInTurn, AProblemToldWhileTheWindowWasHiddenIsShownWhenItShowsAgain)
{
    ASSERT_TRUE (connectAndShow());
    controller->followHostWindow();

    ASSERT_TRUE (loadIntoSlotCLosingCableDumps (6));
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Problem"; }));
    ASSERT_TRUE (controller->getShownProblems().contains ("slot C could not be read completely")) << controller->getShownProblems();

    controller->setShownByHost (false);
    ASSERT_TRUE (postedWorkDone());
    ASSERT_EQ (boxOnTop(), "");

    ASSERT_TRUE (loadIntoSlotCLosingCableDumps (0));
    ASSERT_FALSE (editor->isSlotIncomplete (2));
    controller->problemReported ("Told while the window was hidden.");
    ASSERT_TRUE (postedWorkDone());

    controller->setShownByHost (true);
    EXPECT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Problem"; }))
        << "boxes waiting: " << controller->getNumBoxesWaiting();
    EXPECT_EQ (controller->getShownProblems(), "Told while the window was hidden.");
    closeProblemBoxes();

    // Nor is any problem told later held back.
    controller->problemReported ("Told after the window showed again.");
    EXPECT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Problem"; }));
    EXPECT_EQ (controller->getShownProblems(), "Told after the window showed again.");
    closeProblemBoxes();
    EXPECT_EQ (boxOnTop(), "");
}
} // namespace

namespace
{
// A component can stay in the framework's modal state while nothing of it is
// on the screen: one made modal while visible but off the display (its
// window taken away, or never given one) is never told it went. Nobody can
// close what nobody sees: the boxes do not wait for it, a loss is told within
// a second, and every problem reaches a box.
TEST_F (BoxesInTurn, AModalThatStandsUnseenHoldsNoBoxBack)
{
    ASSERT_TRUE (connectAndShow());

    uitest::UnseenModal unseen;
    ASSERT_TRUE (unseen.isCurrentlyModal (false));
    ASSERT_FALSE (unseen.isShowing());

    expectTheProblemToldWithinASecond ("Told while a modal stood unseen.");
    closeProblemBoxes();

    expectTheLossToldWithinASecond();

    // The commands are not held back by it either.
    ASSERT_TRUE (bringTheLinkBack());
    closeProblemBoxes();
    controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false);
    EXPECT_TRUE (toldWithin ("New Patch", 1000)) << boxOnTop();
    ASSERT_TRUE (uitest::clickBoxButton ("Cancel"));

    unseen.exitModalState (0);
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_EQ (uitest::boxesShown(), 0);
}
// A value being typed in a field of the window (the framework holds the
// label modal while its editor is up) is no box in front: a problem and a
// loss are told within a second, what was typed stays in the field under the
// box, and a quit is not held back by it.
TEST_F (BoxesInTurn, AValueBeingTypedInTheWindowHoldsNoBoxBack)
{
    ASSERT_TRUE (connectAndShow());

    juce::Label field;
    field.setEditable (true);
    field.setBounds (20, 60, 120, 24);
    controller->addAndMakeVisible (field);
    field.showEditor();
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    ASSERT_TRUE (field.isCurrentlyModal (false));
    field.getCurrentTextEditor()->setText ("64", juce::sendNotification);

    EXPECT_FALSE (QORQuitGuard::aModalBoxShows());

    expectTheProblemToldWithinASecond ("Told while a value was typed.");
    EXPECT_EQ (field.getText (true), "64");
    closeProblemBoxes();

    // Still typing when the loss comes.
    field.showEditor();
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    expectTheLossToldWithinASecond();
    EXPECT_EQ (field.getText (true), "64");

    if (field.getCurrentTextEditor() != nullptr)
        field.hideEditor (true);

    controller->removeChildComponent (&field);
}
} // namespace
