#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  How large a patch file may be: the writer never makes a file the reader
    would refuse. A file read with LF or CR line ends or Latin-1 text grows
    when it is saved with CR LF line ends in UTF-8, and notes may be typed to
    any length; a save that would pass the reader's limit is refused with the
    reason and leaves the file as it was. And the reader's work stays in
    proportion to the file however many [Notes] sections it holds.
*/
namespace
{
struct PatchFileSize : ::testing::Test
{
    void SetUp() override
    {
        testtypes::installTestModuleTypes();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray folderContents() const
    {
        juce::StringArray names;

        for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }

    const juce::File folder = juce::File::createTempFile ("size");
};

constexpr auto limit = (size_t) maxPatchFileBytes;

/** A patch file with one module and the notes given, in the line ends given. */
std::string fileWithNotes (const std::string& notes, const std::string& lineEnd)
{
    const std::string lines[] = { "[Header]",
                                  "Version=Nord Modular patch 3.0",
                                  "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 ",
                                  "[/Header]",
                                  "[ModuleDump]",
                                  "1",
                                  "1 7 0 0",
                                  "[/ModuleDump]",
                                  "[Notes]" };
    std::string text;

    for (auto& l : lines)
        text += l + lineEnd;

    return text + notes + "[/Notes]" + lineEnd;
}

/** Notes of lines of lineLength characters (c each) that fill the file up to
    size bytes, or a little short of it.
*/
std::string fileOfSize (size_t size, char c, size_t lineLength, const std::string& lineEnd)
{
    const auto frame = fileWithNotes ({}, lineEnd).size();
    const auto line = std::string (lineLength, c) + lineEnd;
    std::string notes;
    notes.reserve (size);

    while (frame + notes.size() + line.size() <= size)
        notes += line;

    return fileWithNotes (notes, lineEnd);
}
} // namespace

//==============================================================================
TEST_F (PatchFileSize, AFileThatIsReadIsSavedSoThatItOpensAgainOrTheSaveSaysWhy)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool saved;
    };

    const Case cases[] = {
        { "a small file with LF line ends", fileOfSize (20000, 'a', 40, "\n"), true },
        // The writer adds the sections this file leaves out (a few hundred bytes).
        { "CR LF and ASCII a little under the limit: saved as it was read", fileOfSize (limit - 4096, 'a', 60, "\r\n"), true },
        { "LF line ends just under the limit, larger with CR LF", fileOfSize (limit, 'a', 40, "\n"), false },
        { "CR line ends just under the limit, larger with CR LF", fileOfSize (limit, 'a', 40, "\r"), false },
        { "Latin-1 notes, saved twice as large", fileOfSize (limit, '\xe9', 70, "\r\n"), false },
        { "LF line ends, 90% of the limit: still fits with CR LF", fileOfSize (limit / 10 * 9, 'a', 40, "\n"), true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.bytes.size(), limit);

        const auto in = folder.getChildFile ("in.pch"), out = folder.getChildFile ("out.pch");
        ASSERT_TRUE (in.replaceWithData (c.bytes.data(), c.bytes.size()));
        ASSERT_TRUE (out.replaceWithText ("keep me\n", false, false, "\n"));

        const auto read = readPatchFile (in);
        ASSERT_TRUE (read.wasOk()) << read.error;

        const auto failure = savePatchFile (*read.patch, out);

        if (c.saved)
        {
            ASSERT_EQ (failure, juce::String());
            const auto again = readPatchFile (out);
            ASSERT_TRUE (again.wasOk()) << again.error;
            EXPECT_EQ (again.patch->notes, read.patch->notes);
        }
        else
        {
            EXPECT_TRUE (failure.startsWith (out.getFullPathName() + ": the patch would make a file of ")) << failure;
            EXPECT_TRUE (failure.contains ("more than the 4194304 a patch file may hold, which could not be opened again"))
                << failure;
            EXPECT_TRUE (failure.endsWith ("; the file was left as it was")) << failure;
            EXPECT_EQ (out.loadFileAsString(), "keep me\n");
        }

        EXPECT_EQ (folderContents(), juce::StringArray ({ "in.pch", "out.pch" }));
        in.deleteFile();
        out.deleteFile();
    }
}

TEST_F (PatchFileSize, TypedNotesAreSavedUpToTheReadersLimitAndNoFurther)
{
    QORPatch::Ptr patch (new QORPatch());
    patch->addModule (1, testtypes::oscillator, 0, 0, 1);

    // Notes that make the file exactly as large as the reader takes: each of
    // their lines ends in CR LF once saved, and "\xc3\xa9" is one character
    // of two bytes.
    patch->notes = "x\n";
    const auto frame = makePatchFileText (*patch).text.getNumBytesAsUTF8() - 3;
    const auto line = juce::String::fromUTF8 ("notes typed by hand, caf\xc3\xa9\n");
    const auto lineBytes = line.getNumBytesAsUTF8() + 1;
    const auto lineCount = (limit - frame) / lineBytes;
    const auto rest = limit - frame - lineCount * lineBytes;
    ASSERT_GE (rest, 2u);
    const auto fitting = juce::String::repeatedString (line, (int) lineCount) + juce::String::repeatedString ("y", (int) rest - 2) + "\n";

    struct Case
    {
        const char* what;
        juce::String notes;
        bool saved;
    };

    const Case cases[] = {
        { "notes that make a file of exactly the limit", fitting, true },
        { "one character more", fitting + "z", false },
        { "notes of five megabytes", juce::String::repeatedString ("many words ", 500000), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        patch->notes = c.notes;
        const auto target = folder.getChildFile ("typed.pch");

        const auto made = makePatchFileText (*patch);
        EXPECT_EQ (made.text.isEmpty(), ! c.saved);
        EXPECT_EQ (made.refusal.isEmpty(), c.saved) << made.refusal;

        const auto failure = savePatchFile (*patch, target);

        if (c.saved)
        {
            ASSERT_EQ (failure, juce::String());
            EXPECT_EQ (target.getSize(), maxPatchFileBytes);
            const auto again = readPatchFile (target);
            ASSERT_TRUE (again.wasOk()) << again.error;
            EXPECT_EQ (again.patch->notes, c.notes);
        }
        else
        {
            EXPECT_EQ (failure, target.getFullPathName() + ": " + made.refusal + "; no file was written");
            EXPECT_TRUE (made.refusal.contains ("shorten its notes or module names")) << made.refusal;
        }

        EXPECT_EQ (folderContents(), c.saved ? juce::StringArray ({ "typed.pch" }) : juce::StringArray());
        target.deleteFile();
    }
}

//==============================================================================
TEST_F (PatchFileSize, ManyNotesSectionsAreReadInTurnAndTheLastIsKept)
{
    // As many sections as a file under the limit holds (about 12 bytes each):
    // each read to its own closing tag,, whatever follows it still read.
    constexpr int sections = 150000;
    std::string text = fileWithNotes ("first\n", "\n");
    text.reserve (text.size() + (size_t) sections * 16 + 64);

    for (int i = 0; i < sections; ++i)
        text += "[Notes]\n" + std::to_string (i) + "\n[/Notes]\n";

    text += "[Notes]\nthe last\nof them\n[/Notes]\n[NameDump]\n1\n1 named after\n[/NameDump]\n";
    ASSERT_LT (text.size(), limit);

    const auto read = readPatchBytes (text.data(), text.size(), "many", "many");
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->notes, "the last\nof them\n");
    EXPECT_EQ (read.patch->findModule (1, 1)->name, "named after");

    // A last section without its closing tag ends with the file.
    const auto open = text + "[Notes]\nto the end";
    const auto unclosed = readPatchBytes (open.data(), open.size(), "open", "open");
    ASSERT_TRUE (unclosed.wasOk()) << unclosed.error;
    EXPECT_EQ (unclosed.patch->notes, "to the end\n");
}
