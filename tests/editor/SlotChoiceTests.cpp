#include "EditTestFixture.h"

#include "editor/QORSynthSettings.h"

/*  Slots selected and switched on or off while the editor does not know the
    instrument's settings, which say which slots are on: the link being set
    up, away, or the settings lost. The activation frame names every slot, so
    a switch waits for the settings (asked for again when they were given up)
    and goes over them, or is refused and told; a choice made as the
    instrument comes back is carried out, not told as lost.
*/
using namespace edittest;

namespace
{
using Kind = qorsim::Fault::Kind;

constexpr int settingsRequest = 0x02;

// Which slots the instrument has on, and the name its settings carry (the
// model holds another until they have been read).
constexpr std::array<bool, 4> slotsAandB { { true, true, false, false } };
const juce::String settingsName ("Stage Left");

class SlotChoices : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        auto settings = sim.getSettings();
        settings.slotActive = slotsAandB;
        settings.selectedSlot = 0;
        settings.name = settingsName;
        sim.setSettings (settings);
        editor.addListener (&problems);
    }

    void TearDown() override
    {
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    void dropSettingsAnswers (int count)
    {
        qorsim::Fault fault;
        fault.kind = Kind::drop;
        fault.requestKind = settingsRequest;
        fault.count = count;
        sim.addFault (fault);
    }

    /** The link is set up anew, without waiting for it. */
    void startConnect()
    {
        editor.midi->openDevice (true, 0);
        editor.midi->openDevice (false, 0);
        editor.resetConnection();
    }

    /** Runs the choice under the editor's lock at the first moment the link
        answers and the model does not hold the instrument's settings yet.
    */
    bool chooseWhileTheSettingsAreUnread (const std::function<void()>& choose)
    {
        auto chosen = false;
        return waitUntil ([&]
                          {
                              const juce::ScopedLock sl (editor.lock);

                              if (! chosen && editor.connected.load() && ! editor.areSynthSettingsUnread()
                                  && QORSynthSettings::from (*editor.synth).name != settingsName)
                              {
                                  choose();
                                  chosen = true;
                              }

                              return chosen; },
                          30000);
    }

    /** The queue has run empty, every fault has hit and the link is ready. */
    bool settles()
    {
        return waitUntil ([this]
                          { return sim.getNumPendingFaults() == 0 && editor.ready.load(); },
                          30000)
               && waitForQueue (20000);
    }

    int handshakesReceived() const { return sim.getNumFramesReceived() - sim.getNumFramesReceivedOtherThanIdentify(); }

    std::array<bool, 4> modelActive()
    {
        const juce::ScopedLock sl (editor.lock);
        std::array<bool, 4> active {};

        for (int i = 0; i < 4; ++i)
            active[(size_t) i] = editor.synth->getSlot (i)->active;

        return active;
    }

    int modelSelected()
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->selectedSlot;
    }

    /** Everything told since `since`, one a line. */
    juce::String toldSince (int since)
    {
        const auto all = problems.get();
        juce::StringArray lines;

        for (int i = since; i < all.size(); ++i)
            lines.add (all[i]);

        return lines.joinIntoString ("\n");
    }

    ProblemListener problems;
};

juce::String describe (const std::array<bool, 4>& active)
{
    juce::String s;

    for (int i = 0; i < 4; ++i)
        if (active[(size_t) i])
            s << juce::String::charToString ((juce::juce_wchar) ('A' + i));

    return s.isEmpty() ? juce::String ("none") : s;
}
} // namespace

TEST_F (SlotChoices, ASwitchMadeWithoutTheSettingsNeverSwitchesTheOthersOff)
{
    // Slots A and B on; the settings' answer is lost twice at the connect, and
    // given up. Slot D is switched on while they are unread (held), or after.
    // Asked for again, their answer tells the others: D goes on beside A and B.
    // Lost again too, the switch is refused and told; A and B stay on.
    struct Case
    {
        const char* name;
        bool beforeTheGiveUp;
        int answersLost;
        bool carriedOut;
    };

    const Case cases[] = {
        { "held while the settings are unread", true, 2, true },
        { "clicked after they were given up", false, 2, true },
        { "held, and the settings lost when asked again", true, 4, false },
        { "clicked after the give-up, and the settings lost when asked again", false, 4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = sim.getSettings();
        settings.slotActive = slotsAandB;
        sim.setSettings (settings);
        const auto since = problems.get().size();

        dropSettingsAnswers (c.answersLost);
        startConnect();

        if (c.beforeTheGiveUp)
        {
            ASSERT_TRUE (chooseWhileTheSettingsAreUnread ([this]
                                                          { editor.setSlotActive (3, true); }));
        }
        else
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.areSynthSettingsUnread(); },
                                    30000));
            editor.setSlotActive (3, true);
        }

        ASSERT_TRUE (settles());
        EXPECT_TRUE (toldSince (since).contains ("global settings could not be read")) << toldSince (since);

        if (c.carriedOut)
        {
            const std::array<bool, 4> wanted { { true, true, false, true } };
            EXPECT_EQ (describe (sim.getSettings().slotActive), describe (wanted));
            EXPECT_EQ (describe (modelActive()), describe (wanted));
            EXPECT_FALSE (editor.areSynthSettingsUnread()) << "the settings asked for again are shown";
            EXPECT_FALSE (toldSince (since).contains ("was not switched")) << toldSince (since);
        }
        else
        {
            EXPECT_EQ (describe (sim.getSettings().slotActive), describe (slotsAandB));
            EXPECT_FALSE (modelActive()[3]) << "the slot shows the switch refused";
            EXPECT_TRUE (toldSince (since).contains ("Slot D was not switched on")) << toldSince (since);
            EXPECT_TRUE (editor.areSynthSettingsUnread());
        }
    }
}

TEST_F (SlotChoices, AChoiceMadeAsTheInstrumentComesBackIsCarriedOutAndNotToldAsLost)
{
    // The instrument falls silent and answers again. A slot selected or
    // switched on while it is away (the link drops what it queued at its next
    // handshake), as it answers again (before the link knows), or once it is
    // back with its settings unread is made after the loss: it reaches the
    // instrument, and nothing tells it as lost.
    enum class When
    {
        away,
        asItAnswers,
        backTheSettingsUnread
    };

    struct Case
    {
        const char* name;
        bool select; // else slot D switched on
        When when;
    };

    const Case cases[] = {
        { "slot C selected while away", true, When::away },
        { "slot D switched on while away", false, When::away },
        { "slot C selected as it answers again", true, When::asItAnswers },
        { "slot D switched on as it answers again", false, When::asItAnswers },
        { "slot C selected once back, the settings unread", true, When::backTheSettingsUnread },
        { "slot D switched on once back, the settings unread", false, When::backTheSettingsUnread },
    };

    connect();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Slot A selected and A and B on, through the editor, so that its model is the instrument's.
        editor.selectSlot (0);
        editor.setSlotActive (2, false);
        editor.setSlotActive (3, false);
        ASSERT_TRUE (waitForQueue());
        ASSERT_EQ (sim.getSettings().selectedSlot, 0);
        ASSERT_EQ (describe (sim.getSettings().slotActive), describe (slotsAandB));

        const auto since = problems.get().size();
        const auto choose = [this, &c]
        {
            if (c.select)
                editor.selectSlot (2);
            else
                editor.setSlotActive (3, true);
        };

        sim.setResponding (false);
        waitForLoss();

        if (c.when == When::away)
        {
            choose();
            // A handshake written after the choice: anything queued was dropped then.
            const auto handshakes = handshakesReceived();
            ASSERT_TRUE (waitUntil ([&]
                                    { return handshakesReceived() >= handshakes + 2; },
                                    30000));
            sim.setResponding (true);
        }
        else if (c.when == When::asItAnswers)
        {
            sim.setResponding (true);
            choose();
        }
        else
        {
            dropSettingsAnswers (1);
            sim.setResponding (true);
            ASSERT_TRUE (chooseWhileTheSettingsAreUnread (choose));
        }

        ASSERT_TRUE (settles());

        if (c.select)
        {
            EXPECT_EQ (sim.getSettings().selectedSlot, 2);
            EXPECT_EQ (modelSelected(), 2);
            EXPECT_EQ (describe (sim.getSettings().slotActive), describe (slotsAandB));
        }
        else
        {
            const std::array<bool, 4> wanted { { true, true, false, true } };
            EXPECT_EQ (describe (sim.getSettings().slotActive), describe (wanted));
            EXPECT_EQ (describe (modelActive()), describe (wanted));
        }

        EXPECT_FALSE (toldSince (since).contains ("not on the instrument now that it is back")) << toldSince (since);
        EXPECT_FALSE (toldSince (since).contains ("did not confirm")) << toldSince (since);
    }
}
