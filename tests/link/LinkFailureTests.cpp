#include "LinkRecorder.h"
#include "TransportTestHelpers.h"

#include "simulator/SimModel.h"
#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

/*  The link against the simulated instrument when things go wrong: a page of
    names that points nowhere, a dump that is lost or refused, listeners that
    leave while the MIDI thread delivers to them. Nothing may hang, nothing may
    be lost without a word, and no listener may be called once it has left.
*/
using linktest::waitUntil;
using namespace qorsim;

namespace
{
QORProtocolMessageSender::Timing testTiming()
{
    QORProtocolMessageSender::Timing t;
    t.handshakeInterval = 100;
    t.replyTimeout = 250;
    t.keepAlive = 300;
    return t;
}

using linktest::LogLines;

class LinkFailure : public ::testing::Test
{
protected:
    LinkFailure()
    {
        buildModuleCatalogue();

        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
        protocol = std::make_unique<QORProtocol> (midi, testTiming());
        protocol->addListener (&recorder);
        protocol->getSender().setLog ([this] (const juce::String& l)
                                      { log.add (l); });
        protocol->getReceiver().setLog ([this] (const juce::String& l)
                                        { log.add (l); });
        protocol->getReceiver().setOutput ([] (const juce::String&) {});

        // A real patch in slot A, so that its dumps are long enough to be cut.
        auto files = juce::File (QOR_REALPATCHES_DIR).getChildFile ("nord-modular-book").findChildFiles (juce::File::findFiles, false, "*.pch");
        files.sort();

        for (auto& f : files)
        {
            Patch p;
            juce::String error;

            if (loadPatchFile (f, p, error) && p.poly.modules.size() >= 4)
            {
                sim.setSlotPatch (0, p);
                break;
            }
        }

        sim.setIdentity ({ 2, 77, 3, 3 }); // one slot: the read of slot A is the whole read
        Patch stored;
        stored.name = "Stored";
        sim.setMemoryPatch (0, 4, stored);
        sim.setMemoryPatch (3, 9, stored);
    }

    ~LinkFailure() override
    {
        protocol.reset();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n").toStdString();
    }

    bool connect (int timeoutMs = 15000)
    {
        protocol->start();
        return waitUntil ([&]
                          { return recorder.readyReports() >= 1; },
                          timeoutMs);
    }

    int systemFrames (int subCommand) const
    {
        int count = 0;

        for (auto& e : sim.getTrace())
            if (e.fromSystem && e.bytes.size() > 5 && e.bytes[5] == subCommand)
                ++count;

        return count;
    }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    SimulatedInstrument sim { device };
    QORMIDI midi { { device } };
    linktest::LinkRecorder recorder;
    LogLines log;
    std::unique_ptr<QORProtocol> protocol;
};
} // namespace

//==============================================================================
TEST_F (LinkFailure, APageThatSaysMoreButNamesNoNextLocationEndsTheList)
{
    sim.setPagesWithoutNext (true);

    ASSERT_TRUE (connect()) << log.joined();
    ASSERT_TRUE (waitUntil ([&]
                            { return log.joined().contains ("names no next location"); }))
        << log.joined();
    // A second request for the page would stand in the queue, or have reached the instrument.
    ASSERT_TRUE (waitUntil ([&]
                            { return protocol->getSender().getNumQueued() == 0 && sim.hasProcessedEverythingReceived(); }));

    EXPECT_EQ (systemFrames (0x14), 1) << "the page is not asked for again";
    EXPECT_TRUE (recorder.get().incompleteReads.empty());
}

//==============================================================================
struct LostDumpCase
{
    const char* name;
    Fault fault;
    const char* missing; // what the incomplete report names
    const char* why;
};

class LinkLosingADump : public LinkFailure,
                        public ::testing::WithParamInterface<LostDumpCase>
{
};

TEST_P (LinkLosingADump, IsReportedAsAnIncompleteReadNotAsACleanOne)
{
    const auto& c = GetParam();
    sim.addFault (c.fault);
    ASSERT_TRUE (connect()) << log.joined();

    const auto state = recorder.get();
    ASSERT_EQ (state.incompleteReads.size(), 1u) << log.joined();
    EXPECT_EQ (state.incompleteReads[0].first, 0);
    EXPECT_TRUE (state.incompleteReads[0].second.contains (c.missing)) << state.incompleteReads[0].second;
    EXPECT_TRUE (state.incompleteReads[0].second.contains (c.why)) << state.incompleteReads[0].second;
    EXPECT_EQ (state.connectionStates, std::vector<bool> { true });
}

INSTANTIATE_TEST_SUITE_P (
    Dumps, LinkLosingADump,
    ::testing::Values (
        // The reply never comes: the read waits out the time-out.
        LostDumpCase { "DroppedCableDump", { Fault::Kind::drop, 0x53, 0, 1 }, "cable dump (poly)", "no reply within 250 ms" },
        // The reply comes cut in half: the parser refuses it and the request is given up at once.
        LostDumpCase { "TruncatedModuleDump", { Fault::Kind::truncate, 0x4B, 0, 1 }, "module dump (poly)", "its reply was refused" }),
    [] (const ::testing::TestParamInfo<LostDumpCase>& p)
    { return std::string (p.param.name); });

TEST_F (LinkFailure, ARefusedDumpIsLoggedWithItsBytesAndIsNotWaitedFor)
{
    sim.addFault ({ Fault::Kind::truncate, 0x4B, 0, 1 });
    ASSERT_TRUE (connect()) << log.joined();

    const auto text = log.joined();
    EXPECT_TRUE (text.contains ("Link: refused a frame (section 74")) << text;
    EXPECT_TRUE (text.contains ("bytes: F0 33")) << text;
    EXPECT_FALSE (text.contains ("no reply within")) << text;
}

//==============================================================================
namespace
{
/** A listener that touches its own state on every call, before and after a pause. */
struct Visitor final : QORProtocol::Listener, QORProtocolMessageReceiver::Listener
{
    void touch()
    {
        calls.fetch_add (1);
        std::this_thread::yield();
        calls.fetch_add (1);
    }

    void messageReceived (QORReceiveMessage*) override { touch(); }
    void spontaneousMessageReceived (QORReceiveMessage*) override { touch(); }
    void connectionStateChanged (bool) override { touch(); }
    void protocolReady() override { touch(); }

    std::atomic<int> calls { 0 };
};
} // namespace

TEST_F (LinkFailure, AProtocolListenerLeavingDuringADeliveryIsNeverCalledAgain)
{
    ASSERT_TRUE (connect()) << log.joined();
    sim.streamLights (1.0);
    auto delivered = 0;

    for (int i = 0; i < 300; ++i)
    {
        auto visitor = std::make_unique<Visitor>();
        protocol->addListener (visitor.get());
        juce::Thread::sleep (i % 3);
        protocol->removeListener (visitor.get());

        // Once removed it may go at once: a call still running would now touch freed memory.
        const auto calls = visitor->calls.load();
        EXPECT_EQ (calls % 2, 0) << "a call was still running after removeListener returned";
        delivered += calls;
        visitor.reset();
    }

    sim.streamLights (0.0);
    EXPECT_GT (delivered, 0);
}

//==============================================================================
TEST_F (LinkFailure, AnEndlessSysExIsDroppedAtItsBoundAndTheLinkCarriesOn)
{
    midi.setLog (log.sink());
    ASSERT_TRUE (connect()) << log.joined();

    // Bytes that never end from the instrument's side of the cable. A reply to
    // the link's keep-alive may end the message; the next piece begins another.
    // Large pieces reach the bound in few steps, between two keep-alives.
    constexpr auto bound = QORMIDI::maxIncomingSysExLength;
    constexpr int piece = 4096;
    auto stray = [this] (const std::vector<juce::uint8>& bytes)
    { sim.sendStrayFrame (frames::Frame (bytes.begin(), bytes.end())); };
    auto dropped = [this]
    { return log.joined().contains ("without its end"); };

    ASSERT_TRUE (linktest::streamEndlessSysEx (*device, stray, dropped, 40 * bound, true, piece)) << log.joined();
    EXPECT_LE (device->getLargestPartialSysExSize(), bound + piece);

    // The link works on: a value written reaches the instrument.
    const auto patch = sim.getSlotPatch (0);
    const auto module = std::find_if (patch.poly.modules.begin(), patch.poly.modules.end(), [] (const Module& m)
                                      { return moduleDefinitions[m.type].parameterCount > 0
                                               && moduleDefinitions[m.type].parameters[0].maximum > 0; });
    ASSERT_NE (module, patch.poly.modules.end());
    const auto value = module->values[0] == 0 ? 1 : 0;
    protocol->sendParameterValue (0, sim.getPatchId (0), 1, module->index, 0, value);

    EXPECT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (0).poly.findModule (module->index)->values[0] == value; }))
        << log.joined();
    EXPECT_EQ (device->getPartialSysExSize(), 0);
    EXPECT_TRUE (protocol->isConnected()) << log.joined();
}

TEST (ReceiverListeners, AListenerLeavingDuringADeliveryFromAnotherThreadIsNeverCalledAgain)
{
    QORProtocolMessageReceiver receiver;
    receiver.setLog ([] (const juce::String&) {});
    const std::vector<juce::uint8> lights { 0xF0, 0x33, 0x50, 0x06, 0x00, 0x39, 0x00, 0x15, 0x2A, 0x00, 0x00, 0xF7 };
    std::atomic<bool> done { false };

    // The MIDI input thread's part, played by a thread of the test's own.
    std::thread input ([&]
                       {
                           while (! done.load())
                               receiver.parseShortMessage (lights.data(), (int) lights.size()); });

    auto delivered = 0;

    // A loaded machine may not run the input thread during the first cycles:
    // they go on until some delivery fell within one, for up to 10 s.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    for (int i = 0; i < 2000 || (delivered == 0 && juce::Time::getMillisecondCounter() < deadline); ++i)
    {
        auto visitor = std::make_unique<Visitor>();
        receiver.addListener (visitor.get());
        std::this_thread::yield();
        receiver.removeListener (visitor.get());

        const auto calls = visitor->calls.load();
        EXPECT_EQ (calls % 2, 0);
        delivered += calls;
    }

    done = true;
    input.join();
    EXPECT_GT (delivered, 0);
}
