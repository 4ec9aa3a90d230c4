/*
 * Runs the upload and decode commands in process, with string streams in place of the console, and
 * checks their return codes and output. The upload tests use a patch from the real patch folder:
 * one encodes the same file itself and compares packet by packet, the others vary the slot
 * argument. The decode test feeds frames as hex text and reads the printed lines back as JSON.
 */
#include "LinkTestHelpers.h"
#include "SyxCommands.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include <sstream>

namespace
{
// Empty lines are dropped, so the number of lines can be compared with the number of packets or
// frames.
juce::StringArray linesOf (const std::string& text)
{
    juce::StringArray lines;
    lines.addLines (juce::String (text));
    lines.removeEmptyStrings();
    return lines;
}

juce::File firstRealPatch()
{
    juce::Array<juce::File> files;
    for (auto& entry : juce::RangedDirectoryIterator (juce::File (QOR_REALPATCHES_DIR).getChildFile ("nord-modular-book"), false, "*.pch"))
        files.add (entry.getFile());
    // A directory is listed in no fixed order; sorting picks the same patch on every run.
    files.sort();
    // With no patch found this is an empty File, which fails the existsAsFile() check in the first
    // test.
    return files.isEmpty() ? juce::File() : files.getFirst();
}

TEST (Syxtool, UploadPrintsThePacketsForTheSlot)
{
    const auto file = firstRealPatch();
    ASSERT_TRUE (file.existsAsFile());

    std::ostringstream out, err;
    ASSERT_EQ (runUploadCommand ({ file.getFullPathName(), "C" }, out, err), 0) << err.str();

    buildModuleCatalogue();
    const auto patch = readPatchFile (file);
    ASSERT_TRUE (patch.wasOk());
    const auto packets = QORPatchEncoder (*patch.patch).encodePatch();
    const auto lines = linesOf (out.str());
    ASSERT_EQ (lines.size(), (int) packets.size());

    for (int i = 0; i < lines.size(); ++i)
    {
        auto expected = packets[(size_t) i].bytes;
        // The encoder is given no slot, so C, slot 2, is set here in the low bits of the third
        // byte. That changes the sum, so the checksum has to be computed again afterwards.
        expected[2] |= 2;
        // The checksum stands just before the closing F7 and covers the size - 2 bytes ahead of
        // it.
        expected[expected.size() - 2] = QORFrame::computeChecksum (expected.data(), (int) expected.size() - 2);
        EXPECT_EQ (lines[i], toHexString (expected.data(), (int) expected.size()));
    }
}

TEST (Syxtool, UploadTakesEachSlotByLetterOrNumber)
{
    const auto file = firstRealPatch().getFullPathName();

    const std::pair<const char*, int> cases[] = { { "A", 0 }, { "b", 1 }, { "3", 3 }, { "0", 0 }, { "02", 2 } };

    for (auto [slot, expected] : cases)
    {
        std::ostringstream out, err;
        ASSERT_EQ (runUploadCommand ({ file, slot }, out, err), 0) << err.str();
        const auto lines = linesOf (out.str());
        ASSERT_FALSE (lines.isEmpty());
        // The slot is the low two bits of the third byte: 51 hex & 3 gives 1, slot B.
        EXPECT_EQ (juce::StringArray::fromTokens (lines[0], " ", "")[2].getHexValue32() & 3, expected) << slot;
    }
}

TEST (Syxtool, UploadRefusesBadArguments)
{
    const auto file = firstRealPatch().getFullPathName();

    // Slots past D, also those that would wrap round to A as a 32-bit number.
    for (auto args : { juce::StringArray { "nothing.pch", "A" }, juce::StringArray { file, "E" }, juce::StringArray { "x.pch" },
                       juce::StringArray { file, "4" }, juce::StringArray { file, "4294967296" },
                       juce::StringArray { file, "4294967297" }, juce::StringArray { file, "-1" }, juce::StringArray { file, "" } })
    {
        // Cut to 32 bits, 4294967296 is 0 and 4294967297 is 1, both valid slots, so the range must
        // be checked on the full number.
        std::ostringstream out, err;
        EXPECT_EQ (runUploadCommand (args, out, err), 1);
        EXPECT_TRUE (out.str().empty());
        EXPECT_FALSE (err.str().empty());
    }
}

TEST (Syxtool, DecodePrintsOneJsonLineAFrame)
{
    // Five lines go in and four come out: the blank one is skipped, while a bad one still gets its
    // line. In the first frame the bytes before the checksum add up to 555, and 555 mod 128 is 43,
    // hex 2B.
    std::istringstream in ("F0 33 51 06 07 40 01 03 02 64 2B F7\n"
                           "\n"
                           "F0 33 5C 06 00 70 75 F7\n"
                           "F0 33 51 06 07 40 01 03 F7\n"
                           "zz 33\n");
    std::ostringstream out, err;
    ASSERT_EQ (runDecodeCommand ({}, in, out, err), 0);
    const auto lines = linesOf (out.str());
    ASSERT_EQ (lines.size(), 4);

    auto first = juce::JSON::parse (lines[0]);
    EXPECT_EQ (first["class"].toString(), "QORKnobChangeMessage");
    EXPECT_EQ ((int) first["slot"], 1);
    EXPECT_EQ ((int) first["patchId"], 7);
    EXPECT_EQ ((int) first["value"], 100);
    EXPECT_EQ (first["delivery"].toString(), "report");
    EXPECT_FALSE (first.hasProperty ("checksumMatches"));

    auto second = juce::JSON::parse (lines[1]);
    EXPECT_TRUE (second["rejected"].toString().isNotEmpty());
    // A rejected frame is shown in decimal with a comma after each byte: F0 is 240, 5C is 92.
    EXPECT_EQ (second["printed"].toString(), "240,51,92,6,0,112,117,247,");

    EXPECT_TRUE (juce::JSON::parse (lines[2])["rejected"].toString().contains ("too short"));
    EXPECT_TRUE (juce::JSON::parse (lines[3])["rejected"].toString().isNotEmpty());
}
} // namespace
