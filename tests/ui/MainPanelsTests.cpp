/*  The patch panels in the real main window and the settings panel in its slot
    windows, against the simulated instrument: where they stand, that they
    follow the selected slot, that an edit made in each reaches the instrument,
    and that an edit still held back when the window closes is not lost.
*/
#include "UiTestFixture.h"

#include "ui/panels/QORPatchSettingsComponent.h"
#include "view/QORLookAndFeel.h"

#include <functional>

namespace
{
using uitest::ControllerFixture;
using uitest::pumpUntil;

struct MainPanels : ControllerFixture
{
    void SetUp() override { ASSERT_TRUE (connectAndShow()); }

    bool selectAndFollow (int slot)
    {
        editor->selectSlot (slot);
        return pumpUntil ([this, slot]
                          { return main().getPatchInfo().getShown().slot == slot
                                   && main().getPortamentoPanel().getShown().slot == slot
                                   && main().getMorphPanel().getShown().slot == slot; });
    }

    QORPatchSettingsComponent* settingsPanelOf (int slot)
    {
        auto* window = main().getSlotWindow (slot);
        return window != nullptr ? dynamic_cast<QORPatchSettingsComponent*> (window->settingsPanel.get()) : nullptr;
    }

    int voicesOf (int slot)
    {
        return inModel ([slot] (const QORSynth& s)
                        { return s.slots[(size_t) slot]->patch->requestedVoices; });
    }

    // The instrument ends up holding the model's patch of the slot.
    bool instrumentFollows (int slot)
    {
        return pumpUntil ([this, slot]
                          { return slotMatches (slot); },
                          10000);
    }
};

TEST_F (MainPanels, StandAtTheirPlacesInTheWindow)
{
    main().setBounds (0, 0, 1400, 1140);

    struct Place
    {
        juce::Component& panel;
        const char* name;
        juce::Rectangle<int> bounds;
    };

    for (auto p : { Place { main().getPatchInfo(), "patch information", { 2, 2, 750, 32 } },
                    Place { main().getMorphPanel(), "morph", { 526, 38, 226, 64 } },
                    Place { main().getPortamentoPanel(), "portamento", { 756, 2, 150, 100 } } })
    {
        EXPECT_EQ (&main().getPanel (p.name), &p.panel) << p.name;
        EXPECT_EQ (p.panel.getParentComponent(), &main()) << p.name;
        EXPECT_TRUE (p.panel.isShowing()) << p.name;
        EXPECT_EQ (p.panel.getBounds(), p.bounds) << p.name;
    }

    EXPECT_TRUE (main().getMorphPanel().isOpaque());
}

TEST_F (MainPanels, FollowTheSelectedSlotThroughTheWindowsRefresh)
{
    for (int slot : { 2, 1, 0, 3 })
    {
        ASSERT_TRUE (selectAndFollow (slot)) << slot;
        const auto patch = editor->getSlotPatch (slot);
        EXPECT_EQ (main().getPatchInfo().getShown().patch, patch);
        EXPECT_EQ (main().getPortamentoPanel().getShown().patch, patch);
        EXPECT_EQ (main().getMorphPanel().getShown().patch, patch);
        EXPECT_EQ (main().getPatchInfo().getVoicesSlider().getValue(), (double) voicesOf (slot));
    }
}

TEST_F (MainPanels, AreBuiltAgainForAReplacedModelAndLetTheOldOneGo)
{
    juce::Component::SafePointer<juce::Component> oldInfo (&main().getPatchInfo());
    const auto rebuilds = main().getNumRebuilds();
    ASSERT_TRUE (connect());
    ASSERT_TRUE (pumpUntil ([&]
                            { return main().getNumRebuilds() > rebuilds && main().getPatchInfo().getShown().synth == editor->getSynth(); }));
    EXPECT_EQ (oldInfo.getComponent(), nullptr);
    EXPECT_EQ (&main().getPanel ("patch information"), &main().getPatchInfo());
    EXPECT_TRUE (main().getPatchInfo().isShowing());

    // Built under the window's look and feel, like the first ones: every number
    // box of the window (patch panels, global settings, slot windows) has the
    // window's step arrows, not the framework's "+" and "-" buttons.
    auto sliders = 0;
    std::function<void (juce::Component&)> check = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getSliderStyle() == juce::Slider::IncDecButtons)
            {
                ++sliders;
                auto steps = 0;

                for (auto* part : slider->getChildren())
                    if (dynamic_cast<QORLookAndFeel::StepButton*> (part) != nullptr)
                        ++steps;

                EXPECT_EQ (steps, 2) << slider->getName() << " in " << parent.getName();
            }

            check (*child);
        }
    };
    check (main());

    EXPECT_GE (sliders, 3 + 8 + 4) << "the patch panels, the global settings and the slot windows' settings";
}

TEST_F (MainPanels, TheSlotWindowsShowTheRealSettingsPanelWhenAsked)
{
    auto* window = main().getSlotWindow (1);
    ASSERT_NE (window, nullptr);
    auto* settings = settingsPanelOf (1);
    ASSERT_NE (settings, nullptr);
    EXPECT_FALSE (settings->isVisible());

    window->settingsButton->triggerClick();
    ASSERT_TRUE (pumpUntil ([settings]
                            { return settings->isShowing(); }));
    EXPECT_EQ (settings->getVoicesSlider().getValue(), (double) voicesOf (1));
}

TEST_F (MainPanels, AnEditInEachPanelReachesTheInstrument)
{
    ASSERT_TRUE (selectAndFollow (1));

    // Patch information: the requested voices, sent after its delay.
    auto& voices = main().getPatchInfo().getVoicesSlider();
    const auto before = voicesOf (1);
    voices.setValue (before < 16 ? before + 1 : before - 1, juce::sendNotificationSync);
    EXPECT_NE (voicesOf (1), before);
    EXPECT_TRUE (instrumentFollows (1)) << "patch information";

    // Portamento and bend: the bend range, sent at once.
    auto& bend = main().getPortamentoPanel().getBendSlider();
    bend.setValue (bend.getValue() > 3 ? 2 : 5, juce::sendNotificationSync);
    EXPECT_TRUE (instrumentFollows (1)) << "portamento and bend";

    // Morph: a knob turned with the mouse.
    auto* knob = main().getMorphPanel().getKnob (1);
    ASSERT_NE (knob, nullptr);
    const auto shown = knob->shownValue;
    knob->press ({ 5.0f, 200.0f }, {});
    knob->drag ({ 5.0f, shown > 64 ? 232.0f : 168.0f }, {});
    knob->release();
    EXPECT_TRUE (pumpUntil ([knob, shown]
                            { return knob->shownValue != shown; }));
    EXPECT_TRUE (instrumentFollows (1)) << "morph";

    // The slot window's settings panel: the keyboard range, after its delay.
    auto* settings = settingsPanelOf (2);
    ASSERT_NE (settings, nullptr);
    auto& keyboardMax = settings->getKeyboardMaxSlider();
    keyboardMax.setValue (keyboardMax.getValue() > 100 ? 90 : 110, juce::sendNotificationSync);
    EXPECT_TRUE (instrumentFollows (2)) << "patch settings";
}

TEST_F (MainPanels, AnEditWaitingWhenTheSelectionChangesGoesToItsOwnSlot)
{
    ASSERT_TRUE (selectAndFollow (0));
    const auto before = voicesOf (0);
    main().getPatchInfo().getVoicesSlider().setValue (before < 16 ? before + 1 : before - 1, juce::sendNotificationSync);
    ASSERT_TRUE (main().getPatchInfo().getDelayedSend().isPending());

    ASSERT_TRUE (selectAndFollow (3));
    EXPECT_FALSE (main().getPatchInfo().getDelayedSend().isPending());
    EXPECT_TRUE (instrumentFollows (0));
    EXPECT_TRUE (slotMatches (3));
}

// Closing the program right after an edit: the window goes, then the editor
// core, which stops the link at once. The held-back edits must reach the
// instrument before that.
TEST_F (MainPanels, EditsStillWaitingWhenTheProgramQuitsReachTheInstrument)
{
    ASSERT_TRUE (selectAndFollow (0));
    const auto before = voicesOf (0);
    main().getPatchInfo().getVoicesSlider().setValue (before < 16 ? before + 1 : before - 1, juce::sendNotificationSync);

    auto* settings = settingsPanelOf (3);
    ASSERT_NE (settings, nullptr);
    auto& keyboardMin = settings->getKeyboardMinSlider();
    keyboardMin.setValue (keyboardMin.getValue() > 10 ? 3 : 20, juce::sendNotificationSync);

    ASSERT_TRUE (main().getPatchInfo().getDelayedSend().isPending());
    ASSERT_TRUE (settings->getDelayedSend().isPending());

    const auto expectedA = editortest::patchOf (*editor, 0);
    const auto expectedD = editortest::patchOf (*editor, 3);
    controller.reset();
    editor.reset();

    EXPECT_TRUE (sim.getSlotPatch (0) == expectedA);
    EXPECT_TRUE (sim.getSlotPatch (3) == expectedD);
}
// A MIDI setup confirmed right after an edit replaces the link and the model:
// the held-back edit reaches the instrument before that, not the new model.
TEST_F (MainPanels, AnEditWaitingWhenTheMidiSetupIsConfirmedReachesTheInstrument)
{
    ASSERT_TRUE (selectAndFollow (2));
    const auto before = voicesOf (2);
    main().getPatchInfo().getVoicesSlider().setValue (before < 16 ? before + 1 : before - 1, juce::sendNotificationSync);
    ASSERT_TRUE (main().getPatchInfo().getDelayedSend().isPending());
    const auto expected = editortest::patchOf (*editor, 2);

    controller->applyMidiSetup (editor->midi->getInputDevices()[0]->info.identifier,
                                editor->midi->getOutputDevices()[0]->info.identifier);
    EXPECT_TRUE (sim.getSlotPatch (2) == expected);
    ASSERT_TRUE (pumpUntil ([this]
                            { return controller->isConnected() && editor->ready.load(); },
                            30000));
    EXPECT_NE (voicesOf (2), before);
}
} // namespace
