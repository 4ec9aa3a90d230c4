/*
 * Checks how bytes of unknown encoding become text, first in the decoding functions and then
 * through whole patch files. A text is taken as UTF-8 only if all of it is valid; a single bad
 * sequence turns every byte into a Latin-1 character. The file tests read such bytes, write the
 * patch and read it again, expecting the same names and notes both times. Files that are too large
 * or are not plain files must be refused with a message that starts with their path.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"
#include "model/QORTextDecoding.h"

#include <gtest/gtest.h>

/*  Bytes from outside become text in one checked way: strict UTF-8, else the
    whole text Latin-1. Whatever a patch file holds, what is read is written
    whole, and the written file reads back to the same text.
*/
namespace
{
// Builds the text byte by byte because a string literal used as a C string would end at its first
// zero byte.
std::string bytes (std::initializer_list<int> codes)
{
    std::string s;

    for (auto c : codes)
        s += (char) c;

    return s;
}

/** A juce::String of the given Unicode code points. */
juce::String characters (std::initializer_list<juce::juce_wchar> codePoints)
{
    juce::String s;

    for (auto c : codePoints)
        s += juce::String::charToString (c);

    return s;
}

// The smallest header these tests need, put before the sections of each file. Its second line is
// the version line, which the reader checks.
const std::string header = "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \n[/Header]\n";

// The length is passed along, so zero bytes inside the text reach the reader. The last argument is
// the name that error messages start with.
QORPatchReadResult readBytes (const std::string& b) { return readPatchBytes (b.data(), b.size(), "test", "test.pch"); }
} // namespace

TEST (TextDecoding, StrictUtf8RefusesEveryInvalidSequence)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool utf8;
    };

    // The cases sit on both sides of each limit: f4 8f bf bf is U+10FFFF and passes, f4 90 80 80
    // is one higher and fails. Overlong forms spell a character in more bytes than it needs, as e0
    // 80 af does for "/". A zero byte is refused although UTF-8 itself allows it. One literal is
    // split before its "a", which would otherwise join the hex escape.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "[Header]", true },
        { "two bytes", "Caf\xc3\xa9", true },
        { "three bytes", "\xe2\x82\xac", true },
        { "four bytes", "\xf0\x9f\x8e\xb9", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "U+FFFF", "\xef\xbf\xbf", true },
        { "a NUL", bytes ({ 'a', 0, 'b' }), false },
        { "a NUL before broken UTF-8", bytes ({ '[', 0, 0xe0 }), false },
        { "overlong two bytes (C0)", "Mi\xc0\x99Xyz", false },
        { "overlong two bytes (C1)", "\xc1\xbf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "overlong four bytes", "\xf0\x80\x80\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lead byte F5", "\xf5\x80\x80\x80", false },
        { "a lone Latin-1 byte", "Caf\xe9", false },
        { "a stray continuation byte", "a\x80", false },
        { "a sequence cut by the end", "\xe2\x82", false },
        { "a sequence cut by an ASCII byte", "\xe2\x82"
                                             "a",
          false },
        { "a lead byte at the end", "abc\xc3", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isStrictUtf8 (c.text.data(), c.text.size()), c.utf8);
    }
}

TEST (TextDecoding, TextThatIsNotUtf8IsLatin1Whole)
{
    EXPECT_EQ (externalTextAsUtf8 ("Caf\xc3\xa9", 5), "Caf\xc3\xa9");
    // The lone byte e9 is no valid UTF-8, so it is taken as the character U+00E9 and written as
    // the two bytes c3 a9.
    EXPECT_EQ (externalTextAsUtf8 ("Caf\xe9", 4), "Caf\xc3\xa9");
    // One bad sequence makes every byte a character of its own, the good ones too.
    EXPECT_EQ (externalTextAsUtf8 ("\xc3\xa9\xe9", 3), "\xc3\x83\xc2\xa9\xc3\xa9");
    // The zero byte passes through unchanged and only e0 grows, to c3 a0, so three bytes become
    // four.
    const auto withNul = bytes ({ '[', 0, 0xe0 });
    EXPECT_EQ (externalTextAsUtf8 (withNul.data(), withNul.size()), bytes ({ '[', 0, 0xc3, 0xa0 }));
    // A null pointer is allowed together with length 0 and gives an empty text.
    EXPECT_EQ (externalTextAsUtf8 (nullptr, 0), "");

    const juce::uint8 codes[] = { 'A', 0xe9, 0xff, 0, 'B' };
    // The text ends at the zero byte even though five bytes are offered, so the "B" is dropped.
    // The length is a limit as well: with 1, only "A" is read.
    EXPECT_EQ (latin1Text (codes, 5), characters ({ 'A', 0xe9, 0xff }));
    EXPECT_EQ (latin1Text (codes, 1), "A");
    EXPECT_EQ (checkedUtf8Text ("Caf\xc3\xa9"), characters ({ 'C', 'a', 'f', 0xe9 }));
}

//==============================================================================
struct PatchFileText : ::testing::Test
{
    // The files below hold modules of type 7, so the types must be installed before one is read.
    void SetUp() override { testtypes::installTestModuleTypes(); }
};

TEST_F (PatchFileText, ANulBeforeBrokenUtf8IsReadAsLatin1)
{
    // The bytes after the NUL form the version line, which is then refused by name.
    const auto r = readBytes (bytes ({ '[', 'H', 'e', 'a', 'd', 'e', 'r', ']', 0, 0xe0 }));
    ASSERT_FALSE (r.wasOk());
    EXPECT_EQ (r.error, "test.pch: line 2: not a Nord Modular patch 3.0 file: its version line reads \""
                            + characters ({ 0xe0 }) + "\"");
}

TEST_F (PatchFileText, AnOverlongFormInANameIsKeptAndSavedWhole)
{
    // c0 99 is an overlong form, so the whole file is read as Latin-1 and the name gets two
    // separate characters, U+00C0 and U+0099. The notes come after the name to show that nothing
    // behind it is lost.
    const auto file = header + "[ModuleDump]\n1\n2 7 0 0\n[/ModuleDump]\n[NameDump]\n1\n2 Mi\xc0\x99Xyz\n[/NameDump]\n"
                      + "[Notes]\nnotes after the name\n[/Notes]\n";

    // The musician's file saved over itself, as an editor saving what it opened does.
    juce::TemporaryFile temp (".pch");
    // Written as raw bytes; going through a juce::String could already change the broken sequence.
    ASSERT_TRUE (temp.getFile().replaceWithData (file.data(), file.size()));

    const auto first = readPatchFile (temp.getFile());
    ASSERT_TRUE (first.wasOk()) << first.error;
    const auto name = characters ({ 'M', 'i', 0xc0, 0x99, 'X', 'y', 'z' });
    EXPECT_EQ (first.patch->findModule (1, 2)->name, name);

    // An empty result means success; otherwise it holds the error text.
    ASSERT_EQ (savePatchFile (*first.patch, temp.getFile()), juce::String());
    const auto second = readPatchFile (temp.getFile());
    ASSERT_TRUE (second.wasOk()) << second.error;
    EXPECT_EQ (second.patch->findModule (1, 2)->name, name);
    EXPECT_EQ (second.patch->notes, "notes after the name\n");
    // Comparing the complete texts also covers the parts of the patch that are not checked one by
    // one.
    EXPECT_EQ (writePatchText (*second.patch), writePatchText (*first.patch));
}

TEST_F (PatchFileText, EveryReadIsSavedSoThatItReadsBackTheSame)
{
    struct Case
    {
        const char* what;
        std::string text;
        juce::String name, notes;
    };

    // Wraps a name in the two sections it needs: the module must exist, here as number 2 at
    // location 1, before a name can be given to it.
    const auto names = [] (const std::string& name)
    { return "[ModuleDump]\n1\n2 7 0 0\n[/ModuleDump]\n[NameDump]\n1\n2 " + name + "\n[/NameDump]\n"; };

    // The zero byte in the notes acts as a line break, so "ab" and "cd" become two lines. The last
    // file stops inside a character and has no end marker, yet it is accepted: e2 and 82 become
    // two Latin-1 characters, and a line break is added.
    const Case cases[] = {
        { "UTF-8", header + names ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9") + "[Notes]\n\xe2\x82\xac\n[/Notes]\n",
          characters ({ 'C', 'a', 'f', 0xe9, ' ', 0x1f3b9 }), characters ({ 0x20ac, '\n' }) },
        { "Latin-1", header + names ("Caf\xe9") + "[Notes]\nna\xefve\n[/Notes]\n",
          characters ({ 'C', 'a', 'f', 0xe9 }), characters ({ 'n', 'a', 0xef, 'v', 'e', '\n' }) },
        { "a surrogate in a name", header + names ("a\xed\xa0\x80") + "[Notes]\nx\n[/Notes]\n",
          characters ({ 'a', 0xed, 0xa0, 0x80 }), "x\n" },
        { "a NUL in the notes", header + names ("n") + "[Notes]\nab" + bytes ({ 0 }) + "cd\n[/Notes]\n", "n", "ab\ncd\n" },
        { "notes cut inside a character at the end", header + names ("n") + "[Notes]\nx\xe2\x82", "n",
          characters ({ 'x', 0xe2, 0x82, '\n' }) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto first = readBytes (c.text);
        ASSERT_TRUE (first.wasOk()) << first.error;
        EXPECT_EQ (first.patch->findModule (1, 2)->name, c.name);
        EXPECT_EQ (first.patch->notes, c.notes);

        const auto saved = toCrLf (writePatchText (*first.patch));
        // Saved text must pass the strict check whatever the source was, or the next read would
        // take it as Latin-1 and garble each character outside ASCII. The byte count leaves out
        // the terminating zero, which would itself be refused.
        EXPECT_TRUE (isStrictUtf8 (saved.toRawUTF8(), saved.getNumBytesAsUTF8()));

        const auto second = readPatchBytes (saved.toRawUTF8(), saved.getNumBytesAsUTF8(), "test", "saved.pch");
        ASSERT_TRUE (second.wasOk()) << second.error;
        EXPECT_EQ (second.patch->findModule (1, 2)->name, c.name);
        EXPECT_EQ (second.patch->notes, c.notes);
        // Writing a second time must change nothing, so repeated saving cannot make a file drift
        // or grow.
        EXPECT_EQ (toCrLf (writePatchText (*second.patch)), saved);
    }
}

TEST_F (PatchFileText, FilesThatAreNoPatchFilesAreRefusedByName)
{
    const auto tooLarge = juce::File::createTempFile (".pch");
    // 16 characters times 262145 make 4194320 bytes, 16 more than the limit of 4194304.
    ASSERT_TRUE (tooLarge.replaceWithText (juce::String::repeatedString ("0123456789abcdef", 262145)));
    const auto r = readPatchFile (tooLarge);
    EXPECT_EQ (r.error, tooLarge.getFullPathName() + ": too large for a patch file (more than 4194304 bytes)");
    tooLarge.deleteFile();

    // A device says no size and may never end: it is not read at all.
    const auto device = readPatchFile (juce::File ("/dev/zero"));
    EXPECT_EQ (device.error, "/dev/zero: is not a plain file (a pipe, device or socket), not a patch file");
}
