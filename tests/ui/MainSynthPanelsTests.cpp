/*  The instrument's own panels in the real main window, against the simulated
    instrument: where they stand, that the synth panel shows the instrument and
    passes the slot buttons' clicks on, that a global setting changed in the
    side panel reaches the instrument (also when the window closes before its
    delay has run out), and that the Knob Floater command shows the selected
    slot's knobs.
*/
#include "UiTestFixture.h"

#include "helpers/RealPatches.h"

namespace
{
using uitest::ControllerFixture;
using uitest::pumpUntil;

// Compares the instrument-wide panels of a connected main window with two sources: the settings
// held by the simulated instrument, read through sim, and the editor's model, read through
// inModel. The fixture connects and shows the window before each test, so every test starts with a
// live link. Edits and clicks take effect with a delay, so most tests wait with pumpUntil for a
// condition instead of checking right after the action. A reconnect rebuilds the window's panels,
// so pointers taken from the window before it must be fetched again afterwards.
struct MainSynthPanels : ControllerFixture
{
    // A fatal failure here makes GoogleTest skip the test body, so the tests need not check the
    // connection themselves.
    void SetUp() override { ASSERT_TRUE (connectAndShow()); }

    // Calls mouseDown directly with a hand-made left-button event, so no real mouse, hit test or
    // release is involved. Only the press is delivered, which means the slot has to change on the
    // press itself.
    void clickSlotButton (int slot)
    {
        auto& buttons = *main().getSlotButtons();
        // The event names the buttons component as its target, so the position must be in that
        // component's own coordinates.
        const auto at = buttons.getButtonArea (slot).getCentre().toFloat();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &buttons, &buttons, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        buttons.mouseDown (e);
    }

    // A clock rate other than the instrument's.
    int changeClockRate()
    {
        auto& rate = main().getSynthSettings()->getRateSlider();
        // The target has to differ from the current rate, because a JUCE slider set to the value
        // it already holds notifies nobody. An instrument at 120 gets 150, and one at 150 gets
        // 140.
        const auto target = sim.getSettings().midiClockBpm != 150 ? 150 : 140;
        // The synchronous notification runs the listeners before setValue returns, so callers can
        // check for a pending send straight away.
        rate.setValue (target, juce::sendNotificationSync);
        return target;
    }

    // Takes the selected slot from the model, not from the slot buttons, and compares every knob's
    // assigned state with that slot's knob map. It does not compare which parameter a knob
    // controls or its value, so two slots with the same knobs assigned look alike to it.
    bool floaterShowsSelectedSlot()
    {
        auto& knobs = main().getKnobFloater().getContent();

        return inModel ([&knobs] (const QORSynth& s)
                        {
                            const auto& map = s.slots[(size_t) s.selectedSlot]->patch->knobMap;

                            for (int n = 1; n <= QORKnobMapComponent::numKnobs; ++n)
                            {
                                // Knobs count from 1 and the map from 0, so knob 5 is entry 4.
                                const auto& r = map[(size_t) n - 1];

                                // A knob counts as assigned only when both numbers are zero or
                                // more. Module 0 with parameter 0 is therefore a valid assignment,
                                // while a negative number in either field means a free knob.
                                if (knobs.getKnob (n).isAssigned() != (r.moduleIndex >= 0 && r.parameterNumber >= 0))
                                    return false;
                            }

                            return true; });
    }
};

TEST_F (MainSynthPanels, StandAtTheirPlacesInTheWindow)
{
    // The bounds expected below belong to this size. The synth panel ends at x = 910 + 488 = 1398,
    // two pixels short of the right edge.
    main().setBounds (0, 0, 1400, 1140);

    auto* synthPanel = main().getSynthPanel();
    ASSERT_NE (synthPanel, nullptr);
    EXPECT_EQ (&main().getPanel ("synth"), synthPanel);
    EXPECT_EQ (synthPanel->getParentComponent(), &main());
    EXPECT_TRUE (synthPanel->isShowing());
    EXPECT_EQ (synthPanel->getBounds(), juce::Rectangle<int> (910, 2, 488, 100));

    auto* buttons = main().getSlotButtons();
    ASSERT_NE (buttons, nullptr);
    EXPECT_EQ (buttons->getParentComponent(), synthPanel);
    // These bounds are relative to the synth panel, so in the window the buttons start at x = 910
    // + 8 = 918 and y = 2 + 4 = 6.
    EXPECT_EQ (buttons->getBounds(), juce::Rectangle<int> (8, 4, 198, 40));

    // The side tabs, once the menu button has opened them.
    auto* tabs = main().getSideTabs();
    ASSERT_NE (tabs, nullptr);
    EXPECT_FALSE (tabs->isVisible());
    // triggerClick only posts the click, so the tabs cannot be visible until the message loop has
    // run.
    main().getMenuButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([tabs]
                            { return tabs->isShowing(); }));

    struct Tab
    {
        int index;
        const char* name;
        juce::Component* content;
    };

    for (auto t : { Tab { 0, "Settings", main().getSynthSettings() }, Tab { 1, "Synth", main().getSynthBrowser() } })
    {
        ASSERT_NE (t.content, nullptr) << t.name;
        EXPECT_EQ (tabs->getTabNames()[t.index], t.name);
        EXPECT_EQ (tabs->getTabContentComponent (t.index), t.content) << t.name;
        tabs->setCurrentTabIndex (t.index);
        // A tab's content shows only while its tab is the current one, so each is selected in
        // turn. Bounds that are not empty prove that it was laid out as well.
        EXPECT_TRUE (pumpUntil ([t]
                                { return t.content->isShowing() && ! t.content->getBounds().isEmpty(); }))
            << t.name;
    }

    auto& floater = main().getKnobFloater();
    EXPECT_EQ (floater.getName(), "KNOBS");
    EXPECT_EQ (floater.getBounds().getWidth(), 430);
    EXPECT_EQ (floater.getBounds().getHeight(), 280);
    // The floater already exists with its full size, but stays hidden until its command is
    // invoked.
    EXPECT_FALSE (floater.isVisible());
}

TEST_F (MainSynthPanels, TheSynthPanelShowsTheInstrument)
{
    auto* synthPanel = main().getSynthPanel();
    ASSERT_NE (synthPanel, nullptr);
    const auto name = sim.getSettings().name;
    // With an empty name the label test below could pass on the bare prefix, without any name
    // having arrived.
    ASSERT_TRUE (name.isNotEmpty());
    EXPECT_TRUE (pumpUntil ([synthPanel, name]
                            { return synthPanel->getNameLabel().getText() == "Name : " + name; }))
        << synthPanel->getNameLabel().getText();
    EXPECT_EQ (synthPanel->getSerialLabel().getText(), "Serial : xxxx4711");
}

TEST_F (MainSynthPanels, TheSlotButtonsClicksReachTheInstrument)
{
    clickSlotButton (2);
    // The instrument must both select the slot and mark it active. Index 2 is the third slot, as
    // slots count from 0.
    EXPECT_TRUE (pumpUntil ([this]
                            { return sim.getSettings().selectedSlot == 2 && sim.getSettings().slotActive[2]; },
                            10000));
    // The selection drawn by the buttons is waited for separately, since it may follow later than
    // the instrument's own state.
    EXPECT_TRUE (pumpUntil ([this]
                            { return main().getSlotButtons()->getSelectedSlot() == 2; }));
}

TEST_F (MainSynthPanels, TheLedsOfTheActiveSlotsAreLitAndStayLitWhenTheSelectionMoves)
{
    auto* buttons = main().getSlotButtons();
    ASSERT_NE (buttons, nullptr);
    // This is a copy, so the loop compares the LEDs with the state from before the click.
    const auto settings = sim.getSettings();
    ASSERT_TRUE (settings.slotActive[0]);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (buttons->getLed (i).lit, settings.slotActive[(size_t) i]) << i;

    clickSlotButton (2);
    ASSERT_TRUE (pumpUntil ([buttons]
                            { return buttons->getSelectedSlot() == 2; }));
    EXPECT_TRUE (buttons->getLed (0).on);
    // With its timer stopped, the LED has no timed change still to come that could turn it off
    // after this check.
    EXPECT_FALSE (buttons->getLed (0).isTimerRunning());
}

TEST_F (MainSynthPanels, AGlobalSettingChangedInTheWindowReachesTheInstrument)
{
    const auto target = changeClockRate();
    // The edit is held back at first. The pending flag must be set right after the change and
    // cleared once the instrument has the new rate.
    EXPECT_TRUE (main().getSynthSettings()->isSendPending());
    EXPECT_TRUE (pumpUntil ([this, target]
                            { return sim.getSettings().midiClockBpm == target; },
                            10000));
    EXPECT_FALSE (main().getSynthSettings()->isSendPending());
}

// Closing the program within a second of the edit: the held-back settings
// must reach the instrument before the link stops.
TEST_F (MainSynthPanels, AGlobalSettingWaitingWhenTheProgramQuitsReachesTheInstrument)
{
    const auto target = changeClockRate();
    // If the edit had already gone out, the test would prove nothing about closing the window.
    ASSERT_TRUE (main().getSynthSettings()->isSendPending());

    // The window goes before the editor core it works with. Nothing is pumped between here and the
    // final check, so the send has to be finished by the time both are destroyed.
    controller.reset();
    editor.reset();

    EXPECT_EQ (sim.getSettings().midiClockBpm, target);
}

TEST_F (MainSynthPanels, AreBuiltAgainForAReplacedModel)
{
    // A SafePointer turns null when its component is deleted, so the old panels can be tested for
    // deletion without touching freed memory.
    juce::Component::SafePointer<juce::Component> oldPanel (main().getSynthPanel()), oldSettings (main().getSynthSettings()),
        oldBrowser (main().getSynthBrowser()), oldWindow (main().getSlotWindow (1));

    // Windows the musician moved and sized stay so through the reconnect.
    const juce::Rectangle<int> placed[] { { 3, 5, 410, 300 }, { 37, 41, 500, 320 } };
    main().getSlotWindow (1)->setBounds (placed[0]);
    main().getSlotWindow (3)->setBounds (placed[1]);

    // The count is read before connecting, so a rebuild that happens during connect() is noticed
    // too.
    const auto rebuilds = main().getNumRebuilds();
    ASSERT_TRUE (connect());
    ASSERT_TRUE (pumpUntil ([&]
                            { return main().getNumRebuilds() > rebuilds && main().getShownSynth() == editor->getSynth().get(); }));

    for (auto* old : { &oldPanel, &oldSettings, &oldWindow })
        EXPECT_EQ (old->getComponent(), nullptr);

    // The memory browser goes on with the new model: a store made in it still waits for its answer there.
    EXPECT_EQ (oldBrowser.getComponent(), main().getSynthBrowser());

    // The old window of slot 1 is gone, so these bounds were carried over to a new window.
    EXPECT_EQ (main().getSlotWindow (1)->getBounds(), placed[0]);
    EXPECT_EQ (main().getSlotWindow (3)->getBounds(), placed[1]);

    ASSERT_NE (main().getSynthPanel(), nullptr);
    EXPECT_TRUE (main().getSynthPanel()->isShowing());
    EXPECT_EQ (main().getSlotButtons()->getParentComponent(), main().getSynthPanel());
    // The tabs must hold the new settings component, not the deleted one, and the browser that was
    // kept.
    EXPECT_EQ (main().getSideTabs()->getTabContentComponent (0), main().getSynthSettings());
    EXPECT_EQ (main().getSideTabs()->getTabContentComponent (1), main().getSynthBrowser());
}

TEST_F (MainSynthPanels, TheKnobFloaterCommandShowsTheSelectedSlotsKnobs)
{
    // A real patch in slot B with knob 5 on its first poly parameter.
    const auto file = realpatches::folder().getChildFile ("nord-modular-book/Juno-106%20A.pch");
    ASSERT_TRUE (editor->loadPatchFile (1, file.getFullPathName()).wasOk());
    // Finds the first module of the poly section that has a parameter. The result is -1 if there
    // is none, which the assertion below turns into a failure.
    const auto module = inModel ([] (const QORSynth& s)
                                 {
                                     for (auto* m : s.slots[1]->patch->polySection.modules)
                                         if (m->parameters.size() > 0)
                                             return m->index;
                                     return -1; });
    ASSERT_GE (module, 0);
    // The last argument counts knobs from 0, so 4 is knob 5. The 1 before the module is the
    // section, the same number that findParameter gets below.
    ASSERT_TRUE (editor->assignKnob (1, editor->getSynth()->getSlot (1)->patchId, 1, module, 0, 4));
    editor->selectSlot (1);
    ASSERT_TRUE (pumpUntil ([this]
                            { return main().getSlotButtons()->getSelectedSlot() == 1; }));

    // Passing false invokes the command synchronously, so the floater can be checked on the next
    // lines without waiting.
    ASSERT_TRUE (controller->getCommandManager().invokeDirectly (QORMainController::knobFloaterCommand, false));
    auto& floater = main().getKnobFloater();
    EXPECT_TRUE (floater.isShowing());
    auto& knobs = floater.getContent();
    EXPECT_TRUE (knobs.getKnob (5).isAssigned());
    EXPECT_TRUE (floaterShowsSelectedSlot());
    EXPECT_EQ (knobs.getKnob (5).getShownValue(), inModel ([module] (const QORSynth& s)
                                                           { return s.slots[1]->patch->findParameter (1, module, 0)->value; }));
    ASSERT_TRUE (uitest::pumpPosted());
    uitest::savePicture (floater, "knob-floater-in-window");

    // The poll follows the selection while the floater is shown.
    editor->selectSlot (0);
    // The slot buttons are checked as well, because floaterShowsSelectedSlot goes by the model's
    // selection and would still hold for slot 1 if the selection had not moved yet.
    EXPECT_TRUE (pumpUntil ([this]
                            { return main().getSlotButtons()->getSelectedSlot() == 0 && floaterShowsSelectedSlot(); }));
}
} // namespace
