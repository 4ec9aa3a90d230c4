#include "EditorTestHelpers.h"

#include "helpers/RealPatches.h"
#include "link/QOREditMessages.h"

#include <thread>

/*  The editor core against the simulated instrument, with the real threads:
    the connect sequence, every report the instrument's panel sends, a lost
    link that comes back, a reconnect, and replies that come twice or for a
    patch the slot no longer holds. After each, the model equals the
    instrument's own state.
*/
using namespace editortest;
using namespace qorsim;

namespace
{
const char* const slotFiles[] = {
    "nord-modular-book/CS40M.pch",
    "nordmicromodular/8VoicePiano.pch",
    "nord-modular-book/Arp2600.pch",
    "nord-modular-book/EmotiveStrings.pch",
};

class EditorLink : public LinkedEditor
{
protected:
    void SetUp() override
    {
        for (int slot = 0; slot < 4; ++slot)
            sim.setSlotPatch (slot, realPatch (slotFiles[slot]));

        sim.setMemoryPatch (2, 3, realPatch ("nordmicromodular/4pete.pch"));
        sim.setMemoryPatch (4, 5, realPatch ("nord-modular-book/909Snare.pch"));
    }

    bool becomes (const std::function<bool()>& condition) { return waitUntil (condition, 10000); }
};
} // namespace

TEST_F (EditorLink, ConnectingReadsEverySlotAndTellsTheListenersOnce)
{
    Settings s;
    s.name = "Studio NM";
    s.masterTune = 0xC8;
    s.selectedSlot = 2;
    sim.setSettings (s);

    ASSERT_TRUE (connect());

    EXPECT_TRUE (allSlotsMatch());
    EXPECT_EQ (listener.get(), std::vector<bool> { true });
    EXPECT_TRUE (editor->connected.load());

    const juce::ScopedLock sl (editor->lock);
    EXPECT_EQ (editor->synth->name, "Studio NM");
    EXPECT_EQ (editor->synth->masterTune, -56);
    EXPECT_EQ (editor->synth->selectedSlot, 2);
    EXPECT_TRUE (editor->synth->getPatchListEntry (2, 3)->used);

    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_FALSE (editor->isSlotBeingRead (slot));
        EXPECT_EQ (editor->synth->getSlot (slot)->patchId, sim.getPatchId (slot));
    }
}

TEST_F (EditorLink, EveryReportOfThePanelLandsInTheModel)
{
    ASSERT_TRUE (connect());
    const auto cs40m = sim.getSlotPatch (0);

    // A knob turned, on a parameter held by a front-panel knob: the host follows.
    int knob = 0;

    while (! cs40m.knobs[(size_t) knob].assigned)
        ++knob;

    const auto k = cs40m.knobs[(size_t) knob];
    sim.turnKnob (0, k.location, k.module, k.parameter, 77);
    EXPECT_TRUE (becomes ([&]
                          { return slotMatches (0); }));
    EXPECT_TRUE (becomes ([&]
                          { return ! delegate.get().empty(); }));
    EXPECT_TRUE (delegate.get().front() == (RecordingDelegate::Call { 0, knob, 77 }));

    const auto& morph = cs40m.morphs.at (0);
    sim.changeMorphRange (0, morph.location, morph.module, morph.parameter, -56);
    EXPECT_TRUE (becomes ([&]
                          { return slotMatches (0); }));

    sim.renamePatchOnPanel (2, "Renamed");
    EXPECT_TRUE (becomes ([&]
                          { return patchOf (*editor, 2).name == "Renamed"; }));
    EXPECT_TRUE (slotMatches (2));

    sim.selectSlotOnPanel (3);
    EXPECT_TRUE (becomes ([&]
                          { return inModel ([] (const QORSynth& s)
                                            { return s.selectedSlot == 3; }); }));

    sim.activateSlotsOnPanel ({ { true, false, true, true } });
    EXPECT_TRUE (becomes ([&]
                          { return inModel ([] (const QORSynth& s)
                                            { return s.getSlot (3)->active && ! s.getSlot (1)->active; }); }));

    Settings settings;
    settings.name = "From the panel";
    settings.midiChannels = { { 9, 10, 11, 12 } };
    sim.changeSettingsOnPanel (settings);
    EXPECT_TRUE (becomes ([&]
                          { return inModel ([] (const QORSynth& s)
                                            { return s.name == "From the panel"; }); }));
    EXPECT_EQ (inModel ([] (const QORSynth& s)
                        { return s.getSlot (3)->midiChannel; }),
               12);

    // A patch loaded on the panel: the slot gets a new patch object and is read again.
    const auto before = editor->getSlotPatch (1);
    sim.loadPatchOnPanel (1, 4, 5);
    EXPECT_TRUE (becomes ([&]
                          { return editor->getSlotPatch (1) != before && slotMatches (1); }));
    EXPECT_EQ (inModel ([] (const QORSynth& s)
                        { return s.selectedSlot; }),
               1);

    // Lights for the patch in slot A.
    const auto keys = editor->getSlotPatch (0)->ledModuleKeys.size();

    if (keys > 0)
    {
        sim.sendLights (0, 0, 0, std::vector<int> (20, 2));
        EXPECT_TRUE (becomes ([&]
                              {
                                  const juce::ScopedLock sl (editor->lock);
                                  auto& p = *editor->synth->getSlot (0)->patch;
                                  auto key = p.ledModuleKeys[0];
                                  return p.findModule ((key & 0x100) != 0 ? 1 : 0, key & 0xFF)->ledValue == 2; }));
    }

    EXPECT_TRUE (allSlotsMatch());
}

TEST_F (EditorLink, ALostLinkIsToldAndTheInstrumentIsReadAgainWhenItComesBack)
{
    ASSERT_TRUE (connect());
    const auto firstModel = editor->getSynth();

    sim.setResponding (false);
    ASSERT_TRUE (becomes ([&]
                          { return listener.get().size() == 2; }));
    EXPECT_EQ (listener.get(), (std::vector<bool> { true, false }));
    EXPECT_FALSE (editor->connected.load());
    EXPECT_FALSE (editor->ready.load());

    // What changed on the instrument meanwhile is read when it answers again.
    sim.setSlotPatch (3, realPatch ("nordmicromodular/4pete.pch"));
    sim.setResponding (true);

    ASSERT_TRUE (waitUntil ([&]
                            { return listener.get().size() == 3; },
                            30000));
    EXPECT_EQ (listener.get(), (std::vector<bool> { true, false, true }));
    EXPECT_NE (editor->getSynth(), firstModel);
    EXPECT_TRUE (allSlotsMatch());
}

TEST_F (EditorLink, AReconnectBuildsANewModelAndTellsNobodyUntilReady)
{
    ASSERT_TRUE (connect());
    const auto firstModel = editor->getSynth();
    auto* firstProtocol = editor->protocol.get();

    sim.setSlotPatch (2, realPatch ("nord-modular-book/909Snare.pch"));
    editor->resetConnection();

    EXPECT_NE (editor->getSynth(), firstModel);
    EXPECT_NE (editor->protocol.get(), firstProtocol);
    EXPECT_EQ (listener.get(), std::vector<bool> { true });

    // The link is marked ready before its listeners are told, on the sender thread.
    ASSERT_TRUE (becomes ([&]
                          { return editor->ready.load() && listener.get().size() >= 2; }));
    EXPECT_EQ (listener.get(), (std::vector<bool> { true, true }));
    EXPECT_TRUE (allSlotsMatch());

    // The retired model still holds what was read into it.
    EXPECT_EQ (patchFromModel (*firstModel->getSlot (0)->patch), sim.getSlotPatch (0));
}

TEST_F (EditorLink, RepliesThatComeTwiceAddNothingTwice)
{
    for (int kind : { 0x4B, 0x53, 0x66, 0x63, 0x61 })
        sim.addFault ({ Fault::Kind::duplicate, kind, 0, 4 });

    ASSERT_TRUE (connect());
    EXPECT_TRUE (allSlotsMatch());

    // The second copy answers no request: the link leaves it out.
    EXPECT_GT (logLines.count ("that no sent message awaits"), 0);
}

TEST_F (EditorLink, NewPatchesOnThePanelDuringReadsAndQueuedEdits)
{
    ASSERT_TRUE (connect());

    // Replies come slowly, so that the second load lands while the first read
    // is under way and the edits are still queued.
    sim.setReplyLatency (15.0);

    for (int i = 0; i < 6; ++i)
    {
        QORSendMessage::Ptr m (new QORMoveModuleMessage());
        auto& move = static_cast<QORMoveModuleMessage&> (*m);
        move.setSlot (2);
        move.setLocation (1);
        move.setModule (sim.getSlotPatch (2).poly.modules.at (0).index);
        move.setColumn (0);
        move.setRow (40 + i);
        editor->protocol->getSender().enqueue (m);
    }

    sim.loadPatchOnPanel (2, 2, 3);
    ASSERT_TRUE (waitUntil ([&]
                            { return editor->isSlotBeingRead (2); }));
    sim.loadPatchOnPanel (2, 4, 5);

    EXPECT_TRUE (waitUntil ([&]
                            { return ! editor->isSlotBeingRead (2)
                                     && editor->protocol->getSender().getNumQueued() == 0; },
                            30000));
    EXPECT_TRUE (slotMatches (2));
    EXPECT_EQ (inModel ([] (const QORSynth& s)
                        { return s.getSlot (2)->patchId; }),
               sim.getPatchId (2));
    EXPECT_TRUE (allSlotsMatch());
}

TEST_F (EditorLink, ASlotReadThatLosesItsParseFinishedReplyStillEnds)
{
    ASSERT_TRUE (connect());
    sim.addFault ({ Fault::Kind::drop, 0x70, 0, 1 });
    sim.loadPatchOnPanel (1, 2, 3);

    // The slot is read again after the incomplete read: it ends, whole.
    EXPECT_TRUE (waitUntil ([&]
                            { return logLines.count ("read incompletely") > 0 && ! editor->isSlotBeingRead (1)
                                     && editor->protocol->getSender().getNumQueued() == 0; },
                            30000))
        << "the slot would refuse every edit";
    EXPECT_FALSE (editor->isSlotIncomplete (1));
    EXPECT_TRUE (slotMatches (1));

    sim.renamePatchOnPanel (1, "After The Read");
    EXPECT_TRUE (waitUntil ([&]
                            { return patchOf (*editor, 1).name == "After The Read"; }))
        << "the panel's reports would be ignored";
}

TEST_F (EditorLink, TheOneSlotInstrumentReadsSlotAOnly)
{
    Identity micro;
    micro.model = 2;
    sim.setIdentity (micro);

    ASSERT_TRUE (connect());
    EXPECT_TRUE (slotMatches (0));
    EXPECT_EQ (inModel ([] (const QORSynth& s)
                        { return s.model; }),
               2);

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE (editor->isSlotBeingRead (slot));
}

TEST_F (EditorLink, SlotSelectionAndActivationReachTheInstrument)
{
    ASSERT_TRUE (connect());

    editor->setSlotActive (0, true);
    editor->setSlotActive (1, false);
    editor->setSlotActive (2, true);
    editor->setSlotActive (3, true); // A and C active, then D: the mask 1011
    editor->selectSlot (2);

    EXPECT_TRUE (becomes ([&]
                          {
                              const auto s = sim.getSettings();
                              return s.slotActive == std::array<bool, 4> { { true, false, true, true } } && s.selectedSlot == 2; }));

    const auto model = editor->getSynth();
    const juce::ScopedLock sl (editor->lock);
    EXPECT_EQ (model->selectedSlot, 2);
    EXPECT_TRUE (model->getSlot (3)->active);
}

TEST_F (EditorLink, ASlotClickedWhileTheSettingsAreReadEndsSelectedInTheModelAndOnTheInstrument)
{
    // The instrument starts on slot A with A alone active.
    ASSERT_TRUE (connect());

    const struct
    {
        const char* name;
        int slot;
        bool switchOn; // a click on an inactive slot switches it on first
        std::array<bool, 4> activeAfter;
    } clicks[] = {
        { "an inactive slot switched on and selected", 2, true, { { true, false, true, false } } },
        { "an active slot selected", 0, false, { { true, false, true, false } } },
        { "another inactive slot switched on and selected", 3, true, { { true, false, true, true } } },
    };

    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.name);

        // The settings' answer, which names the slot selected and the active
        // ones, is held back: the click comes after the instrument has been
        // asked and before its answer is in.
        qorsim::Fault late;
        late.kind = qorsim::Fault::Kind::delay;
        late.requestKind = 0x02;
        late.delayMs = 800.0;
        sim.addFault (late);

        editor->resetConnection();
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.getNumPendingFaults() == 0; }));

        if (click.switchOn)
            editor->setSlotActive (click.slot, true);

        editor->selectSlot (click.slot);

        ASSERT_TRUE (waitUntil ([this]
                                { return editor->ready.load() && linkCaughtUp (*editor, sim, *device); },
                                30000));

        const auto onInstrument = sim.getSettings();
        EXPECT_EQ (onInstrument.selectedSlot, click.slot);
        EXPECT_EQ (onInstrument.slotActive, click.activeAfter);

        EXPECT_EQ (inModel ([] (const QORSynth& s)
                            { return s.selectedSlot; }),
                   click.slot);
        EXPECT_EQ (inModel ([] (const QORSynth& s)
                            {
                                std::array<bool, 4> active {};
                                for (int i = 0; i < 4; ++i)
                                    active[(size_t) i] = s.getSlot (i)->active;
                                return active; }),
                   click.activeAfter);
    }
}

TEST_F (EditorLink, AnOldModelHeldOnOneThreadOutlivesAReconnectOnAnother)
{
    ASSERT_TRUE (connect());
    std::atomic<bool> done { false };
    std::atomic<int> oldModelsRead { 0 };

    // A view: reads the current model under the lock, and keeps reading the one it
    // held without the lock once a reconnect has replaced it.
    QORSynth::Ptr first = editor->getSynth();

    std::thread view ([&]
                      {
                          QORSynth::Ptr held = std::move (first);

                          while (! done)
                          {
                              auto current = editor->getSynth();

                              if (current != held)
                              {
                                  int modules = 0;

                                  for (int slot = 0; slot < 4; ++slot)
                                      modules += held->getSlot (slot)->patch->polySection.modules.size();

                                  oldModelsRead += modules >= 0 ? 1 : 0;
                                  held = current;
                              }

                              {
                                  const juce::ScopedLock sl (editor->lock);
                                  juce::ignoreUnused (current->getSlot (0)->patch->name.length());
                              }

                              // Leaves the lock to the link's threads on a loaded machine.
                              std::this_thread::yield();
                          } });

    // The view stops and is joined however the test ends.
    struct StopView
    {
        std::atomic<bool>& done;
        std::thread& view;
        ~StopView()
        {
            done = true;
            view.join();
        }
    } stopView { done, view };

    for (int i = 0; i < 3; ++i)
    {
        editor->resetConnection();
        // A whole connect, every slot read at the link's pace, on a machine that
        // may be running many tests at once.
        ASSERT_TRUE (waitUntil ([&]
                                { return editor->ready.load(); },
                                60000));
        ASSERT_TRUE (becomes ([&]
                              { return oldModelsRead.load() > i; }));
    }

    EXPECT_TRUE (allSlotsMatch());
}
