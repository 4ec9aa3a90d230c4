#include "EditTestFixture.h"

#include "editor/QORSynthSettings.h"

/*  Answers the link waits for, lost, cut or damaged by the simulated
    instrument: the report of a load from memory, the global settings asked
    for at a connect, the answer to a store or a delete in memory. The link asks
    again or drops what no longer fits, and the musician hears of what it
    could not mend, named by what they did.
*/
using namespace edittest;

namespace
{
using Kind = qorsim::Fault::Kind;

// The first record kinds of the requests whose answers are hit.
constexpr int settingsRequest = 0x02, loadRequest = 0x0A, storeRequest = 0x0B, deleteRequest = 0x0C, morphMapRequest = 0x66,
              endOfUploadRequest = 0x70;

class AnswerFaults : public EditorWithInstrument
{
protected:
    void SetUp() override { editor.addListener (&problems); }

    void TearDown() override
    {
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    void addFault (Kind kind, int requestKind, int count = 1)
    {
        qorsim::Fault fault;
        fault.kind = kind;
        fault.requestKind = requestKind;
        fault.count = count;
        sim.addFault (fault);
    }

    /** Every fault has hit, the queue is empty and no slot is being read. */
    bool settles()
    {
        return waitUntil ([this]
                          { return sim.getNumPendingFaults() == 0; })
               && waitForQueue (20000) && waitUntil ([this]
                                                     {
                                                         for (int s = 0; s < 4; ++s)
                                                             if (editor.isSlotBeingRead (s))
                                                                 return false;
                                                         return true; });
    }

    /** Every slot holds one real patch and memory place 0/4 another (loaded), then the link is set up. */
    void connectWithAPatchToLoad (qorsim::Patch& loaded)
    {
        const auto& files = realPatchFiles();
        ASSERT_GE (files.size(), 2);
        putPatchFilesInSlots ([&files] (int)
                              { return files[0]; });
        juce::String error;
        ASSERT_TRUE (qorsim::loadPatchFile (files[1], loaded, error)) << error;
        sim.setMemoryPatch (0, 4, loaded);
        connect();
    }

    /** The first thing told since `since` that contains the text (empty when none). */
    juce::String toldSince (int since, const juce::String& text)
    {
        const auto all = problems.get();

        for (int i = since; i < all.size(); ++i)
            if (all[i].contains (text))
                return all[i];

        return {};
    }

    ProblemListener problems;
};

//==============================================================================
TEST_F (AnswerFaults, EditsQueuedBehindALoadWhoseReportIsLostNeverReachTheLoadedPatch)
{
    qorsim::Patch loaded;
    ASSERT_NO_FATAL_FAILURE (connectWithAPatchToLoad (loaded));

    // A module of the old patch with a parameter, as the musician sees it.
    int id = 0, location = 1, module = -1, parameter = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        const auto& slot = *editor.synth->getSlot (2);
        id = slot.patchId;

        for (auto* m : slot.patch->getSection (location)->modules)
            if (! m->parameters.isEmpty())
            {
                module = m->index;
                parameter = m->parameters[0]->number;
                break;
            }
    }
    ASSERT_GE (module, 0);

    // The report of the load is lost; the musician goes on editing the patch
    // still shown, and the edits wait behind the load.
    addFault (Kind::drop, loadRequest);
    ASSERT_TRUE (editor.loadPatchFromMemory (2, 0, 4));
    ASSERT_TRUE (editor.moveModule (2, id, location, module, 3, 7));
    ASSERT_TRUE (editor.addMorphAssignment (2, id, location, 1, module, parameter));
    ASSERT_TRUE (settles());

    // The instrument holds the loaded patch as it was stored, and the model
    // is it; the fixture's end checks no edit came with the old patch id.
    EXPECT_EQ (difference (loaded, sim.getSlotPatch (2)).toStdString(), "");
    expectSlotInstrumentEqual (2);

    const auto told = toldSince (0, "were not sent");
    EXPECT_TRUE (told.contains ("a module move for slot C") && told.contains ("a morph assignment for slot C"))
        << problems.all();
}

//==============================================================================
TEST_F (AnswerFaults, ALoadWhoseReportIsLostIsNotAnsweredByAnotherSlotsReport)
{
    qorsim::Patch loaded;
    ASSERT_NO_FATAL_FAILURE (connectWithAPatchToLoad (loaded));

    // The report of the load into slot D is lost, and while the load waits a
    // copy of an earlier report of slot C comes (a merger, a loop): it names
    // another slot, so the load is still unanswered, and slot D is read back.
    addFault (Kind::drop, loadRequest);
    ASSERT_TRUE (editor.loadPatchFromMemory (3, 0, 4));
    ASSERT_TRUE (waitUntil ([this]
                            {
                                for (auto& e : sim.getTrace())
                                    if (e.fromSystem && e.bytes.size() > 6 && e.bytes[5] == loadRequest)
                                        return true;
                                return false; }));
    sim.sendStrayFrame (qorsim::frames::newPatchInSlot (true, 2, sim.getPatchId (2)));
    ASSERT_TRUE (settles());

    EXPECT_EQ (difference (loaded, sim.getSlotPatch (3)).toStdString(), "");
    expectSlotInstrumentEqual (3);
    EXPECT_EQ (editor.protocol->getSender().getPatchId (3), sim.getPatchId (3));
}

//==============================================================================
TEST_F (AnswerFaults, SettingsWhoseAnswerIsLostOrDamagedAreAskedAgainOrTheMusicianIsTold)
{
    struct Case
    {
        const char* name;
        Kind kind;
        int times;
        bool read;
    };

    const Case cases[] = {
        { "lost", Kind::drop, 1, true },
        { "cut", Kind::truncate, 1, true },
        { "damaged", Kind::corrupt, 1, true },
        { "lost twice", Kind::drop, 2, false },
        { "damaged twice", Kind::corrupt, 2, false },
    };

    auto settings = sim.getSettings();
    settings.midiClockBpm = 133;
    settings.name = "Stage Left";
    settings.maxVelocityScale = 100;
    sim.setSettings (settings);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto since = problems.get().size();
        addFault (c.kind, settingsRequest, c.times);
        connect();
        ASSERT_TRUE (settles());

        const auto synth = editor.getSynth();
        QORSynthSettings held;
        {
            const juce::ScopedLock sl (editor.lock);
            held = QORSynthSettings::from (*synth);
        }

        const auto told = toldSince (since, "global settings could not be read");

        if (c.read)
        {
            EXPECT_EQ (held.midiClockBpm, 133);
            EXPECT_EQ (held.name, "Stage Left");
            EXPECT_TRUE (told.isEmpty()) << told;

            // The settings panel sends the whole set back: the instrument takes it.
            held.masterTune = 12;
            EXPECT_TRUE (editor.setSynthSettings (synth.get(), held, true)) << problems.all();
            ASSERT_TRUE (waitForQueue());
            EXPECT_EQ (sim.getSettings().midiClockBpm, 133);
        }
        else
        {
            EXPECT_TRUE (told.isNotEmpty()) << problems.all();

            // Nothing of the instrument's is in the model: a change is refused
            // for that reason, not for the empty values, and nothing is sent.
            EXPECT_TRUE (editor.areSynthSettingsUnread());
            const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
            held.masterTune = 12;
            EXPECT_FALSE (editor.setSynthSettings (synth.get(), held, true));
            EXPECT_FALSE (editor.sendSynthSettings (synth.get()));
            EXPECT_TRUE (getLog().joinIntoString ("\n").contains (
                "edit refused: changing the global settings: the instrument's global settings could not be read"));
            ASSERT_TRUE (settles());
            EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);

            // Settings changed on the instrument's panel bring them in.
            sim.changeSettingsOnPanel (settings);
            ASSERT_TRUE (waitUntil ([this]
                                    { return ! editor.areSynthSettingsUnread(); }));
        }
    }
}

TEST_F (AnswerFaults, SettingsThatComeAfterTheyWereGivenUpAreTakenUnderWhatChangedSince)
{
    // The answer to the settings asked for at the connect comes after the
    // link gave it up (its copy placed here once the musician was told). What
    // changed before it arrived is newer than it, and stays.
    enum class First
    {
        nothing,
        panelSettings, // settings changed on the instrument's panel
        panelSlots,    // a slot selected and one switched on on the panel
        musicianSlots  // the same, by the musician
    };

    struct Case
    {
        const char* name;
        First first;
    };

    const Case cases[] = {
        { "the late answer alone", First::nothing },
        { "the late answer after settings changed on the panel", First::panelSettings },
        { "the late answer after slots chosen on the panel", First::panelSlots },
        { "the late answer after the musician chose slots", First::musicianSlots },
    };

    auto asked = sim.getSettings();
    asked.midiClockBpm = 133;
    asked.name = "Stage Left";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sim.setSettings (asked);
        const auto since = problems.get().size();
        addFault (Kind::drop, settingsRequest, 2);
        connect();
        ASSERT_TRUE (settles());
        ASSERT_TRUE (toldSince (since, "global settings could not be read").isNotEmpty()) << problems.all();
        ASSERT_TRUE (editor.areSynthSettingsUnread());

        if (c.first == First::panelSettings)
        {
            auto panel = asked;
            panel.midiClockBpm = 150;
            panel.name = "Panel";
            sim.changeSettingsOnPanel (panel);
            ASSERT_TRUE (waitUntil ([this]
                                    { return ! editor.areSynthSettingsUnread(); }));
        }

        if (c.first == First::panelSlots)
        {
            sim.activateSlotsOnPanel ({ { true, false, false, true } });
            sim.selectSlotOnPanel (2);
            ASSERT_TRUE (waitUntil ([this]
                                    {
                                        const juce::ScopedLock sl (editor.lock);
                                        return editor.synth->selectedSlot == 2 && editor.synth->getSlot (3)->active; }));
        }

        if (c.first == First::musicianSlots)
        {
            editor.setSlotActive (3, true);
            editor.selectSlot (2);
            ASSERT_TRUE (waitForQueue());
            ASSERT_EQ (sim.getSettings().selectedSlot, 2);
        }

        sim.sendStrayFrame (qorsim::frames::settingsDump (asked));

        // An answered edit behind it: the late answer has been handled.
        ASSERT_TRUE (editor.setPatchName (0, "Behind " + juce::String (&c - cases)));
        ASSERT_TRUE (waitForQueue());

        QORSynthSettings model;
        {
            const juce::ScopedLock sl (editor.lock);
            model = QORSynthSettings::from (*editor.synth);
        }

        EXPECT_FALSE (editor.areSynthSettingsUnread());
        EXPECT_EQ (model.midiClockBpm, sim.getSettings().midiClockBpm);
        EXPECT_EQ (model.name, sim.getSettings().name);

        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (editor.synth->selectedSlot, sim.getSettings().selectedSlot);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (editor.synth->getSlot (i)->active, sim.getSettings().slotActive[(size_t) i]) << "slot " << i;

        if (c.first == First::panelSlots || c.first == First::musicianSlots)
        {
            EXPECT_EQ (editor.synth->selectedSlot, 2);
            EXPECT_TRUE (editor.synth->getSlot (3)->active);
        }
    }
}

//==============================================================================
TEST_F (AnswerFaults, APlaceWhoseStoreOrDeleteAnswerIsDamagedIsAskedAgainAndShowsWhatItHolds)
{
    connectWithRealPatches();

    struct Case
    {
        const char* name;
        Kind kind;
        bool store;
        int position;
        bool heldAnother, behindAnEdit;
    };

    const Case cases[] = {
        { "store page damaged, the place free", Kind::corrupt, true, 5, false, false },
        { "store page cut, the place holding another patch", Kind::truncate, true, 6, true, false },
        { "store page damaged, the store waiting behind an edit", Kind::corrupt, true, 7, true, true },
        { "delete answer damaged", Kind::corrupt, false, 8, true, false },
        { "delete answer cut", Kind::truncate, false, 9, true, false },
    };

    constexpr int bank = 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.heldAnother)
            sim.setMemoryPatch (bank, c.position, sim.getSlotPatch (1));

        // The browser knows what the place held before.
        editor.resetConnection();
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.ready.load(); },
                                30000));

        addFault (c.kind, c.store ? storeRequest : deleteRequest);

        if (c.behindAnEdit)
        {
            ASSERT_TRUE (editor.setPatchName (0, "Stored Name"));
        }

        ASSERT_TRUE (c.store ? editor.storePatchInMemory (0, bank, c.position) : editor.deletePatchFromMemory (bank, c.position));
        ASSERT_TRUE (settles());

        const auto held = sim.getMemoryEntry (bank, c.position);
        const auto expected = held.used ? held.patch.name : juce::String();
        ASSERT_EQ (held.used, c.store);

        const auto shown = [this, position = c.position]
        {
            const juce::ScopedLock sl (editor.lock);
            const auto* entry = editor.synth->getPatchListEntry (bank, position);
            return entry != nullptr && entry->used ? entry->name : juce::String();
        };

        EXPECT_TRUE (waitUntil ([&]
                                { return shown() == expected; },
                                5000))
            << "shown: \"" << shown() << "\", held: \"" << expected << "\"";
    }
}

//==============================================================================
TEST_F (AnswerFaults, EditsGivenUpAreNamedByWhatTheMusicianDid)
{
    connectWithRealPatches();

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        bool away;
        const char* named;
    };

    const Case cases[] = {
        { "slots activated", [this]
          { editor.setSlotActive (2, true); },
          true, "setting the active slots to A, C" },
        { "notes asked for", [this]
          { editor.requestCurrentNotes (0, editor.getSlotPatch (0)); },
          true, "asking for the current notes of slot A" },
        { "global settings changed", [this]
          {
              const auto synth = editor.getSynth();
              QORSynthSettings settings;
              {
                  const juce::ScopedLock sl (editor.lock);
                  settings = QORSynthSettings::from (*synth);
              }
              settings.midiClockBpm = 90;
              editor.setSynthSettings (synth.get(), settings, true);
          },
          true, "changing the global settings." },
        { "the end of an upload unanswered", [this]
          {
              addFault (Kind::drop, endOfUploadRequest);
              editor.loadPatchFile (1, realPatchFiles()[2].getFullPathName());
          },
          false, "sending a patch to slot B" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto since = problems.get().size();

        if (c.away)
            sim.setResponding (false);

        c.edit();
        EXPECT_TRUE (waitUntil ([&]
                                { return toldSince (since, c.named).isNotEmpty(); },
                                5000))
            << problems.all();

        // Back only once the link knows it was lost, so that the reads of
        // its reconnect are over before the next case.
        if (c.away)
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return ! editor.connected.load(); },
                                    10000));
            sim.setResponding (true);
        }

        ASSERT_TRUE (waitUntil ([this]
                                { return editor.ready.load() && editor.connected.load(); },
                                30000));
        ASSERT_TRUE (settles());

        EXPECT_TRUE (toldSince (since, " request").isEmpty()) << problems.all();
        EXPECT_TRUE (toldSince (since, "slot 10").isEmpty()) << problems.all();
    }
}

TEST_F (AnswerFaults, AReadReplacedByANewerOneIsNotTakenForTheMusiciansEdit)
{
    connectWithRealPatches();
    sim.setMemoryPatch (0, 4, sim.getSlotPatch (0));
    sim.setMemoryPatch (0, 5, sim.getSlotPatch (1));

    // A read of slot C waits for an answer that never comes when a newer
    // patch is loaded on the panel: the newer read replaces it.
    addFault (Kind::drop, morphMapRequest);
    sim.loadPatchOnPanel (2, 0, 4);
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.getNumPendingFaults() == 0; }));
    sim.loadPatchOnPanel (2, 0, 5);
    ASSERT_TRUE (settles());

    expectSlotInstrumentEqual (2);
    EXPECT_TRUE (toldSince (0, "did not confirm").isEmpty()) << problems.all();
}
} // namespace
