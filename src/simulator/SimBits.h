#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  The simulated instrument's own bit packing.

    Patch data travels as a sequence of fields, each written most significant
    bit first with no gaps. On the wire the sequence is cut into SysEx data
    bytes of 7 bits (dumps, uploads) or 8 bits (byte-coded frames); the first
    data byte holds the first bits of the sequence in its highest positions.
*/
namespace qorsim
{
//==============================================================================
class BitWriter final
{
public:
    /** Appends the low `width` bits of value, most significant first. */
    void write (int width, int value);

    /** Appends a name field: at most 16 characters of 8 bits, then a 0 byte when shorter. */
    void writeName (const juce::String& name);

    /** Appends 0 bits up to the next multiple of 8. */
    void padToByte();

    int size() const noexcept { return (int) bits.size(); }

    /** The bits cut into 7-bit values, the last one filled up with 0 bits. */
    std::vector<int> toSevenBitValues() const;

    /** The bits cut into 8-bit values (whole bytes only; a partial byte is padded). */
    std::vector<int> toBytes() const;

private:
    std::vector<bool> bits;
};

//==============================================================================
class BitReader final
{
public:
    /** Reads a stream from data bytes of bitsPerValue bits each (7 or 8). */
    BitReader (const std::vector<int>& values, int bitsPerValue);

    /** Reads a stream from bits already collected. */
    explicit BitReader (std::vector<bool> allBits) : bits (std::move (allBits)) {}

    /** The next `width` bits as an unsigned value. Bits past the end read as 0
        and set the overrun flag.
    */
    int read (int width);

    /** A name field of 8-bit characters: up to a 0 byte (consumed) or 16 characters.
        With lowSevenBits, each character is the low 7 bits of its group.
    */
    juce::String readName (bool lowSevenBits = false);

    void skip (int width) { position += width; }
    void alignToByte() { position = (position + 7) / 8 * 8; }

    int getPosition() const noexcept { return position; }
    int size() const noexcept { return (int) bits.size(); }
    bool hasOverrun() const noexcept { return overrun; }

private:
    std::vector<bool> bits;
    int position = 0;
    bool overrun = false;
};
} // namespace qorsim
