/*
 * Stores each bit as its own vector element, so fields can be written and read across byte
 * boundaries; reading and skipping move one shared position, and the overrun mark stays set until
 * appendBytes clears it.
 */
#include "QORBitStream.h"

void QORBitStream::appendBits (int numBits, int value)
{
    if (numBits <= 0)
        return;

    jassert (numBits <= 32);
    numBits = juce::jmin (numBits, 32);
    const auto v = (juce::uint32) value;

    // Top bit first: 5 in 4 bits is pushed as 0, 1, 0, 1.
    for (int bit = numBits - 1; bit >= 0; --bit)
        bits.push_back ((juce::uint8) ((v >> bit) & 1u));
}

void QORBitStream::appendBytes (const juce::uint8* data, int numBytes, int bitsPerByte)
{
    bits.reserve (bits.size() + (size_t) juce::jmax (0, numBytes) * (size_t) bitsPerByte);

    for (int i = 0; i < numBytes; ++i)
        appendBits (bitsPerByte, data[i]);

    // Reading restarts at the very first bit, including any appended before this call.
    position = 0;
    overrun = false;
}

void QORBitStream::padToByte()
{
    while ((bits.size() % 8) != 0)
        bits.push_back (0);
}

int QORBitStream::readBits (int numBits) noexcept
{
    jassert (numBits <= 31);

    if (numBits <= 0)
        return 0;

    // Missing low bits become zeros: with 101 left, asking for 5 bits gives 10100, or 20.
    const auto value = peekBits (position, numBits);

    if (numBits > getBitsLeft())
    {
        overrun = true;
        position = getNumBits();
    }
    else
    {
        position += numBits;
    }

    return value;
}

void QORBitStream::skipBits (int numBits) noexcept
{
    if (numBits <= 0)
        return;

    if (numBits > getBitsLeft())
    {
        overrun = true;
        position = getNumBits();
    }
    else
    {
        position += numBits;
    }
}

int QORBitStream::peekBits (int start, int numBits) const noexcept
{
    juce::uint32 value = 0;
    const auto size = getNumBits();

    for (int i = 0; i < numBits; ++i)
    {
        const auto index = start + i;
        const juce::uint32 bit = (index >= 0 && index < size) ? bits[(size_t) index] : 0u;
        value = (value << 1) | bit;
    }

    return (int) value;
}
