/*
 * Writes patches as text and reads them back, with contents that could upset the format: line
 * breaks in names, an end marker inside the notes, characters outside ASCII and negative numbers.
 * Patches are built in memory, passed through writePatchText and then either compared line by line
 * with the help of linesBetween or given to readPatchText. Where the writer has to alter a text,
 * the tests fix the exact altered form.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  What the writer must guard so that a written patch reads back as it was:
    texts that would break the file's line structure, and texts outside ASCII.
*/
namespace
{
struct PatchWriter : ::testing::Test
{
    void SetUp() override { testtypes::installTestModuleTypes(); }
};

juce::StringArray linesBetween (const juce::String& text, const juce::String& open, const juce::String& close)
{
    auto lines = juce::StringArray::fromLines (text);
    juce::StringArray found;

    // indexOf gives -1 when the opening line is missing, so i starts at 0 and the loop ends at
    // once with an empty result. Without a closing line it runs to the end of the text.
    for (int i = lines.indexOf (open) + 1; i > 0 && i < lines.size() && lines[i] != close; ++i)
        found.add (lines[i]);

    return found;
}
} // namespace

TEST_F (PatchWriter, ModuleNamesStayOnOneLine)
{
    // Each line break character becomes one space, so \r\n leaves two. In the umlaut case the
    // literal is split before the "e", which would otherwise be read as part of the hex escape.
    const struct
    {
        juce::String name, written;
    } cases[] = {
        { "Osc\nTwo", "Osc Two" },
        { "Osc\r\nTwo", "Osc  Two" },
        // clang-format off
        { juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e"), juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e") },
        // clang-format on
        { "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        QORPatch::Ptr patch = new QORPatch();
        ASSERT_NE (patch->addModule (1, testtypes::oscillator, 0, 0, 3), nullptr);
        patch->setModuleName (1, 3, c.name);

        const auto text = writePatchText (*patch);
        const auto names = linesBetween (text, "[NameDump]", "[/NameDump]");
        ASSERT_EQ (names.size(), 2); // the location line and the module's line
        // An empty name still leaves the index and its space, "3 ", so the module keeps its line.
        EXPECT_EQ (names[1], "3 " + c.written);

        const auto back = readPatchText (text, "back");
        ASSERT_TRUE (back.wasOk()) << back.error;
        EXPECT_EQ (back.patch->findModule (1, 3)->name, c.written);
    }
}

TEST_F (PatchWriter, NotesReadBackWhateverLinesTheyHold)
{
    const auto umlaut = juce::String::fromUTF8 ("\xc3\x84rger");

    // Notes always come back ending in a line break. A line equal to the end marker gets a space
    // after it, since the reader would otherwise stop there and lose what follows; that space
    // stays in the notes.
    const struct
    {
        juce::String notes, readBack;
    } cases[] = {
        { "one line", "one line\n" },
        { "two\nlines\n", "two\nlines\n" },
        { umlaut + "\n", umlaut + "\n" },
        { "before\n[/Notes]\nafter\n", "before\n[/Notes] \nafter\n" },
        { "[/Notes]", "[/Notes] \n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.notes.toStdString());
        QORPatch::Ptr patch = new QORPatch();
        patch->notes = c.notes;

        const auto back = readPatchText (writePatchText (*patch), "back");
        ASSERT_TRUE (back.wasOk()) << back.error;
        EXPECT_EQ (back.patch->notes, c.readBack);
    }
}

TEST_F (PatchWriter, NumbersAreWrittenInPlainDecimal)
{
    QORPatch::Ptr patch = new QORPatch();
    auto* osc = patch->addModule (1, testtypes::oscillator, 12, 345, 127);
    ASSERT_NE (osc, nullptr);
    patch->morphMap.addAssignment (1, 127, 0, 2, -127, osc->parameters[0]);
    patch->separatorPosition = -45;

    const auto text = writePatchText (*patch);
    // The first line found is the location, so [1] is the module: index 127, type 7, then the
    // position 12 and 345.
    EXPECT_EQ (linesBetween (text, "[ModuleDump]", "[/ModuleDump]")[1], "127 7 12 345");
    EXPECT_EQ (linesBetween (text, "[MorphMapDump]", "[/MorphMapDump]")[1], "1 127 0 2 -127");
    // Line [0] is the version line. In the number line the separator position comes ninth, here
    // -45.
    EXPECT_TRUE (linesBetween (text, "[Header]", "[/Header]")[1].startsWith ("0 127 0 127 12 0 0 1 -45 3 "));

    // Every piece of an area dump written on its own is the same as in the whole text.
    EXPECT_TRUE (text.contains (writeModuleDump (*patch, 1)));
    EXPECT_TRUE (text.contains (writeParameterDump (*patch, 1)));
    EXPECT_TRUE (text.contains (writeCustomDump (*patch, 1)));
    EXPECT_TRUE (text.contains (writeNameDump (*patch, 1)));
    EXPECT_TRUE (text.contains (writeCableDump (*patch, 0)));
}
