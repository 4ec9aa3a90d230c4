/*
 * Pins down the bit stream used for the link's frames: fields go in most significant bit first and
 * come back in the order they were appended, and a read beyond the end gives zeros and sets a
 * flag. Fixed cases cover the edges, and a random run compares the stream with a plain list of
 * bits. Tests that read after appendBits set the position to 0 first.
 */
#include "link/QORBitStream.h"

#include <gtest/gtest.h>

namespace
{
// Peeks at one bit at a time by index, through a const reference, so the content can be checked
// apart from the reading calls.
std::vector<int> bitsOf (const QORBitStream& s)
{
    std::vector<int> bits;

    for (int i = 0; i < s.getNumBits(); ++i)
        bits.push_back (s.peekBits (i, 1));

    return bits;
}

struct AppendCase
{
    int numBits;
    int value;
    std::vector<int> bits;
};

class BitStreamAppend : public ::testing::TestWithParam<AppendCase>
{
};

TEST_P (BitStreamAppend, AppendsTheLowBitsMostSignificantFirst)
{
    const auto& c = GetParam();
    QORBitStream s;
    s.appendBits (c.numBits, c.value);
    EXPECT_EQ (bitsOf (s), c.bits);
}

// Only the low numBits of the value count: 13 is 1101, so three bits give 101, and the low byte of
// -56 is 0xC8, or 11001000. A width of 0 or below appends nothing.
INSTANTIATE_TEST_SUITE_P (Cases, BitStreamAppend,
                          ::testing::Values (AppendCase { 5, 0, { 0, 0, 0, 0, 0 } },
                                             AppendCase { 3, 13, { 1, 0, 1 } },
                                             AppendCase { 5, -1, { 1, 1, 1, 1, 1 } },
                                             AppendCase { 8, -56, { 1, 1, 0, 0, 1, 0, 0, 0 } },
                                             AppendCase { 7, 0x41, { 1, 0, 0, 0, 0, 0, 1 } },
                                             AppendCase { 0, 5, {} },
                                             AppendCase { -3, 5, {} }));

TEST (BitStream, ReadsBackWhatWasAppended)
{
    QORBitStream s;
    s.appendBits (8, 200);
    s.appendBits (1, 1);
    s.appendBits (12, 600);
    s.setPosition (0);

    EXPECT_EQ (s.readBits (8), 200);
    EXPECT_EQ (s.readBits (1), 1);
    EXPECT_EQ (s.readBits (12), 600);
    EXPECT_FALSE (s.hasOverrun());
    EXPECT_EQ (s.getBitsLeft(), 0);
}

TEST (BitStream, ReadingPastTheEndGivesZeroBitsAndMarksTheOverrun)
{
    QORBitStream s;
    s.appendBits (3, 7);
    s.setPosition (0);

    // The three stored ones come first and the two missing bits read as 0, hence 11100. A further
    // read gives 0 and the position stays at 3, the end.
    EXPECT_EQ (s.readBits (5), 0b11100);
    EXPECT_TRUE (s.hasOverrun());
    EXPECT_EQ (s.readBits (8), 0);
    EXPECT_EQ (s.getPosition(), 3);
}

TEST (BitStream, SkippingPastTheEndMarksTheOverrun)
{
    QORBitStream s;
    s.appendBits (4, 0);
    s.setPosition (0);
    // Reaching the end exactly is no overrun; one bit further is.
    s.skipBits (4);
    EXPECT_FALSE (s.hasOverrun());
    s.skipBits (1);
    EXPECT_TRUE (s.hasOverrun());
}

TEST (BitStream, SevenBitBytesFromAFrame)
{
    const juce::uint8 data[] = { 0x41, 0x7F };
    QORBitStream s;
    // Two bytes at 7 bits each make 14 bits; the top bit of a byte is left out.
    s.appendBytes (data, 2, 7);

    EXPECT_EQ (s.getNumBits(), 14);
    EXPECT_EQ (s.getPosition(), 0);
    EXPECT_EQ (s.readBits (7), 0x41);
    EXPECT_EQ (s.readBits (7), 0x7F);
}

TEST (BitStream, PaddingFillsToAByte)
{
    QORBitStream s;
    s.padToByte();
    EXPECT_EQ (s.getNumBits(), 0);
    s.appendBits (3, 7);
    // Three ones and five zero bits make 11100000, or 0xE0. An empty stream is already at a byte
    // boundary, so padding it adds nothing.
    s.padToByte();
    EXPECT_EQ (s.getNumBits(), 8);
    EXPECT_EQ (s.peekBits (0, 8), 0xE0);
}

// Compares the packer with a naive reference over random widths and values.
TEST (BitStream, MatchesABitByBitReference)
{
    const auto seed = (juce::int64) 20240611;
    juce::Random random (seed);
    QORBitStream s;
    std::vector<int> reference;
    std::vector<std::pair<int, int>> fields;

    for (int i = 0; i < 2000; ++i)
    {
        const auto width = 1 + random.nextInt (31);
        // The end of the range is excluded. For width 31, 1 << 31 would not fit in an int, so the
        // largest int serves as the end.
        const auto value = random.nextInt (juce::Range<int> (0, width == 31 ? 0x7FFFFFFF : (1 << width)));
        s.appendBits (width, value);
        fields.emplace_back (width, value);

        for (int b = width - 1; b >= 0; --b)
            reference.push_back ((value >> b) & 1);
    }

    ASSERT_EQ (bitsOf (s), reference) << "seed " << seed;

    s.setPosition (0);

    for (auto& [width, value] : fields)
        ASSERT_EQ (s.readBits (width), value) << "seed " << seed << " width " << width;
}
} // namespace
