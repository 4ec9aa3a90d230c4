/*
 * Feeds small hand-made patch texts and two real patches through the reader and the writer, and
 * compares what comes back. Good links must return with their colours and knob marks. A bad link
 * line costs only itself: the read still succeeds, one warning names the file, the line and the
 * reason, and the patch writes as if the line had never been there. The helpers build a fixed
 * header and module block, so the line numbers in the expected warnings follow from their length.
 */
#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  What a patch file links together: cables with the colours they were given,
    and the knob, controller and morph lines, which may name only parameters
    the patch holds.
*/
namespace
{
// Takes four lines of text, which the line numbers expected in the warnings count on.
juce::String header()
{
    return "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \n[/Header]\n";
}

/** A keyboard (1) and two four-input output modules (2, 3) in the poly area. */
juce::String modules()
{
    return "[ModuleDump]\n1\n1 1 0 0\n2 3 1 0\n3 3 1 5\n[/ModuleDump]\n";
}

/** The text with a line put in front of the first line equal to before. */
juce::String insertBefore (const juce::String& text, const juce::String& before, const juce::String& line)
{
    // Line ends are made plain first, because indexOf compares whole lines and a left-over
    // carriage return would hide the match. If no line matches, the new one goes at the end. The
    // inserted text may itself hold several lines.
    auto lines = juce::StringArray::fromLines (text.replace ("\r\n", "\n"));
    const auto at = lines.indexOf (before);
    lines.insert (at < 0 ? lines.size() : at, line);
    return lines.joinIntoString ("\n");
}

// The cable lines of the poly area alone, without the section's tags; empty when the text has no
// such section.
juce::String cableLines (const juce::String& written)
{
    return written.fromFirstOccurrenceOf ("[CableDump]\n1\n", false, false).upToFirstOccurrenceOf ("[/CableDump]", false, false);
}
} // namespace

//==============================================================================
TEST (PatchFileLinks, CableColoursSurviveReadAndSave)
{
    testtypes::installTestModuleTypes();

    // The colour-5 cable between two inputs is listed before the cable that
    // brings its net's driver; the colour-4 cable is in a net of its own; the
    // logic output's cable holds colour 0, which the graph would not give it.
    const auto text = header() + modules()
                      + "[CableDump]\n1\n5 2 1 0 2 0 0\n1 2 0 0 1 0 1\n4 3 0 0 3 1 0\n0 3 2 0 1 1 1\n[/CableDump]\n";

    // A cable line is the colour and then two ends, each a module, a connector and 0 for an input
    // or 1 for an output. So 1 2 0 0 1 0 1 is colour 1, from input 0 of module 2 to output 0 of
    // module 1.
    auto read = readPatchText (text, "colours");
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_TRUE (read.warnings.isEmpty()) << read.warnings.joinIntoString ("\n");

    const auto written = writePatchText (*read.patch);
    const auto lines = juce::StringArray::fromLines (cableLines (written).trimEnd());

    // Looks for each line anywhere in the section, as the writer goes net by net and need not keep
    // the order of the text it read.
    for (auto* line : { "5 2 1 0 2 0 0", "1 2 0 0 1 0 1", "4 3 0 0 3 1 0", "0 3 2 0 1 1 1" })
        EXPECT_TRUE (lines.contains (line)) << line << " in\n"
                                            << written;

    auto again = readPatchText (written, "colours");
    ASSERT_TRUE (again.wasOk());
    // Writing what was just written must change nothing, so saving a patch again and again cannot
    // drift.
    EXPECT_EQ (writePatchText (*again.patch), written);
}

TEST (PatchFileLinks, CableLinesThatCannotBeKeptSayWhatAndWhere)
{
    testtypes::installTestModuleTypes();

    struct Case
    {
        const char* line;
        const char* says;
    };

    // One line for each way to fail: an end on a module that does not exist, a cable joining two
    // outputs, and a colour outside the range. The last one names connectors that do exist, so the
    // colour alone is at fault.
    for (auto& c : { Case { "0 2 0 0 9 0 1", "output 0 of poly module 9" },
                     Case { "1 1 1 1 1 0 1", "breaks the rules of patching" },
                     Case { "9 2 0 0 1 0 1", "cable colour 9 is out of range" } })
    {
        SCOPED_TRACE (c.line);
        auto read = readPatchText (header() + modules() + "[CableDump]\n1\n" + c.line + "\n[/CableDump]\n", "p", "bad.pch");
        ASSERT_TRUE (read.wasOk()) << read.error;
        ASSERT_EQ (read.warnings.size(), 1) << read.warnings.joinIntoString ("\n");
        EXPECT_TRUE (read.warnings[0].startsWith ("bad.pch: line 13: ")) << read.warnings[0];
        EXPECT_TRUE (read.warnings[0].contains (c.says)) << read.warnings[0];
    }
}

TEST (PatchFileLinks, ARealPatchKeepsItsCableColours)
{
    buildModuleCatalogue();
    const auto file = realpatches::file ("nord-modular-book/Arp2600Basic.pch");
    auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;

    const auto written = writePatchText (*read.patch);
    const auto lines = juce::StringArray::fromLines (written);
    EXPECT_TRUE (lines.contains ("5 24 0 0 49 0 1")) << "the colour-5 cable";
    EXPECT_TRUE (lines.contains ("1 30 2 0 12 0 1")) << "an audio output's cable the instrument coloured 1";
}

//==============================================================================
TEST (PatchFileLinks, AssignmentLinesNameOnlyWhatExists)
{
    buildModuleCatalogue();
    const auto file = realpatches::file ("nord-modular-book/808_cymbal.pch");
    const auto original = realpatches::textOf (file);

    auto plain = readPatchFile (file);
    ASSERT_TRUE (plain.wasOk()) << plain.error;
    // The unchanged patch as the writer puts it, the measure for every case below. The file's own
    // text would not do, since the writer may lay out the same content differently.
    const auto plainText = writePatchText (*plain.patch);

    struct Case
    {
        const char* before; // the line the bad one is put in front of
        const char* line;
        const char* says;
    };

    // A knob line is the location, module, parameter and knob; location 0 is the common area, 1
    // the poly area and 2 the morphs. The controller case brings its own section along, so its bad
    // line is the second of the inserted lines.
    for (auto& c : { Case { "[/KnobMapDump]", "1 99 200 3", "knob 3: poly module 99 does not exist" },
                     Case { "[/KnobMapDump]", "1 20 200 3", "knob 3: poly module 20 has no parameter 200" },
                     Case { "[/KnobMapDump]", "2 1 9 3", "knob 3: morph module 1 has no parameter 9" },
                     Case { "[/KnobMapDump]", "7 1 0 3", "knob 3: location 7 does not exist" },
                     Case { "[/KnobMapDump]", "1 20 -1 3", "knob 3: poly module 20 has no parameter -1" },
                     Case { "[CustomDump]", "[CtrlMapDump]\n0 99 200 7\n[/CtrlMapDump]", "controller 7: common module 99 does not exist" },
                     Case { "[/MorphMapDump]", "1 99 200 0 10", "the morph assignment of parameter 200 of module 99: poly module 99 does not exist" } })
    {
        SCOPED_TRACE (c.line);
        const auto text = insertBefore (original, c.before, c.line);
        // indexOf counts from 0, so a single line needs 1 added; a case that opens with a section
        // tag needs 2, as the bad line follows the tag. The search stops at the first equal line,
        // so the inserted text must not stand earlier in the file.
        const auto lineNumber = juce::StringArray::fromLines (text).indexOf (juce::String (c.line).upToFirstOccurrenceOf ("\n", false, false))
                                + (juce::String (c.line).startsWith ("[") ? 2 : 1);

        auto read = readPatchText (text, plain.patch->name, "808_cymbal.pch");
        ASSERT_TRUE (read.wasOk()) << read.error;
        ASSERT_EQ (read.warnings.size(), 1) << read.warnings.joinIntoString ("\n");
        // A morph line can carry several assignments, so its warning speaks of the one assignment
        // and not of the line.
        EXPECT_EQ (read.warnings[0], "808_cymbal.pch: line " + juce::String (lineNumber) + ": " + c.says + "; "
                                         + (juce::String (c.before) == "[/MorphMapDump]" ? "it is" : "the line is") + " skipped");

        // Nothing of the line reaches the patch: it writes as if the line were not there.
        EXPECT_EQ (writePatchText (*read.patch), plainText);
    }
}

TEST (PatchFileLinks, AKnobMapOfTwoKnobsOnOneParameterKeepsTheMarks)
{
    testtypes::installTestModuleTypes();
    const auto text = header() + "[ModuleDump]\n1\n1 7 0 0\n[/ModuleDump]\n"
                      + "[KnobMapDump]\n1 1 0 3\n1 1 0 5\n[/KnobMapDump]\n";

    auto read = readPatchText (text, "two knobs");
    ASSERT_TRUE (read.wasOk()) << read.error;
    auto& patch = *read.patch;
    auto* p = patch.findParameter (1, 1, 0);

    // Both knobs hold the parameter, but it has room for one index, and the knob read last is the
    // one it shows.
    EXPECT_EQ (p->knobIndex, 5);
    EXPECT_TRUE (patch.removeKnobAssignment (5));
    EXPECT_TRUE (p->knobAssigned) << "knob 3 still holds it";
    // Taking knob 5 away must fall back to the knob that is left. Only when the last one goes is
    // the mark cleared and the index set to -1.
    EXPECT_EQ (p->knobIndex, 3);
    EXPECT_TRUE (patch.removeKnobAssignment (3));
    EXPECT_FALSE (p->knobAssigned);
    EXPECT_EQ (p->knobIndex, -1);
}
