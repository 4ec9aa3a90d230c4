/*
 * Keeps a bit stream as one flat list of bits, appended by a writer and consumed by a reader. The
 * writer cuts its list into 7-bit or 8-bit values only on request, and the reader expands such
 * values back, so fields may cross value boundaries freely.
 */
#include "SimBits.h"

namespace qorsim
{
void BitWriter::write (int width, int value)
{
    for (int b = width - 1; b >= 0; --b)
        bits.push_back (((value >> b) & 1) != 0);
}

void BitWriter::writeName (const juce::String& name)
{
    // A name of 16 or more characters gets no closing 0 byte; readName stops by count there.
    const auto length = juce::jmin (16, name.length());

    for (int i = 0; i < length; ++i)
        write (8, (int) name[i] & 0xFF);

    if (length < 16)
        write (8, 0);
}

void BitWriter::padToByte()
{
    while (bits.size() % 8 != 0)
        bits.push_back (false);
}

std::vector<int> BitWriter::toSevenBitValues() const
{
    std::vector<int> values;

    // Sixteen bits give three values: two full ones and a third with two data bits above five 0
    // bits.
    for (size_t start = 0; start < bits.size(); start += 7)
    {
        int v = 0;

        for (size_t b = start; b < start + 7; ++b)
            v = (v << 1) | (b < bits.size() && bits[b] ? 1 : 0);

        values.push_back (v);
    }

    return values;
}

std::vector<int> BitWriter::toBytes() const
{
    std::vector<int> values;

    for (size_t start = 0; start < bits.size(); start += 8)
    {
        int v = 0;

        for (size_t b = start; b < start + 8; ++b)
            v = (v << 1) | (b < bits.size() && bits[b] ? 1 : 0);

        values.push_back (v);
    }

    return values;
}

//==============================================================================
BitReader::BitReader (const std::vector<int>& values, int bitsPerValue)
{
    for (auto v : values)
        for (int b = bitsPerValue - 1; b >= 0; --b)
            bits.push_back (((v >> b) & 1) != 0);
}

int BitReader::read (int width)
{
    int v = 0;

    // The position moves on past the end too, and nothing clears overrun again.
    for (int i = 0; i < width; ++i, ++position)
    {
        auto bit = false;

        if (position >= 0 && position < (int) bits.size())
            bit = bits[(size_t) position];
        else
            overrun = true;

        v = (v << 1) | (bit ? 1 : 0);
    }

    return v;
}

juce::String BitReader::readName (bool lowSevenBits)
{
    juce::String name;

    for (int i = 0; i < 16; ++i)
    {
        auto c = read (8);

        if (lowSevenBits)
            c &= 0x7F;

        // Tested after the mask, so 0x80 also ends a seven-bit name.
        if (c == 0)
            break;

        name += juce::String::charToString ((juce::juce_wchar) c);
    }

    return name;
}
} // namespace qorsim
