#include "EditTestFixture.h"

#include "link/QOREditMessages.h"
#include "model/QORModuleTable.h"
#include "model/QORPatchFile.h"

#include <thread>

/*  A value turned while the link is busy with another slot's work leaves at
    the sender's next pass, between that work's frames, not behind all of it;
    but never before what its own slot's patch still waits for. Checked in the
    order the simulated instrument received the frames.
*/
using namespace edittest;

namespace
{
/** A module type with a parameter of some range, no one-per-area rule. */
int typeWithAParameter()
{
    for (int t = 3; t < QORModuleDefinitionTable::numTypes; ++t)
    {
        const auto& d = moduleDefinitions[t];

        if (t != 63 && t != 65 && t != 127 && moduleDefinitions.isDefined (t) && d.parameterCount > 0
            && d.parameters[0].maximum > d.parameters[0].minimum)
            return t;
    }

    return -1;
}

// The frames as the instrument received them, told apart by their command byte.
bool fromSystemInSlot (const qorsim::TraceEvent& e, int slot)
{
    return e.fromSystem && e.bytes.size() > 5 && (e.bytes[2] & 3) == slot;
}

bool isValue (const qorsim::TraceEvent& e, int slot)
{
    return fromSystemInSlot (e, slot) && (e.bytes[2] & 0xFC) == 0x4C && e.bytes[5] == 0x40;
}

// An edit of the patch (acknowledged, or a modification of its sections).
bool isPatchEdit (const qorsim::TraceEvent& e, int slot)
{
    return fromSystemInSlot (e, slot) && ((e.bytes[2] >> 2) & 0x1F) >= 20;
}

bool isUploadPacket (const qorsim::TraceEvent& e, int slot)
{
    return fromSystemInSlot (e, slot) && e.bytes[2] >= 0x70;
}

/** Where each frame of the slot the predicate picks stands in the trace. */
std::vector<size_t> indicesOf (const std::vector<qorsim::TraceEvent>& trace,
                               bool (*picks) (const qorsim::TraceEvent&, int slot), int slot)
{
    std::vector<size_t> found;

    for (size_t i = 0; i < trace.size(); ++i)
        if (picks (trace[i], slot))
            found.push_back (i);

    return found;
}

class ValuesPastTheQueue : public EditorWithInstrument
{
protected:
    ValuesPastTheQueue() = default;
    explicit ValuesPastTheQueue (QORProtocolTiming timing)
        : EditorWithInstrument (timing) {}

    void SetUp() override
    {
        connect();
        editor.addListener (&problems);
    }

    void TearDown() override
    {
        editor.protocol->getSender().setHoldBeforeWrite (nullptr);
        editor.protocol->getSender().setHoldAtPass (nullptr);
        hold->letGo.signal();
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    struct Hold
    {
        std::atomic<bool> armed { true }, holding { false };
        juce::WaitableEvent letGo;
    };

    /** Holds the sender thread before it writes the first upload packet for
        the slot, as a long frame or the pacing holds it, until the test lets go.
    */
    void holdFirstPacketOf (int slot)
    {
        editor.protocol->getSender().setHoldBeforeWrite ([h = hold, slot] (const QORSendMessage& m)
                                                         {
                                                             if (m.getSlot() != slot || m.getType() != QORMessageType::patch
                                                                 || ! h->armed.exchange (false))
                                                                 return;

                                                             h->holding = true;
                                                             h->letGo.wait (30000); });
    }

    /** Holds the first upload packet of the largest real patch file, loaded
        into the slot: returns once the sender holds it.
    */
    void loadHeld (int slot)
    {
        holdFirstPacketOf (slot);
        ASSERT_TRUE (editor.loadPatchFile (slot, largestRealPatchFile().getFullPathName()).wasOk());
        ASSERT_TRUE (waitUntil ([this]
                                { return hold->holding.load(); }));
    }

    /** Lets the held packet go and waits until the link has caught up with the instrument. */
    void letGoAndCatchUp()
    {
        hold->letGo.signal();
        ASSERT_TRUE (waitForQueue (20000));
        ASSERT_TRUE (waitUntil ([this]
                                { return editortest::linkCaughtUp (editor, sim, *device); }));
    }

    /** Turns a morph knob of the slot to the value, or to the next when it
        stands there already (a value it holds is not sent); returns the value.
    */
    int turn (int slot, int knob, int value)
    {
        if (morphKnob (slot, knob) == value)
            ++value;

        EXPECT_TRUE (editor.setParameterValue (slot, 0, QORSectionLocation::morph, 1, knob, value));
        return value;
    }

    int morphKnob (int slot, int knob)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patch->morphMap.morphValue[(size_t) knob];
    }

    ProblemListener problems;
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

TEST_F (ValuesPastTheQueue, AValueOfAnotherSlotGoesOutBetweenAnUploadsPacketsAndItsOwnSlotsInTheirOrder)
{
    sim.clearTrace();
    ASSERT_NO_FATAL_FAILURE (loadHeld (1));

    // Slot A's four morph knobs, each once, while slot B's upload waits in the queue.
    std::array<int, 4> values {};

    for (int knob = 0; knob < 4; ++knob)
        values[(size_t) knob] = turn (0, knob, 11 * (knob + 1));

    ASSERT_NO_FATAL_FAILURE (letGoAndCatchUp());

    const auto trace = sim.getTrace();
    const auto packets = indicesOf (trace, isUploadPacket, 1);
    const auto slotA = indicesOf (trace, isValue, 0);
    ASSERT_GE (packets.size(), 3u);
    ASSERT_EQ (slotA.size(), 4u);

    // All four went out between the first packet (held when they were turned)
    // and the second, which waited for the first's answer: not behind the upload.
    EXPECT_GT (slotA.front(), packets[0]);
    EXPECT_LT (slotA.back(), packets[1]);

    // In the order they were turned.
    for (size_t i = 0; i < slotA.size(); ++i)
        EXPECT_EQ (trace[slotA[i]].bytes[8], (int) i) << "value " << i;

    for (int knob = 0; knob < 4; ++knob)
        EXPECT_EQ (morphKnob (0, knob), values[(size_t) knob]);

    expectSlotInstrumentEqual (0);
    expectSlotInstrumentEqual (1);
    EXPECT_TRUE (problems.get().isEmpty()) << problems.all();
}

TEST_F (ValuesPastTheQueue, AValueStaysBehindWhatItsOwnSlotsPatchWaitsFor)
{
    // While slot B's upload is held, values that depend on frames queued for
    // their own slot: one for slot B's new patch (behind its last packet),
    // and one for a module just added to slot C (behind the add).
    const auto type = typeWithAParameter();
    ASSERT_GE (type, 0);

    sim.clearTrace();
    ASSERT_NO_FATAL_FAILURE (loadHeld (1));

    const auto added = editor.addModule (2, 0, 1, type, 2, 50);
    ASSERT_GT (added, 0);

    int cValue = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        auto* p = editor.synth->getSlot (2)->patch->getSection (1)->findModule (added)->parameters[0];
        cValue = p->value != p->minimum ? p->minimum : juce::jmin (p->maximum, 127);
    }

    ASSERT_TRUE (editor.setParameterValue (2, 0, 1, added, 0, cValue));
    const auto bValue = turn (1, 0, 77);

    ASSERT_NO_FATAL_FAILURE (letGoAndCatchUp());

    const auto trace = sim.getTrace();
    const auto packets = indicesOf (trace, isUploadPacket, 1);
    const auto slotB = indicesOf (trace, isValue, 1);
    const auto slotC = indicesOf (trace, isValue, 2);
    const auto slotCOther = indicesOf (trace, isPatchEdit, 2);
    ASSERT_FALSE (packets.empty());
    ASSERT_EQ (slotB.size(), 1u);
    ASSERT_EQ (slotC.size(), 1u);
    ASSERT_FALSE (slotCOther.empty());

    EXPECT_GT (slotB.front(), packets.back()) << "slot B's value overtook its patch's upload";
    EXPECT_GT (slotC.front(), slotCOther.front()) << "slot C's value overtook its module's add";

    EXPECT_EQ (morphKnob (1, 0), bValue);
    expectSlotInstrumentEqual (1);
    expectSlotInstrumentEqual (2);
    EXPECT_TRUE (problems.get().isEmpty()) << problems.all();
}

TEST_F (ValuesPastTheQueue, WritesMadeAtOnceNeverWaitForTheSenderUnderTheEditorsLock)
{
    // A value, a store and a delete in memory, each made while
    // the sender holds the stream: each call returns while it still holds it,
    // and each then reaches the instrument.
    sim.setMemoryPatch (7, 3, editortest::largestRealPatch());
    ASSERT_NO_FATAL_FAILURE (loadHeld (1));

    std::atomic<bool> returned { false };
    std::atomic<int> taken { 0 };
    std::thread writer ([&]
                        {
                            taken += editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 2, 55) ? 1 : 0;
                            taken += editor.storePatchInMemory (0, 7, 4) ? 1 : 0;
                            taken += editor.deletePatchFromMemory (7, 3) ? 1 : 0;
                            returned = true; });

    const auto returnedWhileHeld = waitUntil ([&returned]
                                              { return returned.load(); },
                                              10000);
    hold->letGo.signal();
    writer.join();

    EXPECT_TRUE (returnedWhileHeld) << "a write waited for the sender under the editor's lock";
    EXPECT_EQ (taken.load(), 3);

    ASSERT_TRUE (waitForQueue (20000));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! sim.getMemoryEntry (7, 3).used && sim.getMemoryEntry (7, 4).used; }));
    EXPECT_EQ (morphKnob (0, 2), 55);
    expectSlotInstrumentEqual (0);
    expectSlotInstrumentEqual (1);
    EXPECT_TRUE (problems.get().isEmpty()) << problems.all();
}

/*  Values turned while the instrument does not answer an edit of their slot,
    up to the moment its reply is given up: with the protocol's own wait for
    a reply, so that the turns are made well within it.
*/
class ValuesThroughATimeOut : public ValuesPastTheQueue
{
protected:
    ValuesThroughATimeOut()
        : ValuesPastTheQueue (withTheProtocolsReplyTimeout()) {}

    static QORProtocolTiming withTheProtocolsReplyTimeout()
    {
        auto timing = editortest::testTiming();
        timing.replyTimeout = QORProtocolTiming().replyTimeout;
        return timing;
    }

    /** A value (a morph knob of slot A) or a morph range (of a module added
        to slot A) turned from 1 to 35 while slot B's rename awaits an
        acknowledgement the instrument never sends: each leaves at once, past
        it. The sender is held at the pass where the rename's wait ends, and
        36 is turned meanwhile: it finds the stream busy and is queued, and
        in that pass what was written since the last reply goes again.
        Returns the last value turned.
    */
    int turnThroughATimeOut (bool range)
    {
        const auto type = typeWithAParameter();
        const auto ranged = type >= 0 ? editor.addModule (0, 0, QORSectionLocation::poly, type, 2, 40) : -1;
        const auto renamed = type >= 0 ? editor.addModule (1, 0, QORSectionLocation::poly, type, 2, 40) : -1;
        EXPECT_GT (ranged, 0);
        EXPECT_GT (renamed, 0);
        EXPECT_TRUE (editor.addMorphAssignment (0, 0, QORSectionLocation::poly, 1, ranged, 0));
        EXPECT_TRUE (waitForQueue());
        rangedModule = ranged;

        auto turnTo = [this, range, ranged] (int v)
        {
            return range ? editor.setMorphRange (0, 0, QORSectionLocation::poly, ranged, 0, v)
                         : editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, v);
        };

        qorsim::Fault lost;
        lost.kind = qorsim::Fault::Kind::drop;
        lost.requestKind = 51; // a module renamed
        sim.addFault (lost);

        const auto heard = sim.getNumFramesReceivedOtherThanIdentify();
        EXPECT_TRUE (editor.renameModule (1, 0, QORSectionLocation::poly, renamed, "Unheard"));
        EXPECT_TRUE (waitUntil ([&]
                                { return sim.getNumFramesReceivedOtherThanIdentify() > heard && sim.hasProcessedEverythingReceived(); }));

        // The first pass near the end of the rename's wait (the thread sleeps
        // until that end, as nothing else is due) holds, until it is over.
        const auto replyTimeout = editor.protocol->getSender().getTiming().replyTimeout;
        const auto renameWritten = juce::Time::getMillisecondCounterHiRes();
        editor.protocol->getSender().setHoldAtPass ([h = hold, from = renameWritten + replyTimeout - 100]
                                                    {
                                                        if (juce::Time::getMillisecondCounterHiRes() < from || ! h->armed.exchange (false))
                                                            return;

                                                        h->holding = true;
                                                        h->letGo.wait (30000); });

        constexpr int last = 0x24;

        for (int v = 1; v < last; ++v)
            EXPECT_TRUE (turnTo (v));

        EXPECT_TRUE (waitUntil ([this]
                                { return hold->holding.load(); }));
        EXPECT_FALSE (editor.isSlotBeingRead (1)) << "the rename was given up before the sender was held";

        while (juce::Time::getMillisecondCounterHiRes() < renameWritten + replyTimeout + 300)
            juce::Thread::sleep (10);

        EXPECT_TRUE (turnTo (last)) << getLog().joinIntoString ("\n");
        hold->letGo.signal();

        EXPECT_TRUE (waitUntil ([this]
                                { return sim.getNumPendingFaults() == 0 && ! editor.isSlotBeingRead (1); },
                                20000));
        EXPECT_TRUE (waitForQueue (20000));
        return last;
    }

    int instrumentRange (int slot, int module)
    {
        for (auto& m : sim.getSlotPatch (slot).morphs)
            if (m.location == QORSectionLocation::poly && m.module == module && m.parameter == 0)
                return m.range;

        return -1000;
    }

    int rangedModule = -1;
};

TEST_F (ValuesThroughATimeOut, TheNewestValueIsTheLastTheInstrumentGets)
{
    const auto last = turnThroughATimeOut (false);

    EXPECT_EQ (sim.getSlotPatch (0).morphValues[0], last);
    EXPECT_EQ (morphKnob (0, 0), last);
}

TEST_F (ValuesThroughATimeOut, TheNewestMorphRangeIsTheLastTheInstrumentGets)
{
    const auto last = turnThroughATimeOut (true);

    EXPECT_EQ (instrumentRange (0, rangedModule), last);
}
} // namespace
