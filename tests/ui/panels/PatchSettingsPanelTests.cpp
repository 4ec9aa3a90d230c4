/*
 * Drives the patch settings panel and checks that its controls, the model and the simulated
 * instrument agree. An edit changes the model at once and leaves as one header packet 500 ms after
 * the last move, measured on the test's clock. The panel is built for one slot and one patch, so a
 * test that wants another slot builds a new panel. The later tests check the resource labels,
 * which show the summed load of the poly and common areas.
 */
#include "PanelTestFixture.h"

#include "ui/panels/QORPatchSettingsComponent.h"

#include <functional>

namespace paneltest
{
namespace
{
class SettingsPanel : public PanelsWithInstrument
{
protected:
    void SetUp() override
    {
        PanelsWithInstrument::SetUp();
        panel = makePanel (0);
    }

    // The slot and its patch are fetched together under the lock, so they belong to each other.
    // The panel is then built after the lock is released, and it gets the test's clock before any
    // edit is made.
    std::unique_ptr<QORPatchSettingsComponent> makePanel (int slot)
    {
        QORSlot* s = nullptr;
        QORPatch* p = nullptr;

        {
            const juce::ScopedLock sl (editor.lock);
            s = editor.synth->getSlot (slot);
            p = s->patch.get();
        }

        auto made = std::make_unique<QORPatchSettingsComponent> (&editor, s, p);
        useTestClock (made->getDelayedSend());
        return made;
    }

    void advance (double ms) { PanelsWithInstrument::advance (ms, { &panel->getDelayedSend() }); }

    // Flips the button from whatever it shows, so the result depends on the panel mirroring the
    // patch beforehand.
    static void click (juce::Button& b) { b.setToggleState (! b.getToggleState(), juce::sendNotificationSync); }

    juce::StringArray resourceTexts()
    {
        juce::StringArray texts;

        for (auto* l : panel->getResourceLabels())
            texts.add (l->getText());

        return texts;
    }

    std::unique_ptr<QORPatchSettingsComponent> panel;
};

TEST_F (SettingsPanel, ABurstOfMovesIsSentOnceHalfASecondAfterTheLast)
{
    auto& velocity = panel->getVelocityMinSlider();

    for (int v : { 5, 6, 7, 8 })
    {
        velocity.setValue (v, juce::sendNotificationSync);
        EXPECT_EQ (settingOf (0, QORPatchSetting::velocityRangeMin), v);
        advance (300);
    }

    // The moves came at 0, 300, 600 and 900 ms and the clock stands at 1200, so 300 ms have passed
    // since the last. Adding 199 makes 499, and 1 more reaches the 500 at which the packet goes
    // out.
    EXPECT_TRUE (headerFrames().empty());
    advance (199);
    EXPECT_TRUE (headerFrames().empty());
    advance (1);
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);
}

TEST_F (SettingsPanel, EveryControlReachesTheInstrument)
{
    struct Edit
    {
        const char* what;
        std::function<void (QORPatchSettingsComponent&)> act;
        QORPatchSetting setting;
        int stored;
    };

    // Takes the getter of a slider and gives back the edit as a function. Getter and value are
    // captured by copy because the edit runs long after this call has returned.
    auto set = [] (juce::Slider& (QORPatchSettingsComponent::*slider)(), int v)
    {
        return [slider, v] (QORPatchSettingsComponent& p)
        { (p.*slider)().setValue (v, juce::sendNotificationSync); };
    };

    auto press = [] (juce::ToggleButton& (QORPatchSettingsComponent::*button)())
    {
        return [button] (QORPatchSettingsComponent& p)
        { click ((p.*button)()); };
    };

    // A radio toggle that the user clicks turns on.
    auto turnOn = [] (juce::ToggleButton& (QORPatchSettingsComponent::*button)())
    {
        return [button] (QORPatchSettingsComponent& p)
        { (p.*button)().setToggleState (true, juce::sendNotificationSync); };
    };
    // Marks a setting whose new value depends on its old one. No setting here is stored as a
    // negative number, so -1 cannot be mistaken for a real value.
    constexpr int flipped = -1;

    // The order matters because the edits build on each other. OnOff comes before Sustain and Auto
    // before Normal, so each click finds its button off; clicking one that is already on would
    // change nothing, and no packet would follow. The octave steps likewise differ from one to the
    // next.
    const Edit edits[] = {
        { "voices", set (&QORPatchSettingsComponent::getVoicesSlider, 7), QORPatchSetting::requestedVoices, 7 },
        { "voices typed beyond 32", set (&QORPatchSettingsComponent::getVoicesSlider, 99), QORPatchSetting::requestedVoices, 32 },
        { "velocity min", set (&QORPatchSettingsComponent::getVelocityMinSlider, 110), QORPatchSetting::velocityRangeMin, 110 },
        { "velocity max below min", set (&QORPatchSettingsComponent::getVelocityMaxSlider, 20), QORPatchSetting::velocityRangeMax, 20 },
        { "keyboard min", set (&QORPatchSettingsComponent::getKeyboardMinSlider, 36), QORPatchSetting::keyboardRangeMin, 36 },
        { "keyboard max", set (&QORPatchSettingsComponent::getKeyboardMaxSlider, 84), QORPatchSetting::keyboardRangeMax, 84 },
        { "bend", set (&QORPatchSettingsComponent::getBendSlider, 11), QORPatchSetting::bendRange, 11 },
        { "bend typed beyond 24", set (&QORPatchSettingsComponent::getBendSlider, 30), QORPatchSetting::bendRange, 24 },
        { "portamento time", set (&QORPatchSettingsComponent::getPortamentoTimeSlider, 64), QORPatchSetting::portamentoTime, 64 },
        { "OnOff", turnOn (&QORPatchSettingsComponent::getOnOffButton), QORPatchSetting::pedalMode, 0 },
        { "Sustain", turnOn (&QORPatchSettingsComponent::getSustainButton), QORPatchSetting::pedalMode, 1 },
        { "Auto", turnOn (&QORPatchSettingsComponent::getAutoButton), QORPatchSetting::portamentoAuto, 1 },
        { "Normal", turnOn (&QORPatchSettingsComponent::getNormalButton), QORPatchSetting::portamentoAuto, 0 },
        { "octave +2", [] (auto& p)
          { p.getOctaveButton (4).setToggleState (true, juce::sendNotificationSync); },
          QORPatchSetting::octaveShift, 4 },
        { "octave -2", [] (auto& p)
          { p.getOctaveButton (0).setToggleState (true, juce::sendNotificationSync); },
          QORPatchSetting::octaveShift, 0 },
        { "octave +1", [] (auto& p)
          { p.getOctaveButton (3).setToggleState (true, juce::sendNotificationSync); },
          QORPatchSetting::octaveShift, 3 },
        { "poly retrigger", press (&QORPatchSettingsComponent::getPolyButton), QORPatchSetting::voiceRetriggerPoly, flipped },
        { "common retrigger", press (&QORPatchSettingsComponent::getCommonButton), QORPatchSetting::voiceRetriggerCommon, flipped },
    };

    panel->update();

    for (auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        // The trace starts empty for each edit, so exactly one packet has to belong to it.
        sim.clearTrace();
        const auto before = settingOf (0, e.setting);
        e.act (*panel);
        // A flipped setting goes from 0 to 1 or from 1 to 0, hence 1 - before.
        EXPECT_EQ (settingOf (0, e.setting), e.stored == flipped ? 1 - before : e.stored);
        advance (500);
        EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
        expectSlotInstrumentEqual (0);
    }
}

// The settings are changed through the core, behind the panel's back. The refresh has to move the
// controls to them without treating its own changes as the user's edits.
TEST_F (SettingsPanel, ARefreshMirrorsThePatchAndNeverSends)
{
    ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::pedalMode, 0, true));
    ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::octaveShift, 1, true));
    ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::portamentoTime, 77, true));
    ASSERT_TRUE (waitForQueue());
    // Counted after the queue has drained, so the three edits above are already included and only
    // the refreshes could add to it.
    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();

    for (int i = 0; i < 3; ++i)
        panel->update();

    EXPECT_FALSE (panel->getSustainButton().getToggleState());
    EXPECT_TRUE (panel->getOnOffButton().getToggleState());
    // The octave is stored as 0 to 4 for -2 to +2, and the button's number is the stored value: 1
    // is octave -1.
    EXPECT_TRUE (panel->getOctaveButton (1).getToggleState());
    EXPECT_EQ ((int) panel->getPortamentoTimeSlider().getValue(), 77);
    EXPECT_FALSE (panel->getDelayedSend().isPending());
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames);
}

TEST_F (SettingsPanel, EachRadioPairShowsOneChoiceAlsoForAPatchThatHadItsSettingsOffFromTheStart)
{
    for (const auto on : { 0, 1 })
    {
        ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::pedalMode, on, true));
        ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::portamentoAuto, on, true));
        // A new panel in each round shows the pair as it comes up from construction. Reusing the
        // old one would let the previous choice hide a button that was never set.
        panel = makePanel (0);
        panel->update();

        EXPECT_EQ (panel->getSustainButton().getToggleState(), on == 1) << on;
        EXPECT_EQ (panel->getOnOffButton().getToggleState(), on == 0) << on;
        EXPECT_EQ (panel->getAutoButton().getToggleState(), on == 1) << on;
        EXPECT_EQ (panel->getNormalButton().getToggleState(), on == 0) << on;
    }
}

TEST_F (SettingsPanel, GetCurrentNotesQueuesOneRequestAndStartsNoDelay)
{
    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();
    panel->getNotesButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (panel->getDelayedSend().isPending());
    ASSERT_TRUE (waitForQueue());
    // One frame more, and no header packet among those written: the request goes out by itself and
    // at once, without the delay the settings use.
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames + 1);
    EXPECT_TRUE (headerFrames().empty());
}

TEST_F (SettingsPanel, AnEditWaitingIsSentWhenThePanelGoesAway)
{
    panel->getBendSlider().setValue (9, juce::sendNotificationSync);
    // Makes sure the edit is still waiting, so the packet found below can only come from taking
    // the panel down.
    ASSERT_TRUE (panel->getDelayedSend().isPending());
    panel.reset();
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);
}

TEST_F (SettingsPanel, AnEditForAPatchReplacedMeanwhileIsNotSentToTheNewOne)
{
    panel->getBendSlider().setValue (2, juce::sendNotificationSync);
    // The panel keeps the patch it was built for and is not refreshed here, so its waiting edit
    // still belongs to the patch that has just left the slot.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();

    advance (500);
    EXPECT_TRUE (headerFrames().empty());
    expectSlotInstrumentEqual (0);
    // The new patch keeps its own bend range of 12; the 2 meant for the old patch has not reached
    // it.
    EXPECT_EQ (settingOf (0, QORPatchSetting::bendRange), 12);
}

TEST_F (SettingsPanel, ResourceFiguresAreTheSumsOfEachArea)
{
    // basic.pch, poly only: SpectralOsc, ADSR, 1-Output, Keyboard, OscSlvE.
    //   cycles   7.90625 + 1.625 + 1.28125 + 0 + 3.0625     = 13.875   -> 14
    //   progmem  2.40625 + 1.0625 + 0.3125 + 0 + 0.6875     = 4.46875  -> 4
    //   X mem    0.5 + 1.03125 + 0.09375 + 0 + 0.34375      = 1.96875  -> 2
    //   Y mem    0.75 + 0.21875 + 0.09375 + 0 + 0.15625     = 1.21875  -> 1
    //   zero pg  1.75 + 1.75 + 0 + 3 + 0.875                = 7.375    -> 7
    //   dynmem   0.75 + 0.53125 + 0.375 + 1 + 0.4375        = 3.09375  -> 3
    panel->update();
    // Each label gives poly/common, rounded to whole numbers only after summing: 13.875 cycles
    // become 14 and 4.46875 of program memory become 4. The labels come in their order on the
    // panel, which differs from the order of the sums above.
    EXPECT_EQ (resourceTexts(), juce::StringArray ({ "Cycles 14/0 %", "X Mem 2/0 %", "ZeroPage 7/0 %",
                                                     "Progmem 4/0 %", "Y Mem 1/0 %", "Dynmem 3/0 %" }));

    // Juno-106%20A.pch. Poly: Keyboard, ADSR, 1-Output, Pulse, LogicInv, Noise,
    // Mixer, MasterOsc, OscSlvB x 2, FilterE, LFOA, PortamentoA, GainControl,
    // OscSlvC. Common: PolyAreaIn, 2-Output, StereoChorus, FilterC x 2,
    // EqShelving, 4-1Switch.
    //   cycles  poly 0+1.625+1.28125+.34375+.1875+1.65625+2.1875+.762+2*7.125+6.625
    //               +1.78125+.46875+.78125+6 = 37.9495 -> 38;
    //           common 2.2+1.40625+9.125+2*1.78125+2.4375+1.03125 = 19.7625 -> 20
    //   progmem poly 14.03125 -> 14; common 1+.34375+3+2*.4375+.5625+.21875 = 6 -> 6
    //   X mem   poly 4.125 -> 4;  common 1+.09375+18.09375+2*.21875+.21875+.28125 = 20.125 -> 20
    //   Y mem   poly 3.09375 -> 3; common 1+.09375+10.6875+2*.15625+.15625+.15625 = 12.40625 -> 12
    //   zero pg poly 16.15625 -> 16; common 2+0+1.75+2*2.625+.875+.875 = 10.75 -> 11
    //   dynmem  poly 17.34375 -> 17; common 1+.375+.375+2*.40625+.46875+.53125 = 3.5625 -> 4
    panel = makePanel (1);
    // There is no update() before this check, so the constructor itself must already have worked
    // out the figures.
    EXPECT_EQ (resourceTexts(), juce::StringArray ({ "Cycles 38/20 %", "X Mem 4/20 %", "ZeroPage 16/11 %",
                                                     "Progmem 14/6 %", "Y Mem 3/12 %", "Dynmem 17/4 %" }));
}

TEST_F (SettingsPanel, AnEmptyPatchKeepsTheFirstTextsUntilItHasModules)
{
    ASSERT_TRUE (editor.loadPatch (3, new QORPatch()).wasOk());
    ASSERT_TRUE (waitForQueue());
    panel = makePanel (3);
    // With no modules there is nothing to sum, so the labels keep the texts they were built with,
    // which have no percent sign and partly different capitals.
    EXPECT_EQ (resourceTexts(), juce::StringArray ({ "Cycles 0/0", "X mem 0/0", "zeroPage 0/0", "Progmem 0/0",
                                                     "Y mem 0/0", "Dynmem 0/0" }));
    EXPECT_EQ (panel->getCurrentLabel().getText(), "Current Notes : 1");

    // An ADSR (type 20) in the poly area.
    const auto added = editor.addModule (3, 0, 1, 20, 0, 0);
    // The returned number is used to delete the module further down, so a negative one, meaning it
    // was not added, ends the test here.
    ASSERT_GE (added, 0);
    panel->update();
    // An ADSR takes 1.625 cycles, which rounds to 2.
    EXPECT_EQ (panel->getResourceLabels()[0]->getText(), "Cycles 2/0 %");

    // Replaced by a 2-Output (type 4): the count stays, the figures follow.
    ASSERT_TRUE (editor.deleteModule (3, 0, 1, added));
    ASSERT_GE (editor.addModule (3, 0, 1, 4, 0, 0), 0);
    panel->update();
    // A 2-Output takes 1.40625 cycles, which rounds to 1. The patch has one module before and
    // after, so a panel that watched only the number of modules would still show 2.
    EXPECT_EQ (panel->getResourceLabels()[0]->getText(), "Cycles 1/0 %");
    expectSlotInstrumentEqual (3);
}
} // namespace
} // namespace paneltest
