/*
 * Checks the text form of a patch in both directions: a patch built in memory is written and
 * compared with exact lines, and hand-made text is read and the resulting patch inspected. Bad
 * input ends in one of two ways, a refusal with an error or a patch that opens with warnings, and
 * the tables of cases keep the two apart. The later tests go through real files, where the patch's
 * name, the text encoding, CR LF line ends and the replacing of an older file come into play. The
 * module types have to be installed before a patch is built or read, which the fixture does ahead
 * of each test.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

namespace
{
// The tests lean on the installed table of types: type 7, the oscillator, has three parameters
// that start at 64, 64 and 1, while type 6 is unassigned. A change to that table changes the
// expected text here.
struct PatchFile : ::testing::Test
{
    void SetUp() override { testtypes::installTestModuleTypes(); }

    static juce::String header (const juce::String& numbers = "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 ")
    {
        return "[Header]\nVersion=Nord Modular patch 3.0\n" + numbers + "\n[/Header]\n";
    }

    // The second argument becomes the patch's name. It does not show up in front of errors, which
    // start with "text: line " for text that came from no file.
    static QORPatchReadResult read (const juce::String& text) { return readPatchText (text, "test"); }
};

// The last line gets its line feed too, so results can be joined to header() and to each other
// without a separator.
juce::String lines (std::initializer_list<const char*> l)
{
    juce::String s;

    for (auto* x : l)
        s << x << "\n";

    return s;
}

/** A module section of an area with count modules of type 7 from index first on. */
juce::String moduleLines (int location, int first, int count)
{
    juce::String s;
    s << "[ModuleDump]\n"
      << location << "\n";

    // Sixteen modules go in a row: index 127 lands at column 15, row 7. Positions thus stay far
    // inside 0..127, and a test that uses this meets only the limit on the number of modules.
    for (int i = first; i < first + count; ++i)
        s << i << " 7 " << (i % 16) << " " << (i / 16) << "\n";

    return s << "[/ModuleDump]\n";
}
} // namespace

//==============================================================================
TEST_F (PatchFile, NewPatchIsFortyLines)
{
    // Poly sections (1) come before common ones (0), and both are written even when empty. The
    // blocks for keyboard assignment, knobs, controllers and notes are left out as long as they
    // hold nothing. One voice gives two current notes, hence "64 0 0" twice.
    QORPatch::Ptr p (new QORPatch());
    EXPECT_EQ (writePatchText (*p),
               lines ({ "[Header]", "Version=Nord Modular patch 3.0", "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 ", "[/Header]",
                        "[ModuleDump]", "1", "[/ModuleDump]", "[ModuleDump]", "0", "[/ModuleDump]",
                        "[CurrentNoteDump]", "64 0 0 64 0 0 ", "[/CurrentNoteDump]",
                        "[CableDump]", "1", "[/CableDump]", "[CableDump]", "0", "[/CableDump]",
                        "[ParameterDump]", "1", "[/ParameterDump]", "[ParameterDump]", "0", "[/ParameterDump]",
                        "[MorphMapDump]", "0 0 0 0", "[/MorphMapDump]",
                        "[CustomDump]", "1", "[/CustomDump]", "[CustomDump]", "0", "[/CustomDump]",
                        "[NameDump]", "1", "[/NameDump]", "[NameDump]", "0", "[/NameDump]" }));
}

TEST_F (PatchFile, WriterWritesEachBlockAsTheFormatSays)
{
    QORPatch::Ptr p (new QORPatch());
    // The keyboard has no parameters and no custom values, so it shows that a module appears in
    // the module and name dumps without a line in the other two.
    p->addModule (1, testtypes::keyboard, 0, 0, 1);
    p->addModule (1, testtypes::oscillator, 1, 2, 2);
    // Given output first: connector 0 of module 1 is an output (1), connector 0 of module 2 an
    // input (0). The writer turns the ends round, so the line reads colour 1, then 2 0 0 for the
    // input, then 1 0 1 for the output.
    p->polySection.addCable (1, 0, 1, 2, 0, 0);
    p->setModuleName (1, 2, "Two words");
    // The line keeps the order of these arguments: area 1, module 2, parameter 1, morph 3, range
    // -20. The parameter handed over last has to be the one the first three numbers name.
    p->morphMap.addAssignment (1, 2, 1, 3, -20, p->findParameter (1, 2, 1));
    p->assignKnob (-1, 1, 2, 0, 21);
    p->assignMidiController (1, 2, 2, 7);
    p->notes = "no line feed";

    const auto text = writePatchText (*p);

    EXPECT_TRUE (text.contains ("[ModuleDump]\n1\n1 1 0 0\n2 7 1 2\n[/ModuleDump]\n"));
    EXPECT_TRUE (text.contains ("[ParameterDump]\n1\n2 7 3 64 64 1 \n[/ParameterDump]\n")) << "no line for the keyboard";
    EXPECT_TRUE (text.contains ("[CableDump]\n1\n1 2 0 0 1 0 1\n[/CableDump]\n")) << "control colour; the input end first";
    EXPECT_TRUE (text.contains ("[MorphMapDump]\n0 0 0 0\n1 2 1 3 -20\n[/MorphMapDump]\n"));
    EXPECT_FALSE (text.contains ("[KeyboardAssignment]"));
    EXPECT_TRUE (text.contains ("[KnobMapDump]\n1 2 0 21\n[/KnobMapDump]\n"));
    EXPECT_TRUE (text.contains ("[CtrlMapDump]\n1 2 2 7\n[/CtrlMapDump]\n"));
    EXPECT_TRUE (text.contains ("[CustomDump]\n1\n2 1 0 \n[/CustomDump]\n"));
    EXPECT_TRUE (text.contains ("[NameDump]\n1\n1 Keyboard\n2 Two words\n[/NameDump]\n"));
    EXPECT_TRUE (text.endsWith ("[Notes]\nno line feed\n[/Notes]\n"));

    p->notes = "no line feed\n";
    EXPECT_EQ (writePatchText (*p), text) << "notes with and without a final line feed give the same lines";

    // Record 22 is never written, and alone it leaves the block out.
    p->removeKnobAssignment (21);
    // Knob 21 has to be released first, or its record alone would keep the block in the text and
    // the check would prove nothing about record 22.
    p->assignKnob (-1, 1, 2, 0, 22);
    EXPECT_FALSE (writePatchText (*p).contains ("[KnobMapDump]"));

    // A record with a module but no parameter counts as unbound.
    p->knobMap[3].moduleIndex = 2;
    EXPECT_FALSE (writePatchText (*p).contains ("[KnobMapDump]"));

    // Morph 2 is the third of four fields, so the line becomes "0 0 2 0". With all four at 0 the
    // block is missing, as checked further up.
    p->setMorphKeyboardAssignment (2, 2);
    EXPECT_TRUE (writePatchText (*p).contains ("[KeyboardAssignment]\n0 0 2 0\n[/KeyboardAssignment]\n"));
}

TEST_F (PatchFile, WhatIsWrittenReadsBackTheSame)
{
    // Nearly every setting here differs from its default, because a field that the writer or the
    // reader forgot would otherwise come back right by chance.
    QORPatch::Ptr p (new QORPatch());
    p->keyboardRangeMin = 10;
    p->velocityRangeMax = 100;
    p->bendRange = 2;
    p->portamentoAuto = true;
    p->setVoices (4);
    p->separatorPosition = 450;
    p->cableVisible[5] = false;
    p->currentNotes.set (2, { 60, 100, 20 });
    p->addModule (1, testtypes::oscillator, 0, 0, 3);
    p->addModule (1, testtypes::output4, 1, 0, 5);
    p->addModule (0, testtypes::lights, 0, 3, 1);
    // The three cables cover the kinds of chain: output 0 of module 3 to input 0 of module 5, then
    // on from that input to input 1, so the output drives both, and last a pair of inputs that no
    // output reaches.
    p->polySection.addCable (3, 0, 1, 5, 0, 0);
    p->polySection.addCable (5, 0, 0, 5, 1, 0);
    p->polySection.addCable (5, 2, 0, 5, 3, 0); // two inputs, no driver
    p->findParameter (1, 3, 1)->value = 99;
    p->setCustomValues (1, 3, 1, { 1, 0 });
    p->assignKnob (-1, 1, 3, 0, 0);
    p->assignMidiController (0, 1, 0, 64);
    p->morphMap.addAssignment (1, 3, 1, 0, 127, p->findParameter (1, 3, 1));
    // The four morph values live in two places, here and in the parameters of the morph module.
    // The reader fills both from one line, so the patch built by hand sets both to the same
    // numbers.
    p->morphMap.morphValue = { 1, 2, 3, 4 };
    p->morphSection.morphModule->parameters[0]->value = 1;
    p->morphSection.morphModule->parameters[1]->value = 2;
    p->morphSection.morphModule->parameters[2]->value = 3;
    p->morphSection.morphModule->parameters[3]->value = 4;
    p->setMorphKeyboardAssignment (0, 1);
    // Two blanks in a row show that a name is taken as the rest of its line and not put together
    // again from split fields, which would lose one of them.
    p->setModuleName (0, 1, "Lamp  two");
    p->notes = "first\n\nthird\n";
    p->name = "patch";

    // Comparing text with text covers whatever the writer puts out, but a value that it left out
    // would go unnoticed. The single checks after it look at the patch itself, such as the knob
    // and controller numbers that the reader has to enter on the parameters as well as in the
    // maps.
    const auto text = writePatchText (*p);
    auto back = readPatchText (text, "patch");
    ASSERT_TRUE (back.wasOk()) << back.error;
    // The writer's own output must not give the reader anything to hold to a range or to skip, and
    // that includes the cable without a driver.
    EXPECT_TRUE (back.warnings.isEmpty()) << back.warnings.joinIntoString ("\n");
    EXPECT_EQ (writePatchText (*back.patch), text);
    EXPECT_EQ (back.patch->polySection.cableCount, 3);
    EXPECT_EQ (back.patch->findParameter (1, 3, 0)->knobIndex, 0);
    EXPECT_EQ (back.patch->findParameter (0, 1, 0)->ctrlNumber, 64);
    EXPECT_EQ (back.patch->findModule (0, 1)->name, "Lamp  two");
    EXPECT_EQ (back.patch->notes, "first\n\nthird\n");
    EXPECT_EQ (back.patch->versionLine, "Version=Nord Modular patch 3.0");
}

//==============================================================================
TEST_F (PatchFile, LineEndsReadAlike)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::oscillator, 0, 0, 3);
    // Two lines of notes reveal a CR LF counted as two line ends: the notes would then come back
    // with blank lines in between and the text would differ.
    p->notes = "a\nb\n";
    const auto lf = writePatchText (*p);

    for (auto& variant : { lf.replace ("\n", "\r\n"), lf.replace ("\n", "\r") })
    {
        auto r = read (variant);
        ASSERT_TRUE (r.wasOk()) << r.error;
        EXPECT_EQ (writePatchText (*r.patch), lf);
    }
}

TEST_F (PatchFile, ReaderEdgeCases)
{
    // Every case here has to open. The check sees only the patch, so a warning raised on the way
    // neither helps nor fails a case; the reasons are the next test's matter.
    struct Case
    {
        const char* what;
        juce::String text;
        std::function<void (QORPatch&)> check;
    };

    // One case a line.
    // clang-format off
    const Case cases[] = {
        { "separator below 45", header ("0 127 0 127 12 0 0 1 20 3 1 1 1 1 1 1 1 1 1 1 1 1 1 "),
          [] (QORPatch& p) { EXPECT_EQ (p.separatorPosition, 45); } },
        { "separator above 800", header ("0 127 0 127 12 0 0 1 900 3 1 1 1 1 1 1 1 1 1 1 1 1 1"),
          [] (QORPatch& p) { EXPECT_EQ (p.separatorPosition, 800); } },
        { "voices make the current notes", header ("0 127 0 127 12 0 0 3 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 ") + lines ({ "[CurrentNoteDump]", "60 1 2 61 3 4 ", "[/CurrentNoteDump]" }),
          [] (QORPatch& p) { EXPECT_EQ (p.currentNotes, (juce::Array<QORCurrentNote> { QORCurrentNote { 60, 1, 2 }, QORCurrentNote { 61, 3, 4 }, QORCurrentNote(), QORCurrentNote() })); } },
        { "a location line that carries the first module", header() + lines ({ "[ModuleDump]", "1 5 3 0 2", "6 7 1 1", "[/ModuleDump]" }),
          [] (QORPatch& p)
          {
              // "1 5 3 0 2" is area 1 followed by a whole module line: index 5, type 3, column 0,
              // row 2. The line after it is an ordinary module line of the same area.
              ASSERT_NE (p.findModule (1, 5), nullptr);
              EXPECT_EQ (p.findModule (1, 5)->type, 3);
              EXPECT_EQ (p.findModule (1, 5)->row, 2);
              EXPECT_NE (p.findModule (1, 6), nullptr);
          } },
        { "morph lines of ten and twelve fields", header() + lines ({ "[ModuleDump]", "1", "1 7 0 0", "2 7 0 0", "[/ModuleDump]", "[MorphMapDump]", "1 2 3 4", "1 1 0 0 5 1 1 1 1 -5", "1 2 0 2 7 1 2 1 3 9 1 2", "[/MorphMapDump]" }),
          [] (QORPatch& p)
          {
              // Assignments come in groups of five numbers, several to a line. Ten fields make
              // two; twelve make two as well, and the 2 left over are dropped, which gives 4 in
              // all.
              EXPECT_EQ (p.morphMap.assignments.size(), 4);
              EXPECT_EQ (p.morphMap.morphValue[3], 4);
              EXPECT_EQ (p.morphSection.morphModule->parameters[3]->value, 4);
              // From the second group of the first line, "1 1 1 1 -5": area 1, module 1, parameter
              // 1, morph 1, range -5.
              EXPECT_EQ (p.findParameter (1, 1, 1)->morphRange, -5);
          } },
        { "names: a bare number, and a line past the last module", header() + lines ({ "[ModuleDump]", "1", "1 7 0 0", "[/ModuleDump]", "[NameDump]", "1", "1", "1 ignored", "[/NameDump]" }),
          [] (QORPatch& p) { EXPECT_EQ (p.findModule (1, 1)->name, "1"); } },
        { "notes without their closing tag", header() + "[Notes]\nfirst\nsecond",
          [] (QORPatch& p) { EXPECT_EQ (p.notes, "first\nsecond\n"); } },
        { "a second module with the same index", header() + lines ({ "[ModuleDump]", "1", "4 7 0 0", "4 3 2 2", "[/ModuleDump]", "[ParameterDump]", "1", "4 3 1 5 ", "[/ParameterDump]" }),
          [] (QORPatch& p)
          {
              // The first module with an index wins. The parameter line names type 3, the type of
              // the module that was turned away, yet its value 5 still goes to module 4, since the
              // index finds the module.
              EXPECT_EQ (p.polySection.modules.size(), 1);
              EXPECT_EQ (p.findModule (1, 4)->type, 7);
              EXPECT_EQ (p.findParameter (1, 4, 0)->value, 5);
          } },
        { "a parameter count larger than the module's", header() + lines ({ "[ModuleDump]", "0", "4 3 0 0", "[/ModuleDump]", "[ParameterDump]", "0", "4 3 9999999 100 1 2 3 ", "[/ParameterDump]" }),
          [] (QORPatch& p) { EXPECT_EQ (p.findParameter (0, 4, 0)->value, 100); } },
        { "fewer values than the count", header() + lines ({ "[ModuleDump]", "0", "4 7 0 0", "[/ModuleDump]", "[ParameterDump]", "0", "4 7 3 10", "[/ParameterDump]" }),
          [] (QORPatch& p)
          {
              // The count promises three values and the line holds one: parameter 0 takes the 10,
              // and parameter 1 keeps its default of 64 instead of falling to 0.
              EXPECT_EQ (p.findParameter (0, 4, 0)->value, 10);
              EXPECT_EQ (p.findParameter (0, 4, 1)->value, 64);
          } },
        { "values held to their field", header() + lines ({ "[ModuleDump]", "0", "4 7 0 0", "[/ModuleDump]", "[ParameterDump]", "0", "4 7 3 500 -3 3", "[/ParameterDump]" }),
          [] (QORPatch& p)
          {
              // A value outside the range is moved to the nearest end and not dropped: 500 becomes
              // 127 and -3 becomes 0. Dropping one would shift the values behind it, and the 3
              // would reach the wrong parameter.
              EXPECT_EQ (p.findParameter (0, 4, 0)->value, 127);
              EXPECT_EQ (p.findParameter (0, 4, 1)->value, 0);
              EXPECT_EQ (p.findParameter (0, 4, 2)->value, 3);
          } },
        { "numbers beyond int range", header ("0 127 0 127 99999999999999999999 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1"),
          [] (QORPatch& p) { EXPECT_EQ (p.bendRange, 24); } },
        { "header values held to what the instrument holds", header ("-5 200 128 -1 25 300 0 1 600 5 1 1 1 1 1 1 1 1 1 1 1 1 1"),
          [] (QORPatch& p)
          {
              // Each number is held on its own. Velocity 128 and -1 become low 127 and high 0, and
              // the reader does not swap the two ends to make a rising range.
              EXPECT_EQ (std::vector<int> ({ p.keyboardRangeMin, p.keyboardRangeMax, p.velocityRangeMin, p.velocityRangeMax,
                                             p.bendRange, p.portamentoTime, p.octaveShift }),
                         std::vector<int> ({ 0, 127, 127, 0, 24, 127, 4 }));
          } },
        { "positions held to 0..127", header() + lines ({ "[ModuleDump]", "1", "4 7 130 200", "5 7 -1 3", "[/ModuleDump]" }),
          [] (QORPatch& p)
          {
              EXPECT_EQ (std::make_pair (p.findModule (1, 4)->column, p.findModule (1, 4)->row), std::make_pair (127, 127));
              EXPECT_EQ (std::make_pair (p.findModule (1, 5)->column, p.findModule (1, 5)->row), std::make_pair (0, 3));
          } },
        { "127 modules in an area, indices 1..127", header() + moduleLines (1, 1, 127),
          [] (QORPatch& p) { EXPECT_EQ (p.polySection.modules.size(), 127); } },
        { "current notes held to 0..127", header() + lines ({ "[CurrentNoteDump]", "200 -3 64 60 128 1 ", "[/CurrentNoteDump]" }),
          [] (QORPatch& p)
          {
              // The six numbers are two notes of three: 200 -3 64 becomes 127 0 64, and 60 128 1
              // becomes 60 127 1. The size is asserted first because the lines below index into
              // the array.
              ASSERT_GE (p.currentNotes.size(), 2);
              EXPECT_EQ (p.currentNotes[0], (QORCurrentNote { 127, 0, 64 }));
              EXPECT_EQ (p.currentNotes[1], (QORCurrentNote { 60, 127, 1 }));
          } },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto r = read (c.text);
        // The patch is dereferenced next, so a failed read has to end the test here; the cases
        // after it are then not run.
        ASSERT_TRUE (r.wasOk()) << r.error;
        c.check (*r.patch);
    }
}

TEST_F (PatchFile, BadInputIsRefusedOrSkippedWithAReason)
{
    struct Case
    {
        const char* what;
        juce::String text;
        // True means that no patch comes back and the reason stands in the error. False means that
        // the patch opens without the faulty part, or with it held to its range, and the reason
        // stands in a warning.
        bool refused;
        const char* reason; // part of the error, or of a warning
    };

    const Case cases[] = {
        { "empty text", "", true, "no [Header]" },
        { "binary junk", juce::String::fromUTF8 ("\x01\x02\xc3\xa9\x7f garbage\n\x05"), true, "no [Header]" },
        { "an older format", "[Header]\nInfo=Clavia Nord Modular patch file\nVersion=Nord Modular patch 2.10\n", true, "version line" },
        { "a short header", header ("0 127 0"), true, "holds 3 numbers" },
        { "a header cut short", "[Header]\nVersion=Nord Modular patch 3.0\n", true, "ends inside" },
        { "a file that ends inside a section", header() + "[CableDump]\n1\n1 2 0 0 1 0 1\n", true, "ends inside the [CableDump]" },
        // Sections never nest: an opening inside one is a line the section does not take.
        { "250000 sections opened one inside the other", header() + juce::String::repeatedString ("[ModuleDump]\n", 250000), true, "ends inside the [ModuleDump]" },
        { "a module line with too few fields", header() + lines ({ "[ModuleDump]", "1", "4 7", "[/ModuleDump]" }), false, "2 numbers" },
        { "a module type out of range", header() + lines ({ "[ModuleDump]", "1", "4 200 0 0", "[/ModuleDump]" }), false, "type 200 is out of range" },
        { "the morph type outside the morph area", header() + lines ({ "[ModuleDump]", "1", "4 0 0 0", "[/ModuleDump]" }), false, "type 0 is out of range" },
        { "a module index out of range", header() + lines ({ "[ModuleDump]", "1", "300 7 0 0", "[/ModuleDump]" }), false, "index 300" },
        { "a duplicate module index", header() + lines ({ "[ModuleDump]", "1", "4 7 0 0", "4 7 0 0", "[/ModuleDump]" }), false, "second module" },
        { "an unassigned module type", header() + lines ({ "[ModuleDump]", "1", "4 6 0 0", "[/ModuleDump]" }), false, "unknown" },
        { "a cable to a missing module", header() + lines ({ "[ModuleDump]", "1", "4 7 0 0", "[/ModuleDump]", "[CableDump]", "1", "0 9 0 0 4 0 1", "[/CableDump]" }), false, "cable" },
        { "a cable between two outputs", header() + lines ({ "[ModuleDump]", "1", "4 7 0 0", "5 7 0 0", "[/ModuleDump]", "[CableDump]", "1", "0 4 0 1 5 0 1", "[/CableDump]" }), false, "cable" },
        { "a short cable line", header() + lines ({ "[CableDump]", "1", "0 9 0", "[/CableDump]" }), false, "3 numbers" },
        { "a section for a location that does not exist", header() + lines ({ "[ModuleDump]", "7", "4 7 0 0", "[/ModuleDump]" }), false, "location 7" },
        { "a knob out of range", header() + lines ({ "[KnobMapDump]", "1 4 0 23", "[/KnobMapDump]" }), false, "knob 23" },
        { "a controller out of range", header() + lines ({ "[CtrlMapDump]", "1 4 0 200", "[/CtrlMapDump]" }), false, "controller 200" },
        { "a morph assignment to nothing", header() + lines ({ "[MorphMapDump]", "0 0 0 0", "1 9 0 0 5", "[/MorphMapDump]" }), false, "morph" },
        { "voices far out of range", header ("0 127 0 127 12 0 0 100000000 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1"), false, "voices" },
        { "128 poly modules, indices 0..127", header() + moduleLines (1, 0, 128), true, "line 5: the poly area holds 128 modules; the instrument holds at most 127" },
        { "128 common modules after the poly ones", header() + moduleLines (1, 1, 3) + moduleLines (0, 0, 128), true, "line 11: the common area holds 128 modules" },
        { "a module beyond column and row 127", header() + lines ({ "[ModuleDump]", "1", "4 7 130 200", "[/ModuleDump]" }), false,
          "line 7: module 4 at column 130, row 200 is moved to column 127, row 127, within the 0..127 the instrument holds" },
        { "a module at column -1", header() + lines ({ "[ModuleDump]", "1", "4 7 -1 3", "[/ModuleDump]" }), false, "moved to column 0, row 3" },
        { "a bend range the instrument does not know", header ("0 127 0 127 25 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1"), false, "line 3: bend range 25 held to 0..24" },
        { "a keyboard range beyond 127", header ("0 200 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1"), false, "keyboard range high 200 held to 0..127" },
        { "an octave shift beyond five octaves", header ("0 127 0 127 12 0 0 1 600 5 1 1 1 1 1 1 1 1 1 1 1 1 1"), false, "octave shift 5 held to 0..4" },
        { "a negative portamento time", header ("0 127 0 127 12 -1 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1"), false, "portamento time -1 held to 0..127" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto r = read (c.text);
        // Only expected, not asserted, since nothing below needs the patch: one wrong case does
        // not hide the others.
        EXPECT_EQ (r.wasOk(), ! c.refused) << r.error;

        if (c.refused)
        {
            // Every refusal names a line, even for empty text.
            EXPECT_TRUE (r.error.startsWith ("text: line ")) << r.error;
            EXPECT_TRUE (r.error.contains (c.reason)) << r.error;
        }
        else
        {
            // The warnings are joined because the reason may stand in any of them; further
            // warnings do not fail the case.
            EXPECT_TRUE (r.warnings.joinIntoString ("\n").contains (c.reason)) << r.warnings.joinIntoString ("\n");
        }
    }
}

//==============================================================================
TEST_F (PatchFile, FilesAreNamedAfterThemselvesAndMayHoldLatin1)
{
    // TemporaryFile only picks an unused path. Nothing exists there until createDirectory makes a
    // folder of it.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    auto file = folder.getFile().getChildFile ("Caf\xc3\xa9 Bass.pch");
    juce::MemoryOutputStream bytes;
    bytes << header() << "[ModuleDump]\n1\n1 7 0 0\n[/ModuleDump]\n[NameDump]\n1\n1 Caf";
    // Written as a raw byte, because text sent to the stream would go out as UTF-8. A lone 0xe9
    // before a line feed is not valid UTF-8, so the reader has to take it as Latin-1 to arrive at
    // the same é that the file's name holds in UTF-8.
    bytes.writeByte ((char) 0xe9); // Latin-1, as the instrument's own names are
    bytes << "\n[/NameDump]\n";
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

    auto r = readPatchFile (file);
    ASSERT_TRUE (r.wasOk()) << r.error;
    EXPECT_EQ (r.patch->name, juce::String::fromUTF8 ("Caf\xc3\xa9 Bass"));
    EXPECT_EQ (r.patch->findModule (1, 1)->name, juce::String::fromUTF8 ("Caf\xc3\xa9"));

    // Only a lower-case ".pch" is cut from the name; in capitals the extension stays part of it.
    auto upper = folder.getFile().getChildFile ("LOUD.PCH");
    ASSERT_TRUE (file.copyFileTo (upper));
    EXPECT_EQ (readPatchFile (upper).patch->name, "LOUD.PCH");

    // A path that cannot be read gives a result that is not ok, with no exception and no empty
    // patch passed off as a good one.
    EXPECT_FALSE (readPatchFile (folder.getFile().getChildFile ("missing.pch")).wasOk());
    EXPECT_FALSE (readPatchFile (folder.getFile()).wasOk()) << "a folder is no patch file";
    EXPECT_FALSE (readPatchFile (juce::File()).wasOk());
    EXPECT_EQ (patchNameFromPath ("/a/b/name.pch"), "name");
    EXPECT_EQ (patchNameFromPath ("plain"), "plain");
}

// A module's name is one line of the file, of any length: the file keeps it
// as given, a line break (which a name typed into the window never holds) as blanks.
TEST_F (PatchFile, AModulesNameIsSavedAndOpenedAgainAsGiven)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    struct Case
    {
        const char* what;
        // What the name reads as after a save and an open; it differs from the name given only
        // where a line break has become a blank.
        juce::String name, opened;
    };

    const auto umlauts = juce::String::fromUTF8 (u8"Größenwahn Bässe überall");
    // Both characters lie outside the basic plane: four bytes each in UTF-8 and a surrogate pair
    // in UTF-16, so code that handles 16-bit units one by one would break them.
    const auto beyond = juce::String::fromUTF8 (u8"Keys \U0001F3B9 \U0001D11E");
    const auto longName = juce::String::repeatedString (umlauts + " ", 12).trimEnd();
    // The tag stands in the middle of a line, behind the module's index, and must not open a
    // section there.
    const auto signs = juce::String::fromUTF8 (u8"Pad/Bass: what? \\ [NameDump] \"x\"");

    const Case cases[] = {
        { "umlauts", umlauts, umlauts },
        { "past U+FFFF", beyond, beyond },
        { "over 300 characters", longName, longName },
        { "blanks around it", "  padded  ", "  padded  " },
        { "signs and a section tag", signs, signs },
        { "a line break", "Two\nLines", "Two Lines" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QORPatch::Ptr p (new QORPatch());
        p->addModule (1, testtypes::oscillator, 0, 0, 3);
        p->addModule (1, testtypes::output4, 1, 0, 5);
        p->setModuleName (1, 3, c.name);
        // This name is written after the one under test. If that one spilled onto a second line or
        // ended the section early, "Next" would be lost or land on the wrong module.
        p->setModuleName (1, 5, "Next");

        // Every case saves to the same path, so from the second on the save also has to replace an
        // existing file.
        const auto file = folder.getFile().getChildFile ("names.pch");
        ASSERT_EQ (savePatchFile (*p, file), juce::String());
        const auto back = readPatchFile (file);
        ASSERT_TRUE (back.wasOk()) << back.error;
        EXPECT_EQ (back.patch->findModule (1, 3)->name, c.opened);
        EXPECT_EQ (back.patch->findModule (1, 5)->name, "Next");
    }
}

TEST_F (PatchFile, SavingWritesCrLfOverTheOldFileOrNothing)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    auto target = folder.getFile().getChildFile ("out.pch");
    ASSERT_TRUE (target.replaceWithText ("old contents"));

    QORPatch::Ptr p (new QORPatch());
    // The notes already hold a CR LF. Turning each LF into CR LF without looking at what precedes
    // it would make CR CR LF of it.
    p->notes = "one\r\ntwo";
    EXPECT_EQ (savePatchFile (*p, target), juce::String());

    const auto written = target.loadFileAsString();
    EXPECT_TRUE (written.startsWith ("[Header]\r\nVersion=Nord Modular patch 3.0\r\n"));
    // With every CR LF pair taken out, a line feed that is left must have stood alone.
    EXPECT_FALSE (written.replace ("\r\n", "").containsChar ('\n')) << "every line ends CR LF";
    EXPECT_FALSE (written.contains ("\r\r\n")) << "a CR before a LF is not doubled";
    // Only the target remains in the folder, so a successful save leaves no visible helper file
    // beside it.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);

    // A save does not create missing folders, and it does not replace a folder with a file; both
    // give a reason, and the file saved before stays as it was.
    EXPECT_NE (savePatchFile (*p, folder.getFile().getChildFile ("no/such/folder/x.pch")), juce::String());
    EXPECT_NE (savePatchFile (*p, folder.getFile()), juce::String());
    EXPECT_EQ (target.loadFileAsString(), written);
}

TEST_F (PatchFile, SplitPatchLine)
{
    // Each blank or tab ends a field, and an empty field counts as 0: "1 2 3 " has a fourth field
    // after its last blank, and two blanks in a row put a 0 between 1 and -2. Within a field the
    // leading number counts, so "+3x" is 3, and a field without one, such as "abc", is 0. Only an
    // empty line gives no fields at all.
    EXPECT_EQ (splitPatchLine (""), juce::Array<int>());
    EXPECT_EQ (splitPatchLine ("1 2 3 "), (juce::Array<int> { 1, 2, 3, 0 }));
    EXPECT_EQ (splitPatchLine ("1  -2\t+3x"), (juce::Array<int> { 1, 0, -2, 3 }));
    EXPECT_EQ (splitPatchLine ("abc"), (juce::Array<int> { 0 }));
}
