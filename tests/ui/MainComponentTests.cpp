/*  The main component: its layout, the refresh that builds the slot windows
    and side tabs for the model and mirrors the slots, the menu button, the
    tiling and a module dropped from the palette into a slot window.
*/
#include "UiTestFixture.h"

namespace
{
using uitest::ControllerFixture;

struct MainWindow : ControllerFixture
{
    void layOutAt (int w, int h) { main().setBounds (0, 0, w, h); }
};

TEST_F (MainWindow, IsLaidOutInItsStripsAndColumns)
{
    layOutAt (1400, 1140);
    EXPECT_EQ (main().getPanel ("patch information").getBounds(), juce::Rectangle<int> (2, 2, 750, 32));
    EXPECT_EQ (main().getPalette().getBounds(), juce::Rectangle<int> (2, 38, 500, 64));
    EXPECT_EQ (main().getPanel ("morph").getBounds(), juce::Rectangle<int> (526, 38, 226, 64));
    EXPECT_EQ (main().getPanel ("portamento").getBounds(), juce::Rectangle<int> (756, 2, 150, 100));
    EXPECT_EQ (main().getMenuButton().getBounds(), juce::Rectangle<int> (10, 116, 16, 16));
    EXPECT_EQ (main().getSlotArea().getBounds(), juce::Rectangle<int> (44, 108, 1354, 1030));

    // Smaller than its strips: nothing gets a negative size.
    layOutAt (600, 90);
    EXPECT_EQ (main().getSlotArea().getHeight(), 0);
    EXPECT_EQ (main().getPanel ("patch information").getBounds(), juce::Rectangle<int> (2, 2, 596, 32));

    for (auto* c : main().getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0) << c->getName();
}

TEST_F (MainWindow, BuildsNothingUntilTheInstrumentAnswers)
{
    main().refresh();
    EXPECT_EQ (main().getShownSynth(), nullptr);
    EXPECT_EQ (main().getSlotWindow (0), nullptr);
    EXPECT_EQ (main().getSideTabs(), nullptr);

    // The click is posted; once what was posted after it has run, so has the click.
    main().getMenuButton().triggerClick();
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_EQ (main().getSideTabs(), nullptr);
    EXPECT_EQ (main().getSlotArea().getX(), 44);
}

TEST_F (MainWindow, BuildsForTheModelAndRebuildsForAnotherObject)
{
    sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (connectAndShow());
    main().setBounds (0, 0, 1400, 1140);

    for (int i = 0; i < 4; ++i)
        ASSERT_NE (main().getSlotWindow (i), nullptr);

    EXPECT_EQ (main().getSlotWindow (1)->getName(), "SLOT B  ::  " + editor->getSlotPatch (1)->name);
    ASSERT_NE (main().getSlotWindow (1)->patchComponent, nullptr);
    EXPECT_NE (main().getSlotWindow (1)->patchComponent->polyView, nullptr);
    ASSERT_NE (main().getSideTabs(), nullptr);
    EXPECT_FALSE (main().getSideTabs()->isVisible());
    EXPECT_EQ (main().getSideTabs()->getTabNames().joinIntoString ("|"), "Settings|Synth|File");
    EXPECT_EQ (main().getPanel ("synth").getBounds(), juce::Rectangle<int> (910, 2, 488, 100));
    EXPECT_EQ (main().getNumRebuilds(), 1);

    // The menu button opens and closes the side tabs and widens the left column.
    main().getMenuButton().triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getSideTabs()->isVisible(); }));
    EXPECT_EQ (main().getSlotArea().getX(), 354);
    main().getMenuButton().triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! main().getSideTabs()->isVisible(); }));
    EXPECT_FALSE (main().getSideTabs()->isVisible());
    EXPECT_EQ (main().getSlotArea().getX(), 44);

    // A reconnect gives another model object: the next pass rebuilds.
    const auto* before = main().getSlotWindow (0);
    ASSERT_TRUE (connect());
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getShownSynth() == editor->getSynth().get(); }));
    EXPECT_EQ (main().getNumRebuilds(), 2);
    EXPECT_NE (main().getSlotWindow (0), before);
}

TEST_F (MainWindow, MirrorsTheSlotsAndBringsTheSelectedWindowForwardOnce)
{
    ASSERT_TRUE (connectAndShow());
    auto* buttons = main().getSlotButtons();
    ASSERT_NE (buttons, nullptr);

    editor->setSlotActive (2, true);
    editor->selectSlot (2);
    ASSERT_TRUE (uitest::pumpUntil ([&]
                                    { return buttons->getSelectedSlot() == 2 && buttons->isSlotActive (2); }));
    EXPECT_TRUE (buttons->getLed (2).isTimerRunning());

    auto& area = main().getSlotArea();
    EXPECT_EQ (area.getChildren().getLast(), main().getSlotWindow (2));

    // Once forward, it is not brought forward again while the selection stays.
    // A refresh pass is where the selected window is brought forward.
    main().getSlotWindow (0)->toFront (false);
    ASSERT_TRUE (uitest::pumpPosted());
    main().refresh();
    EXPECT_EQ (area.getChildren().getLast(), main().getSlotWindow (0));

    // A click on a slot button reaches the instrument through the editor core.
    const auto at = buttons->getButtonArea (3).getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    buttons->mouseDown (juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, buttons, buttons,
                                          juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return sim.getSettings().selectedSlot == 3 && sim.getSettings().slotActive[3]; }));
}

// A press on a part of the main window that takes no focus (the empty slot
// area), or a palette page hidden while its button holds the focus, looks for
// the first focusable control of the whole window; it must not find one in a
// slot window, whose activation would select that slot.
TEST_F (MainWindow, FocusHandedOnByTheWindowLeavesTheSelectedSlotAlone)
{
    ASSERT_TRUE (connectAndShow());
    auto& tabs = main().getPalette().getTabs();

    const std::function<void()> actions[] = {
        [this]
        { main().getSlotArea().grabKeyboardFocus(); },
        [&tabs]
        {
            tabs.setCurrentTabIndex (0);
            ASSERT_GT (tabs.getCurrentContentComponent()->getNumChildComponents(), 0);
            tabs.getCurrentContentComponent()->getChildComponent (0)->grabKeyboardFocus();
            tabs.setCurrentTabIndex (1);
        },
    };

    for (size_t i = 0; i < std::size (actions); ++i)
    {
        const int slot = 1 + (int) i;
        editor->selectSlot (slot);
        ASSERT_TRUE (uitest::pumpUntil ([this, slot]
                                        { return main().getSlotArea().getChildren().getLast() == main().getSlotWindow (slot); }));

        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();

        actions[i]();

        for (int w = 0; w < 4; ++w)
            EXPECT_FALSE (main().getSlotWindow (w)->hasKeyboardFocus (true)) << "case " << i << ", window " << w;

        // What the framework posted about the focus has run, a refresh pass has
        // looked at it, and a slot selected meanwhile would have reached the instrument.
        ASSERT_TRUE (uitest::pumpPosted());
        main().refresh();
        ASSERT_TRUE (settle());
        EXPECT_EQ (inModel ([] (const QORSynth& s)
                            { return s.selectedSlot; }),
                   slot)
            << "case " << i;
        EXPECT_EQ (sim.getSettings().selectedSlot, slot) << "case " << i;
    }
}

// The File tab's browser is made when the tab is first shown: while one
// exists, its file name editor has the desktop poll the pointer ten times a
// second, which the idle program would carry for a tab nobody opened.
TEST_F (MainWindow, TheFileTabsBrowserIsMadeWhenTheTabIsFirstShown)
{
    ASSERT_TRUE (connectAndShow());
    main().setBounds (0, 0, 1400, 1140);
    ASSERT_NE (main().getSideTabs(), nullptr);
    EXPECT_EQ (main().getFileBrowser(), nullptr);

    main().getMenuButton().triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getSideTabs()->isVisible(); }));
    EXPECT_EQ (main().getFileBrowser(), nullptr);

    main().getSideTabs()->setCurrentTabIndex (2);
    auto* browser = main().getFileBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isShowing());
    EXPECT_FALSE (browser->getBounds().isEmpty());
    EXPECT_EQ (browser->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    uitest::savePicture (main(), "main-window-file-tab");

    // Made once: the tab shown again keeps it.
    main().getSideTabs()->setCurrentTabIndex (0);
    main().getSideTabs()->setCurrentTabIndex (2);
    EXPECT_EQ (main().getFileBrowser(), browser);
}

TEST_F (MainWindow, TilesTheSlotArea)
{
    ASSERT_TRUE (connectAndShow());
    main().getSlotArea().setBounds (44, 108, 1353, 1031);
    main().tileSlotWindows();

    const juce::Rectangle<int> expected[] = { { 0, 0, 676, 515 }, { 676, 0, 677, 515 }, { 0, 515, 676, 516 }, { 676, 515, 677, 516 } };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (main().getSlotWindow (i)->getBounds(), expected[i]) << i;
}

TEST_F (MainWindow, AModuleDroppedOnASlotWindowIsAddedThroughTheEditorCore)
{
    ASSERT_TRUE (connectAndShow());
    main().tileSlotWindows();
    auto* window = main().getSlotWindow (1);
    ASSERT_NE (window->patchComponent, nullptr);
    auto* target = window->patchComponent->polyView.get();
    ASSERT_NE (target, nullptr);

    const auto polyModules = [this]
    {
        const juce::ScopedLock sl (editor->lock);
        return editor->synth->getSlot (1)->patch->getSection (1)->modules.size();
    };

    const auto before = polyModules();
    auto& button = *main().getPalette().getPage (1).getButtons()[0];
    const juce::DragAndDropTarget::SourceDetails details (juce::var (button.moduleType), &button, { 600, 300 });
    ASSERT_TRUE (target->isInterestedInDragSource (details));
    target->itemDragEnter (details);
    target->itemDragMove (details);
    target->itemDropped (details);

    EXPECT_EQ (polyModules(), before + 1);
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return slotMatches (1); }));

    // Something that is not a type id adds nothing.
    const juce::DragAndDropTarget::SourceDetails text (juce::var ("text"), &button, { 600, 300 });
    target->itemDragEnter (text);
    target->itemDropped (text);
    EXPECT_EQ (polyModules(), before + 1);

    main().getMenuButton().triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getSideTabs()->isVisible(); }));
    uitest::savePicture (*controller, "main-window");
}
// The tooltip window looks for the pointer many times a second while it
// exists, so it exists only while the pointer is over the window; the
// palette's tooltips still appear there.
TEST_F (MainWindow, KeepsTooltipsOnlyWhileThePointerIsOverIt)
{
    EXPECT_EQ (main().getTooltipWindow(), nullptr);

    juce::Component* withTip = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c); client != nullptr && withTip == nullptr)
            if (client->getTooltip().isNotEmpty() && c.isShowing())
                withTip = &c;

        for (auto* child : c.getChildren())
            find (*child);
    };
    find (main().getPalette());
    ASSERT_NE (withTip, nullptr);

    // The pointer moved onto the button, then out of the window; the window is
    // told as its display connection tells it (a bare virtual display may not
    // report the pointer leaving).
    auto* peer = controller->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto pointerAt = [peer] (juce::Point<int> screen)
    {
        juce::Desktop::setMousePosition (screen);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // Tooltips show only while the program has the keyboard focus.
    peer->grabFocus();
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return juce::Process::isForegroundProcess(); }));
    pointerAt (withTip->getScreenBounds().getCentre());
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getTooltipWindow() != nullptr; }));
    auto* tip = main().getTooltipWindow();
    EXPECT_TRUE (uitest::pumpUntil ([tip]
                                    { return tip->isVisible(); }));

    pointerAt (controller->getScreenBounds().getBottomRight().translated (50, 50));
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getTooltipWindow() == nullptr; }));
}

} // namespace
