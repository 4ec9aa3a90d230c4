#include "EditTestFixture.h"

#include "link/QOREditMessages.h"
#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include <algorithm>
#include <thread>

/*  Edits whose replies go astray: the simulated instrument loses, corrupts or
    cuts the acknowledgement of one packet of an upload. The model, the patch
    id and the instrument must agree again afterwards, and the musician is told.
*/
using namespace edittest;

namespace
{
// How many packets the upload of a patch file takes (0 when it cannot be read).
int packetsOf (const juce::File& file)
{
    const auto result = readPatchFile (file);
    EXPECT_TRUE (result.wasOk()) << result.error;
    return result.wasOk() ? (int) QORPatchEncoder (*result.patch).encodePatch().size() : 0;
}

class UploadFaults : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        connect();
        editor.addListener (&problems);
    }

    void TearDown() override
    {
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    ProblemListener problems;

    /** Waits until every fault has hit a reply, the queue is empty and the
        slot is no longer being read.
    */
    bool settles (int slot)
    {
        return waitUntil ([this]
                          { return sim.getNumPendingFaults() == 0; })
               && waitForQueue (20000) && waitUntil ([this, slot]
                                                     { return ! editor.isSlotBeingRead (slot); });
    }
};

TEST_F (UploadFaults, ALostCorruptOrCutAcknowledgementEndsWithModelAndInstrumentAgreeing)
{
    using Kind = qorsim::Fault::Kind;
    const auto file = largestRealPatchFile();

    // How many packets the upload takes: the first, a middle and the last one are hit.
    const auto packets = packetsOf (file);
    ASSERT_GE (packets, 3);

    struct Case
    {
        const char* name;
        Kind kind;
        int packet;
    };

    const Case cases[] = {
        { "first lost", Kind::drop, 0 },
        { "middle lost", Kind::drop, packets / 2 },
        { "last lost", Kind::drop, packets - 1 },
        { "first cut", Kind::truncate, 0 },
        { "last cut", Kind::truncate, packets - 1 },
        { "middle corrupt", Kind::corrupt, packets / 2 },
        { "last corrupt", Kind::corrupt, packets - 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto told = problems.get().size();

        qorsim::Fault fault;
        fault.kind = c.kind;
        fault.requestKind = 55;
        fault.skip = c.packet;
        sim.addFault (fault);

        ASSERT_TRUE (editor.loadPatchFile (1, file.getFullPathName()).wasOk());
        ASSERT_TRUE (settles (1));

        expectSlotInstrumentEqual (1);
        EXPECT_FALSE (editor.isSlotIncomplete (1));

        // A lost or cut acknowledgement is a failed load the musician hears of.
        if (c.kind != Kind::corrupt)
        {
            const auto all = problems.get();
            ASSERT_GT (all.size(), told);
            EXPECT_TRUE (all[told].startsWith ("Sending the patch to slot B failed")) << all[told];
        }

        // The slot takes edits again, and they reach the patch the instrument holds.
        ASSERT_TRUE (editor.setPatchName (1, juce::String ("After ") + c.name));
        expectSlotInstrumentEqual (1);
    }
}

/** Before a chosen frame of slot B leaves (a packet of an upload, or the
    patch's name), a copy of an earlier acknowledgement of the slot comes, as
    a stray frame from a merger or a loop would: the frame is then awaiting
    its answer, yet the copy carries the id of the patch the upload replaced.
*/
class UploadWithStrayAcknowledgement : public UploadFaults
{
protected:
    struct Stray
    {
        std::atomic<int> packet { -1 };         // the upload packet it comes before; -1 for none
        std::atomic<bool> beforeName { false }; // it comes before the patch's name instead
        std::atomic<int> patchId { 0 };
        std::atomic<bool> sent { false };
        std::atomic<bool> panelLoad { false }; // a patch is loaded on the panel instead
    };

    void SetUp() override
    {
        UploadFaults::SetUp();

        // The link's thread keeps it past the fixture's own members: it holds
        // only what the base class keeps.
        auto* instrument = &sim;
        auto* midiDevice = device.get();
        editor.protocol->getSender().setHoldBeforeWrite ([stray = stray, instrument, midiDevice, packets = 0] (const QORSendMessage& m) mutable
                                                         {
                                                             const auto* frame = dynamic_cast<const QORPatchMessage*> (&m);

                                                             if (frame == nullptr || m.getSlot() != 1)
                                                                 return;

                                                             if (! frame->getWritesPatchId())
                                                                 packets = (m.getBytes()[2] & 4) != 0 ? 0 : packets + 1;

                                                             const auto chosen = frame->getWritesPatchId() ? stray->beforeName.load()
                                                                                                           : packets == stray->packet.load();

                                                             if (! chosen || stray->sent.exchange (true))
                                                                 return;

                                                             // Handed on before the frame leaves.
                                                             if (stray->panelLoad.load())
                                                                 instrument->loadPatchOnPanel (1, 0, 4);
                                                             else
                                                                 instrument->sendStrayFrame (qorsim::frames::patchAck (1, stray->patchId.load()));
                                                             waitUntil ([midiDevice]
                                                                        { return midiDevice->getNumPendingMessages() == 0; },
                                                                        5000); });
    }

    std::shared_ptr<Stray> stray = std::make_shared<Stray>();
};

TEST_F (UploadWithStrayAcknowledgement, ACopyOfTheReplacedPatchsAcknowledgementNeverSetsTheSlotsIdBack)
{
    const auto file = largestRealPatchFile();
    const auto packets = packetsOf (file);
    ASSERT_GE (packets, 3);

    // The first packet's answer gives the new patch's id; an answer to any
    // later packet repeats it, and one to the name the id it was sent with.
    // The copy, taken for the last packet's or the name's answer, would bring
    // the old id back: every frame for the slot after it would then carry an
    // id the slot no longer holds (the instrument refuses them; checked here
    // and in the tear-down).
    struct Case
    {
        const char* name;
        int packet;
        bool beforeName;
    };

    const Case cases[] = {
        { "before the first packet", 0, false },
        { "before the last packet", packets - 1, false },
        { "before the name that follows the upload", -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stray->patchId = sim.getPatchId (1);
        stray->sent = false;
        stray->packet = c.packet;

        ASSERT_TRUE (editor.loadPatchFile (1, file.getFullPathName()).wasOk());
        ASSERT_TRUE (settles (1));
        EXPECT_NE (sim.getPatchId (1), stray->patchId.load());

        stray->beforeName = c.beforeName;
        ASSERT_TRUE (editor.setPatchName (1, juce::String ("After a stray ") + c.name));
        ASSERT_TRUE (waitForQueue());
        ASSERT_TRUE (stray->sent.load());
        stray->packet = -1;
        stray->beforeName = false;

        expectSlotInstrumentEqual (1);
        EXPECT_FALSE (editor.isSlotIncomplete (1));

        // The slot takes edits again, under the id it holds.
        ASSERT_TRUE (editor.setPatchName (1, juce::String ("Then ") + c.name));
        expectSlotInstrumentEqual (1);
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }
}

TEST_F (UploadFaults, AnUploadWhoseNewPatchGetsTheIdOfTheOneItReplacesIsAnsweredAndNotGivenUp)
{
    // Nothing says the instrument numbers a new patch otherwise than the one
    // it replaces: its answers then carry the id a copy of an old
    // acknowledgement would, and must still be taken for the packets'.
    const auto file = largestRealPatchFile();
    const auto told = problems.get().size();
    const auto replaced = sim.getPatchId (1);
    sim.setNextPatchId (replaced);

    ASSERT_TRUE (editor.loadPatchFile (1, file.getFullPathName()).wasOk());
    ASSERT_TRUE (settles (1));
    EXPECT_EQ (sim.getPatchId (1), replaced);

    EXPECT_EQ (problems.get().size(), told) << problems.all();
    EXPECT_EQ (getLog().joinIntoString ("\n").indexOf ("gave up"), -1) << getLog().joinIntoString ("\n");
    expectSlotInstrumentEqual (1);
    EXPECT_FALSE (editor.isSlotIncomplete (1));

    ASSERT_TRUE (editor.setPatchName (1, "Same id"));
    expectSlotInstrumentEqual (1);
}

TEST_F (UploadWithStrayAcknowledgement, APatchLoadedOnThePanelDuringAnUploadLeavesItsLastPacketAnswered)
{
    // The instrument's report of the new patch comes before the last packet
    // leaves: that packet is answered with the new patch's id, which the link
    // holds by then. Were only the upload's own id taken, its answer would be
    // ignored and the packet given up as unanswered.
    sim.setMemoryPatch (0, 4, editortest::largestRealPatch());
    const auto file = largestRealPatchFile();
    const auto packets = packetsOf (file);
    ASSERT_GE (packets, 3);

    const auto told = problems.get().size();
    stray->panelLoad = true;
    stray->packet = packets - 1;

    ASSERT_TRUE (editor.loadPatchFile (1, file.getFullPathName()).wasOk());
    ASSERT_TRUE (settles (1));
    ASSERT_TRUE (stray->sent.load());

    // The musician hears only that what followed the upload was not sent to the new patch.
    for (int i = (int) told; i < problems.get().size(); ++i)
        EXPECT_FALSE (problems.get()[i].startsWith ("Sending the patch to slot B failed")) << problems.get()[i];

    EXPECT_EQ (getLog().joinIntoString ("\n").indexOf ("gave up a patch frame"), -1) << getLog().joinIntoString ("\n");
    expectSlotInstrumentEqual (1);
    EXPECT_FALSE (editor.isSlotIncomplete (1));
}
} // namespace

namespace
{
TEST_F (UploadFaults, ValuesWrittenWhileTheSenderHoldsTheStreamDoNotWaitForItAndArriveInTurn)
{
    // The sender thread is held between its decision to write a queued frame
    // (slot B's rename) and that write, as pacing or a long frame holds it,
    // until the test lets it go.
    struct Hold
    {
        std::atomic<bool> armed { true }, holding { false };
        juce::WaitableEvent letGo;
    };

    auto hold = std::make_shared<Hold>();
    editor.protocol->getSender().setHoldBeforeWrite ([hold] (const QORSendMessage& m)
                                                     {
                                                         if (m.getSlot() != 1 || ! hold->armed.exchange (false))
                                                             return;

                                                         hold->holding = true;
                                                         hold->letGo.wait (30000); });

    ASSERT_TRUE (editor.setPatchName (1, "Held Up"));
    ASSERT_TRUE (waitUntil ([&hold]
                            { return hold->holding.load(); }));

    // Slot A's first morph knob, turned from another thread as the host's
    // values thread turns it: each value holds the editor's lock while it is written.
    std::atomic<bool> returned { false };
    std::atomic<int> taken { 0 };
    std::thread knob ([&]
                      {
                          for (int v : { 20, 30, 40 })
                              taken += editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, v) ? 1 : 0;

                          returned = true; });

    const auto returnedWhileHeld = waitUntil ([&returned]
                                              { return returned.load(); },
                                              10000);
    hold->letGo.signal();
    knob.join();

    EXPECT_TRUE (returnedWhileHeld) << "the values waited for the sender's write under the editor's lock";
    EXPECT_EQ (taken.load(), 3);

    // Once the sender goes on, the last value is the instrument's, and slot B got its name.
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return editortest::linkCaughtUp (editor, sim, *device); }));
    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (editor.synth->getSlot (0)->patch->morphMap.morphValue[0], 40);
    }
    expectSlotInstrumentEqual (0);
    expectSlotInstrumentEqual (1);
    EXPECT_EQ (sim.getSlotPatch (1).name, "Held Up");
    EXPECT_TRUE (problems.get().isEmpty()) << problems.all();
}

class ReadFaults : public UploadFaults
{
};

TEST_F (ReadFaults, ASlotReadThatLosesADumpIsReadAgainAndNeverTakenForThePatch)
{
    // Each read asks for two cable dumps (poly, common): six lost are all of three reads'.
    for (const auto lost : { 1, 6 })
    {
        SCOPED_TRACE ("cable dumps lost: " + std::to_string (lost));
        const auto told = problems.get().size();

        // The cable dumps of the read, and of each read after it, as many as given.
        editortest::loadOnPanelLosingCableDumps (sim, 2, lost);

        ASSERT_TRUE (settles (2));

        const auto all = problems.get();
        ASSERT_GT (all.size(), told);
        EXPECT_TRUE (all[told].startsWith ("The patch in slot C could not be read completely")) << all[told];

        if (lost == 1)
        {
            // Read again, whole: the model is the instrument's patch.
            EXPECT_FALSE (editor.isSlotIncomplete (2));
            expectSlotInstrumentEqual (2);
        }
        else
        {
            // Every read lost it: the slot stays marked, and still takes edits.
            EXPECT_TRUE (editor.isSlotIncomplete (2));
            EXPECT_TRUE (all[all.size() - 1].contains ("may lack parts")) << all[all.size() - 1];
            EXPECT_NE (difference (sim.getSlotPatch (2), modelPatch (2)), "");
            EXPECT_TRUE (editor.setPatchName (2, "Still editable"));
            ASSERT_TRUE (waitForQueue());
            EXPECT_EQ (sim.getSlotPatch (2).name, "Still editable");
        }
    }
}

TEST_F (ReadFaults, ALoadWhoseReportIsLostIsReadBackAndAReadMissingItsFirstAnswerStartsAgain)
{
    sim.setMemoryPatch (0, 4, editortest::largestRealPatch());

    // The first request of a read gives the slot's patch id, which the rest
    // carry. Its answer lost once is asked again; lost twice, the read starts
    // again. After a load whose report was lost (the new id unknown), no
    // request may ask with the old id: the fixture's end checks the
    // instrument saw none.
    struct Case
    {
        const char* name;
        bool fromTheEditor;
        int loadReportsLost, firstAnswersLost;
    };

    const Case cases[] = {
        { "load report and first answer lost", true, 1, 1 },
        { "first answer lost twice", false, 0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto told = problems.get().size();

        for (const auto& [kind, count] : { std::pair { 0x0A, c.loadReportsLost }, std::pair { 0x35, c.firstAnswersLost } })
        {
            if (count == 0)
                continue;

            qorsim::Fault fault;
            fault.kind = qorsim::Fault::Kind::drop;
            fault.requestKind = kind;
            fault.count = count;
            sim.addFault (fault);
        }

        if (c.fromTheEditor)
            ASSERT_TRUE (editor.loadPatchFromMemory (2, 0, 4));
        else
            sim.loadPatchOnPanel (2, 0, 4);

        ASSERT_TRUE (settles (2));

        expectSlotInstrumentEqual (2);
        EXPECT_FALSE (editor.isSlotIncomplete (2));
        EXPECT_FALSE (editor.isLinkDown());
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");

        if (c.fromTheEditor)
        {
            const auto all = problems.get();
            ASSERT_GT (all.size(), told);
            EXPECT_TRUE (all[told].contains ("a load from memory for slot C")) << all[told];
        }
    }
}
} // namespace

namespace
{
class LinkOutages : public UploadFaults
{
protected:
    bool anyProblemContains (const juce::String& text)
    {
        for (auto& p : problems.get())
            if (p.contains (text))
                return true;

        return false;
    }

    /** The link becomes ready again and every slot is what the instrument
        holds; those whose held patch had edits the instrument never confirmed
        (and only those) wait for the musician, who takes the instrument's.
    */
    void expectReadAnewAndEqual (std::initializer_list<int> slotsAsked = {})
    {
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.ready.load(); },
                                30000));
        ASSERT_TRUE (waitForQueue());

        for (int slot = 0; slot < 4; ++slot)
        {
            const auto asked = std::find (slotsAsked.begin(), slotsAsked.end(), slot) != slotsAsked.end();
            EXPECT_EQ (editor.isSlotAwaitingChoice (slot), asked) << "slot " << slot;

            if (asked)
                EXPECT_TRUE (editor.takeInstrumentPatch (slot).wasOk());
        }

        for (int slot = 0; slot < 4; ++slot)
            expectSlotInstrumentEqual (slot);
    }
};

TEST_F (LinkOutages, EditsNearAnOutageArriveOrAreToldAndEditsWhileItLastsAreRefused)
{
    // The instrument stops answering with edits in the queue.
    sim.setResponding (false);
    ASSERT_TRUE (editor.setPatchName (0, "Lost"));
    editor.setSlotActive (1, true);
    editor.setSlotActive (2, true);
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.connected.load(); }));

    // Each of them is told to the musician, by what the musician did (a
    // rename is no failed patch load): the name is read back, the others were
    // given up or dropped with the queue.
    ASSERT_TRUE (waitUntil ([this]
                            { return anyProblemContains ("did not confirm these edits"); }));
    EXPECT_TRUE (anyProblemContains ("the patch's name or settings for slot A")) << problems.get().joinIntoString ("\n");
    EXPECT_FALSE (anyProblemContains ("Sending the patch")) << problems.get().joinIntoString ("\n");
    EXPECT_FALSE (anyProblemContains ("a message of type")) << problems.get().joinIntoString ("\n");

    // While it is away nothing is queued to be dropped later.
    EXPECT_TRUE (editor.isLinkDown());
    EXPECT_FALSE (editor.setPatchName (0, "Too late"));
    EXPECT_EQ (editor.addModule (1, 0, 1, 4, 0, 0), -1);
    // (The link's own handshake requests may wait there; no edit does.)
    EXPECT_EQ (editor.protocol->getSender().describeUndeliveredEdits(), "");

    // Back again: the instrument is read anew and the model is what it holds,
    // once the musician has chosen it for the slot renamed.
    sim.setResponding (true);
    expectReadAnewAndEqual ({ 0 });
}

TEST_F (LinkOutages, AReconnectNamesTheEditsItDrops)
{
    sim.setReplyLatency (60.0); // the queue still holds the edits at the reconnect

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (editor.setPatchName (i, "Pending"));

    editor.resetConnection();
    EXPECT_TRUE (anyProblemContains ("dropped when the link was set up again")) << problems.get().joinIntoString ("\n");

    sim.setReplyLatency (1.0);
    expectReadAnewAndEqual ({ 0, 1, 2, 3 });
}

TEST_F (LinkOutages, AValueTheOutputDoesNotTakeIsAFailure)
{
    const auto value = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (0)->patch->morphMap.morphValue[0];
    };

    ASSERT_TRUE (editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, 10));
    ASSERT_TRUE (waitForQueue());

    editor.midi->closeDevice (false, 0);
    EXPECT_FALSE (editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, 90));
    EXPECT_EQ (value(), 10);
    EXPECT_TRUE (anyProblemContains ("could not be sent")) << problems.get().joinIntoString ("\n");
}
} // namespace
