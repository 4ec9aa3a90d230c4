#pragma once

#include "link/QORBitStream.h"
#include "link/QORFrameParser.h"
#include "helpers/TestModuleTypes.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

#include <vector>

/*  Helpers shared by the link tests: frames written as hex text, frames built
    around a payload with their checksum, bits packed into 7-bit values, and the
    small module types the codec tests install in the module-type table.
*/
namespace linktest
{
/** "F0 33 5C" -> bytes; blanks are ignored. */
std::vector<juce::uint8> hexBytes (const juce::String& text);

/** Frame bytes as ints. */
std::vector<int> toInts (const std::vector<juce::uint8>& bytes);
std::vector<juce::uint8> toBytes (const std::vector<int>& ints);

/** F0 33 command 06 patchId, the payload, the checksum, F7. */
std::vector<juce::uint8> makeFrame (int commandByte, int patchId, const std::vector<int>& payload);

/** The bits of a stream from start to end, packed into 7-bit values (the last one padded with 0 bits). */
std::vector<int> toSevenBitValues (const QORBitStream& stream, int startBit, int endBit);

/** A code-30 frame (command byte 0x78 + slot) carrying the stream bits [startBit, endBit). */
std::vector<juce::uint8> makeSectionFrame (const QORBitStream& stream, int startBit, int endBit, int slot = 0, int patchId = 5);

/** A code-30 frame carrying a whole stream. */
std::vector<juce::uint8> makeWholeSectionFrame (const QORBitStream& stream, int slot = 0, int patchId = 5);

/** Names a parameterised test case by its `name` field. */
struct CaseName
{
    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& p) const
    {
        return p.param.name;
    }
};

/** Parses a frame with a fresh parser. */
QORParseResult parseFrame (const std::vector<juce::uint8>& frame);

/** Test module types installed in the module-type table:
    type 10: three parameters (7, 1 and 3 bits), two inputs, one output, one custom value, LEDs;
    type 11: no parameters, one input, one output;
    type 12: two 7-bit parameters, one audio output, meters.
    Type 13 stays undefined.
*/
void installTestModuleTypes();

constexpr int typeWithParameters = 10, typeWithoutParameters = 11, typeWithMeters = 12, undefinedType = 13;

/** Fixture that installs the test module types before each test and resets the table after it. */
class WithTestModuleTypes : public ::testing::Test
{
protected:
    void SetUp() override { installTestModuleTypes(); }
    void TearDown() override { resetModuleTable(); }
};
} // namespace linktest
