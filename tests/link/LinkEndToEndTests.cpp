/*
 * Runs the real link, with its transport, protocol and sender thread, against a simulated
 * instrument that holds patches read from files. The fixture fills the instrument and builds the
 * protocol; connect() starts it and waits until it reports that everything is read. Tests then
 * queue edits, write frames at once, act on the instrument's panel or inject faults, and compare
 * the recorder's state and the instrument's trace with what the instrument holds. Since the work
 * happens on other threads, results are awaited with time limits. The tear-down fails a test if
 * the instrument recorded a violation.
 */
#include "LinkRecorder.h"
#include "TransportTestHelpers.h"

#include "simulator/SimModel.h"
#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QOREditMessages.h"
#include "link/QORPatchEncoder.h"
#include "link/QORPatchModificationEncoder.h"
#include "link/QORRequestMessages.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  The instrument link end to end: the transport, the protocol front and its
    sender thread against the simulated instrument on a virtual MIDI pair, with
    the real threads. The instrument holds real patches; what the link reads is
    compared with what it holds, and the instrument checks every frame it gets.
*/
using linktest::waitUntil;
using namespace qorsim;

namespace
{
/** The largest patch of the book: its upload takes several packets. */
QORPatchReadResult readLargestBookPatch()
{
    auto files = juce::File (QOR_REALPATCHES_DIR).getChildFile ("nord-modular-book").findChildFiles (juce::File::findFiles, false, "*.pch");
    // Sorted from the largest file to the smallest, so the first entry is the one wanted. Size on
    // disk stands in for the size of the upload, and the tests that need several packets assert
    // their number themselves.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getSize() > b.getSize(); });
    return readPatchFile (files[0]);
}

std::vector<Patch> loadRealPatches()
{
    std::vector<Patch> patches;
    auto files = juce::File (QOR_REALPATCHES_DIR).getChildFile ("nord-modular-book").findChildFiles (juce::File::findFiles, false, "*.pch");
    // The order in which a directory search returns files is not fixed, so sorting keeps the same
    // patch in the same slot and memory place from run to run.
    files.sort();

    // The tests use the first 34 that read: four for the slots, thirty for the memory.
    for (auto& f : files)
    {
        if (patches.size() >= 34)
            break;

        Patch p;
        juce::String error;

        // A file that does not load is passed over and its error dropped. If too few are left, the
        // assertions in SetUp() stop the test before a patch is indexed.
        if (loadPatchFile (f, p, error))
            patches.push_back (p);
    }

    return patches;
}

// Where the memory patches go: runs of neighbours, gaps of one and more, several banks.
const std::pair<int, int> memoryLayout[] = {
    { 0, 0 },
    { 0, 1 },
    { 0, 2 },
    { 0, 3 },
    { 0, 5 },
    { 0, 7 },
    { 0, 8 },
    { 0, 20 },
    { 0, 21 },
    { 0, 22 },
    { 0, 50 },
    { 0, 98 },
    { 1, 0 },
    { 1, 1 },
    { 1, 40 },
    { 2, 3 },
    { 2, 4 },
    { 2, 6 },
    { 3, 10 },
    { 4, 0 },
    { 4, 97 },
    { 4, 98 },
    { 5, 12 },
    { 6, 60 },
    { 7, 7 },
    { 7, 8 },
    { 8, 0 },
    { 8, 50 },
    { 8, 97 },
    { 8, 98 },
};

QORProtocolMessageSender::Timing testTiming()
{
    // The protocol's own pacing; shorter waits for what the instrument does not answer.
    QORProtocolMessageSender::Timing t;
    t.handshakeInterval = 100;
    // Must stay above the delays of 120 and 150 that the delay faults use, or a late answer would
    // turn into a missing one and those tests would check something else.
    t.replyTimeout = 250;
    t.keepAlive = 300;
    return t;
}

/** The name as the instrument's byte-coded page carries it. */
juce::String wireName (const juce::String& name)
{
    juce::String s;

    // Cuts the name to 16 characters and maps each one as the instrument does for its pages, so
    // the names read by the link can be compared although the patches hold the full ones.
    for (int i = 0; i < juce::jmin (16, name.length()); ++i)
        s += juce::String::charToString ((juce::juce_wchar) frames::byteCodedCharacter (name[i]));

    return s;
}

QORSendMessage::Ptr moveModule (int slot, int location, int module, int column, int row)
{
    // The counted pointer takes the message over at once; the raw pointer serves just to reach the
    // setters of the derived class, which the returned base pointer does not offer.
    auto* m = new QORMoveModuleMessage();
    QORSendMessage::Ptr owner (m);
    m->setSlot (slot);
    m->setPatchId (0); // stale on purpose: the sender stamps the current id
    m->setLocation (location);
    m->setModule (module);
    m->setColumn (column);
    m->setRow (row);
    return owner;
}

//==============================================================================
class LinkEndToEnd : public ::testing::Test
{
protected:
    LinkEndToEnd()
    {
        // The catalogue has to exist before the patches are loaded on the next line, since their
        // modules are described by it.
        buildModuleCatalogue();
        // The static keeps the loaded patches for the whole test program, so the files are read
        // once. Each test works on its own copy.
        static const auto realPatches = loadRealPatches();
        patches = realPatches;

        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
        // Built here but not started, so a test can still change the instrument, for example its
        // identity, before connect() lets the link talk to it.
        protocol = std::make_unique<QORProtocol> (midi, testTiming());
        protocol->addListener (&recorder);
        protocol->getSender().setLog ([] (const juce::String&) {});
    }

    void SetUp() override
    {
        // Patches 0 to 3 go into the slots and patch 4 + i into place i of the layout. With 30
        // places the last index is 33, so fewer than 34 patches would be read past their end.
        ASSERT_GE (patches.size(), 4 + std::size (memoryLayout));
        ASSERT_EQ (patches.size(), 34u);

        Settings settings;
        settings.name = "Studio NM";
        settings.masterTune = 200;
        settings.midiChannels = { { 4, 5, 6, 7 } };
        settings.slotActive = { { true, true, false, true } };
        settings.selectedSlot = 3;
        settings.voiceCounts = { { 4, 2, 0, 1 } };
        sim.setSettings (settings);

        for (int s = 0; s < 4; ++s)
            sim.setSlotPatch (s, slotPatch (s));

        for (size_t i = 0; i < std::size (memoryLayout); ++i)
            sim.setMemoryPatch (memoryLayout[i].first, memoryLayout[i].second, patches[4 + i]);
    }

    void TearDown() override
    {
        // The link is taken down first, so it writes nothing more while the violations are read.
        // The check holds for each test of this fixture: one that provokes a violation on purpose
        // does not belong here.
        protocol.reset();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n").toStdString();
    }

    const Patch& slotPatch (int slot) const { return patches[(size_t) slot]; }

    // Starts the link and waits up to 30 seconds until it has reported ready as often as asked. A
    // failed ASSERT returns from this helper only, so the test body goes on after it.
    void connect (int readyReports = 1)
    {
        protocol->start();
        ASSERT_TRUE (waitUntil ([&]
                                { return recorder.readyReports() >= readyReports; },
                                30000));
    }

    // Compares the link's view of the first numSlots slots with the instrument's, patch and patch
    // id. firstDifference() gives an empty text for equal patches, so a failure prints the point
    // where they part.
    void expectSlotsRead (int numSlots)
    {
        const auto state = recorder.get();

        for (int s = 0; s < numSlots; ++s)
        {
            SCOPED_TRACE ("slot " + std::to_string (s));
            EXPECT_EQ (linktest::firstDifference (sim.getSlotPatch (s), state.slots[(size_t) s]).toStdString(), "");
            EXPECT_EQ (state.patchIds[(size_t) s], sim.getPatchId (s));
        }
    }

    /** A module of the slot's poly or common area with at least one parameter, or none. */
    std::optional<std::pair<int, Module>> moduleWithParameters (int slot) const
    {
        const auto patch = sim.getSlotPatch (slot);

        // The poly area is searched before the common one. The first parameter also needs a
        // maximum above 0, because callers set it to another value. The module is returned as a
        // copy, as the patch it comes from is local.
        for (auto location : { 1, 0 })
            for (auto& m : patch.area (location)->modules)
                if (moduleDefinitions[m.type].parameterCount > 0 && moduleDefinitions[m.type].parameters[0].maximum > 0)
                    return std::make_pair (location, m);

        return {};
    }

    // Returns the slot of each frame the system sent with this sub-command, in the order of the
    // trace and since the start of the test. The size therefore counts the frames, and the
    // contents tell where they went: one 0x34 frame for slot A gives { 0 }. Frames too short to
    // have a byte 5 are skipped.
    std::vector<juce::uint8> systemFrames (int subCommand) const
    {
        std::vector<juce::uint8> slots;

        for (auto& e : sim.getTrace())
            if (e.fromSystem && e.bytes.size() > 5 && e.bytes[5] == subCommand)
                slots.push_back ((juce::uint8) (e.bytes[2] & 3));

        return slots;
    }

    // The protocol is declared last and so destroyed first, before the recorder it reports to and
    // the transport it writes through.
    std::vector<Patch> patches;
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    SimulatedInstrument sim { device };
    QORMIDI midi { { device } };
    linktest::LinkRecorder recorder;
    std::unique_ptr<QORProtocol> protocol;
};
} // namespace

//==============================================================================
TEST_F (LinkEndToEnd, ConnectsAndReadsSettingsSlotsAndEveryMemoryName)
{
    connect();
    const auto state = recorder.get();

    // Exactly one entry: the link came up once and was not lost and found again while it read.
    EXPECT_EQ (state.connectionStates, std::vector<bool> { true });
    EXPECT_TRUE (protocol->isConnected());
    EXPECT_TRUE (protocol->isReady());
    EXPECT_EQ (state.identity.serialNumber, Identity().serialNumber);
    EXPECT_EQ (state.identity.model, 0);

    const auto expected = sim.getSettings();
    EXPECT_EQ (state.settings.name, expected.name);
    // The instrument was given 200, which comes back as a signed 8-bit number: 200 - 256 = -56.
    EXPECT_EQ (state.settings.masterTune, -56);
    EXPECT_EQ (state.settings.midiChannels, expected.midiChannels);
    EXPECT_EQ (state.settings.slotActive, expected.slotActive);
    EXPECT_EQ (state.settings.selectedSlot, expected.selectedSlot);
    EXPECT_EQ (state.settings.voiceCounts, expected.voiceCounts);
    EXPECT_EQ (state.settings.midiClockBpm, expected.midiClockBpm);
    EXPECT_EQ (state.settings.maxVelocityScale, expected.maxVelocityScale);

    expectSlotsRead (4);
    EXPECT_EQ (state.completedReads, (std::array<int, 4> { { 1, 1, 1, 1 } }));

    // The first number is the count the instrument reports, the second the number of names the
    // link collected from the pages. Both must be 30, so a page left out or a name read twice
    // under a wrong position shows.
    EXPECT_EQ (state.memoryUsed, (int) std::size (memoryLayout));
    EXPECT_EQ (state.memoryNames.size(), std::size (memoryLayout));

    for (auto& [bank, position] : memoryLayout)
    {
        SCOPED_TRACE (std::to_string (bank) + ":" + std::to_string (position));
        EXPECT_EQ (state.memoryNames.at ({ bank, position }), wireName (sim.getMemoryEntry (bank, position).patch.name));
    }

    // More than one page was asked for.
    EXPECT_GE (systemFrames (0x14).size(), 2u);
}

TEST_F (LinkEndToEnd, TheSingleSlotModelIsReadInSlotAOnly)
{
    // Set before connect(), because the link decides which slots to read from the identity it gets
    // in the handshake.
    sim.setIdentity ({ 2, 77, 3, 3 });
    connect();
    const auto state = recorder.get();

    EXPECT_EQ (state.completedReads, (std::array<int, 4> { { 1, 0, 0, 0 } }));
    // One 0x35 request, for slot 0. The completed reads alone would not show requests that were
    // sent for the other slots and came to nothing.
    EXPECT_EQ (systemFrames (0x35), std::vector<juce::uint8> { 0 });
    expectSlotsRead (1);
}

TEST_F (LinkEndToEnd, RequestsGoOutOneAtATimeInOrderWithTheirPacing)
{
    connect();
    const auto trace = sim.getTrace();

    // One request as compared here: sub-command, slot and location, with -1 for a request that
    // carries no location.
    struct Request
    {
        int sub, slot, location;
        bool operator== (const Request& o) const { return sub == o.sub && slot == o.slot && location == o.location; }
    };

    std::vector<Request> expected { { 0x02, 0, -1 } };
    // The requests for one slot, in order; where a request is made for both areas, poly (1) comes
    // before common (0). These 18 for each of four slots and the one before them make 73 expected
    // requests.
    const std::vector<std::pair<int, int>> slotRead {
        { 0x35, -1 },
        { 0x20, -1 },
        { 0x4B, 1 },
        { 0x4B, 0 },
        { 0x53, 1 },
        { 0x53, 0 },
        { 0x4C, 1 },
        { 0x4C, 0 },
        { 0x66, -1 },
        { 0x63, -1 },
        { 0x61, -1 },
        { 0x4F, 1 },
        { 0x4F, 0 },
        { 0x4E, 1 },
        { 0x4E, 0 },
        { 0x68, -1 },
        { 0x70, -1 },
        { 0x2E, -1 }
    };

    for (int slot = 0; slot < 4; ++slot)
        for (auto [sub, location] : slotRead)
            expected.push_back ({ sub, slot, location });

    std::vector<Request> sent;
    std::vector<double> writeTimes;
    // The link may repeat its handshake until the instrument answers, so frames before the first
    // answer are left out of the order and pacing checks.
    auto firstAnswerSeen = false;
    double lastWrite = 0.0, lastReply = 0.0;
    int repliesSinceWrite = 0;

    for (auto& e : trace)
    {
        if (! e.fromSystem)
        {
            firstAnswerSeen = true;
            lastReply = e.timeMs;
            ++repliesSinceWrite;
            continue;
        }

        if (! firstAnswerSeen)
            continue;

        // Written more than 20 ms after the previous write and after the reply to it, which came alone.
        EXPECT_GT (e.timeMs - lastWrite, 20.0);
        EXPECT_GE (e.timeMs - lastReply, 20.0);
        // Exactly one reply between two writes: 0 would mean that the link did not wait for the
        // answer, 2 that an unasked message came in between. The reply to the handshake counts for
        // the first request.
        EXPECT_EQ (repliesSinceWrite, 1);
        lastWrite = e.timeMs;
        repliesSinceWrite = 0;

        const auto sub = e.bytes[5];
        // Only these five sub-commands are followed by a location. For the rest, byte 6 means
        // something else and must not enter the comparison.
        const auto hasLocation = sub == 0x4B || sub == 0x53 || sub == 0x4C || sub == 0x4F || sub == 0x4E;
        sent.push_back ({ sub, e.bytes[2] & 3, hasLocation ? e.bytes[6] : -1 });
    }

    // More than 73, because the memory pages are asked for after the slots. It also protects the
    // comparison below, which walks through sent for the full length of expected.
    ASSERT_GT (sent.size(), expected.size());
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), sent.begin()));

    for (size_t i = expected.size(); i < sent.size(); ++i)
        EXPECT_EQ (sent[i].sub, 0x14);
}

TEST_F (LinkEndToEnd, ADirectParameterChangeReachesTheInstrumentAtOnce)
{
    connect();
    const auto found = moduleWithParameters (1);
    ASSERT_TRUE (found.has_value());
    const auto [location, module] = *found;
    const auto& definition = moduleDefinitions[module.type].parameters[0];
    // Picks the maximum, or the minimum if the parameter already stands at its maximum. The wait
    // below would otherwise be met by the old value before the frame arrived.
    const auto value = module.values[0] == definition.maximum ? definition.minimum : definition.maximum;

    // A row of queued edits is waiting; the direct write does not wait behind it.
    const auto patchA = sim.getSlotPatch (0);
    ASSERT_FALSE (patchA.poly.modules.empty());
    const auto& first = patchA.poly.modules.front();

    // Five moves of the same module, one row further each time, so row + 5 is reached just when
    // the last of them has been applied.
    for (int i = 0; i < 5; ++i)
        protocol->getSender().enqueue (moveModule (0, 1, first.index, first.column, first.row + 1 + i));

    protocol->sendParameterValue (1, 0, location, module.index, 0, value);

    // The names from the structured binding are copied into new captures because C++17 does not
    // let a lambda capture them directly.
    ASSERT_TRUE (waitUntil ([&, where = location, index = module.index]
                            { return sim.getSlotPatch (1).area (where)->findModule (index)->values[0] == value; },
                            1000));
    // The trace is read after the last move has taken effect, so that it holds the moves and the
    // value.
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (0).poly.modules.front().row == first.row + 5; }));

    // The value left before the last of the queued moves.
    const auto trace = sim.getTrace();
    std::vector<int> order;

    for (auto& e : trace)
        if (e.fromSystem && (e.bytes[5] == 0x40 || e.bytes[5] == 0x34))
            order.push_back (e.bytes[5]);

    // Five moves (0x34) and one value (0x40). A frame written twice would make the number larger.
    ASSERT_EQ (order.size(), 6u);
    EXPECT_NE (order.back(), 0x40);
}

TEST_F (LinkEndToEnd, QueuedFramesCarryTheSlotsCurrentPatchId)
{
    connect();
    const auto oldId = sim.getPatchId (2);
    sim.loadPatchOnPanel (2, 4, 98);
    const auto newId = sim.getPatchId (2);
    ASSERT_NE (oldId, newId);

    // The first read of the slot belongs to the connection; the second follows the load on the
    // panel. Waiting for it means that the link has the new patch and its id before edits are
    // queued.
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().completedReads[2] == 2; }));
    EXPECT_EQ (recorder.get().patchIds[2], newId);
    EXPECT_EQ (linktest::firstDifference (sim.getMemoryEntry (4, 98).patch, recorder.get().slots[2]).toStdString(), "");

    const auto patch = sim.getSlotPatch (2);
    ASSERT_FALSE (patch.common.modules.empty() && patch.poly.modules.empty());
    const auto location = patch.poly.modules.empty() ? 0 : 1;
    const auto module = patch.area (location)->modules.front();
    // moveModule() puts patch id 0 into the message. If the sender did not replace it with the
    // slot's current id, the instrument would report the frame and the move would not show.
    protocol->getSender().enqueue (moveModule (2, location, module.index, module.column + 1, module.row));
    protocol->sendKeyboardAssignAdd (2, 0, 3, 2);

    // The keyboard assignment is sent after the move, so once it shows, the move is expected to be
    // applied as well and can be checked without a wait of its own.
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (2).keyboardAssignments[3] == 2; }));
    EXPECT_EQ (sim.getSlotPatch (2).area (location)->findModule (module.index)->column, module.column + 1);
}

TEST_F (LinkEndToEnd, ANewPatchInASlotDropsTheEditsStillQueuedForItsOldPatch)
{
    connect();
    const auto a = sim.getSlotPatch (0).poly.modules.front();
    const auto c = sim.getSlotPatch (2);
    ASSERT_FALSE (c.poly.modules.empty());

    // The move in slot A waits for its (slow) answer; slot C's moves wait behind it
    // when the instrument reports a new patch in slot C.
    sim.addFault ({ Fault::Kind::delay, 0x34, 0, 1, 150.0 });
    protocol->getSender().enqueue (moveModule (0, 1, a.index, a.column, a.row + 3));
    // The moves for slot C are queued after slot A's move has reached the trace. It is then on its
    // way with a slow answer, and they are held back behind it.
    ASSERT_TRUE (waitUntil ([&]
                            { return ! systemFrames (0x34).empty(); }));

    for (int i = 0; i < 2; ++i)
        protocol->getSender().enqueue (moveModule (2, 1, c.poly.modules.front().index, 1 + i, 1));

    sim.loadPatchOnPanel (2, 0, 0);

    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().completedReads[2] == 2; }));
    // A single 0x34 frame, for slot A. The two moves for slot C were dropped from the queue and
    // not just refused by the instrument, while the move in slot A, whose patch did not change,
    // still took effect.
    EXPECT_EQ (systemFrames (0x34), std::vector<juce::uint8> { 0 });
    EXPECT_EQ (sim.getSlotPatch (0).poly.modules.front().row, a.row + 3);
    EXPECT_EQ (linktest::firstDifference (sim.getMemoryEntry (0, 0).patch, recorder.get().slots[2]).toStdString(), "");
}

TEST_F (LinkEndToEnd, ReportsOfChangesMadeOnTheInstrumentReachTheListener)
{
    connect();
    const auto found = moduleWithParameters (0);
    ASSERT_TRUE (found.has_value());
    // moduleWithParameters() picks a module whose first parameter has a maximum above 0, so the
    // value 1 does not exceed it.
    sim.turnKnob (0, found->first, found->second.index, 0, 1);
    sim.selectSlotOnPanel (1);

    // Both reports are awaited together; the checks below then rely on their order, the knob first
    // and the slot selection second.
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().reportTypes.size() >= 2; }));
    const auto state = recorder.get();
    ASSERT_EQ (state.knobChanges.size(), 1u);
    EXPECT_EQ (state.knobChanges[0], (std::array<int, 4> { { 0, found->first, found->second.index, 1 } }));
    EXPECT_EQ (state.reportTypes[1], QORMessageType::slotSelected);
}

//==============================================================================
struct FaultCase
{
    // Also becomes part of the test's name, where GoogleTest allows letters, digits and
    // underscores.
    const char* name;
    // Not used when streamLights is set; that case disturbs the link with a steady flow of reports
    // in place of a changed reply.
    Fault fault;
    bool streamLights;
};

// Takes the fixture over with its tear-down, so a fault may cost time or a repeated read but must
// not lead the link to send a frame the instrument objects to.
class LinkUnderFaults : public LinkEndToEnd,
                        public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P (LinkUnderFaults, TheLinkKeepsWorkingAndLosesNoQueuedEdit)
{
    connect();
    const auto& c = GetParam();
    const auto before = sim.getSlotPatch (0);
    ASSERT_GE (before.poly.modules.size() + before.common.modules.size(), 2u);

    // Set after connect(), so the first reads are undisturbed and the fault meets the traffic of
    // this test.
    if (c.streamLights)
        sim.streamLights (2.0);
    else
        sim.addFault (c.fault);

    std::vector<std::pair<int, int>> moved; // location, module index

    // Moves up to four modules, those of the poly area first. Each goes down by 10 rows from its
    // place in the snapshot, so a lost edit can be told from an applied one.
    for (auto location : { 1, 0 })
        for (auto& m : before.area (location)->modules)
            if (moved.size() < 4)
            {
                protocol->getSender().enqueue (moveModule (0, location, m.index, m.column, m.row + 10));
                moved.push_back ({ location, m.index });
            }

    // A new patch read in slot B while the edits go out.
    sim.loadPatchOnPanel (1, 2, 3);

    // Compares a fresh copy of the patch with the snapshot. The target row is counted from the
    // snapshot, so an edit sent twice after a lost answer still ends at the same row.
    auto allMoved = [&]
    {
        const auto now = sim.getSlotPatch (0);

        for (auto [location, index] : moved)
        {
            auto* then = before.area (location)->findModule (index);

            if (now.area (location)->findModule (index)->row != then->row + 10)
                return false;
        }

        return true;
    };

    ASSERT_TRUE (waitUntil (allMoved, 10000));
    // Two reads of slot B, one from the connection and one for the patch loaded on the panel. It
    // has to complete even when one of its dumps is damaged or comes twice.
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().completedReads[1] == 2; },
                            10000));
    // A single entry again: the fault was dealt with inside the connection, without a loss and a
    // new handshake.
    EXPECT_EQ (recorder.get().connectionStates, std::vector<bool> { true });
    EXPECT_TRUE (protocol->isConnected());

    // And the link still answers: one more edit goes through.
    sim.streamLights (0.0);
    // Kind 0x34 faults have done their work by now; this edit shows that the queue still moves and
    // is not stuck behind an answer that did not come.
    protocol->sendKeyboardAssignAdd (0, 0, 1, 1);
    EXPECT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (0).keyboardAssignments[1] == 1; }));

    if (c.fault.requestKind == 0x4B)
        return; // a damaged dump was read as it came

    EXPECT_EQ (linktest::firstDifference (sim.getMemoryEntry (2, 3).patch, recorder.get().slots[1]).toStdString(), "");
}

// The faults on 0x34 hit the answers to the queued moves, those on 0x4B and 0x53 the dumps of slot
// B's new patch. The delay of 120 stays below the reply time-out of 250, so that answer is late
// but not lost.
INSTANTIATE_TEST_SUITE_P (
    Faults, LinkUnderFaults,
    ::testing::Values (FaultCase { "DroppedReply", { Fault::Kind::drop, 0x34, 1 }, false },
                       FaultCase { "CorruptReply", { Fault::Kind::corrupt, 0x34, 0 }, false },
                       FaultCase { "DuplicatedReply", { Fault::Kind::duplicate, 0x34, 0, 3 }, false },
                       FaultCase { "DelayedReply", { Fault::Kind::delay, 0x34, 0, 2, 120.0 }, false },
                       FaultCase { "TruncatedDump", { Fault::Kind::truncate, 0x4B, 0 }, false },
                       FaultCase { "DuplicatedDump", { Fault::Kind::duplicate, 0x53, 0 }, false },
                       FaultCase { "StreamOfLightReports", {}, true }),
    [] (const ::testing::TestParamInfo<FaultCase>& p)
    { return std::string (p.param.name); });

//==============================================================================
TEST_F (LinkEndToEnd, AVanishedInstrumentIsAReportedLossAndTheLinkComesBack)
{
    connect();
    // The test sends nothing after this, so the link has to find the silence through its own
    // traffic.
    sim.setResponding (false);

    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().connectionStates.size() == 2; },
                            10000));
    EXPECT_EQ (recorder.get().connectionStates, (std::vector<bool> { true, false }));
    EXPECT_FALSE (protocol->isConnected());
    EXPECT_FALSE (protocol->isReady());

    // Slot D gets another patch while the link is down. A link that kept its old copy in place of
    // reading the slots again would fail the comparison at the end.
    sim.setSlotPatch (3, patches[5]);
    sim.setResponding (true);

    // The second ready report comes after the slots have been read anew; the first belongs to
    // connect(). No second start() is needed.
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.readyReports() == 2; },
                            30000));
    EXPECT_EQ (recorder.get().connectionStates, (std::vector<bool> { true, false, true }));
    EXPECT_TRUE (protocol->isReady());
    expectSlotsRead (4);
}

TEST_F (LinkEndToEnd, AnUploadTheVanishedInstrumentAnsweredNoneOfIsNotFinishedWhenItIsBack)
{
    connect();

    // Packets are left after the three the instrument does not answer (the loss).
    auto read = readLargestBookPatch();
    ASSERT_TRUE (read.wasOk()) << read.error;

    std::vector<QORSendMessage::Ptr> upload;

    for (auto& packet : QORPatchEncoder (*read.patch).encodePatch())
    {
        // The raw pointer is handed to the list straight away, which owns the message from then
        // on; the setters below just use it.
        auto* m = new QORPatchMessage();
        upload.emplace_back (m);
        m->setBytes (packet.bytes.data(), packet.getLength());
        m->setSlot (3);
    }

    // Three packets go unanswered before the loss is noticed, so at least a fourth is needed for
    // something to be left in the queue.
    ASSERT_GE (upload.size(), 4u);

    const auto idBefore = sim.getPatchId (3);
    const auto slotBefore = sim.getSlotPatch (3);
    // Switched off before the upload is queued, so not even the first packet is answered.
    sim.setResponding (false);
    protocol->getSender().enqueue (upload);

    // The loss must have been reported before the instrument answers again. Otherwise the upload
    // could simply go on, and the case under test would not arise.
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().connectionStates.size() == 2; },
                            10000));
    sim.setResponding (true);
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.readyReports() == 2; },
                            30000));

    // It took none of the packets, and got none of the rest, which it would
    // refuse as packets without their first (the tear-down checks).
    EXPECT_EQ (sim.getPatchId (3), idBefore);
    EXPECT_EQ (linktest::firstDifference (slotBefore, sim.getSlotPatch (3)).toStdString(), "");
    expectSlotsRead (4);
}

TEST_F (LinkEndToEnd, AFrameWrittenBeforeAnUnansweredEditIsNotWrittenAgainPastItWhenTheEditTookItsTargetAway)
{
    connect();

    // The instrument takes the frame written at once and the queued edit,
    // but the edit's answer is lost: at its time-out the frame, which no
    // reply confirmed, must not follow the edit to the instrument, which
    // would refuse it (the tear-down checks).
    struct Case
    {
        const char* name;
        // Builds the two messages of a case: the first is written at once, the second goes through
        // the queue. They are built inside the loop, so each case gets fresh messages.
        std::function<std::pair<QORSendMessage::Ptr, QORSendMessage::Ptr>()> frameAndEdit;
        std::function<void()> check;
    };

    MorphAssignment assignment;
    auto morphSlot = -1;

    // Looks for the first slot whose patch has a morph assignment and stops there; -1 remains if
    // there is none, which the assertion below reports.
    for (int s = 0; s < 4 && morphSlot < 0; ++s)
        if (const auto patch = sim.getSlotPatch (s); ! patch.morphs.empty())
        {
            morphSlot = s;
            assignment = patch.morphs.front();
        }

    ASSERT_GE (morphSlot, 0) << "no slot's patch has a morph assignment";
    const auto found = moduleWithParameters (1);
    ASSERT_TRUE (found.has_value());
    const auto valueLocation = found->first;
    const auto valueModule = found->second;
    // Read before the cases run, since the second of them loads a patch into this slot and so
    // changes the id.
    const auto idBeforeLoad = sim.getPatchId (1);

    // The order of the cases matters. The second one replaces the patch in slot B, and that may be
    // the patch whose morph assignment the first one uses.
    const Case cases[] = {
        { "a morph range, then the removal of its assignment",
          [&]
          {
              auto* range = new QORSendMorphRangeChangeMessage();
              QORSendMessage::Ptr rangeOwner (range);
              auto* removal = new QORSendRemoveMorphAssignmentMessage();
              QORSendMessage::Ptr removalOwner (removal);

              // Both messages are cast to their common base so that one list can hold them; they
              // must name the same assignment, or the removal would not take the range's target
              // away.
              for (auto* m : { (QOREditMessage*) range, (QOREditMessage*) removal })
              {
                  m->setSlot (morphSlot);
                  m->setLocation (assignment.location);
                  m->setModule (assignment.module);
                  m->setParameter (assignment.parameter);
              }

              // A range other than the present one: 5 becomes 6, and anything else becomes 5.
              range->setRange (assignment.range == 5 ? 6 : 5);
              return std::make_pair (rangeOwner, removalOwner);
          },
          [&]
          {
              const auto morphs = sim.getSlotPatch (morphSlot).morphs;
              EXPECT_TRUE (std::none_of (morphs.begin(), morphs.end(), [&] (const MorphAssignment& m)
                                         { return m.location == assignment.location && m.module == assignment.module
                                                  && m.parameter == assignment.parameter; }));
          } },
        { "a value, then a load from memory into its slot",
          [&]
          {
              auto* value = new QORSetParameterValueMessage();
              QORSendMessage::Ptr valueOwner (value);
              value->setSlot (1);
              value->setLocation (valueLocation);
              value->setModule (valueModule.index);
              value->setParameter (0);
              value->setValue (moduleDefinitions[valueModule.type].parameters[0].minimum);

              auto* load = new QORLoadPatchMessage();
              QORSendMessage::Ptr loadOwner (load);
              load->setSlot (1);
              load->setBank (0);
              load->setPosition (0);
              return std::make_pair (valueOwner, loadOwner);
          },
          [&]
          {
              // The slot holds the loaded patch, and the link its id.
              EXPECT_NE (sim.getPatchId (1), idBeforeLoad);
              EXPECT_EQ (protocol->getSender().getPatchId (1), sim.getPatchId (1));
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [frame, edit] = c.frameAndEdit();

        // The kind is given as -1 and not as one sub-command, because the two cases queue
        // different edits. The frame written at once gets no reply, so the dropped answer is the
        // edit's.
        sim.addFault ({ Fault::Kind::drop, -1, 0, 1 });
        ASSERT_TRUE (protocol->getSender().writeAtOnce (frame));
        protocol->getSender().enqueue (edit);

        // Three things have to be true together: the answer was dropped, the queue has been worked
        // off, and the instrument has handled what it received. Without the last, a frame written
        // again could arrive after the check.
        ASSERT_TRUE (waitUntil ([&]
                                { return sim.getNumPendingFaults() == 0 && protocol->getSender().getNumQueued() == 0
                                         && sim.hasProcessedEverythingReceived(); },
                                10000));
        c.check();
        // Checked here as well as in the tear-down, so that a violation is reported under the name
        // of the case that caused it.
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }
}

TEST_F (LinkEndToEnd, AnUnpluggedDeviceIsClosedReportedAndCanBeOpenedAgain)
{
    struct Problems final : QORMIDI::DeviceListener
    {
        void midiDeviceProblem (QORMIDI&, const juce::String& d) override { lines.add (d); }
        juce::StringArray lines;
    } problems;

    midi.addDeviceListener (&problems);
    connect();

    device->setPresent (false);
    // The transport notices the missing device at this call. It then reports two problems, one for
    // each direction that was open, and -1 says that no input is open any more.
    EXPECT_TRUE (midi.refreshDevices());
    EXPECT_EQ (problems.lines.size(), 2);
    EXPECT_EQ (midi.getOpenInputIndex(), -1);
    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.get().connectionStates.size() == 2; },
                            10000));
    EXPECT_FALSE (protocol->isConnected());

    device->setPresent (true);
    EXPECT_TRUE (midi.refreshDevices());
    // The refresh makes the device available again but the test opens both directions itself. The
    // protocol was not stopped, so it connects again without another start().
    ASSERT_TRUE (midi.openDevice (true, 0));
    ASSERT_TRUE (midi.openDevice (false, 0));

    ASSERT_TRUE (waitUntil ([&]
                            { return recorder.readyReports() == 2; },
                            30000));
    expectSlotsRead (4);
    // The listener is a local object and the transport outlives it, so it has to be taken off
    // before the test returns.
    midi.removeDeviceListener (&problems);
}

//==============================================================================
TEST_F (LinkEndToEnd, UploadsAndEditsReachTheInstrumentAsTheSystemEncodesThem)
{
    connect();

    auto read = readLargestBookPatch();
    ASSERT_TRUE (read.wasOk()) << read.error;
    // The reference and the cable and module pointers used further down point into read, which
    // therefore has to live until the end of the test.
    auto& patch = *read.patch;

    const auto oldId = sim.getPatchId (3);
    std::vector<QORSendMessage::Ptr> upload;

    for (auto& packet : QORPatchEncoder (patch).encodePatch())
    {
        auto* m = new QORPatchMessage();
        upload.emplace_back (m);
        m->setBytes (packet.bytes.data(), packet.getLength());
        m->setSlot (3);
    }

    ASSERT_GE (upload.size(), 2u);

    // The two requests travel in the same batch behind the packets, so they go out after the whole
    // patch. The cast to the base class gives the list one element type.
    for (auto* request : { (QORSendMessage*) new QORParseIsFinishRequestMessage(), (QORSendMessage*) new QORSelectedParameterRequestMessage() })
    {
        upload.emplace_back (request);
        request->setSlot (3);
    }

    protocol->getSender().enqueue (upload);
    // An empty queue means the upload is through. The slot then has a new patch id, and the sender
    // must have learnt the same one, since it stamps the edits that follow with it.
    ASSERT_TRUE (waitUntil ([&]
                            { return protocol->getSender().getNumQueued() == 0; },
                            10000));
    EXPECT_NE (sim.getPatchId (3), oldId);
    EXPECT_EQ (protocol->getSender().getPatchId (3), sim.getPatchId (3));
    EXPECT_EQ (linktest::firstDifference (patchFromModel (patch), sim.getSlotPatch (3)).toStdString(), "");

    // Renaming the patch: one packet that carries the slot's patch id.
    for (auto& packet : QORPatchEncoder::encodePatchName ("Renamed patch"))
    {
        auto* m = new QORPatchMessage();
        QORSendMessage::Ptr owner (m);
        m->setBytes (packet.bytes.data(), packet.getLength());
        // The upload packets above leave this unset, as they bring a new patch with a new id. A
        // rename is meant for the patch already in the slot.
        m->setWritesPatchId (true);
        m->setSlot (3);
        protocol->getSender().enqueue (owner);
    }

    // Cable changes: remove one cable, recolour another, put the first back.
    auto cables = patch.polySection.connections.getCables();
    ASSERT_GE (cables.size(), 2);
    std::vector<QORCableModification> changes { cables[0]->toModification (QORCableModification::removeCable),
                                                cables[1]->toModification (QORCableModification::setColour) };
    // One colour further, wrapped at 7: 6 becomes 0. The result differs from the old colour and
    // stays within 0 to 6.
    changes[1].colour = (cables[1]->colour + 1) % 7;
    protocol->sendPatchModifications (3, 0, changes.data(), changes.data() + changes.size());
    // The removal has to be applied before the same cable is put back; the smaller number of
    // cables is the sign that it was.
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (3).poly.cables.size() == (size_t) cables.size() - 1; }));

    const auto putBack = cables[0]->toModification (QORCableModification::addCable);
    // The call takes a range by its first and one-past-last pointer, so a single modification is
    // passed as its own address and the one after it.
    protocol->sendPatchModifications (3, 0, &putBack, &putBack + 1);

    // A module renamed, and the global settings.
    QORPatchModificationEncoder rename (QORPatchModificationEncoder::eightBitBase);
    auto* module = patch.polySection.modules.getFirst();
    rename.writeModuleRename (1, module->index, "Fresh name");

    QORSynth synth;
    synth.name = "Other NM";
    synth.midiClockBpm = 99;
    QORPatchModificationEncoder settings (QORPatchModificationEncoder::sevenBitBase);
    settings.writeSynthSettings (synth);

    for (auto& frame : rename.makeFrames())
    {
        auto* m = new QORSendPatchModificationMessage();
        QORSendMessage::Ptr owner (m);
        m->setBytes (frame.bytes.data(), frame.getLength());
        m->setSlot (3);
        protocol->getSender().enqueue (owner);
    }

    for (auto& frame : settings.makeFrames())
    {
        auto* m = new QORChangeSynthSettingsMessage();
        QORSendMessage::Ptr owner (m);
        m->setBytes (frame.bytes.data(), frame.getLength());
        m->setSlot (0);
        protocol->getSender().enqueue (owner);
    }

    // The settings are queued last. Once the instrument shows the new name, the patch rename, the
    // cable and the module name queued before them should have arrived, so one snapshot serves for
    // the checks below.
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSettings().name == "Other NM"; },
                            10000));
    const auto now = sim.getSlotPatch (3);
    EXPECT_EQ (now.name, "Renamed patch");
    EXPECT_EQ (now.poly.findModule (module->index) != nullptr ? now.poly.findModule (module->index)->name : juce::String(), "Fresh name");
    EXPECT_EQ (sim.getSettings().midiClockBpm, 99);
    ASSERT_EQ (now.poly.cables.size(), (size_t) cables.size());
    // The cable that was put back stands at the end of the list, with the colour it had before its
    // removal.
    EXPECT_EQ (now.poly.cables.back().colour, cables[0]->colour);

    // The recoloured cable is recognised by the module and connector at both ends, not by its
    // index, because removing and adding the other cable changed the order.
    for (auto& c : now.poly.cables)
    {
        if (c.module1 == cables[1]->from->moduleIndex && c.connector1 == cables[1]->from->index
            && c.module2 == cables[1]->to->moduleIndex && c.connector2 == cables[1]->to->index)
        {
            EXPECT_EQ (c.colour, changes[1].colour);
        }
    }
}
