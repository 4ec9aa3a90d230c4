/*
 * Checks how a patch becomes upload packets and whether those packets give the patch back. The
 * first tests hand a bit stream and a table of section ends straight to the packet cutter and
 * compare the bytes. Others run the encoder on small patches and read its stream at known bit
 * positions. The widest ones go through expectUploadDecodesToPatch, with a patch filled by hand
 * and then with patch files from disk. The table of ends ties them together: entry i is the bit
 * where section i stops and the next one starts, and entry 16 holds the value count.
 */
#include "PatchCodecCheck.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORSectionDecoder.h"
#include "model/QORPatchFile.h"

namespace
{
using namespace linktest;

// The fixed seed gives the same bits on each run, so a failure can be repeated, and mixed bits
// make a value cut at the wrong offset show up.
QORBitStream randomBits (int count, juce::int64 seed)
{
    juce::Random random (seed);
    QORBitStream s;

    for (int i = 0; i < count; ++i)
        s.appendBits (1, random.nextBool() ? 1 : 0);

    return s;
}

/** The value count a stream of B bits (after the final 0 byte) gives. */
int valueCountOf (int bits)
{
    // A full packet holds 1328 bits in 190 values: 189 of 7 bits and one of 5. The rest is divided
    // rounding down, so 1500 bits give 190 + 172 / 7 = 214 and 4 bits are dropped. At most 6 bits
    // can go this way, fewer than the final 0 byte has.
    return (bits % 1328) / 7 + (bits / 1328) * 190;
}

TEST (PatchPackets, AThousandBitStreamIsOnePacketOf142Values)
{
    auto s = randomBits (1000, 1);
    s.appendBits (32, 0);
    QORPatchEncoder::SectionEnds ends {};
    ends[0] = 1000;
    ends[16] = valueCountOf (1000);
    ASSERT_EQ (ends[16], 142);

    const auto packets = QORPatchEncoder::cutIntoPackets (s, ends);
    ASSERT_EQ (packets.size(), 1u);
    const auto& b = packets[0].bytes;
    // 142 values and 7 bytes of framing: five in front, then the checksum and the end byte.
    EXPECT_EQ (b.size(), 149u);
    EXPECT_EQ (b[2], 0x7C);
    EXPECT_EQ (b[4], 0x41 + 15); // entries 1..15 at 0 also lie inside the packet

    for (int j = 0; j < 142; ++j)
        EXPECT_EQ (b[(size_t) (5 + j)], s.peekBits (7 * j, 7));
}

TEST (PatchPackets, A1500BitStreamIsTwoPackets)
{
    auto s = randomBits (1500, 2);
    s.appendBits (32, 0);
    QORPatchEncoder::SectionEnds ends {};
    ends.fill (1500);
    ends[0] = 1328; // a section ending exactly at the packet boundary belongs to the first packet
    ends[16] = valueCountOf (1500);
    ASSERT_EQ (ends[16], 214);

    const auto packets = QORPatchEncoder::cutIntoPackets (s, ends);
    ASSERT_EQ (packets.size(), 2u);
    // The first packet of several has 0x74 and the last 0x78. A packet that is both, as in the
    // test above, has the bits of both: 0x7C.
    EXPECT_EQ (packets[0].bytes[2], 0x74);
    EXPECT_EQ (packets[1].bytes[2], 0x78);
    EXPECT_EQ (packets[0].bytes.size(), 197u);
    EXPECT_EQ (packets[1].bytes.size(), 31u);
    // Byte 4 is 0x40 plus the number of section ends in the packet: entry 0 falls in the first
    // packet, the other 15 in the second.
    EXPECT_EQ (packets[0].bytes[4], 0x41);
    EXPECT_EQ (packets[1].bytes[4], 0x4F);
    // The last value of a full packet has only 5 stream bits left (1328 - 189 * 7). They sit at
    // the top, so the two low bits are 0 and the next packet starts at bit 1328.
    EXPECT_EQ (packets[0].bytes[5 + 189] & 3, 0);
    EXPECT_EQ (packets[0].bytes[5 + 189] >> 2, s.peekBits (1323, 5));

    for (int j = 0; j < 24; ++j)
        EXPECT_EQ (packets[1].bytes[(size_t) (5 + j)], s.peekBits (1328 + 7 * j, 7));
}

using PatchEncoder = WithTestModuleTypes;

TEST_F (PatchEncoder, AnEmptyPatchStillHasAllSixteenSections)
{
    QORPatch patch;
    QORPatchEncoder encoder (patch);
    const auto packets = encoder.encodePatch();
    const auto& ends = encoder.getSectionEnds();

    // The ends must grow strictly: two equal ones would mean that a section was left out.
    for (int i = 1; i < 16; ++i)
        EXPECT_GT (ends[(size_t) i], ends[(size_t) i - 1]) << i;

    EXPECT_EQ (ends[10] - ends[9], 32); // the knob map: 8 + 23 bits, padded
    expectWellFormedUpload (packets, ends);
    expectUploadDecodesToPatch (patch);
}

TEST_F (PatchEncoder, NamesAreCutTo16CharactersAndEndedWhenShorter)
{
    QORPatch patch;
    auto* a = patch.addModule (1, typeWithParameters, 0, 0, 1);
    auto* b = patch.addModule (1, typeWithParameters, 0, 5, 2);
    a->name = "ABCDEFGHIJKLMNOPQRST";
    b->name = "ABCDEFGHIJKLMNO";

    QORPatchEncoder encoder (patch);
    encoder.writeModuleNameSection (1);
    auto& s = encoder.getStream();
    // Skips the section id (8 bits), the location (1) and the module count (7), so that the first
    // module's index comes next.
    s.setPosition (16);
    EXPECT_EQ (s.readBits (8), 1);
    s.skipBits (16 * 8);
    EXPECT_EQ (s.readBits (8), 2); // no 0 byte after 16 characters
    s.skipBits (15 * 8);
    EXPECT_EQ (s.readBits (8), 0); // a 0 byte after 15
    EXPECT_EQ (s.getBitsLeft(), 0);
}

TEST_F (PatchEncoder, NameCharactersTravelAsLatin1OrQuestionMarks)
{
    QORBitStream s;
    // The UTF-8 bytes are two characters: U+00E9, which Latin-1 has as 0xE9, and U+20AC, which it
    // lacks.
    QORPatchEncoder::writeName (s, juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac")));
    s.setPosition (0);
    EXPECT_EQ (s.readBits (8), 0xE9);
    EXPECT_EQ (s.readBits (8), '?');
    EXPECT_EQ (s.readBits (8), 0);
}

TEST_F (PatchEncoder, MorphRangesAreWrittenInTheirLowEightBits)
{
    QORPatch patch;
    patch.addModule (1, typeWithParameters, 0, 0, 1);
    // A range of -56 is 256 - 56 = 200 in eight bits.
    ASSERT_TRUE (patch.morphMap.addAssignment (1, 1, 0, 2, -56, patch.findParameter (1, 1, 0)));
    QORPatchEncoder encoder (patch);
    encoder.encodePatch();
    const auto& ends = encoder.getSectionEnds();
    // id 8, values 28, keyboard 8, count 5, then location 1, module 7, parameter 7, group 2.
    EXPECT_EQ (encoder.getStream().peekBits (ends[8] + 8 + 28 + 8 + 5 + 17, 8), 200);
}

TEST_F (PatchEncoder, ARichPatchDecodesBackToItself)
{
    QORPatch patch;
    // Twenty characters, one of them outside Latin-1, so both the cut to 16 and the question mark
    // come into play.
    patch.name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 pad \xe2\x82\xac long name"));
    patch.setVoices (5);
    patch.currentNotes.getReference (1) = { 60, 100, 30 };
    patch.currentNotes.getReference (4) = { 72, 90, 10 };
    patch.bendRange = 7;
    patch.portamentoAuto = true;
    patch.octaveShift = 1;
    patch.separatorPosition = 450;
    patch.cableVisible[3] = false;
    patch.voiceRetriggerPoly = false;

    for (int i = 1; i <= 30; ++i)
    {
        // Multiples of 3 go to the common section, the others to the poly section; even indices
        // get typeWithParameters. The assignments and cables below rely on this: modules 2, 4, 8
        // and 10 are poly, 3, 6 and 12 common. The modulo keeps each value between 0 and the
        // parameter's maximum.
        auto* m = patch.addModule (i % 3 == 0 ? 0 : 1, i % 2 == 0 ? typeWithParameters : typeWithMeters, i % 4, i * 3, i);
        ASSERT_NE (m, nullptr);
        for (auto* p : m->parameters)
            p->value = (i * 7 + p->number) % (p->maximum + 1);
    }

    patch.addModule (1, typeWithoutParameters, 5, 0, 40);
    patch.setModuleName (1, 40, "Joiner");

    ASSERT_TRUE (patch.polySection.addCable (2, 0, 1, 4, 0, 0)); // audio out to audio in
    ASSERT_TRUE (patch.polySection.addCable (4, 0, 0, 8, 0, 0)); // input to input, same net
    ASSERT_TRUE (patch.polySection.addCable (40, 0, 1, 10, 1, 0));
    ASSERT_TRUE (patch.commonSection.addCable (6, 0, 1, 12, 0, 0));

    ASSERT_TRUE (patch.morphMap.addAssignment (1, 2, 0, 1, -100, patch.findParameter (1, 2, 0)));
    ASSERT_TRUE (patch.morphMap.addAssignment (0, 3, 1, 3, 127, patch.findParameter (0, 3, 1)));
    patch.morphMap.morphValue = { { 1, 50, 100, 127 } };
    ASSERT_TRUE (patch.setMorphKeyboardAssignment (1, 2));
    // Knobs 0 and 22 are the first and the last of the 23 records in the knob map.
    ASSERT_TRUE (patch.assignKnob (-1, 1, 2, 0, 0));
    ASSERT_TRUE (patch.assignKnob (-1, 0, 3, 1, 22));
    ASSERT_TRUE (patch.assignMidiController (1, 4, 2, 7));
    ASSERT_TRUE (patch.assignMidiController (0, 6, 0, 64));
    ASSERT_TRUE (patch.setCustomValues (1, 2, 1, { { 99, 0 } }));

    expectUploadDecodesToPatch (patch);
}

//==============================================================================
// The real patches: every one whose module types are all defined is encoded,
// its packets checked, and the upload decoded back and compared with the patch.
TEST (RealPatchUploads, DecodeBackToThePatch)
{
    // Must come before the loop, which asks moduleDefinitions about the types.
    buildModuleCatalogue();
    int checked = 0, waiting = 0;

    for (auto& entry : juce::RangedDirectoryIterator (juce::File (QOR_REALPATCHES_DIR), true, "*.pch"))
    {
        const auto file = entry.getFile();

        if (file.getFullPathName().contains ("/_not-v3.0/"))
            continue;

        SCOPED_TRACE (file.getFullPathName().toStdString());
        const auto result = readPatchFile (file);
        ASSERT_TRUE (result.wasOk()) << result.error;

        // Parameter widths come from the module types, so a patch with an undefined type is
        // counted as waiting and not encoded. One such module in either section is enough.
        bool defined = true;
        for (auto* section : { &result.patch->polySection, &result.patch->commonSection })
            for (auto* m : section->modules)
                defined = defined && moduleDefinitions.isDefined (m->type);

        if (! defined)
        {
            ++waiting;
            continue;
        }

        expectUploadDecodesToPatch (*result.patch);
        ++checked;
    }

    std::cout << "real patches checked: " << checked << ", waiting for module types: " << waiting << std::endl;
    RecordProperty ("checked", checked);
    RecordProperty ("waiting", waiting);
    // Without this, a directory with no patch files would pass with nothing checked.
    EXPECT_GT (checked + waiting, 0);
}
} // namespace

namespace
{
using namespace linktest;

// A single section rounds its value count up, unlike the whole upload: 96 bits need 14 values and
// 88 bits need 13, with the spare low bits of the last value as padding.
TEST_F (PatchEncoder, SingleSectionPacketsForNameAndSettings)
{
    const auto name = QORPatchEncoder::encodePatchName ("Bright pad");
    ASSERT_EQ (name.size(), 1u);
    const auto& b = name[0].bytes;
    EXPECT_EQ (b[2], 0x7C);
    EXPECT_TRUE (QORFrame::isSendable (b.data(), (int) b.size()));
    // id 39 and 11 bytes of name: 96 bits in 14 values.
    EXPECT_EQ (b.size(), 14u + 7u);
    // The id has 8 bits and a value 7, so the first value holds the id without its lowest bit,
    // which opens the next value.
    EXPECT_EQ (b[5], 39 >> 1);

    QORPatch patch;
    patch.requestedVoices = 6;
    const auto settings = QORPatchEncoder::encodePatchSettings (patch);
    ASSERT_EQ (settings.size(), 1u);
    EXPECT_EQ (settings[0].bytes.size(), 13u + 7u); // 88 bits in 13 values

    // The packet carries the header the decoder reads.
    QORBitStream s;
    const auto bytes = toBytes (settings[0].bytes);
    // Starts behind the five framing bytes and takes 7 bits from each of the 13 values, which
    // undoes the packing.
    s.appendBytes (bytes.data() + 5, 13, 7);
    EXPECT_EQ (s.readBits (8), 33);
    QORPatchHeaderMessage h;
    QORSectionReader::readHeader (s, h, true);
    EXPECT_EQ (h.voices, 6);
    // The patch was not given a separator position, so 600 is what a new patch starts with.
    EXPECT_EQ (h.separatorPosition, 600);
}
} // namespace
