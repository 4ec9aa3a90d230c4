#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  The acceptance suite: every real patch file made by musicians is read,
    written back and read again.

    The written text equals the file except where the writer normalises:
    - line ends: the writer's "\r\n" (a few files were stored with "\n");
    - characters: the text is written as UTF-8 (a few files hold Latin-1 bytes,
      which read as the same characters);
    - blanks at line ends: the writer ends only the header, current-note,
      parameter and custom-value lines with a blank;
    - order: parameter, custom-value and name lines follow the modules' order,
      cables are written net by net, and a cable between two inputs may hold its
      ends the other way round;
    - the order of the blocks is the writer's, and every area section, the
      morph map and (when there are notes) the notes are written, also empty;
    - header numbers 14 to 16 are written as 1 and the separator position is
      held to 45..800;
    - the current notes are one per voice and one more;
    - several morph assignments on one line, and a location line that carries
      the first module or cable, are written one item a line.
    A file holding a module type the catalogue does not define yet is read as far
    as it goes and counted as waiting for the catalogue.
*/
namespace
{
bool usesUndefinedTypes (const QORPatch& patch)
{
    for (auto* section : { &patch.polySection, &patch.commonSection })
        for (auto* m : section->modules)
            if (! moduleDefinitions.isDefined (m->type))
                return true;

    return false;
}

juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromLines (text.replace ("\r\n", "\n"));
}

/** The text in a form where what the writer normalises no longer shows: no
    blanks at line ends; the items of every area section sorted; a cable as its
    colour and its two ends in a fixed order; an empty morph map left out.
*/
juce::StringArray normalised (const juce::String& text)
{
    juce::StringArray out, items;
    juce::String section;
    bool sawLocation = false;
    int noteRecords = 2;

    auto flush = [&]
    {
        items.sort (false);
        out.addArray (items);
        items.clear();
    };

    for (auto l : linesOf (text))
    {
        l = l.trimEnd();

        if (l.startsWith ("[/"))
        {
            flush();
            section = {};
        }
        else if (l.startsWith ("["))
        {
            section = l;
            sawLocation = false;
            out.add (l);
            continue;
        }
        else if (section == "[CableDump]" && sawLocation)
        {
            auto f = juce::StringArray::fromTokens (l, " ", {});
            auto endA = f.joinIntoString (" ", 1, 3), endB = f.joinIntoString (" ", 4, 3);
            items.add (f[0] + " " + juce::jmin (endA, endB) + " " + juce::jmax (endA, endB));
            continue;
        }
        else if (section.endsWith ("Dump]") && section != "[MorphMapDump]" && section != "[CurrentNoteDump]" && sawLocation)
        {
            items.add (l);
            continue;
        }

        else if (section == "[Header]" && l.containsChar (' '))
        {
            // Numbers 14 to 16 are always written as 1; the separator is held to 45..800.
            auto f = juce::StringArray::fromTokens (l, " ", {});
            f.set (8, juce::String (juce::jlimit (45, 800, f[8].getIntValue())));
            f.set (13, "1");
            f.set (14, "1");
            f.set (15, "1");
            noteRecords = juce::jlimit (1, 32, f[7].getIntValue()) + 1;
            l = f.joinIntoString (" ");
        }
        else if (section == "[CurrentNoteDump]")
        {
            // The patch holds one record per voice and one more; untouched records read 64 0 0.
            auto f = juce::StringArray::fromTokens (l, " ", {});
            f.removeRange (3 * noteRecords, f.size());
            l = f.joinIntoString (" ");

            while (l.endsWith (" 64 0 0"))
                l = l.dropLastCharacters (7);
        }
        else if (section == "[KnobMapDump]" || section == "[CtrlMapDump]")
        {
            items.add (l);
            continue;
        }
        else if ((section == "[ModuleDump]" || section == "[CableDump]") && ! sawLocation && l.containsChar (' '))
        {
            // A location line may carry the first item after its first two characters.
            out.add (l.substring (0, 1));
            sawLocation = true;
            l = l.substring (2);

            if (section == "[CableDump]")
            {
                auto f = juce::StringArray::fromTokens (l, " ", {});
                auto endA = f.joinIntoString (" ", 1, 3), endB = f.joinIntoString (" ", 4, 3);
                items.add (f[0] + " " + juce::jmin (endA, endB) + " " + juce::jmax (endA, endB));
            }
            else
            {
                items.add (l);
            }

            continue;
        }
        else if (section == "[MorphMapDump]" && sawLocation)
        {
            // The writer puts one assignment on each line.
            auto f = juce::StringArray::fromTokens (l, " ", {});

            for (int i = 0; i + 5 <= f.size(); i += 5)
                items.add (f.joinIntoString (" ", i, 5));

            continue;
        }

        sawLocation = sawLocation || section.isNotEmpty();
        out.add (l);
    }

    // Blocks may stand in any order; an empty area section, an empty morph map
    // or empty notes may be left out.
    juce::StringArray blocks;
    juce::String block;

    for (auto& l : out)
    {
        block << l << "\n";

        if (l.startsWith ("[/"))
        {
            const auto lines = juce::StringArray::fromLines (block.trimEnd());
            const bool emptyArea = lines.size() == 3 && (lines[1] == "0" || lines[1] == "1");

            if (! emptyArea && block != "[MorphMapDump]\n0 0 0 0\n[/MorphMapDump]\n" && block != "[Notes]\n[/Notes]\n")
                blocks.add (block);

            block = {};
        }
    }

    blocks.add (block);
    blocks.sort (false);
    return juce::StringArray::fromLines (blocks.joinIntoString (""));
}

/** The first line where the two texts differ once normalised, or nothing. */
juce::String firstDifference (const juce::String& a, const juce::String& b)
{
    auto na = normalised (a), nb = normalised (b);

    for (int i = 0; i < juce::jmax (na.size(), nb.size()); ++i)
        if (na[i] != nb[i])
            return "line " + juce::String (i + 1) + ": \"" + na[i] + "\" against \"" + nb[i] + "\"";

    return {};
}
} // namespace

TEST (RealPatches, ReadWriteReadKeepsEveryPatch)
{
    buildModuleCatalogue();
    const auto files = realpatches::files (true);
    ASSERT_EQ (files.size(), 200) << "the real patch collection is beside the project";

    int complete = 0;
    juce::StringArray waiting;

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        auto first = readPatchFile (file);
        ASSERT_TRUE (first.wasOk()) << first.error;
        EXPECT_EQ (first.patch->name, file.getFileNameWithoutExtension());

        const auto written = writePatchText (*first.patch);
        auto second = readPatchText (written, first.patch->name);
        ASSERT_TRUE (second.wasOk()) << second.error;
        EXPECT_EQ (firstDifference (writePatchText (*second.patch), written), juce::String())
            << "the second read differs from the first";

        if (usesUndefinedTypes (*first.patch))
        {
            waiting.add (file.getFileName());
            continue;
        }

        EXPECT_EQ (firstDifference (realpatches::textOf (file), written), juce::String());
        EXPECT_TRUE (first.warnings.isEmpty()) << first.warnings.joinIntoString ("\n");
        ++complete;
    }

    std::cout << complete << " real patches round-trip completely; " << waiting.size()
              << " wait for module types the catalogue does not define yet\n";
}

TEST (RealPatches, OlderFormatsAreRefusedWithAReason)
{
    const auto files = realpatches::files (false);
    ASSERT_EQ (files.size(), 7);

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        auto result = readPatchFile (file);
        EXPECT_FALSE (result.wasOk());
        EXPECT_TRUE (result.error.contains ("not a Nord Modular patch 3.0 file")) << result.error;
        EXPECT_TRUE (result.error.startsWith (file.getFullPathName())) << result.error;
    }
}
