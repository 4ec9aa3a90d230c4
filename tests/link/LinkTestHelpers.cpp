/*
 * Builds and parses protocol frames for the link tests and installs a small, known set of module
 * types. Bits from a stream are cut into seven-bit values, wrapped with header, checksum and end
 * byte, and returned as bytes. Values are handled as ints until toBytes narrows them at the end.
 */
#include "LinkTestHelpers.h"

namespace linktest
{
std::vector<juce::uint8> hexBytes (const juce::String& text)
{
    std::vector<juce::uint8> bytes;

    // "F0 33" gives 0xF0 and 0x33. Doubled spaces produce empty tokens, which are skipped, and a
    // token above FF keeps its low eight bits.
    for (auto& token : juce::StringArray::fromTokens (text, " ", ""))
        if (token.isNotEmpty())
            bytes.push_back ((juce::uint8) token.getHexValue32());

    return bytes;
}

std::vector<int> toInts (const std::vector<juce::uint8>& bytes)
{
    return std::vector<int> (bytes.begin(), bytes.end());
}

std::vector<juce::uint8> toBytes (const std::vector<int>& ints)
{
    std::vector<juce::uint8> bytes;

    for (auto i : ints)
        bytes.push_back ((juce::uint8) i);

    return bytes;
}

// The payload must already consist of seven-bit values; nothing here masks them.
std::vector<juce::uint8> makeFrame (int commandByte, int patchId, const std::vector<int>& payload)
{
    std::vector<int> frame { 0xF0, 0x33, commandByte, 0x06, patchId };
    frame.insert (frame.end(), payload.begin(), payload.end());
    // Covers everything from 0xF0 to the last payload value, so it has to be computed before the
    // end byte is added.
    frame.push_back (QORFrame::computeChecksum (frame.data(), (int) frame.size()));
    frame.push_back (0xF7);
    return toBytes (frame);
}

// Takes the bits from startBit up to, but not including, endBit. An empty range gives no values.
std::vector<int> toSevenBitValues (const QORBitStream& stream, int startBit, int endBit)
{
    std::vector<int> values;

    for (int bit = startBit; bit < endBit; bit += 7)
    {
        const auto take = juce::jmin (7, endBit - bit);
        // A short last group is moved to the top of its seven bits and padded with zeros: ten bits
        // make one full value and one of three bits, where 101 becomes 1010000, or 0x50.
        values.push_back (stream.peekBits (bit, take) << (7 - take));
    }

    return values;
}

// The slot is part of the command byte: slot 2 gives 0x7A. Grouping into sevens starts afresh at
// startBit, wherever the section before ended.
std::vector<juce::uint8> makeSectionFrame (const QORBitStream& stream, int startBit, int endBit, int slot, int patchId)
{
    return makeFrame (0x78 + slot, patchId, toSevenBitValues (stream, startBit, endBit));
}

std::vector<juce::uint8> makeWholeSectionFrame (const QORBitStream& stream, int slot, int patchId)
{
    return makeSectionFrame (stream, 0, stream.getNumBits(), slot, patchId);
}

QORParseResult parseFrame (const std::vector<juce::uint8>& frame)
{
    // A new parser for each call, so no frame is affected by one parsed earlier.
    QORFrameParser parser;
    return parser.parse (frame.data(), (int) frame.size());
}

void installTestModuleTypes()
{
    auto& table = QORModuleTableTestAccess::reset();

    // The maximum is passed apart from the width and should fit it: 3 bits go with 7 at most.
    auto parameter = [] (int number, int bits, int maximum, int defaultValue)
    {
        QORParameterDefinition p;
        p.number = number;
        p.bits = bits;
        p.maximum = maximum;
        p.defaultValue = defaultValue;
        p.name = "p" + juce::String (number);
        return p;
    };

    auto connector = [] (bool isOutput, int index, int kind)
    {
        QORConnectorDefinition c;
        c.isOutput = isOutput;
        c.index = index;
        c.signalKind = kind;
        return c;
    };

    QORModuleDefinition a;
    a.shortName = "TenType";
    a.longName = "Test type ten";
    a.height = 3;
    // Counts must match the entries filled in below. The three parameters take 7 + 1 + 3 = 11
    // bits, so values after the first don't fall on seven-bit boundaries.
    a.parameterCount = 3;
    a.parameters[0] = parameter (0, 7, 127, 64);
    a.parameters[1] = parameter (1, 1, 1, 1);
    a.parameters[2] = parameter (2, 3, 7, 2);
    a.customValueCount = 1;
    a.customValues[0].defaultValue = 5;
    a.inputCount = 2;
    a.outputCount = 1;
    // Inputs come first, then outputs, and the index starts again at 0 for the outputs.
    a.connectors[0] = connector (false, 0, QORSignalKind::audio);
    a.connectors[1] = connector (false, 1, QORSignalKind::control);
    a.connectors[2] = connector (true, 0, QORSignalKind::audio);
    a.hasLeds = true;
    table.install (typeWithParameters, a);

    QORModuleDefinition b;
    b.shortName = "Eleven";
    b.height = 2;
    b.inputCount = 1;
    b.outputCount = 1;
    b.connectors[0] = connector (false, 0, QORSignalKind::control);
    b.connectors[1] = connector (true, 0, QORSignalKind::control);
    table.install (typeWithoutParameters, b);

    // Only an output and no inputs, with two full-width parameters whose defaults differ, so that
    // swapped values can be noticed.
    QORModuleDefinition c;
    c.shortName = "Twelve";
    c.height = 4;
    c.parameterCount = 2;
    c.parameters[0] = parameter (0, 7, 127, 0);
    c.parameters[1] = parameter (1, 7, 127, 100);
    c.outputCount = 1;
    c.connectors[0] = connector (true, 0, QORSignalKind::audio);
    c.hasMeters = true;
    table.install (typeWithMeters, c);
}
} // namespace linktest
