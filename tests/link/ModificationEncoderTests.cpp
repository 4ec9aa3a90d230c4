/*
 * Checks the bytes QORPatchModificationEncoder makes from edits to a patch or to the synth
 * settings. Records are written one after another into the encoder's bit stream, and makeFrames
 * turns them into SysEx frames, cutting a long payload between records. With eightBitBase a
 * payload byte travels as one frame byte; with sevenBitBase the bits are packed into 7-bit values,
 * so a record may end inside one. The tests compare frames with literal bytes, or unpack them and
 * read the fields back.
 */
#include "LinkTestHelpers.h"
#include "link/QORPatchModificationEncoder.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORSectionDecoder.h"

namespace
{
using namespace linktest;
using Encoder = QORPatchModificationEncoder;

// Fixes the two ends so that the cases differ just in kind, location and colour. The first end is
// module 4, connector 2, direction 1, and the second is module 5, connector 3, direction 0. On the
// wire an end takes two bytes, the module and then direction * 64 + connector: 04 42 and 05 03.
QORCableModification cable (int kind, int location, int colour)
{
    return { kind, location, colour, 4, 2, 1, 5, 3, 0 };
}

// The third byte is the base plus 4 for a first packet and 8 for a last one, so each frame stands
// as a complete message: 0x50 gives 0x5C and 0x70 gives 0x7C. The checksum is the last byte but
// one and covers what comes before it.
void expectSendableSingleFrames (const std::vector<QORSysExFrame>& frames, int base)
{
    for (auto& f : frames)
    {
        EXPECT_TRUE (QORFrame::isSendable (f.bytes.data(), f.getLength()));
        EXPECT_LE (f.getLength(), Encoder::maxFrameBytes);
        EXPECT_EQ (f.bytes[2], base + 12);
        EXPECT_EQ (f.bytes[(size_t) f.getLength() - 2], QORFrame::computeChecksum (f.bytes.data(), f.getLength() - 2));
    }
}

TEST (ModificationEncoder, OneAddCableRecordIsOneThirteenByteFrame)
{
    Encoder e (Encoder::eightBitBase);
    e.writeCableModification (cable (80, 1, 6));
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (toHexString (frames[0].bytes.data(), frames[0].getLength()), "F0 33 5C 06 00 50 1E 04 42 05 03 41 F7");
    EXPECT_EQ (e.getRecordCount(), 1);
}

struct CableRecordCase
{
    const char* name;
    QORCableModification change;
    const char* bytes;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo (const CableRecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class CableRecords : public ::testing::TestWithParam<CableRecordCase>
{
};

// Skips the five header bytes and compares the six of the record.
TEST_P (CableRecords, HaveTheirSixBytes)
{
    Encoder e (Encoder::eightBitBase);
    e.writeCableModification (GetParam().change);
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (toHexString (frames[0].bytes.data() + 5, 6), juce::String (GetParam().bytes));
}

// The second byte holds colour + 8 * location, with 16 added when a cable is added: colour 6 in
// poly gives 6 + 8 + 16 = 0x1E, and recolouring gives 0x0E. A deletion carries no colour but 2 +
// location. Deleting and recolouring put the second end first. GoogleTest needs the case names to
// be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P (
    Kinds, CableRecords,
    ::testing::Values (CableRecordCase { "addPoly", cable (80, 1, 6), "50 1E 04 42 05 03" },
                       CableRecordCase { "addCommon", cable (80, 0, 2), "50 12 04 42 05 03" },
                       CableRecordCase { "deletePoly", cable (81, 1, 6), "51 03 05 03 04 42" },
                       CableRecordCase { "deleteCommon", cable (81, 0, 6), "51 02 05 03 04 42" },
                       CableRecordCase { "colourPoly", cable (84, 1, 6), "54 0E 05 03 04 42" },
                       CableRecordCase { "colourCommon", cable (84, 0, 1), "54 01 05 03 04 42" }),
    CaseName());

// The change passed in says 80, an addition, yet the record starts with 0x51, which is 81.
TEST (ModificationEncoder, WriteCableRecordAlwaysWritesADeletion)
{
    Encoder e (Encoder::eightBitBase);
    e.writeCableRecord (cable (80, 1, 6));
    EXPECT_EQ (toHexString (e.makeFrames()[0].bytes.data() + 5, 6), "51 03 05 03 04 42");
}

// Framing costs 7 bytes: five in front, the checksum and F7. So 27 records of 6 bytes make a frame
// of 169.
TEST (ModificationEncoder, UpTo27CableRecordsFitOneFrame)
{
    for (int count : { 2, 27 })
    {
        Encoder e (Encoder::eightBitBase);
        for (int i = 0; i < count; ++i)
            e.writeCableModification (cable (81, 1, 0));
        const auto frames = e.makeFrames();
        ASSERT_EQ (frames.size(), 1u);
        EXPECT_EQ (frames[0].getLength(), 6 * count + 7);
        expectSendableSingleFrames (frames, 0x50);
    }
}

// Deletions put the second end first, so the first end's module, i + 1, is at offset 4 of a
// record. It differs from record to record and so reveals a lost or swapped one. 60 records split
// into 27, 27 and 6.
TEST (ModificationEncoder, LongPayloadsAreCutAtRecordBoundariesIntoIndependentFrames)
{
    Encoder e (Encoder::eightBitBase);
    for (int i = 0; i < 60; ++i)
        e.writeCableModification ({ 81, i % 2, 0, i + 1, i % 64, 1, 100 - i, 0, 0 });

    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 3u);
    EXPECT_EQ (frames[0].getLength(), 27 * 6 + 7);
    EXPECT_EQ (frames[1].getLength(), 27 * 6 + 7);
    EXPECT_EQ (frames[2].getLength(), 6 * 6 + 7);
    expectSendableSingleFrames (frames, 0x50);

    // Every record arrives whole and in order.
    std::vector<int> payload;
    for (auto& f : frames)
        payload.insert (payload.end(), f.bytes.begin() + 5, f.bytes.end() - 2);
    ASSERT_EQ (payload.size(), 360u);
    for (int i = 0; i < 60; ++i)
    {
        EXPECT_EQ (payload[(size_t) i * 6], 81);
        EXPECT_EQ (payload[(size_t) i * 6 + 4], i + 1);
    }
}

TEST (ModificationEncoder, SevenBitPayloadOf100BitsIs15Values)
{
    Encoder e (Encoder::sevenBitBase);
    for (int i = 0; i < 10; ++i)
        e.getStream().appendBits (10, 0x2AA);
    // The bits went straight into the stream, so the test closes the record itself. 100 bits need
    // 15 values of 7 bits, the last with 5 bits of padding, and 15 + 7 gives 22 bytes.
    e.endRecord();
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0].getLength(), 22);
    EXPECT_EQ (frames[0].bytes[2], 0x7C);
}

// A record with two values takes 48 bits, so 40 of them need 275 values of 7 bits, too many for
// one frame.
TEST (ModificationEncoder, LongSevenBitPayloadsAreCutAtRecordBoundaries)
{
    Encoder e (Encoder::sevenBitBase);
    for (int i = 0; i < 40; ++i)
        e.writeCustomValues (1, i + 1, 2, { { i, 127 } });

    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 2u);
    expectSendableSingleFrames (frames, 0x70);

    // Each frame starts with a whole record: kind 66, location 1, its module index.
    for (auto& f : frames)
    {
        QORBitStream s;
        const auto bytes = toBytes (f.bytes);
        s.appendBytes (bytes.data() + 5, f.getLength() - 7, 7);
        EXPECT_EQ (s.readBits (8), 66);
        EXPECT_EQ (s.readBits (8), 1);
    }
}

TEST (ModificationEncoder, EachSevenBitFrameCarriesOnlyItsOwnRecordsAndZeroPadding)
{
    // Records of 40 and 48 bits: the frames' record ends fall inside 7-bit values.
    struct Written
    {
        int module, count;
        std::array<int, 2> values;
    };
    std::vector<Written> written;
    Encoder e (Encoder::sevenBitBase);

    for (int i = 0; i < 70; ++i)
    {
        written.push_back ({ i + 1, 1 + (i % 3 == 0 ? 1 : 0), { { 127 - i, i } } });
        e.writeCustomValues (1, written.back().module, written.back().count, written.back().values);
    }

    const auto frames = e.makeFrames();
    ASSERT_GE (frames.size(), 2u);
    expectSendableSingleFrames (frames, 0x70);
    size_t next = 0;

    for (size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE ("frame " + std::to_string (f));
        const auto bytes = toBytes (frames[f].bytes);
        QORBitStream s;
        s.appendBytes (bytes.data() + 5, frames[f].getLength() - 7, 7);

        // Read the frame's records back, and write them again on their own.
        Encoder alone (Encoder::sevenBitBase);

        // Padding is at most 6 bits, so 8 or more bits left mean that another record follows.
        while (s.getBitsLeft() >= 8 && next < written.size())
        {
            const auto& w = written[next++];
            EXPECT_EQ (s.readBits (8), 66);
            EXPECT_EQ (s.readBits (8), 1);
            EXPECT_EQ (s.readBits (8), w.module);
            ASSERT_EQ (s.readBits (8), w.count);
            for (int v = 0; v < w.count; ++v)
                EXPECT_EQ (s.readBits (8), w.values[(size_t) v]);
            alone.writeCustomValues (1, w.module, w.count, w.values);
        }

        // What is left fills up the last 7-bit value and is all 0.
        EXPECT_LT (s.getBitsLeft(), 7);
        EXPECT_EQ (s.readBits (s.getBitsLeft()), 0);

        // Encoding the same records alone must give the identical frame. A stray bit from a
        // neighbouring record would change the payload or the checksum.
        const auto single = alone.makeFrames();
        ASSERT_EQ (single.size(), 1u);
        EXPECT_EQ (single[0].bytes, frames[f].bytes);
    }

    EXPECT_EQ (next, written.size());
}

TEST (ModificationEncoder, AnEmptyPayloadGivesNoFrame)
{
    EXPECT_TRUE (Encoder (Encoder::eightBitBase).makeFrames().empty());
    EXPECT_TRUE (Encoder (Encoder::sevenBitBase).makeFrames().empty());
}

// A payload byte must stay below 0x80 here. The accented letter is one character, 0xE9, and goes
// out as a single 3F, the question mark; a 0 ends the name.
TEST (ModificationEncoder, ARenameCarriesOnlySevenBitCharacters)
{
    Encoder e (Encoder::eightBitBase);
    e.writeModuleRename (1, 3, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (toHexString (frames[0].bytes.data() + 5, 8), "33 01 03 43 61 66 3F 00");
    expectSendableSingleFrames (frames, 0x50);
}

// The records keep the order of the calls and take 2, 2, 7 and 3 bytes, 14 together.
TEST (ModificationEncoder, ModuleDeletionRecords)
{
    Encoder e (Encoder::eightBitBase);
    e.writeControllerRelease (7);
    e.writeKnobRelease (17);
    e.writeMorphRelease (1, 3, 2);
    e.writeModuleDeletion (0, 9);
    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (toHexString (frames[0].bytes.data() + 5, 14), "23 07 26 11 64 03 03 02 04 00 00 32 00 09");
    EXPECT_EQ (e.getRecordCount(), 4);
}

TEST (ModificationEncoder, SynthSettingsKeepTheSignedMasterTune)
{
    QORSynth synth;
    synth.masterTune = -3;
    synth.midiClockBpm = 120;
    synth.name = "Modular";
    synth.getSlot (2)->midiChannel = 5;

    Encoder e (Encoder::sevenBitBase);
    e.writeSynthSettings (synth);
    auto& s = e.getStream();
    s.setPosition (0);
    EXPECT_EQ (s.readBits (8), 3);
    // -3 travels as 253, which is 256 - 3. peekBits takes a position from the start of the stream
    // and leaves the reading position alone.
    EXPECT_EQ (s.peekBits (40, 8), 253);

    QORSynthSettingsUpdateMessage read;
    QORSectionReader::readSettings (s, read, true);
    EXPECT_EQ (read.masterTune, -3);
    EXPECT_EQ (read.midiClockBpm, 120);
    EXPECT_EQ (read.name, "Modular");
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ (s.readBits (8), slot == 2 ? 5 : 0);
        EXPECT_EQ (s.readBits (8), 27);
    }
    EXPECT_EQ (s.getBitsLeft(), 0);

    const auto frames = e.makeFrames();
    ASSERT_EQ (frames.size(), 1u);
    expectSendableSingleFrames (frames, 0x70);
}

// Wire values up to 127 stand for themselves and higher ones for the value minus 256, so 200 is
// -56. 100 and 101 show that the sign does not change before 128.
TEST (MasterTune, OneSignedFormBothWays)
{
    for (int value = -128; value <= 127; ++value)
        EXPECT_EQ (QORMasterTune::fromWire (QORMasterTune::toWire (value)), value);

    EXPECT_EQ (QORMasterTune::fromWire (100), 100);
    EXPECT_EQ (QORMasterTune::fromWire (101), 101);
    EXPECT_EQ (QORMasterTune::fromWire (255), -1);
    EXPECT_EQ (QORMasterTune::fromWire (200), -56);
}

using AddModuleRecord = WithTestModuleTypes;

// The constructor's 1, type, 2, 7, 12 go out as type, 1, 12, 2, 7 behind the kind 48. The name and
// the sections 82, 77, 91 and 90 follow in the same record.
TEST_F (AddModuleRecord, CarriesTheModuleWithItsDefaults)
{
    QORModule module (1, typeWithParameters, 2, 7, 12);
    Encoder e (Encoder::sevenBitBase);
    e.writeAddModule (module);
    auto& s = e.getStream();
    s.setPosition (0);

    for (int expected : { 48, typeWithParameters, 1, 12, 2, 7 })
        EXPECT_EQ (s.readBits (8), expected);
    juce::String shortName;
    for (int c = s.readBits (8); c != 0; c = s.readBits (8))
        shortName += (juce::juce_wchar) c;
    EXPECT_EQ (shortName, "TenType");

    EXPECT_EQ (s.readBits (8), 82);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (15), 0);
    EXPECT_EQ (s.readBits (8), 77);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (7), 1);
    EXPECT_EQ (s.readBits (7), 12);
    EXPECT_EQ (s.readBits (7), typeWithParameters);
    EXPECT_EQ (s.readBits (7), 64);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (3), 2);

    // Rounds the position up to a whole byte, where the next section starts. Section 77 takes 41
    // bits and ends at bit 177, so reading goes on at 184.
    s.setPosition ((s.getPosition() + 7) / 8 * 8);
    EXPECT_EQ (s.readBits (8), 91);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (7), 1);
    EXPECT_EQ (s.readBits (7), 12);
    EXPECT_EQ (s.readBits (8), 1);
    EXPECT_EQ (s.readBits (8), 5);

    s.setPosition ((s.getPosition() + 7) / 8 * 8);
    EXPECT_EQ (s.readBits (8), 90);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (7), 1);
    EXPECT_EQ (s.readBits (8), 12);
    EXPECT_EQ (QORSectionReader::readName (s), "TenType");
    EXPECT_FALSE (s.hasOverrun());
    // The sections count as one record, so makeFrames has no boundary at which to cut the module
    // apart.
    EXPECT_EQ (e.getRecordCount(), 1);
}
} // namespace
