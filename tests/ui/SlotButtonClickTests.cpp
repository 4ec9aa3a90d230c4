/*  The slot buttons worked with the pointer through the main window on the
    (virtual) display, as its button presses reach the program: the display
    hands the window the keyboard focus back at the first click after a box
    took it. Whatever box stood before, a click on a slot button puts the
    top panels, the window in front, the LEDs and the simulated instrument
    on the slot clicked; and it brings back that slot's window when it was
    closed.
*/
#include "UiTestFixture.h"

#include "helpers/RealPatches.h"

namespace
{
using uitest::ControllerFixture;

struct SlotButtonClicks : ControllerFixture
{
    /** What the main window's peer does when the display takes the keyboard
        focus from it (a window manager does as it maps a box, focusing the
        box's frame before the program could) while a slot window holds it.
    */
    void displayTakesTheFocus()
    {
        if (auto* peer = controller->getPeer())
            peer->handleFocusLoss();
    }

    /** A click that brings the main window the display's focus back: the
        display tells the window so once the press has been handled.
    */
    bool clickSlotButtonTakingTheFocusBack (int slot)
    {
        uitest::clickOnScreen (*controller, slotButtonOnScreen (slot));

        if (auto* peer = controller->getPeer())
            peer->handleFocusGain();

        return settled();
    }

    juce::Point<int> slotButtonOnScreen (int slot)
    {
        auto* buttons = main().getSlotButtons();
        return buttons->localPointToGlobal (buttons->getButtonArea (slot).getCentre());
    }

    /** The slot of the window standing in front of the others (-1 when none shows). */
    int frontWindow()
    {
        auto& area = main().getSlotArea();

        for (int i = area.getNumChildComponents(); --i >= 0;)
            if (auto* c = area.getChildComponent (i); c->isVisible())
                for (int slot = 0; slot < 4; ++slot)
                    if (c == main().getSlotWindow (slot))
                        return slot;

        return -1;
    }

    int selectedInModel()
    {
        return inModel ([] (const QORSynth& s)
                        { return s.selectedSlot; });
    }

    /** The queue sent, the instrument done with it, and the display's focus
        handed back (which a loaded display may take seconds over). */
    bool settled()
    {
        return uitest::pumpUntil ([this]
                                  {
                                      main().refresh();
                                      // The focus is in one slot window or another once the framework has handed it on.
                                      auto* focused = juce::Component::getCurrentlyFocusedComponent();
                                      auto* holder = focused != nullptr ? focused->findParentComponentOfClass<QORSlotComponent>() : nullptr;
                                      holder = holder != nullptr ? holder : dynamic_cast<QORSlotComponent*> (focused);
                                      const auto queued = inModel ([this] (const QORSynth&)
                                                                   { return editor->protocol->getSender().getNumQueued(); });
                                      return holder != nullptr && holder->isActiveWindow() && controller->getPeer() != nullptr && controller->getPeer()->isFocused()
                                             && queued == 0 && sim.hasProcessedEverythingReceived() && device->getNumPendingMessages() == 0; },
                                  30000);
    }

    /** Every part the musician looks at is on the slot; a text naming those that are not. */
    juce::String offSlot (int slot)
    {
        juce::StringArray off;
        const auto check = [&off, slot] (const char* what, int shown)
        {
            if (shown != slot)
                off.add (juce::String (what) + " on " + juce::String (shown));
        };

        check ("model", selectedInModel());
        check ("instrument", sim.getSettings().selectedSlot);
        check ("LEDs", main().getSlotButtons()->getSelectedSlot());
        check ("front window", frontWindow());
        check ("patch information", main().getPatchInfo().getShown().slot);

        if (auto* w = main().getSlotWindow (slot); w == nullptr || ! w->isShowing())
            off.add ("its window hidden");
        else if (! w->isActiveWindow())
            off.add ("the keyboard focus elsewhere");

        return off.joinIntoString (", ");
    }

    /** The slots switched on, as the model, the instrument and the LEDs hold
        them; a text naming those that differ from the instrument's. */
    juce::String activeApart()
    {
        const auto onInstrument = sim.getSettings().slotActive;
        juce::StringArray apart;

        for (int i = 0; i < 4; ++i)
        {
            const auto modelOn = inModel ([i] (const QORSynth& s)
                                          { return s.getSlot (i)->active; });
            const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + i));

            if (modelOn != onInstrument[(size_t) i])
                apart.add ("slot " + name + " in the model");

            if (main().getSlotButtons()->isSlotActive (i) != onInstrument[(size_t) i])
                apart.add ("slot " + name + "'s LED");
        }

        return apart.joinIntoString (", ");
    }

    bool clickSlotButton (int slot)
    {
        uitest::clickOnScreen (*controller, slotButtonOnScreen (slot));
        return settled();
    }
};

TEST_F (SlotButtonClicks, AClickAfterAnyBoxPutsEverythingOnTheSlotClicked)
{
    ASSERT_TRUE (connectAndShow());
    const auto file = realpatches::folder().getChildFile ("nordmicromodular/4pete.pch");

    const struct
    {
        const char* name;
        std::function<void()> open;
        const char* button;
    } boxes[] = {
        { "New, cancelled", [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::newPatchCommand, false); },
          "Cancel" },
        { "MIDI setup, cancelled", [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false); },
          "Cancel" },
        { "Open's slot chooser, slot C confirmed", [this, file]
          {
              controller->askSlotAndOpen (file);
              controller->getNewDialog().slotButtons[2]->triggerClick();
          },
          "OK" },
        { "a Problem box", [this]
          { controller->problemReported ("Something the musician must know."); },
          "OK" },
    };

    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.name);

        // The musician's slot first: its window takes the keyboard focus.
        ASSERT_TRUE (clickSlotButton (2));
        ASSERT_EQ (offSlot (2), "");

        displayTakesTheFocus();
        box.open();
        ASSERT_TRUE (uitest::pumpUntil ([]
                                        { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        ASSERT_TRUE (uitest::clickBoxButton (box.button));
        ASSERT_EQ (uitest::boxesShown(), 0);

        ASSERT_TRUE (clickSlotButtonTakingTheFocusBack (1));
        EXPECT_EQ (offSlot (1), "");
        uitest::savePicture (*controller, "slot-b-clicked-after-a-box");

        for (int slot : { 3, 0 })
        {
            ASSERT_TRUE (clickSlotButton (slot));
            EXPECT_EQ (offSlot (slot), "") << "after clicking slot " << slot;
        }
    }
}

TEST_F (SlotButtonClicks, AClosedWindowOfTheSelectedSlotComesBackWithItsButton)
{
    ASSERT_TRUE (connectAndShow());

    for (int slot : { 0, 2 })
    {
        ASSERT_TRUE (clickSlotButton (slot));
        auto* w = main().getSlotWindow (slot);
        ASSERT_NE (w, nullptr);
        w->closeButtonPressed();
        ASSERT_FALSE (w->isShowing());

        ASSERT_TRUE (clickSlotButton (slot));
        EXPECT_EQ (offSlot (slot), "") << "slot " << slot;
    }
}
TEST_F (SlotButtonClicks, AfterMidiSetupTheWindowSaysItIsConnectingAndAClickMeanwhileTakesEffect)
{
    ASSERT_TRUE (connectAndShow());
    ASSERT_TRUE (clickSlotButton (0));
    // Where the buttons stand, and will stand again once the instrument is known.
    std::array<juce::Point<int>, 4> buttonsOnScreen;

    for (int slot = 0; slot < 4; ++slot)
        buttonsOnScreen[(size_t) slot] = slotButtonOnScreen (slot);

    for (int slot : { 2, 1 })
    {
        SCOPED_TRACE ("slot " + juce::String (slot));
        const auto identifiers = editor->midi->getOpenIdentifiers();
        controller->applyMidiSetup (identifiers.first, identifiers.second);

        // The link is being set up: the work area says so, and the buttons' place takes a click.
        ASSERT_EQ (main().getShownSynth(), nullptr);
        EXPECT_EQ (main().getConnectingNotice(), "Connecting to the instrument...");
        uitest::clickOnScreen (*controller, buttonsOnScreen[(size_t) slot]);
        EXPECT_TRUE (main().getConnectingNotice().contains ("The click is taken once it is connected"));
        uitest::savePicture (*controller, "connecting-after-midi-setup");

        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return controller->isConnected() && editor->ready.load() && main().getShownSynth() != nullptr; },
                                        30000));
        EXPECT_EQ (main().getConnectingNotice(), "");
        ASSERT_TRUE (settled());
        EXPECT_EQ (offSlot (slot), "");

        // The slot clicked is on, and every other slot as it was.
        EXPECT_EQ (activeApart(), "");
        EXPECT_TRUE (sim.getSettings().slotActive[(size_t) slot]);
        EXPECT_TRUE (sim.getSettings().slotActive[0]) << "slot A was on before the click";
    }
}

TEST_F (SlotButtonClicks, AClickAsTheInstrumentComesBackTakesEffectAndIsNotToldAsLost)
{
    // The lost link's box closed, the instrument answers again (or its device
    // is back), and slot C is clicked at once: before the link knows it is
    // back, or while it reads the instrument anew. The click was made after
    // the loss, and is carried out: not dropped, and not told as a change made
    // before the link was lost.
    ASSERT_TRUE (connectAndShow());
    ASSERT_TRUE (clickSlotButton (0));

    for (const auto unplugged : { false, true })
    {
        SCOPED_TRACE (unplugged ? "the device unplugged" : "the instrument silent");

        // Slot A selected, A alone on: a click on C switches it on and selects it.
        for (int slot = 1; slot < 4; ++slot)
            editor->setSlotActive (slot, false);

        ASSERT_TRUE (clickSlotButton (0));
        ASSERT_EQ (activeApart(), "");
        const auto cOnScreen = slotButtonOnScreen (2);

        if (unplugged)
            device->setPresent (false);
        else
            sim.setResponding (false);

        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! controller->isConnected(); },
                                        30000));
        ASSERT_TRUE (uitest::pumpPosted());

        while (uitest::closeDialog (0))
            ;

        if (unplugged)
            device->setPresent (true);
        else
            sim.setResponding (true);

        uitest::clickOnScreen (*controller, cOnScreen);

        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return controller->isConnected() && editor->ready.load() && main().getShownSynth() != nullptr; },
                                        30000));
        ASSERT_TRUE (settle());

        // Every box the return brought, read and closed.
        juce::StringArray told;

        while (auto* box = controller->getDialog())
        {
            told.add (box->getName() + ": " + (box->getName() == "Problem" ? controller->getShownProblems() : juce::String()));
            ASSERT_TRUE (uitest::closeDialog (0));
        }

        const auto all = told.joinIntoString ("\n");
        EXPECT_FALSE (all.contains ("not on the instrument now that it is back")) << all;
        EXPECT_FALSE (all.contains ("did not confirm")) << all;

        EXPECT_EQ (sim.getSettings().selectedSlot, 2);
        EXPECT_TRUE (sim.getSettings().slotActive[2]);
        EXPECT_EQ (activeApart(), "");
        EXPECT_EQ (selectedInModel(), 2);
    }
}
} // namespace
