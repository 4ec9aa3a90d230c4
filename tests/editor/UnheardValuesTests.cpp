#include "EditTestFixture.h"

#include "editor/QORSynthSettings.h"

/*  Values have no reply: written in the moment before the instrument goes
    away, they are lost without a sign. Once the link is back and the slots are
    read anew, each one is sent again where the slot still holds the patch it
    was set on, and named to the musician where it does not.
*/
using namespace edittest;

namespace
{
/** A parameter of the model and a value it does not hold. */
struct Target
{
    int location = 0, module = 0, parameter = 0, value = 0;
    juce::String moduleName;
};

class UnheardValues : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        connectWithRealPatches();
        editor.addListener (&problems);
    }

    void TearDown() override
    {
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    /** The first `count` parameters of the slot's poly modules, each with a value it does not hold. */
    std::vector<Target> pickTargets (int slot, size_t count)
    {
        const juce::ScopedLock sl (editor.lock);
        std::vector<Target> targets;

        for (auto* m : editor.synth->getSlot (slot)->patch->getSection (QORSectionLocation::poly)->modules)
            for (auto* p : m->parameters)
                if (targets.size() < count && p->maximum > p->minimum && p->maximum <= 127)
                {
                    const auto value = p->value == p->maximum ? p->minimum : p->value + 1;
                    targets.push_back ({ QORSectionLocation::poly, m->index, p->number, value, m->name });
                }

        return targets;
    }

    static int instrumentValue (const qorsim::Patch& patch, const Target& t)
    {
        const auto* m = patch.area (t.location)->findModule (t.module);
        return m != nullptr && juce::isPositiveAndBelow (t.parameter, (int) m->values.size()) ? m->values[(size_t) t.parameter] : -1;
    }

    /** Writes the values to an instrument that no longer listens, and waits until the editor knows it is gone. */
    void writeAsTheInstrumentGoes (int slot, const std::vector<Target>& targets, const std::function<bool()>& alsoWrite = {})
    {
        sim.setResponding (false);

        for (auto& t : targets)
            ASSERT_TRUE (editor.setParameterValue (slot, 0, t.location, t.module, t.parameter, t.value));

        if (alsoWrite != nullptr)
        {
            ASSERT_TRUE (alsoWrite());
        }

        waitForLoss();
    }

    ProblemListener problems;
};

TEST_F (UnheardValues, AreSentAgainWhenTheSlotStillHoldsTheirPatch)
{
    auto targets = pickTargets (0, 4);
    ASSERT_EQ (targets.size(), 4u);

    // The last one gets a morph range instead of a value.
    const auto ranged = targets.back();
    targets.pop_back();
    ASSERT_TRUE (editor.addMorphAssignment (0, 0, ranged.location, 1, ranged.module, ranged.parameter));
    ASSERT_TRUE (waitForQueue());
    const auto id = sim.getPatchId (0);

    writeAsTheInstrumentGoes (0, targets, [&]
                              { return editor.setMorphRange (0, 0, ranged.location, ranged.module, ranged.parameter, -45); });

    // The instrument heard none of them.
    for (auto& t : targets)
        ASSERT_NE (instrumentValue (sim.getSlotPatch (0), t), t.value);

    bringBack();

    const auto after = sim.getSlotPatch (0);

    for (auto& t : targets)
        EXPECT_EQ (instrumentValue (after, t), t.value) << "module " << t.module << " parameter " << t.parameter;

    auto rangeOnInstrument = -1000;

    for (auto& m : after.morphs)
        if (m.location == ranged.location && m.module == ranged.module && m.parameter == ranged.parameter)
            rangeOnInstrument = m.range;

    EXPECT_EQ (rangeOnInstrument, -45);

    // Set again, not uploaded again.
    EXPECT_EQ (sim.getPatchId (0), id);
    expectSlotInstrumentEqual (0);
    EXPECT_FALSE (problems.all().contains ("could not be sent again")) << problems.all();
}

TEST_F (UnheardValues, QueuedWhileTheLinkWritesAnotherSlotsFrameAreSentAgainWithoutAQuestion)
{
    // The sender is held writing a request of slot B as the knobs of slot A
    // are turned: the values wait in the queue, leave at its next pass, and
    // the instrument goes before any reply confirms them. Like values written
    // at once, they are set again after the loss; the slot holds nothing the
    // musician has to choose about.
    const auto targets = pickTargets (0, 3);
    ASSERT_EQ (targets.size(), 3u);

    struct Hold
    {
        std::atomic<bool> armed { true }, holding { false };
        juce::WaitableEvent letGo;
    };

    auto hold = std::make_shared<Hold>();
    auto& sender = editor.protocol->getSender();
    sender.setHoldBeforeWrite ([hold] (const QORSendMessage& m)
                               {
                                   if (m.getSlot() != 1 || ! hold->armed.exchange (false))
                                       return;

                                   hold->holding = true;
                                   hold->letGo.wait (30000); });

    QORPatch::Ptr patchOfB;

    {
        const juce::ScopedLock sl (editor.lock);
        patchOfB = editor.synth->getSlot (1)->patch;
    }

    ASSERT_TRUE (editor.requestCurrentNotes (1, patchOfB));
    ASSERT_TRUE (waitUntil ([&]
                            { return hold->holding.load(); }));

    sim.setResponding (false);

    for (auto& t : targets)
        ASSERT_TRUE (editor.setParameterValue (0, 0, t.location, t.module, t.parameter, t.value));

    EXPECT_TRUE (sender.hasPendingFor (0)) << "the values were written at once, not queued";
    // Should the program end now, the slot counts as work the instrument lacks.
    EXPECT_TRUE (editor.isSlotEditUnconfirmed (0));
    hold->letGo.signal();
    waitForLoss();
    sender.setHoldBeforeWrite (nullptr);

    EXPECT_FALSE (editor.isSlotHoldingUnconfirmedEdits (0));
    bringBack();

    EXPECT_FALSE (editor.isSlotAwaitingChoice (0));
    const auto after = sim.getSlotPatch (0);

    for (auto& t : targets)
        EXPECT_EQ (instrumentValue (after, t), t.value) << "module " << t.module << " parameter " << t.parameter;

    expectSlotInstrumentEqual (0);
    EXPECT_FALSE (problems.all().contains ("could not be sent again")) << problems.all();
}

TEST_F (UnheardValues, AreNamedWhenTheSlotGotAnotherPatchMeanwhile)
{
    const auto targets = pickTargets (0, 2);
    ASSERT_EQ (targets.size(), 2u);

    writeAsTheInstrumentGoes (0, targets);

    // While it is away the instrument gets another patch in the slot (a new patch id).
    sim.setSlotPatch (0, sim.getSlotPatch (1));
    const auto replaced = sim.getSlotPatch (0);

    bringBack();

    // The other patch keeps its own values, and the musician hears of each value not sent.
    EXPECT_EQ (difference (sim.getSlotPatch (0), replaced).toStdString(), "");
    expectSlotInstrumentEqual (0);

    // Told right after the link counts as ready.
    EXPECT_TRUE (waitUntil ([this]
                            { return problems.all().contains ("could not be sent again"); }))
        << problems.all();
    const auto told = problems.all();

    for (auto& t : targets)
        EXPECT_TRUE (told.contains ("the value " + juce::String (t.value) + " of parameter " + juce::String (t.parameter + 1)))
            << told;
}

TEST_F (UnheardValues, AStoreInMemoryBeforeTheLossIsNamed)
{
    sim.setResponding (false);
    ASSERT_TRUE (editor.storePatchInMemory (0, 2, 7));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.connected.load(); },
                            30000));
    bringBack();

    EXPECT_FALSE (sim.getMemoryEntry (2, 7).used);
    // Named at the first reply that did not come, or once the link is back.
    EXPECT_TRUE (problems.all().contains ("in memory at bank 3, position 8")) << problems.all();
}

TEST_F (UnheardValues, ASelectionActivationOrStoreTheInstrumentLacksAfterTheReturnIsNamed)
{
    struct Case
    {
        const char* what;
        std::function<void()> asTheInstrumentGoes, whileAway;
        const char* told; // empty: nothing of the kind is told
    };

    const Case cases[] = {
        { "nothing set", [] {}, [] {}, "" },
        { "slot C selected", [this]
          { editor.selectSlot (2); },
          [] {}, "the selection of slot C (slot A is selected, as on the instrument)" },
        { "slot D switched on", [this]
          { editor.setSlotActive (3, true); },
          [] {}, "the active slots A, D (active now, as on the instrument: A)" },
        { "a store the instrument lost while away", [this]
          {
              // Stored and confirmed before the instrument goes.
              sim.setResponding (true);
              ASSERT_TRUE (editor.storePatchInMemory (0, 2, 7));
              ASSERT_TRUE (waitForQueue());
              ASSERT_TRUE (sim.getMemoryEntry (2, 7).used);
              sim.setResponding (false); },
          [this]
          { sim.clearMemory (2, 7); },
          "the patch stored in memory at bank 3, position 8 (the place reads unused)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto toldBefore = problems.get().size();
        sim.setResponding (false);
        c.asTheInstrumentGoes();
        waitForLoss();
        c.whileAway();
        bringBack();

        // The model is the instrument's again, and the musician hears what moved.
        {
            const juce::ScopedLock sl (editor.lock);
            EXPECT_EQ (editor.synth->selectedSlot, sim.getSettings().selectedSlot);

            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (editor.synth->getSlot (i)->active, sim.getSettings().slotActive[(size_t) i]) << "slot " << i;
        }

        const auto toldSince = [this, toldBefore]
        {
            const auto all = problems.get();
            juce::StringArray since;

            for (int i = toldBefore; i < all.size(); ++i)
                since.add (all[i]);

            return since.joinIntoString ("\n");
        };

        if (juce::String (c.told).isEmpty())
        {
            EXPECT_FALSE (toldSince().contains ("not on the instrument now that it is back")) << toldSince();
        }
        else
        {
            EXPECT_TRUE (waitUntil ([&]
                                    { return toldSince().contains ("These changes made before the link was lost are not on the "
                                                                   "instrument now that it is back: "
                                                                   + juce::String (c.told)); }))
                << toldSince();
        }
    }
}

TEST_F (UnheardValues, ValuesALaterReplyConfirmedAreLeftAlone)
{
    const auto targets = pickTargets (0, 1);
    ASSERT_EQ (targets.size(), 1u);
    const auto& t = targets[0];

    // Heard: the acknowledgement of the name written after it confirms it.
    ASSERT_TRUE (editor.setParameterValue (0, 0, t.location, t.module, t.parameter, t.value));
    ASSERT_TRUE (editor.setPatchName (0, "Confirmed"));
    ASSERT_TRUE (waitForQueue());
    ASSERT_EQ (instrumentValue (sim.getSlotPatch (0), t), t.value);

    sim.setResponding (false);
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.connected.load(); },
                            30000));
    sim.clearTrace();
    bringBack();

    // Nothing is sent again and nothing named: the instrument had heard it.
    for (auto& e : sim.getTrace())
        EXPECT_FALSE (e.fromSystem && e.bytes.size() > 5 && (e.bytes[2] & 0xF0) == 0x40 && e.bytes[5] == 0x40)
            << "a value was written again";

    EXPECT_FALSE (problems.all().contains ("could not be sent again")) << problems.all();
    EXPECT_EQ (instrumentValue (sim.getSlotPatch (0), t), t.value);
    expectSlotInstrumentEqual (0);
}

TEST_F (UnheardValues, AQueuedValueTheOutputDoesNotTakeIsNamed)
{
    const auto targets = pickTargets (0, 1);
    ASSERT_EQ (targets.size(), 1u);
    const auto& t = targets[0];

    // Queued behind the name, the value is written by the link's thread, to an output that is gone.
    sim.setReplyLatency (100.0);
    ASSERT_TRUE (editor.setPatchName (0, "Before the value"));
    ASSERT_TRUE (editor.setParameterValue (0, 0, t.location, t.module, t.parameter, t.value));
    editor.midi->closeDevice (false, 0);

    ASSERT_TRUE (waitUntil ([this]
                            { return problems.all().contains ("did not confirm these edits"); }))
        << problems.all();
}

TEST_F (UnheardValues, AMomentAwayWithoutLosingTheLinkSendsThemAgainAndReadsBackWhatWasNotConfirmed)
{
    const auto targets = pickTargets (0, 2);
    ASSERT_EQ (targets.size(), 2u);
    const auto& t = targets[0];
    const auto moved = targets[1].module;
    const auto heard = sim.getNumFramesReceivedOtherThanIdentify();
    const auto before = sim.getSlotPatch (0);

    // Away for a moment: the value and the move are written to an instrument that does not listen.
    sim.setResponding (false);
    ASSERT_TRUE (editor.setParameterValue (0, 0, t.location, t.module, t.parameter, t.value));
    ASSERT_TRUE (editor.moveModule (0, 0, QORSectionLocation::poly, moved, 30, 60));
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getNumFramesReceivedOtherThanIdentify() >= heard + 2 && sim.hasProcessedEverythingReceived(); }));
    sim.setResponding (true);

    // The move's acknowledgement never comes: the musician hears of it and the slot is read back.
    ASSERT_TRUE (waitUntil ([this]
                            { return problems.all().contains ("did not confirm these edits"); }))
        << problems.all();
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (0); }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_TRUE (editor.connected.load());

    // The value was written again; the move is not on the instrument, nor in the model.
    const auto after = sim.getSlotPatch (0);
    EXPECT_EQ (instrumentValue (after, t), t.value);
    EXPECT_EQ (after.area (QORSectionLocation::poly)->findModule (moved)->column,
               before.area (QORSectionLocation::poly)->findModule (moved)->column);
    expectSlotInstrumentEqual (0);
}

TEST_F (UnheardValues, ALateAcknowledgementOfAnotherSlotConfirmsNoneOfThem)
{
    // Frames that concern no slot are acknowledged as slot A's. A late
    // acknowledgement of a module renamed in slot B, whose wait was given up,
    // comes while one of them awaits its answer from an instrument that has
    // gone away.
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        const char* told;
    };

    const Case cases[] = {
        { "the global settings", [this]
          {
              const auto synth = editor.getSynth();
              QORSynthSettings settings;
              {
                  const juce::ScopedLock sl (editor.lock);
                  settings = QORSynthSettings::from (*synth);
              }
              settings.midiClockBpm = settings.midiClockBpm == 90 ? 91 : 90;
              ASSERT_TRUE (editor.setSynthSettings (synth.get(), settings, true));
          },
          "changing the global settings" },
        { "a slot selected", [this]
          { editor.selectSlot (2); },
          "selecting slot C" },
        { "the active slots", [this]
          { editor.setSlotActive (2, true); },
          "setting the active slots to A, C" },
    };

    const auto targets = pickTargets (3, (size_t) std::size (cases));
    ASSERT_EQ (targets.size(), std::size (cases));
    const auto renamed = pickTargets (1, 1);
    ASSERT_EQ (renamed.size(), 1u);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& t = targets[i];
        SCOPED_TRACE (c.what);
        const auto since = problems.get().size();

        qorsim::Fault late;
        late.kind = qorsim::Fault::Kind::delay;
        late.requestKind = 51; // a module renamed
        late.delayMs = 400.0;
        sim.addFault (late);
        ASSERT_TRUE (editor.renameModule (1, 0, renamed[0].location, renamed[0].module, "Late" + juce::String ((int) i)));
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.getNumPendingFaults() == 0; }));

        // The value leaves past the rename's wait, the other edit after it.
        sim.setResponding (false);
        ASSERT_TRUE (editor.setParameterValue (3, 0, t.location, t.module, t.parameter, t.value));
        c.edit();
        waitForLoss();
        ASSERT_NE (instrumentValue (sim.getSlotPatch (3), t), t.value);
        bringBack();

        // Neither was heard: the value is set again and the other edit is named.
        EXPECT_EQ (instrumentValue (sim.getSlotPatch (3), t), t.value);
        expectSlotInstrumentEqual (3);
        const auto told = problems.get();
        bool named = false;

        for (int p = (int) since; p < told.size(); ++p)
            named = named || told[p].contains (c.told);

        EXPECT_TRUE (named) << problems.all();

        // Slot B, read back after the rename, keeps the instrument's patch.
        if (editor.isSlotAwaitingChoice (1))
        {
            ASSERT_TRUE (editor.takeInstrumentPatch (1).wasOk());
        }

        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (1) && ! editor.isSlotAwaitingChoice (1); }));
        ASSERT_TRUE (waitForQueue());
    }
}
} // namespace

TEST_F (UnheardValues, OneTheMusicianSetAgainDuringTheConnectsReadsStaysAtTheNewerValue)
{
    // A value or morph range written just before the link is set up again or
    // lost is kept unheard and set again when the connect ends. Slot A is read
    // first: turned again while the other slots are read (here the link is
    // held before the first request of slot D's read), in the editor or on the
    // instrument's panel, the musician's newer word stands. The controls: the
    // older one was confirmed before the outage, and nothing is set again.
    enum class Outage
    {
        loss,
        reconnect
    };

    struct Case
    {
        const char* what;
        Outage outage;
        bool range, olderConfirmed, onThePanel;
    };

    const Case cases[] = {
        { "a value, reconnected", Outage::reconnect, false, false, false },
        { "a value, lost", Outage::loss, false, false, false },
        { "a morph range, lost", Outage::loss, true, false, false },
        { "a morph range, reconnected", Outage::reconnect, true, false, false },
        { "a value turned on the panel, lost", Outage::loss, false, false, true },
        { "a morph range changed on the panel, lost", Outage::loss, true, false, true },
        { "control: a value confirmed before the loss", Outage::loss, false, true, false },
        { "control: a morph range confirmed before the reconnect", Outage::reconnect, true, true, false },
    };

    // A value with room for three values, and a morph-assigned parameter, confirmed.
    Target valued, ranged;
    int minimum = 0;

    {
        const juce::ScopedLock sl (editor.lock);
        auto found = 0;

        for (auto* m : editor.synth->getSlot (0)->patch->getSection (QORSectionLocation::poly)->modules)
            for (auto* p : m->parameters)
                if (found < 2 && p->maximum - p->minimum >= 3 && p->maximum <= 127 && p->morphGroup == QORMorphMap::noGroup)
                {
                    (found++ == 0 ? valued : ranged) = { QORSectionLocation::poly, m->index, p->number, 0, m->name };
                    minimum = found == 1 ? p->minimum : minimum;
                }

        ASSERT_EQ (found, 2);
    }

    ASSERT_TRUE (editor.addMorphAssignment (0, 0, ranged.location, 2, ranged.module, ranged.parameter));
    ASSERT_TRUE (waitForQueue());

    auto onInstrument = [this] (const Case& c, const Target& t)
    {
        const auto patch = sim.getSlotPatch (0);

        if (! c.range)
            return instrumentValue (patch, t);

        for (auto& m : patch.morphs)
            if (m.location == t.location && m.module == t.module && m.parameter == t.parameter)
                return m.range;

        return -1000;
    };

    auto inModel = [this] (const Case& c, const Target& t)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* p = editor.synth->getSlot (0)->patch->findParameter (t.location, t.module, t.parameter);
        return p == nullptr ? -1000 : c.range ? p->morphRange
                                              : p->value;
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        const auto& t = c.range ? ranged : valued;

        // Two values the parameter does not hold, the older and the newer.
        const auto now = inModel (c, t);
        int older, newer;

        if (c.range)
        {
            older = 20 + (int) i;
            newer = -30 - (int) i;
        }
        else
        {
            older = now == minimum ? minimum + 1 : minimum;
            newer = now == minimum + 2 || older == minimum + 2 ? minimum + 3 : minimum + 2;
        }

        auto set = [&] (int v)
        {
            return c.range ? editor.setMorphRange (0, 0, t.location, t.module, t.parameter, v)
                           : editor.setParameterValue (0, 0, t.location, t.module, t.parameter, v);
        };

        if (c.olderConfirmed)
        {
            // Confirmed by the answer to a request written after it.
            ASSERT_TRUE (set (older));
            ASSERT_TRUE (editor.requestCurrentNotes (0, editor.getSlotPatch (0)));
            ASSERT_TRUE (waitForQueue());
            ASSERT_EQ (onInstrument (c, t), older);
            sim.setResponding (false);
        }
        else
        {
            sim.setResponding (false);
            ASSERT_TRUE (set (older));
        }

        if (c.outage == Outage::reconnect)
            editor.resetConnection();
        else
            waitForLoss();

        SenderHold hold;
        hold.arm (editor.protocol->getSender(), [] (const QORSendMessage& m)
                  { return m.getSlot() == 3 && m.readsSlot(); });
        sim.setResponding (true);
        ASSERT_TRUE (waitUntil ([&]
                                { return hold.isHolding() && ! editor.isSlotBeingRead (0); }))
            << "slot A was not read before slot D";

        if (! c.onThePanel)
        {
            ASSERT_TRUE (set (newer));
        }
        else
        {
            if (c.range)
                sim.changeMorphRange (0, t.location, t.module, t.parameter, newer);
            else
                sim.turnKnob (0, t.location, t.module, t.parameter, newer);

            ASSERT_TRUE (waitUntil ([&]
                                    { return inModel (c, t) == newer; }));
        }

        hold.letGo();
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.ready.load(); },
                                30000));
        ASSERT_TRUE (waitForQueue());

        EXPECT_EQ (onInstrument (c, t), newer);
        EXPECT_EQ (inModel (c, t), newer);
        expectSlotInstrumentEqual (0);
        EXPECT_FALSE (problems.all().contains ("could not be sent again")) << problems.all();
    }
}
