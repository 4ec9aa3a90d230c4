/*
 * Checks a simulated instrument by writing raw frames to it over a virtual MIDI pair and reading
 * back its replies, its list of violations and the patches it holds. The fixture's write() fills
 * in the checksum, sends one frame and waits until the instrument has acted on it; replies collect
 * in a listener and are fetched by their index from the start of the test. Custom value and module
 * records are packed as bit fields, turned into 7-bit values and wrapped in a frame by
 * writeSevenBit(). The installed module type gives the range and default checks known limits.
 */
#include "TransportTestHelpers.h"

#include "simulator/SimulatedInstrument.h"
#include "link/QORPatchModificationEncoder.h"
#include "link/QORVirtualMidiDevice.h"
#include "helpers/TestModuleTypes.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

using linktest::waitUntil;
using namespace qorsim;

namespace
{
// A module type with two parameters of 7 and 2 bits and two custom values
// (defaults 3 and 7), installed for these tests.
constexpr int testType = 127;
constexpr int customDefault1 = 7;

// Replaces what the module table held with a single type, so the tests can rely on its limits: 0
// to 127 for the first parameter and 0 to 3 for the second. The test of undefined types needs 13
// to stay without a definition, so installing more types here can break it.
void installTestType()
{
    QORModuleDefinition d;
    d.shortName = "Test";
    d.parameterCount = 2;
    d.parameters[0].bits = 7;
    d.parameters[0].maximum = 127;
    d.parameters[1].bits = 2;
    d.parameters[1].maximum = 3;
    d.customValueCount = 2;
    d.customValues[0] = { 0, 127, 0, 3 };
    d.customValues[1] = { 1, 127, 0, customDefault1 };
    QORModuleTableTestAccess::reset().install (testType, d);
}

/** The system's side, played by hand: raw frames over the transport. */
class InstrumentSimTest : public ::testing::Test
{
protected:
    InstrumentSimTest()
    {
        // The members, the simulated instrument among them, are already built when this runs. The
        // table has to be filled before a test puts a module of the test type into a patch.
        installTestType();
        sim.setMinimumGap (0.0); // frames are written by hand here, not paced
        // The listener is added before the devices are opened, so a message that comes in right
        // after the opening is recorded too.
        midi.addListener (&received);
        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
    }

    // Takes the frame by value because it patches the checksum into its own copy; the caller's
    // vector stays as it was. The frame needs at least the checksum place and the end byte. A
    // failed ASSERT here leaves this helper but not the test that called it.
    void write (std::vector<int> frame, bool fixChecksum = true)
    {
        // The checksum sits just before the closing 0xF7, so the 0 that callers put there is a
        // placeholder. With fixChecksum false the bytes go out as given, which the handshake and
        // the wrong checksum case need.
        if (fixChecksum)
            frame[frame.size() - 2] = frames::checksum (frame);

        // Acted on before the next is written, so that frames written in a row
        // are taken one at a time, as the system writes them.
        const auto before = sim.getNumFramesReceived();
        // The frame count was read before this call on purpose: read afterwards, it could already
        // include this frame, and the wait below would run into its time-out.
        ASSERT_TRUE (midi.sendSysEx (frame.data(), (int) frame.size()));
        ASSERT_TRUE (waitUntil ([&]
                                { return sim.getNumFramesReceived() > before && sim.hasProcessedEverythingReceived(); }));
    }

    /** A single-frame 7-bit modification for a slot, stamped with the slot's patch id. */
    void writeSevenBit (int slot, const std::vector<int>& values)
    {
        // The slot goes into the two low bits of the third byte, so it must be 0 to 3: slot 1
        // gives 0x7C | 1 = 0x7D. The values then start at index 5, which is why tests cut 5 bytes
        // from the front of an encoder's frame before they pass it here.
        std::vector<int> frame { 0xF0, 0x33, 0x7C | slot, 0x06, sim.getPatchId (slot) };
        frame.insert (frame.end(), values.begin(), values.end());
        frame.insert (frame.end(), { 0, 0xF7 });
        write (frame);
    }

    // Waits up to 2 seconds for the reply with this index and returns an empty vector if it does
    // not come. The index counts from the start of the test, not from the last write, so a test
    // with earlier replies takes the recorded count before it writes.
    std::vector<juce::uint8> nextReply (size_t index)
    {
        if (! waitUntil ([&]
                         { return received.get().size() > index; },
                         2000))
            return {};

        return received.get()[index];
    }

    // The order of these members matters. They are destroyed from the bottom up, so the transport
    // goes first, while its listener, the instrument and the device still exist. The instrument
    // and the transport share this one device, which is what connects them.
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    SimulatedInstrument sim { device };
    linktest::RecordingListener received; // outlives the transport that delivers to it
    QORMIDI midi { { device } };
};
} // namespace

TEST_F (InstrumentSimTest, AnswersTheHandshakeWithItsIdentity)
{
    sim.setIdentity ({ 2, 300, 3, 7 });
    // Sent without a computed checksum: the byte before 0xF7 has to stay 0x03, and the instrument
    // is expected to take the frame without a violation.
    write ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }, false);

    const auto reply = nextReply (0);
    ASSERT_GE (reply.size(), 12u);
    EXPECT_EQ (reply[2], 0x00);
    EXPECT_EQ (reply[5], 3);
    EXPECT_EQ (reply[6], 7);
    // The serial number is split into two 7-bit halves: 300 = 2 * 128 + 44, so byte 8 is 2 and
    // byte 9 is 44. A number below 128 would leave the high half untested.
    EXPECT_EQ (reply[8] * 128 + reply[9], 300);
    EXPECT_EQ (reply[10], 2);
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (InstrumentSimTest, AcknowledgesAPatchRequestWithTheSlotsPatchId)
{
    // 0x5E is 0x5C with slot 2 in its low bits, and the reply's 0x5A is 0x58 with the same slot.
    // This request carries 0x41 where others carry the patch id, so it can be sent before the id
    // is known; the reply brings the id.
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
    // One bad frame and a piece of the text its violation must contain. Just the checksum case
    // sets fixChecksum to false; the others get a valid checksum so that they are refused for the
    // reason they name.
    struct Case
    {
        const char* what;
        std::vector<int> frame;
        bool fixChecksum;
        const char* expected;
    };
    // Each frame differs from a valid one in a single point. The short record, for example, ends
    // after 0x4B where a location byte should follow, and the area 2 dump has that byte but with a
    // value other than 0 or 1.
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
        // The list of violations grows over the whole loop, so its size before the write is the
        // index of the first violation this frame causes.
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
    // Read after the patch is set, so the id belongs to the patch that is now in the slot; a frame
    // with another id would be reported instead of applied.
    const auto id = sim.getPatchId (2);

    // Location 1, module 3, parameter 0, value 0x40: 64 lies within 0 to 127 and replaces the 10.
    // The second frame sets parameter 1 to 4, one above its maximum of 3, so the stored 1 must
    // survive.
    write ({ 0xF0, 0x33, 0x4E, 0x06, id, 0x40, 0x01, 0x03, 0x00, 0x40, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (2).poly.modules[0].values[0] == 0x40; }));

    // A value beyond the parameter's range is refused.
    write ({ 0xF0, 0x33, 0x4E, 0x06, id, 0x40, 0x01, 0x03, 0x01, 0x04, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return ! sim.getViolations().isEmpty(); }));
    EXPECT_TRUE (sim.getViolations()[0].contains ("outside the range"));
    EXPECT_EQ (sim.getSlotPatch (2).poly.modules[0].values[1], 1);
    EXPECT_TRUE (received.get().empty());
}

TEST_F (InstrumentSimTest, FaultsChangeTheNextMatchingReply)
{
    const auto id = sim.getPatchId (0);
    // A fault waits for a reply to its request kind and is used up by it. The first 0x70 gets no
    // answer, 0x2E gets its 0x2F twice, and the second 0x70 is answered normally, which gives
    // 0x2F, 0x2F, 0x7F and no fault left.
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

TEST_F (InstrumentSimTest, PacingCountsFromTheReplyTheSystemHasSeen)
{
    // Long enough that neither bound is passed by a slow machine.
    sim.setMinimumGap (2000.0);
    // With a latency of 1000 the second request has about a second to go out before the first
    // reply lands. With a gap of 2000 the third has about two seconds in which it still counts as
    // too early.
    sim.setReplyLatency (1000.0);
    const auto id = sim.getPatchId (0);
    const std::vector<int> request { 0xF0, 0x33, 0x5C, 0x06, id, 0x70, 0x00, 0xF7 };
    // Picks out the violations measured from a reply. Other pacing lines, such as those about the
    // gap between two writes, are left aside because they do not decide this test.
    auto afterReply = [this]
    {
        juce::StringArray found;

        for (auto& line : sim.getViolations())
            if (line.contains ("after the last reply"))
                found.add (line);

        return found;
    };

    // Written while the reply to the first is still on its way: not paced by it.
    write (request);
    write (request);
    // Waits for the second reply, so that both are in before the third request is written. The
    // wait of 2000 ms in nextReply() has to stay longer than the reply latency set above.
    ASSERT_FALSE (nextReply (1).empty());
    EXPECT_TRUE (afterReply().isEmpty()) << afterReply().joinIntoString ("\n");

    // Written as soon as a reply has arrived: too soon.
    write (request);
    EXPECT_TRUE (waitUntil ([&]
                            { return afterReply().size() == 1; }));
}

TEST_F (InstrumentSimTest, ASwitchedOffInstrumentAnswersNothing)
{
    // The instrument still receives and counts frames in this state; it just does not answer.
    // write() depends on that, because it waits for the frame count to rise.
    sim.setResponding (false);
    write ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }, false);
    // A reply, had there been one, would be on its way once the frame was acted on.
    ASSERT_TRUE (waitUntil ([&]
                            { return device->getNumPendingMessages() == 0; }));
    EXPECT_TRUE (received.get().empty());
    EXPECT_EQ (sim.getNumFramesReceived(), 1);
}

TEST_F (InstrumentSimTest, AppliesAndChecksEveryCustomValueRecordOfAFrame)
{
    Patch patch;
    for (int index : { 3, 4, 5 })
        patch.poly.modules.push_back ({ testType, index, 0, index, "Test" + juce::String (index), { 0, 0 } });
    sim.setSlotPatch (1, patch);

    // Records of 48, 40 and 48 bits: one frame of 20 values, 4 bits of padding.
    QORPatchModificationEncoder e (QORPatchModificationEncoder::sevenBitBase);
    // A record is four fields of 8 bits and 8 bits more for each value: 32 + 16 = 48 bits for two
    // values, 40 for one. The call for module 4 sends one value, so the 0 beside its 20 is not
    // written.
    e.writeCustomValues (1, 3, 2, { { 10, 11 } });
    e.writeCustomValues (1, 4, 1, { { 20, 0 } });
    e.writeCustomValues (1, 5, 2, { { 30, 31 } });
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    // Cuts off the 5 leading bytes, the checksum and the end byte, since writeSevenBit() puts its
    // own around the values, with the slot and its current patch id.
    const std::vector<int> values (frames[0].bytes.begin() + 5, frames[0].bytes.end() - 2);
    ASSERT_EQ (values.size(), 20u);

    writeSevenBit (1, values);
    // Module 4 got just its first value and had no entry before, so its second is the type's
    // default, 7, and not the 0 given to the encoder.
    const std::vector<CustomValues> expected { { 1, 3, { 10, 11 } }, { 1, 4, { 20, customDefault1 } }, { 1, 5, { 30, 31 } } };
    EXPECT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (1).customs == expected; }));
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");

    struct Case
    {
        const char* what;
        std::vector<int> values;
        const char* expected;
    };

    // A later record for a module the patch lacks, and padding bits that are not 0.
    QORPatchModificationEncoder missing (QORPatchModificationEncoder::sevenBitBase);
    // The first record is for a module the patch holds and the second is not, so the violation
    // about module 9 shows that checking goes on past the first record.
    missing.writeCustomValues (1, 3, 1, { { 1, 0 } });
    missing.writeCustomValues (1, 9, 1, { { 2, 0 } });
    const auto missingFrame = missing.makeFrames().front().bytes;
    auto padded = values;
    // 136 bits fill 19 values and 3 bits of the twentieth. Its 4 low bits are padding, so setting
    // the lowest one spoils the padding and leaves the records as they were.
    padded.back() |= 1;

    const Case cases[] = {
        { "missing module", std::vector<int> (missingFrame.begin() + 5, missingFrame.end() - 2), "module 9" },
        { "padding", padded, "padding bits" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = sim.getViolations().size();
        writeSevenBit (1, c.values);
        ASSERT_TRUE (waitUntil ([&]
                                { return sim.getViolations().size() > before; },
                                1000));
        EXPECT_TRUE (sim.getViolations()[before].contains (c.expected)) << sim.getViolations()[before];
    }
}

TEST_F (InstrumentSimTest, ACustomValueRecordSetsTheValuesItCarriesAndTheModuleKeepsTheRest)
{
    struct Case
    {
        const char* what;
        std::vector<int> before; // the module's entry; empty: none
        int count;
        // Two values are stored in each case; count tells how many of them the record sends. For {
        // 40, 0 } with count 1 the 0 stays behind.
        std::array<int, 2> values;
        std::vector<int> after; // empty: refused
    };

    // The test type holds two custom values, so counts of 1 and 2 are taken while 0 and 3 are
    // refused. In the first case { 10, 11 } receives one value, 40, and becomes { 40, 11 }.
    const Case cases[] = {
        { "one of two", { 10, 11 }, 1, { 40, 0 }, { 40, 11 } },
        { "both", { 10, 11 }, 2, { 40, 41 }, { 40, 41 } },
        { "the second value is the type's default without an entry", {}, 1, { 40, 0 }, { 40, customDefault1 } },
        { "an entry shorter than the type holds", { 10 }, 1, { 40, 0 }, { 40, customDefault1 } },
        { "none", { 10, 11 }, 0, { 0, 0 }, {} },
        { "more than the type holds", { 10, 11 }, 3, { 40, 41 }, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch patch;
        patch.poly.modules.push_back ({ testType, 3, 0, 0, "Test3", { 0, 0 } });

        if (! c.before.empty())
            patch.customs.push_back ({ 1, 3, c.before });

        sim.setSlotPatch (1, patch);

        // The record as the system writes it, a third value added by hand.
        QORPatchModificationEncoder e (QORPatchModificationEncoder::sevenBitBase);
        // The array holds two values, so the encoder is asked for two at most. For a count of 3
        // its result is replaced by the record packed by hand below.
        e.writeCustomValues (1, 3, juce::jmin (c.count, 2), c.values);
        const auto frame = e.makeFrames().front().bytes;
        auto values = std::vector<int> (frame.begin() + 5, frame.end() - 2);

        if (c.count > 2)
        {
            BitWriter w;

            // Record id, location, module, count and three values: seven fields of 8 bits are 56
            // bits, exactly eight 7-bit values. With no padding left over, the count is the one
            // thing to object to.
            for (int field : { 66, 1, 3, c.count, c.values[0], c.values[1], 42 })
                w.write (8, field);

            values = w.toSevenBitValues();
        }

        const auto violationsBefore = sim.getViolations().size();
        const auto framesBefore = sim.getNumFramesReceived();
        writeSevenBit (1, values);
        ASSERT_TRUE (waitUntil ([&]
                                { return sim.getNumFramesReceived() > framesBefore && sim.hasProcessedEverythingReceived(); }));
        const auto customs = sim.getSlotPatch (1).customs;

        if (c.after.empty())
        {
            // A refused record must add exactly one violation and leave the custom values
            // untouched, whether the module had an entry or not.
            ASSERT_EQ (sim.getViolations().size(), violationsBefore + 1);
            EXPECT_TRUE (sim.getViolations()[violationsBefore].contains ("custom values for module 3")) << sim.getViolations()[violationsBefore];
            EXPECT_EQ (customs, patch.customs);
        }
        else
        {
            EXPECT_EQ (sim.getViolations().size(), violationsBefore) << sim.getViolations().joinIntoString ("\n");
            // Comparing the whole list also shows that an existing entry is updated in place of a
            // second one being added for the same module.
            EXPECT_EQ (customs, (std::vector<CustomValues> { { 1, 3, c.after } }));
        }
    }
}

TEST_F (InstrumentSimTest, MemoryPagesListTheNamesInTheirCodedRun)
{
    struct Entry
    {
        int bank, position;
        juce::String name;
    };

    struct Case
    {
        const char* what;
        std::vector<Entry> memory;
        int pageSize;
        std::vector<int> entryGroups; // from the first code byte to the final code
    };

    const auto sixteen = juce::String ("Sixteen Chars 16");
    std::vector<int> sixteenCodes { 1, 10 };

    for (int i = 0; i < 16; ++i)
        sixteenCodes.push_back ((int) sixteen[i]);

    // The sixteenth character ends the name by itself, so the next name, N, follows without a 0
    // between them. N is shorter than sixteen and does need its 0 before the final 4.
    sixteenCodes.insert (sixteenCodes.end(), { 'N', 0, 4 });

    // A name that follows its predecessor directly starts with its own first character; a jump
    // needs a code first. Bank 1, position 5 gives 3, 1, 5, and position 12 after 10 gives 2. An
    // empty name has no character to start with, so it gets code 1 and its position even at the
    // next place. The list ends with 4, or with 5 when another page follows.
    const Case cases[] = {
        { "empty memory", {}, 16, { 4 } },
        { "a bank byte, then a name that is its own code", { { 1, 5, "ABC" }, { 1, 6, "DE" } }, 16, { 3, 1, 5, 'A', 'B', 'C', 0, 'D', 'E', 0, 4 } },
        { "a position byte, then one position skipped", { { 0, 10, "X" }, { 0, 12, "Y" } }, 16, { 1, 10, 'X', 0, 2, 'Y', 0, 4 } },
        { "sixteen characters and no 0 byte", { { 0, 10, sixteen }, { 0, 11, "N" } }, 16, sixteenCodes },
        { "longer names are cut to sixteen", { { 0, 10, sixteen + "xyz" }, { 0, 11, "N" } }, 16, sixteenCodes },
        { "the first position of a page", { { 0, 0, "Pad" } }, 16, { 'P', 'a', 'd', 0, 4 } },
        { "an empty name", { { 0, 0, "" }, { 0, 1, "" } }, 16, { 1, 0, 0, 1, 1, 0, 4 } },
        { "a character a data byte cannot carry", { { 0, 0, juce::String::fromUTF8 ("B\xc3\xa4ss") } }, 16, { 'B', '?', 's', 's', 0, 4 } },
        { "more pages follow", { { 2, 40, "Q" }, { 2, 41, "R" } }, 1, { 3, 2, 40, 'Q', 0, 5 } },
    };

    // The cases share one instrument, so the memory is emptied before each; names left from an
    // earlier case would change both the count and the codes.
    auto clearAll = [this]
    {
        for (int b = 0; b < numBanks; ++b)
            for (int p = 0; p < numPositions; ++p)
                sim.clearMemory (b, p);
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearAll();

        for (auto& e : c.memory)
        {
            Patch patch;
            patch.name = e.name;
            sim.setMemoryPatch (e.bank, e.position, patch);
        }

        sim.setPageSize (c.pageSize);
        const auto index = received.get().size();
        write ({ 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x14, 0, 0, 0, 0xF7 });
        const auto page = nextReply (index);
        ASSERT_GE (page.size(), 12u);

        const auto used = (int) c.memory.size();
        // The count covers the whole memory, not just this page: in the last case it is 2 although
        // the page holds one name. It is split in base 112, so 2 gives the bytes 2 and 0.
        std::vector<int> expected { 0x13, used % 112, used / 112, 0, 0 };
        expected.insert (expected.end(), c.entryGroups.begin(), c.entryGroups.end());
        EXPECT_EQ (std::vector<int> (page.begin() + 5, page.end() - 2), expected);
    }

    // The memory in use counts 112 to the high byte.
    clearAll();

    // 98 positions in two banks make 196 patches = 1 * 112 + 84, so the low byte is 84 and the
    // high byte 1. The smaller cases above leave the high byte at 0.
    for (int p = 0; p < 98; ++p)
        for (int b : { 0, 1 })
            sim.setMemoryPatch (b, p, Patch {});

    sim.setPageSize (1);
    const auto index = received.get().size();
    write ({ 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x14, 0, 0, 0, 0xF7 });
    const auto page = nextReply (index);
    ASSERT_GE (page.size(), 9u);
    EXPECT_EQ (page[6] + 112 * page[7], 196);
    EXPECT_EQ (page[7], 1);
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (InstrumentSimTest, AddsOnlyModulesOfADefinedType)
{
    struct Case
    {
        int type;
        bool added;
    };

    // 0: the morph module; 13: no definition installed; 128 and 200: beyond the 7-bit types.
    const Case cases[] = { { testType, true }, { 0, false }, { 13, false }, { 128, false }, { 200, false } };
    // Each case gets a module index of its own. The module added by the first case stays in the
    // slot, and with a shared index it would pass for one added by a refused case.
    int index = 1;

    for (auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type));
        BitWriter w;
        // Writes the head of a section: 8 bits of id, one bit that is 1 for the poly area, then
        // the count. The width of the count differs: 15 bits for the cables, 7 for the others.
        auto polySection = [&w] (int id, int countBits, int count)
        {
            w.write (8, id);
            w.write (1, 1);
            w.write (countBits, count);
        };

        // The module, no cables, parameters or custom values, and its name.
        for (int field : { 48, c.type, 1, index, 0, 2 })
            w.write (8, field);
        // The definitions are indexed just for a type that isValidType() accepts; a number outside
        // the table, such as 200, gets an empty name and no lookup.
        w.writeName (QORModuleDefinitionTable::isValidType (c.type) ? moduleDefinitions[c.type].shortName : juce::String());
        polySection (82, 15, 0);
        polySection (77, 7, 0);
        polySection (91, 7, 0);
        polySection (90, 7, 1);
        w.write (8, index);
        w.writeName ("Added");

        const auto before = sim.getViolations().size();
        writeSevenBit (0, w.toSevenBitValues());
        auto holdsModule = [&]
        {
            return sim.getSlotPatch (0).poly.findModule (index) != nullptr;
        };

        if (c.added)
        {
            ASSERT_TRUE (waitUntil (holdsModule));
            EXPECT_EQ (sim.getViolations().size(), before) << sim.getViolations().joinIntoString ("\n");
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&]
                                    { return sim.getViolations().size() > before; },
                                    1000));
            EXPECT_TRUE (sim.getViolations()[before].contains ("not a module type")) << sim.getViolations()[before];
            EXPECT_FALSE (holdsModule());
        }

        ++index;
    }
}

TEST_F (InstrumentSimTest, AReplacedPatchIdIsAcceptedOnlyUntilTheNewOneIsUsed)
{
    Patch patch;
    patch.poly.modules.push_back ({ testType, 3, 0, 0, "Test1", { 10, 1 } });
    sim.setSlotPatch (1, patch);
    // Memory holds the same patch as the slot, so module 3 is still there after the load and the
    // frames below can fail for nothing but their patch id.
    sim.setMemoryPatch (0, 0, patch);
    const auto oldId = sim.getPatchId (1);

    // The panel loads a patch while a frame with the old id is on its way:
    // the system wrote it before the report of the new patch reached it.
    sim.loadPatchOnPanel (1, 0, 0);
    const auto newId = sim.getPatchId (1);
    ASSERT_NE (oldId, newId);

    // The old id is still accepted here because the new one has not been used yet. The next frame
    // uses it, and the wait for 0x21 makes sure that has happened before the old id is tried again
    // with 0x22.
    write ({ 0xF0, 0x33, 0x4D, 0x06, oldId, 0x40, 0x01, 0x03, 0x00, 0x20, 0x00, 0xF7 });
    write ({ 0xF0, 0x33, 0x4D, 0x06, newId, 0x40, 0x01, 0x03, 0x00, 0x21, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getSlotPatch (1).poly.modules[0].values[0] == 0x21; }));
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");

    // Once the system has used the new id, the old one is a fault again.
    write ({ 0xF0, 0x33, 0x4D, 0x06, oldId, 0x40, 0x01, 0x03, 0x00, 0x22, 0x00, 0xF7 });
    ASSERT_TRUE (waitUntil ([&]
                            { return ! sim.getViolations().isEmpty(); }));
    EXPECT_TRUE (sim.getViolations()[0].contains ("carries patch id " + juce::String (oldId)));
}
