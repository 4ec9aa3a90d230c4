#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  A growable sequence of bits with a read position: the buffer under every
    encoder and decoder of patch data and SysEx payloads.

    Writers append fixed-width fields most significant bit first and then cut the
    bits into 7-bit or 8-bit SysEx data bytes; readers append the data bytes of a
    received frame at 7 or 8 bits each and take fields from the front.

    Reading never goes past the end: the missing bits of a field read as 0 and the
    stream remembers that it ran out (hasOverrun), so a decoder can read a whole
    record and then drop it if the frame was too short for it.

    One stream belongs to one call on one thread; it is never shared.
*/
class QORBitStream final
{
public:
    QORBitStream() = default;

    //==============================================================================
    /** Appends the low numBits bits of value, bit numBits - 1 first. With numBits
        0 or less nothing is appended; a negative value gives its two's-complement
        low bits (-1 in 5 bits is five 1 bits). At most 32 bits per call.
    */
    void appendBits (int numBits, int value);

    /** Appends each byte's low bitsPerByte bits (7 or 8), then puts the read position at 0. */
    void appendBytes (const juce::uint8* data, int numBytes, int bitsPerByte);

    /** Appends 0 bits until the bit count is a multiple of 8. */
    void padToByte();

    /** The number of bits appended so far. */
    int getNumBits() const noexcept { return (int) bits.size(); }

    //==============================================================================
    /** Reads the next numBits bits (at most 31) as an unsigned number, most
        significant first, and advances the read position. Bits past the end read
        as 0 and mark the stream as overrun.
    */
    int readBits (int numBits) noexcept;

    /** Advances the read position without storing anything (past the end marks an overrun). */
    void skipBits (int numBits) noexcept;

    /** The numBits bits from bit index start, most significant first, without
        moving the read position; bits past the end read as 0 (no overrun mark).
    */
    int peekBits (int start, int numBits) const noexcept;

    int getPosition() const noexcept { return position; }
    void setPosition (int newPosition) noexcept { position = juce::jlimit (0, getNumBits(), newPosition); }

    /** Bits left between the read position and the end. */
    int getBitsLeft() const noexcept { return getNumBits() - position; }

    /** True once a read or skip wanted bits past the end. */
    bool hasOverrun() const noexcept { return overrun; }

private:
    std::vector<juce::uint8> bits;
    int position = 0;
    bool overrun = false;
};
