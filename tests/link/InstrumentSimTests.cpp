#include "TransportTestHelpers.h"

#include "SimulatedInstrument.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

using linktest::waitUntil;
using namespace qorsim;

namespace
{
// A module type with two parameters of 7 and 2 bits, installed for these tests.
constexpr int testType = 127;

void installTestType()
{
    resetModuleTable();
    QORModuleDefinition d;
    d.shortName = "Test";
    d.parameterCount = 2;
    d.parameters[0].bits = 7;
    d.parameters[0].maximum = 127;
    d.parameters[1].bits = 2;
    d.parameters[1].maximum = 3;
    moduleDefinitions.install (testType, d);
}

/** The system's side, played by hand: raw frames over the transport. */
class InstrumentSimTest : public ::testing::Test
{
protected:
    InstrumentSimTest()
    {
        installTestType();
        sim.setMinimumGap (0.0); // frames are written by hand here, not paced
        midi.addListener (&received);
        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
    }

    void write (std::vector<int> frame, bool fixChecksum = true)
    {
        if (fixChecksum)
            frame[frame.size() - 2] = frames::checksum (frame);

        ASSERT_TRUE (midi.sendSysEx (frame.data(), (int) frame.size()));
        juce::Thread::sleep (5);
    }

    std::vector<juce::uint8> nextReply (size_t index)
    {
        if (!waitUntil ([&]
                        { return received.get().size() > index; },
                        2000))
            return {};

        return received.get()[index];
    }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    SimulatedInstrument sim{ device };
    linktest::RecordingListener received; // outlives the transport that delivers to it
    QORMIDI midi{ { device } };
};
} // namespace

TEST_F (InstrumentSimTest, AnswersTheHandshakeWithItsIdentity)
{
    sim.setIdentity ({ 2, 300, 3, 7 });
    write ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }, false);

    const auto reply = nextReply (0);
    ASSERT_GE (reply.size(), 12u);
    EXPECT_EQ (reply[2], 0x00);
    EXPECT_EQ (reply[5], 3);
    EXPECT_EQ (reply[6], 7);
    EXPECT_EQ (reply[8] * 128 + reply[9], 300);
    EXPECT_EQ (reply[10], 2);
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (InstrumentSimTest, AcknowledgesAPatchRequestWithTheSlotsPatchId)
{
    write ({ 0xF0, 0x33, 0x5E, 0x06, 0x41, 0x35, 0x00, 0xF7 });

    const auto reply = nextReply (0);
    ASSERT_EQ (reply.size(), 8u);
    EXPECT_EQ (reply[2], 0x5A);
    EXPECT_EQ (reply[4], sim.getPatchId (2));
    EXPECT_EQ (reply[5], 0x36);
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (InstrumentSimTest, ReportsEveryFrameThatBreaksTheProtocol)
{
    const auto id = sim.getPatchId (0);
    struct Case
    {
        const char* what;
        std::vector<int> frame;
        bool fixChecksum;
        const char* expected;
    };
    const Case cases[] = {
        { "wrong checksum", { 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x35, 0x00, 0xF7 }, false, "checksum" },
        { "stale patch id", { 0xF0, 0x33, 0x5C, 0x06, id + 1, 0x70, 0x00, 0xF7 }, true, "patch id" },
        { "unknown record", { 0xF0, 0x33, 0x5C, 0x06, id, 0x01, 0x00, 0xF7 }, true, "unknown record" },
        { "short record", { 0xF0, 0x33, 0x5C, 0x06, id, 0x4B, 0x00, 0xF7 }, true, "runs past" },
        { "area 2 dump", { 0xF0, 0x33, 0x5C, 0x06, id, 0x4B, 0x02, 0x00, 0xF7 }, true, "location 2" },
        { "wrong device", { 0xF0, 0x33, 0x5C, 0x07, 0x41, 0x35, 0x00, 0xF7 }, true, "device byte" },
        { "missing module", { 0xF0, 0x33, 0x4C, 0x06, id, 0x40, 0x01, 0x05, 0x00, 0x10, 0x00, 0xF7 }, true, "no module" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = sim.getViolations().size();
        write (c.frame, c.fixChecksum);
        ASSERT_TRUE (waitUntil ([&]
                                { return sim.getViolations().size() > before; },
                                1000));
        EXPECT_TRUE (sim.getViolations()[before].contains (c.expected)) << sim.getViolations()[before];
    }
}

TEST_F (InstrumentSimTest, AppliesADirectParameterChangeWithoutAnswering)
{
    Patch patch;
    patch.poly.modules.push_back ({ testType, 3, 0, 0, "Test1", { 10, 1 } });
    sim.setSlotPatch (2, patch);
    const auto id = sim.getPatchId (2);

    write ({ 0xF0, 0x33, 0x4E, 0x06, id, 0x40, 0x01, 0x03, 0x00, 0x40, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (2).poly.modules[0].values[0] == 0x40; }));

    // A value beyond the parameter's range is refused.
    write ({ 0xF0, 0x33, 0x4E, 0x06, id, 0x40, 0x01, 0x03, 0x01, 0x04, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return !sim.getViolations().isEmpty(); }));
    EXPECT_TRUE (sim.getViolations()[0].contains ("outside the range"));
    EXPECT_EQ (sim.getSlotPatch (2).poly.modules[0].values[1], 1);
    EXPECT_TRUE (received.get().empty());
}

TEST_F (InstrumentSimTest, FaultsChangeTheNextMatchingReply)
{
    const auto id = sim.getPatchId (0);
    sim.addFault ({ Fault::Kind::drop, 0x70 });
    sim.addFault ({ Fault::Kind::duplicate, 0x2E });

    write ({ 0xF0, 0x33, 0x5C, 0x06, id, 0x70, 0x00, 0xF7 });
    write ({ 0xF0, 0x33, 0x5C, 0x06, id, 0x2E, 0x00, 0xF7 });
    write ({ 0xF0, 0x33, 0x5C, 0x06, id, 0x70, 0x00, 0xF7 });

    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 3; }));
    const auto replies = received.get();
    EXPECT_EQ (replies[0][5], 0x2F);
    EXPECT_EQ (replies[1][5], 0x2F);
    EXPECT_EQ (replies[2][5], 0x7F);
    EXPECT_EQ (sim.getNumPendingFaults(), 0);
}

TEST_F (InstrumentSimTest, ASwitchedOffInstrumentAnswersNothing)
{
    sim.setResponding (false);
    write ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }, false);
    juce::Thread::sleep (30);
    EXPECT_TRUE (received.get().empty());
    EXPECT_EQ (sim.getNumFramesReceived(), 1);
}
