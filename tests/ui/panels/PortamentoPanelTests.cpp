/*
 * Checks the portamento and bender panel against the simulated instrument. Each test works the
 * panel's own controls with synchronous notifications, so an edit has been handed to the editor by
 * the time the next line reads the patch setting. What went over the link is then judged by the
 * simulator's frames. SetUp() runs the base fixture first, because the panel is built on its
 * editor.
 */
#include "PanelTestFixture.h"

#include "ui/panels/QORPortamentoAndBenderComponent.h"

namespace paneltest
{
namespace
{
class PortamentoPanel : public PanelsWithInstrument
{
protected:
    void SetUp() override
    {
        PanelsWithInstrument::SetUp();
        panel = std::make_unique<QORPortamentoAndBenderComponent> (&editor);
    }

    std::unique_ptr<QORPortamentoAndBenderComponent> panel;
};

TEST_F (PortamentoPanel, EveryBendClickIsSentAtOnceWithItsOwnValue)
{
    auto& bend = panel->getBendSlider();
    // A JUCE slider notifies only when its value changes, so starting at 3 makes each of 4 to 8 a
    // change. Waiting and clearing the trace keep this first edit out of the count below.
    bend.setValue (3, juce::sendNotificationSync);
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();

    for (int i = 4; i <= 8; ++i)
    {
        bend.setValue (i, juce::sendNotificationSync);
        EXPECT_EQ (settingOf (0, QORPatchSetting::bendRange), i);
        expectSlotInstrumentEqual (0);
    }

    // Five clicks, 4 to 8, must give five frames, so none may be merged with the next.
    EXPECT_EQ (headerFrames().size(), 5u);
}

TEST_F (PortamentoPanel, TypedValuesAreHeldToTheSliderRanges)
{
    struct Typed
    {
        // A reference, so copying a row in the loop still works the panel's own slider.
        juce::Slider& slider;
        const char* text;
        QORPatchSetting setting;
        int stored;
    };

    // Text beyond a limit ends on that limit ("300" gives 127, "-4" gives 0) and a fraction on the
    // nearest whole step ("41.6" gives 42). Successive rows on one slider store different values,
    // so each row is a change that notifies.
    for (auto c : { Typed { panel->getPortamentoSlider(), "300", QORPatchSetting::portamentoTime, 127 },
                    Typed { panel->getPortamentoSlider(), "-4", QORPatchSetting::portamentoTime, 0 },
                    Typed { panel->getPortamentoSlider(), "41.6", QORPatchSetting::portamentoTime, 42 },
                    Typed { panel->getBendSlider(), "99", QORPatchSetting::bendRange, 24 },
                    Typed { panel->getBendSlider(), "0", QORPatchSetting::bendRange, 0 } })
    {
        SCOPED_TRACE (c.text);
        c.slider.setValue (c.slider.getValueFromText (c.text), juce::sendNotificationSync);
        EXPECT_EQ (settingOf (0, c.setting), c.stored);
        expectSlotInstrumentEqual (0);
    }
}

TEST_F (PortamentoPanel, TheModeButtonShowsAndSendsTheMode)
{
    auto& mode = panel->getModeButton();
    // The starting mode comes from the patch, so the expectations are worked out from it instead
    // of assuming one.
    const bool wasAuto = patchOf (0)->portamentoAuto;
    EXPECT_EQ (mode.getButtonText(), wasAuto ? "Auto" : "Norm");

    mode.setToggleState (! wasAuto, juce::sendNotificationSync);
    EXPECT_EQ (settingOf (0, QORPatchSetting::portamentoAuto), wasAuto ? 0 : 1);
    EXPECT_EQ (mode.getButtonText(), wasAuto ? "Norm" : "Auto");
    expectSlotInstrumentEqual (0);
    EXPECT_EQ (headerFrames().size(), 1u);
}

TEST_F (PortamentoPanel, FollowsTheSelectedSlotWithoutSending)
{
    ASSERT_TRUE (editor.setPatchSetting (2, patchOf (2), QORPatchSetting::bendRange, 17, true));
    ASSERT_TRUE (editor.setPatchSetting (2, patchOf (2), QORPatchSetting::portamentoTime, 33, true));
    select (2);
    sim.clearTrace();
    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();

    panel->update();
    EXPECT_EQ ((int) panel->getBendSlider().getValue(), 17);
    EXPECT_EQ ((int) panel->getPortamentoSlider().getValue(), 33);
    // Gives a frame wrongly caused by update() time to arrive; without the wait the counts could
    // match too early.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames);
}

TEST_F (PortamentoPanel, LaysOutTwoColumns)
{
    // The second column starts 80 pixels right of the first (4 + 80 = 84).
    panel->setSize (150, 100);
    EXPECT_EQ (panel->getPortamentoLabel().getBounds(), juce::Rectangle<int> (4, 4, 60, 24));
    EXPECT_EQ (panel->getBendLabel().getBounds(), juce::Rectangle<int> (84, 4, 60, 24));
    EXPECT_EQ (panel->getPortamentoSlider().getBounds(), juce::Rectangle<int> (4, 38, 60, 28));
    EXPECT_EQ (panel->getBendSlider().getBounds(), juce::Rectangle<int> (84, 38, 60, 28));
    EXPECT_EQ (panel->getModeButton().getBounds(), juce::Rectangle<int> (4, 80, 60, 16));
}
} // namespace
} // namespace paneltest
