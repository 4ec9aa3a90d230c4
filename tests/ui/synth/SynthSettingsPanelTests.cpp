/*
 * Drives the controls of the settings panel and compares three places: the control, the editor's
 * model and the simulated instrument's settings. The panel takes its time from the fixture, so a
 * test moves the clock on, calls update() to let a waiting edit go, and waits for the queue before
 * it looks at the instrument. Further tests cover edits still waiting when the panel closes or the
 * instrument is read anew, and the layout of the paired choices. Pictures are saved for a look by
 * eye.
 */
#include "SynthPanelTestFixture.h"

#include "ui/synth/QORSynthSettingsComponent.h"
#include "view/QORLookAndFeel.h"

/*  The global-settings panel against the simulated instrument: edits reach the
    model at once and the instrument a second after the last one, in one
    message; the instrument's own changes reach the controls and send nothing.
*/
using namespace synthtest;

namespace
{
class SynthSettingsPanel : public edittest::EditorWithInstrument
{
protected:
    // The panel is built after connect(), on the synth the connection has brought. Its clock is
    // replaced by the fixture's own, so a delay passes without real waiting.
    void SetUp() override
    {
        connect();
        panel = std::make_unique<QORSynthSettingsComponent> (editor, editor.getSynth());
        panel->setClock ([this]
                         { return now; });
        host = std::make_unique<HostWindow> (*panel);
    }

    // The host refers to the panel and the panel to the editor, so they go in that order. A
    // waiting edit is sent as the panel goes, which has to happen before the base class's
    // TearDown. Tests that have already let go of both lose nothing by the repeated null.
    void TearDown() override
    {
        host = nullptr;
        panel = nullptr;
        EditorWithInstrument::TearDown();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }

    // The settings are read under the editor's lock and returned by value, so a test can compare
    // them after the lock is released.
    QORSynthSettings modelSettings()
    {
        const juce::ScopedLock sl (editor.lock);
        return QORSynthSettings::from (*editor.synth);
    }

    // The name has to be that of a button in the panel, as the result is dereferenced after the
    // check.
    juce::Button& toggle (const char* name)
    {
        auto* b = dynamic_cast<juce::Button*> (panel->findControl (name));
        EXPECT_NE (b, nullptr) << name;
        return *b;
    }

    // Flips the toggle and notifies synchronously, so the panel has handled the edit on return.
    // For a pair of choices a test has to name the one that is off, since the click would
    // otherwise turn the chosen one off.
    void click (const char* name) { toggle (name).setToggleState (! toggle (name).getToggleState(), juce::sendNotificationSync); }

    /** Lets the delay run out on the panel's clock and waits for the instrument's answer. */
    void letDelayRunOut()
    {
        // Moving the clock alone sends nothing: the panel compares it with the time of the last
        // edit when update() runs.
        now += QORSynthSettingsComponent::sendDelayMs;
        panel->update();
        ASSERT_TRUE (waitForQueue());
    }

    // In milliseconds, moved on by the tests alone.
    double now = 0.0;
    std::unique_ptr<QORSynthSettingsComponent> panel;
    // Declared after the panel, so it is also destroyed before it.
    std::unique_ptr<HostWindow> host;
};

TEST_F (SynthSettingsPanel, ThreeEditsWithinASecondGoAsOneMessageAfterTheLast)
{
    const auto before = sim.getSettings();
    // Identify frames are left out of the count, so those do not disturb the comparison below.
    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();

    // The edits fall at 0, 400 and 800 ms. Each one starts the second again, so nothing may go out
    // before 1800.
    panel->getRateSlider().setValue (150, juce::sendNotificationSync);
    now += 400;
    panel->update();
    panel->getMaxSlider().setValue (90, juce::sendNotificationSync);
    now += 400;
    panel->update();
    click ("Hook");
    EXPECT_EQ (modelSettings().midiClockBpm, 150) << "the model takes each edit at once";

    // The clock is now at 1799: well over a second after the first edit, but 999 ms after the
    // last.
    now += 999;
    panel->update();
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames) << "sent before a second had passed since the last edit";
    EXPECT_EQ (sim.getSettings().midiClockBpm, before.midiClockBpm);

    now += 1;
    panel->update();
    ASSERT_TRUE (waitForQueue());
    EXPECT_FALSE (panel->isSendPending());
    // One frame more for three edits shows that they went together.
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames + 1);
    const auto after = sim.getSettings();
    EXPECT_EQ (after.midiClockBpm, 150);
    EXPECT_EQ (after.maxVelocityScale, 90);
    EXPECT_TRUE (after.knobMode);
}

TEST_F (SynthSettingsPanel, EveryControlReachesTheInstrument)
{
    // One control's edit and the test of what the instrument holds afterwards.
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        std::function<bool (const qorsim::Settings&)> holds;
    };

    // Taken once, before the first edit. The lambdas use it to pick the choice that is off and to
    // see that a setting has changed, which works because each setting is edited by one case.
    const auto old = sim.getSettings();
    // Some values differ between control and instrument: channel 14 is held as 13 and sync 32 as
    // 31, both counted from 0 there, and a tune of -100 is held as 256 - 100 = 156.
    const Case cases[] = {
        { "name", [this]
          { panel->getNameField().setText ("Panel Modular", juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.name == "Panel Modular"; } },
        { "channel of slot C", [this]
          { panel->getChannelSlider (2).setValue (14, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.midiChannels[2] == 13; } },
        { "external clock", [this, &old]
          { click (old.midiClockSource ? "External" : "Internal"); },
          [&old] (const qorsim::Settings& s)
          { return s.midiClockSource != old.midiClockSource; } },
        { "rate", [this]
          { panel->getRateSlider().setValue (33, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.midiClockBpm == 33; } },
        { "global sync", [this]
          { panel->getSyncSlider().setValue (32, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.globalSync == 31; } },
        { "knob mode", [this, &old]
          { click (old.knobMode ? "Immediate" : "Hook"); },
          [&old] (const qorsim::Settings& s)
          { return s.knobMode != old.knobMode; } },
        { "pedal", [this, &old]
          { click (old.pedalPolarity ? "Normal" : "Inverted"); },
          [&old] (const qorsim::Settings& s)
          { return s.pedalPolarity != old.pedalPolarity; } },
        { "receive", [this]
          { click ("Receive"); },
          [&old] (const qorsim::Settings& s)
          { return s.programChangeReceive != old.programChangeReceive; } },
        { "send", [this]
          { click ("Send"); },
          [&old] (const qorsim::Settings& s)
          { return s.programChangeSend != old.programChangeSend; } },
        { "keyboard mode", [this, &old]
          { click (old.keyboardMode ? "Active slot" : "Selected slots"); },
          [&old] (const qorsim::Settings& s)
          { return s.keyboardMode != old.keyboardMode; } },
        { "max velocity", [this]
          { panel->getMaxSlider().setValue (100, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.maxVelocityScale == 100; } },
        { "min velocity", [this]
          { panel->getMinSlider().setValue (7, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.minVelocityScale == 7; } },
        { "master tune", [this]
          { panel->getTuneSlider().setValue (-100, juce::sendNotificationSync); },
          [] (const qorsim::Settings& s)
          { return s.masterTune == 156; } },
        { "local", [this]
          { click ("local On/Off"); },
          [&old] (const qorsim::Settings& s)
          { return s.localOn != old.localOn; } },
        { "leds", [this]
          { click ("leds Active"); },
          [&old] (const qorsim::Settings& s)
          { return s.ledsActive != old.ledsActive; } },
    };

    for (const auto& c : cases)
    {
        // Each edit is sent before the next is made, so a failure points to one control. The
        // settings pile up over the loop and are compared as a whole at the end.
        c.edit();
        EXPECT_TRUE (panel->isSendPending()) << c.what;
        letDelayRunOut();
        EXPECT_TRUE (c.holds (sim.getSettings())) << c.what;
    }

    // The tune is signed in the model; only the instrument holds its 8-bit form.
    EXPECT_EQ (modelSettings().masterTune, -100);

    // Read back from the instrument by a new connection: equal to what the panel set.
    const auto set = modelSettings();
    // The old panel goes before the new connection, so the comparison rests on what the instrument
    // gives back and not on anything the panel still holds.
    host = nullptr;
    panel = nullptr;
    connect();
    EXPECT_TRUE (waitUntil ([&]
                            { return modelSettings() == set; }));
}

TEST_F (SynthSettingsPanel, InstrumentChangesReachTheControlsAndSendNothing)
{
    // Starts from a copy of the present settings, so fields not named here stay as they are.
    auto changed = sim.getSettings();
    changed.midiClockBpm = 201;
    changed.masterTune = 255; // -1 in the instrument's 8-bit form
    changed.knobMode = ! changed.knobMode;
    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();
    sim.changeSettingsOnPanel (changed);

    // The change arrives through the link and reaches the slider at an update(), so the panel is
    // updated on each try.
    ASSERT_TRUE (pumpUntil ([this]
                            {
                                panel->update();
                                return juce::roundToInt (panel->getRateSlider().getValue()) == 201; }));
    EXPECT_EQ (juce::roundToInt (panel->getTuneSlider().getValue()), -1);
    EXPECT_EQ (toggle ("Hook").getToggleState(), changed.knobMode);
    EXPECT_FALSE (panel->isSendPending());
    // Waiting first gives a message sent back by mistake the time to arrive and be counted.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames);
}

TEST_F (SynthSettingsPanel, ActiveToggleGoesAtOnceAndAWaitingEditGoesWithThePanel)
{
    // The clock stands still throughout this test, so neither change can go out by a delay running
    // out.
    click ("Active"); // slot A's
    EXPECT_FALSE (panel->isSendPending());
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.getSettings().slotActive[0] == toggle ("Active").getToggleState(); }));

    panel->getRateSlider().setValue (77, juce::sendNotificationSync);
    ASSERT_TRUE (panel->isSendPending());
    // Destroying the panel is what sends the waiting rate here; no update() follows the edit.
    host = nullptr;
    panel = nullptr; // before its second is over
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().midiClockBpm, 77);
}

TEST_F (SynthSettingsPanel, EditsRefusedOnceTheInstrumentWasReadAnewAreTold)
{
    edittest::ProblemListener problems;
    editor.addListener (&problems);
    // The edit below has to differ from this value, as a slider set to the value it has sends no
    // notification: at 150 it takes 151, otherwise 150.
    const auto bpm = sim.getSettings().midiClockBpm;

    // Held back for its second, then the instrument is read anew: the edit was
    // made for a model that is gone, and is not sent.
    panel->getRateSlider().setValue (bpm == 150 ? 151 : 150, juce::sendNotificationSync);
    ASSERT_TRUE (panel->isSendPending());
    // The panel is kept across this second connection on purpose, so it still belongs to the model
    // read by the first.
    connect();
    letDelayRunOut();
    EXPECT_FALSE (panel->isSendPending());
    EXPECT_EQ (sim.getSettings().midiClockBpm, bpm);
    EXPECT_TRUE (problems.all().contains ("The global settings changed were not sent: the instrument was read anew")) << problems.all();

    // A further edit on that panel changes nothing, and says so.
    const auto told = problems.get().size();
    panel->getMaxSlider().setValue (91, juce::sendNotificationSync);
    EXPECT_FALSE (panel->isSendPending());
    // The new problem is found at the index of the old count: with one told before, the size
    // becomes 2 and the entry is at 1.
    ASSERT_EQ (problems.get().size(), told + 1) << problems.all();
    EXPECT_TRUE (problems.get()[told].startsWith ("The global settings were not changed: the instrument was read anew"));
    EXPECT_NE (modelSettings().maxVelocityScale, 91);

    // The listener is a local of this test, so the editor has to let go of it before it is
    // destroyed.
    editor.removeListener (&problems);
}

TEST_F (SynthSettingsPanel, BothChoicesOfAPairAreDrawnAlike)
{
    // A toggle's text follows its height (15 from 20 pixels up): the two
    // halves of a choice get the same, and room for the full size. The panel
    // as tall as its rows ask.
    panel->setSize (640, 744);
    // The upper choice of each pair comes first, as the position checks below rely on that order.
    const std::pair<const char*, const char*> pairs[] = {
        { "Internal", "External" },
        { "Immediate", "Hook" },
        { "Normal", "Inverted" },
        { "Receive", "Send" },
        { "Active slot", "Selected slots" },
    };

    for (auto [first, second] : pairs)
    {
        SCOPED_TRACE (second);
        const auto a = toggle (first).getBounds(), b = toggle (second).getBounds();
        EXPECT_EQ (a.getHeight(), b.getHeight());
        EXPECT_GE (b.getHeight(), 20);
        // The two share a left edge and stand one above the other without overlapping, and at
        // least 16 pixels stay free below the lower one in its parent.
        EXPECT_EQ (a.getX(), b.getX());
        EXPECT_LE (a.getBottom(), b.getY());
        EXPECT_LE (b.getBottom(), toggle (second).getParentHeight() - 16);
    }

    // As the program's own look draws them.
    QORLookAndFeel look;
    panel->setLookAndFeel (&look);
    EXPECT_TRUE (saveSnapshot (*panel, "synth-settings-choices").existsAsFile());
    // The look is a local and the panel outlives it, so it has to be taken off before the test
    // ends.
    panel->setLookAndFeel (nullptr);
}

TEST_F (SynthSettingsPanel, Drawn)
{
    panel->update();
    const auto file = saveSnapshot (*panel, "synth-settings");
    EXPECT_TRUE (file.existsAsFile());

    // As tall as its rows of groups ask, as a taller side panel shows it.
    panel->setSize (640, 744);
    // The host keeps its first size, which does not cut the picture: the snapshot takes its size
    // from the panel and paints the panel directly.
    EXPECT_TRUE (saveSnapshot (*panel, "synth-settings-whole").existsAsFile());
}
} // namespace

namespace
{
// Has no panel of its own: the identity has to be set before connecting, which the other fixture's
// SetUp would already have done. The test's panel is a local and so is gone before TearDown.
class OneSlotSettings : public edittest::EditorWithInstrument
{
};

TEST_F (OneSlotSettings, ShowOnlySlotAsChannel)
{
    qorsim::Identity identity;
    identity.model = 2;
    sim.setIdentity (identity);
    connect();
    QORSynthSettingsComponent panel (editor, editor.getSynth());

    juce::StringArray shown;

    // Visibility is each child's own flag, so it can be read without a window on the desktop. The
    // slider has no name and gets a word in its place; a channel row left visible for another slot
    // would lengthen the list.
    for (auto* c : panel.findControl ("MIDI Channel")->getChildren())
        if (c->isVisible())
            shown.add (c->getName().isEmpty() ? "slider" : c->getName());

    EXPECT_EQ (shown.joinIntoString (","), "Slot A,slider");
}
} // namespace
