/*
 * Checks the editor's global settings against the simulated instrument. A test copies the model's
 * settings, alters the copy and hands it to setSynthSettings with the model it was made for; the
 * model is looked at straight away, the instrument only after waitForQueue. A reconnect puts a new
 * model in place, so what that one shows has come back from the instrument. The second fixture
 * hooks into the sender thread to slip a settings dump in just before a change is written.
 */
#include "EditTestFixture.h"

#include "link/QORProtocolMessageSender.h"

#include <atomic>

/*  The global-settings operation: the model takes the settings at once, the
    instrument gets them in one message, and a reconnect reads them back equal.
*/
using namespace edittest;

namespace
{
class SynthSettingsEdit : public EditorWithInstrument
{
protected:
    void SetUp() override { connect(); }

    QORSynthSettings modelSettings()
    {
        const juce::ScopedLock sl (editor.lock);
        return QORSynthSettings::from (*editor.synth);
    }

    // The pointer is used after the lock is released, so it stays good only while the editor or a
    // Ptr holds that model; a reconnect puts another in its place.
    QORSynth* currentSynth()
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth.get();
    }

    /** Every setting other than the instrument's defaults, the tune negative. */
    static QORSynthSettings everythingChanged (const QORSynthSettings& old)
    {
        auto s = old;
        s.midiClockSource = ! old.midiClockSource;
        s.midiClockBpm = 97;
        s.globalSync = 30;
        s.knobMode = ! old.knobMode;
        s.pedalPolarity = ! old.pedalPolarity;
        s.programChangeReceive = ! old.programChangeReceive;
        s.programChangeSend = ! old.programChangeSend;
        s.keyboardMode = ! old.keyboardMode;
        s.minVelocityScale = 12;
        s.maxVelocityScale = 99;
        // Held by the instrument as 256 - 37 = 219: a sign lost on the way back would show as 219,
        // not -37.
        s.masterTune = -37;
        s.localOn = ! old.localOn;
        s.ledsActive = ! old.ledsActive;
        s.name = "Tested Modular";
        s.midiChannels = { { 15, 7, 0, 9 } };
        return s;
    }
};

TEST_F (SynthSettingsEdit, EverySettingReadsBackFromTheInstrumentEqual)
{
    const auto wanted = everythingChanged (modelSettings());
    ASSERT_TRUE (editor.setSynthSettings (currentSynth(), wanted, true));
    EXPECT_EQ (modelSettings(), wanted);
    ASSERT_TRUE (waitForQueue());

    // The instrument holds the tune in its 8-bit form.
    EXPECT_EQ (sim.getSettings().masterTune, 256 - 37);
    EXPECT_EQ (sim.getSettings().name, "Tested Modular");

    // A new connection reads the settings from the instrument into a new model.
    connect();
    ASSERT_TRUE (waitUntil ([&]
                            { return modelSettings() == wanted; }));
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (SynthSettingsEdit, MasterTuneKeepsItsSignThroughTheInstrument)
{
    // -100 is the lowest tune taken and becomes 156 in 8 bits, -1 becomes 255; 0 and the positive
    // ones must come back untouched by the sign handling.
    for (int tune : { -100, -1, 0, 1, 100 })
    {
        auto s = modelSettings();
        s.masterTune = tune;
        ASSERT_TRUE (editor.setSynthSettings (currentSynth(), s, true));
        ASSERT_TRUE (waitForQueue());
        connect();
        EXPECT_TRUE (waitUntil ([&]
                                { return modelSettings().masterTune == tune; }))
            << "tune " << tune << " read back as " << modelSettings().masterTune;
    }
}

TEST_F (SynthSettingsEdit, WithoutSendTheModelChangesAndTheInstrumentWaits)
{
    editortest::CountingModelListener other, editing;
    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->addListener (&other);
        editor.synth->addListener (&editing);
    }

    const auto before = sim.getSettings();
    auto s = modelSettings();
    s.midiClockBpm = 200;
    // Without the send flag only the model changes; the last argument names the listener that made
    // the change, which is left out of the notification.
    ASSERT_TRUE (editor.setSynthSettings (currentSynth(), s, false, &editing));

    EXPECT_EQ (modelSettings().midiClockBpm, 200);
    EXPECT_EQ (other.synthChanges.load(), 1);
    EXPECT_EQ (editing.synthChanges.load(), 0) << "the editing panel shows the change already";
    // The queue is emptied first, or a message still on its way would pass for one not sent.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().midiClockBpm, before.midiClockBpm);

    ASSERT_TRUE (editor.sendSynthSettings (currentSynth()));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().midiClockBpm, 200);

    // The listeners are locals and the model outlives them, so both are taken off before the test
    // returns.
    const juce::ScopedLock sl (editor.lock);
    editor.synth->removeListener (&other);
    editor.synth->removeListener (&editing);
}

TEST_F (SynthSettingsEdit, RefusedSettingsChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (QORSynthSettings&)> spoil;
    };

    // Each entry spoils one field of the settings the model already holds, so a refusal points to
    // that field. The rates 19 and 241 lie just outside 20 to 240; 156 is -100 + 256, a form the
    // model does not take.
    const Case cases[] = {
        { "rate below 20", [] (QORSynthSettings& s)
          { s.midiClockBpm = 19; } },
        { "rate above 240", [] (QORSynthSettings& s)
          { s.midiClockBpm = 241; } },
        { "sync 32", [] (QORSynthSettings& s)
          { s.globalSync = 32; } },
        { "tune -101", [] (QORSynthSettings& s)
          { s.masterTune = -101; } },
        { "tune as its 8-bit form", [] (QORSynthSettings& s)
          { s.masterTune = 156; } },
        { "max velocity 0", [] (QORSynthSettings& s)
          { s.maxVelocityScale = 0; } },
        { "min velocity 127", [] (QORSynthSettings& s)
          { s.minVelocityScale = 127; } },
        { "channel 16", [] (QORSynthSettings& s)
          { s.midiChannels[2] = 16; } },
    };

    const auto before = modelSettings();
    const auto framesBefore = sim.getNumFramesReceived();

    for (const auto& c : cases)
    {
        auto s = before;
        c.spoil (s);
        EXPECT_FALSE (editor.setSynthSettings (currentSynth(), s, true)) << c.what;
        EXPECT_EQ (modelSettings(), before) << c.what;
    }

    // Settings made for a model that a reconnect replaced go nowhere.
    auto* old = currentSynth();
    // Keeps the replaced model alive through the reconnect, so that the old pointer stays valid
    // and its address cannot be given to the new model.
    const QORSynth::Ptr keepOld (old);
    connect();
    auto s = modelSettings();
    s.midiClockBpm = 33;
    EXPECT_FALSE (editor.setSynthSettings (old, s, true));
    EXPECT_FALSE (editor.sendSynthSettings (old));
    EXPECT_NE (modelSettings().midiClockBpm, 33);
    ASSERT_TRUE (waitForQueue());
    EXPECT_NE (sim.getSettings().midiClockBpm, 33);
    EXPECT_GT (sim.getNumFramesReceived(), framesBefore); // the reconnect itself talked
}

/** The instrument's settings as they were sent, stale or new, at the moment
    chosen: once the musician's change is answered, or just before its frame
    leaves (placed by the link's hold before a write, on the sender thread).
*/
class SettingsFromTheInstrument : public SynthSettingsEdit
{
protected:
    // Shared by the test's thread and the sender thread. The frame is a plain member, so it must
    // be filled before armed is set and left alone until the hold has used it.
    struct Before
    {
        std::atomic<bool> armed { false };
        std::atomic<bool> sent { false };
        qorsim::frames::Frame frame;
    };

    void SetUp() override
    {
        SynthSettingsEdit::SetUp();

        // The link's thread keeps it past the fixture's own members: it holds
        // only what the base class keeps.
        auto* instrument = &sim;
        auto* midiDevice = device.get();
        editor.protocol->getSender().setHoldBeforeWrite ([before = before, instrument, midiDevice] (const QORSendMessage& m)
                                                         {
                                                             // The type is tested first, so that another message
                                                             // does not use up the arming; the exchange then lets
                                                             // a single settings message reach the code below,
                                                             // even if more follow.
                                                             if (m.getType() != QORMessageType::changeSynthSettings || ! before->armed.exchange (false))
                                                                 return;

                                                             // The write stays held until the device has no
                                                             // message pending, or 5 s have passed, so the old
                                                             // dump goes ahead of the change.
                                                             instrument->sendStrayFrame (before->frame);
                                                             before->sent = true;
                                                             waitUntil ([midiDevice]
                                                                        { return midiDevice->getNumPendingMessages() == 0; },
                                                                        5000); });
    }

    std::shared_ptr<Before> before = std::make_shared<Before>();
};

TEST_F (SettingsFromTheInstrument, AnOldSettingsDumpNoRequestAwaitsLeavesALaterChangeWhileAPanelChangeIsFollowed)
{
    enum class Comes
    {
        afterTheChange,
        asTheChangeLeaves
    };

    struct Case
    {
        const char* name;
        Comes when;
        bool fromPanel; // a settings update of the panel, not a copy of the connect's answer
    };

    const Case cases[] = {
        { "a late copy of the settings answer, after the change", Comes::afterTheChange, false },
        { "a late copy of the settings answer, as the change leaves", Comes::asTheChangeLeaves, false },
        { "a change on the panel, after the change", Comes::afterTheChange, true },
    };

    // What the connect read: a copy of its answer brings these back.
    const auto read = sim.getSettings();
    // Raised before use, so the cases run with 61, 62 and 63; a value of an earlier round cannot
    // pass for the present one.
    auto bpm = 60;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto wanted = modelSettings();
        wanted.midiClockBpm = ++bpm;
        wanted.name = "Musician " + juce::String (bpm);

        auto panel = sim.getSettings();
        panel.midiClockBpm = 226;
        panel.name = "Panel " + juce::String (bpm);

        before->frame = qorsim::frames::settingsDump (read);
        before->sent = false;
        // Set last, since it hands the frame to the sender thread. In the other cases the hold
        // stays idle and the change leaves undisturbed.
        before->armed = c.when == Comes::asTheChangeLeaves;

        ASSERT_TRUE (editor.setSynthSettings (currentSynth(), wanted, true));
        ASSERT_TRUE (waitForQueue());
        ASSERT_EQ (sim.getSettings().midiClockBpm, bpm);

        if (c.fromPanel)
            sim.changeSettingsOnPanel (panel);
        else if (c.when == Comes::afterTheChange)
            sim.sendStrayFrame (before->frame);
        else
            EXPECT_TRUE (before->sent.load());

        // An answered edit behind it: what came before has been handled.
        ASSERT_TRUE (editor.setPatchName (0, juce::String ("Behind ") + juce::String (bpm)));
        ASSERT_TRUE (waitForQueue());

        const auto held = sim.getSettings();
        const auto model = modelSettings();
        // A panel change is the newer one and wins with 226; a stray copy leaves the musician's 61
        // or 62. The model has to agree with the instrument either way.
        EXPECT_EQ (held.midiClockBpm, c.fromPanel ? 226 : bpm);
        EXPECT_EQ (model.midiClockBpm, held.midiClockBpm);
        EXPECT_EQ (model.name, held.name);
    }

    EXPECT_GT (getLog().joinIntoString ("\n").indexOf ("a reply of type 1625 that no sent message awaits; ignored"), -1);
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (SynthSettingsEdit, NameIsCutToWhatTheInstrumentKeeps)
{
    auto s = modelSettings();
    s.name = juce::String::fromUTF8 ("Caf\xc3\xa9 Modular Twenty");
    ASSERT_TRUE (editor.setSynthSettings (currentSynth(), s, true));
    // The accented letter is two bytes but one character, and becomes a single question mark. The
    // 19 characters are cut to 16, and the model shows this before the queue has been waited for.
    EXPECT_EQ (modelSettings().name, "Caf? Modular Twe");
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().name, "Caf? Modular Twe");
}
} // namespace
