/*
 * Runs the dump command on patch files and checks the printed JSON against figures written out by
 * hand. The fixture dumps three real patches once, before its first test, and keeps the raw output
 * and the parsed tree in two static maps under the same relative path; its tests look up their
 * patch there and walk the tree by property name and index. Small helpers list an object's keys,
 * build expected arrays and cable ends, and find a row by a property. The refusal and warning
 * tests stand outside the fixture: they mostly write their own input to a scratch folder and check
 * exit status, output and messages.
 */
#include "CommandRun.h"
#include "DumpCommand.h"
#include "helpers/RealPatches.h"

#include <gtest/gtest.h>

#include <map>

/*  `patchtool dump` run in-process on real patches: the output must parse as
    JSON and show what the file holds. Expected figures are read off the files
    themselves (the lines are quoted beside them).
*/
namespace
{
// The path is passed on as it is given, so a missing file or a folder can be dumped too.
CommandOutput dump (const juce::String& path) { return runCommand (runDumpCommand, { path }); }

juce::StringArray keysOf (const juce::var& v)
{
    // A DynamicObject keeps its properties in the order they were set, so comparing this list
    // checks the order of the fields as well as their names. A value that is not an object gives
    // an empty list, which fails the comparison instead of crashing.
    juce::StringArray keys;

    if (auto* o = v.getDynamicObject())
        for (auto& p : o->getProperties())
            keys.add (p.name.toString());

    return keys;
}

juce::var numbers (std::initializer_list<int> values)
{
    // Two array vars compare element by element, so one EXPECT_EQ against this checks length,
    // order and values together.
    juce::Array<juce::var> a;

    for (auto v : values)
        a.add (v);

    return a;
}

/** The first row of rows whose property key equals value, or void. */
juce::var rowWith (const juce::var& rows, const char* key, int value)
{
    // A var that is not an array has size 0, so it ends as void too. Reading a property of a void
    // row gives void again, which casts to 0: a missing row shows up as a failed comparison where
    // the expected figure is not 0.
    for (int i = 0; i < rows.size(); ++i)
        if ((int) rows[i][key] == value)
            return rows[i];

    return {};
}

juce::var end (int module, int connector, bool isOutput)
{
    // The returned var takes over the new object by reference counting. The properties must be set
    // in the order the dump prints them, because the callers compare the two as JSON text.
    auto* o = new juce::DynamicObject();
    o->setProperty ("module", module);
    o->setProperty ("connector", connector);
    o->setProperty ("isOutput", isOutput);
    return o;
}

// Dumps the three patches once for the whole suite. The tests look them up with operator[], which
// adds an empty entry for an unknown key, so a misspelt name gives a status of -1 and a void tree,
// not an error at the lookup.
struct PatchtoolDump : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // The names are spelt out because the constants for them are declared after this struct;
        // the two spellings must stay the same.
        for (auto* name : { "nord-modular-book/6db_filter.pch", "nordmicromodular/pwm.pch", "nordmicromodular/Fine Lead1.pch" })
        {
            outputs[name] = dump (realpatches::file (name).getFullPathName());
            parsed[name] = outputs[name].json();
        }
    }

    static void TearDownTestSuite()
    {
        // The maps are static and would otherwise live until the program's static objects are
        // destroyed. Emptying them here releases the JUCE values while everything they use still
        // exists.
        outputs.clear();
        parsed.clear();
    }

    // Static because googletest makes a new fixture object for each test, while SetUpTestSuite
    // runs once and has no object.
    static inline std::map<juce::String, CommandOutput> outputs;
    static inline std::map<juce::String, juce::var> parsed;
};

// Keys into both maps, and also paths that realpatches::file takes.
const char* const sixDbFilter = "nord-modular-book/6db_filter.pch";
const char* const pwm = "nordmicromodular/pwm.pch";
const char* const fineLead = "nordmicromodular/Fine Lead1.pch";
} // namespace

TEST_F (PatchtoolDump, PrintsOneObjectWithEveryFieldInOrder)
{
    for (auto& [name, patch] : parsed)
    {
        // Names the patch in the message of a check that fails further down the loop.
        SCOPED_TRACE (name);
        EXPECT_EQ (outputs[name].status, 0);
        EXPECT_EQ (outputs[name].err, "");
        EXPECT_EQ (keysOf (patch), juce::StringArray ({ "name", "header", "sections", "morphMap", "knobMap", "controllerMap", "notes" }));
        EXPECT_EQ (keysOf (patch["sections"]), juce::StringArray ({ "poly", "common", "morph" }));
        EXPECT_EQ (keysOf (patch["morphMap"]), juce::StringArray ({ "morphValue", "keyboardAssignment", "assignments" }));

        for (auto* location : { "poly", "common", "morph" })
        {
            const auto section = patch["sections"][location];
            EXPECT_EQ (keysOf (section), juce::StringArray ({ "modules", "cables" })) << location;
            // The size of a var that is not an array is 0, so a size check alone would not tell an
            // empty list from a missing one.
            EXPECT_TRUE (section["cables"].isArray()) << location;

            for (int i = 0; i < section["modules"].size(); ++i)
                EXPECT_EQ (keysOf (section["modules"][i]),
                           juce::StringArray ({ "index", "type", "column", "row", "name", "parameters", "customValues" }));
        }

        // Numbers are numbers, flags of the header included.
        ASSERT_EQ (patch["header"].size(), 23);

        // A cast to int would also accept a boolean or a numeric text, so the stored type itself
        // is checked.
        for (int i = 0; i < 23; ++i)
            EXPECT_TRUE (patch["header"][i].isInt()) << i;

        // The morph area holds the morph module, type 0.
        ASSERT_EQ (patch["sections"]["morph"]["modules"].size(), 1);
        // The size is asserted first because a var array must not be indexed past its end.
        EXPECT_EQ ((int) patch["sections"]["morph"]["modules"][0]["type"], 0);
    }
}

TEST_F (PatchtoolDump, ShowsTheModulesNamesAndCablesOfTheFile)
{
    const auto patch = parsed[sixDbFilter];
    // The name is the file's own name, without folder and extension.
    EXPECT_EQ (patch["name"].toString(), "6db_filter");

    // "0 127 0 127 2 0 0 1 625 2 1 1 1 1 1 1 1 1 1 1 1 1 1"
    EXPECT_EQ (patch["header"], numbers ({ 0, 127, 0, 127, 2, 0, 0, 1, 625, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }));

    const auto poly = patch["sections"]["poly"];
    EXPECT_EQ (poly["modules"].size(), 10);
    EXPECT_EQ (patch["sections"]["common"]["modules"].size(), 0);
    EXPECT_EQ (poly["cables"].size(), 16);

    // "11 4 1 38", "11 4 3 114 0 0", "11 JJClark"; the first module line stays first.
    const auto jjClark = poly["modules"][0];
    // The first quoted line gives index 11, type 4, column 1 and row 38 in that order.
    EXPECT_EQ ((int) jjClark["index"], 11);
    EXPECT_EQ ((int) jjClark["type"], 4);
    EXPECT_EQ ((int) jjClark["column"], 1);
    EXPECT_EQ ((int) jjClark["row"], 38);
    EXPECT_EQ (jjClark["name"].toString(), "JJClark");
    // In "11 4 3 114 0 0" the 11 and 4 repeat index and type and 3 is the number of values, so the
    // list holds just 114, 0, 0.
    EXPECT_EQ (jjClark["parameters"], numbers ({ 114, 0, 0 }));

    // "5 7 10 64 64 64 64 2 0 0 0 0 0" and the custom line "5 1 0"; a name with a comma and colons.
    const auto osc = rowWith (poly["modules"], "index", 5);
    // After index 5, type 7 and the count 10 come the ten values. The custom line has no type:
    // index 5, count 1, value 0.
    EXPECT_EQ (osc["parameters"], numbers ({ 64, 64, 64, 64, 2, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (osc["customValues"], numbers ({ 0 }));
    EXPECT_EQ (rowWith (poly["modules"], "index", 1)["name"].toString(), "1:12dB, 4:6dB");

    // "2 19 0 0 20 1 1": the keyboard's gate output into the envelope, a logic (2) cable.
    const auto gate = poly["cables"][0];
    // The line reads as colour 2, then the end 19 0 0, then the end 20 1 1; the last number of an
    // end is 1 for an output. The input stands first in the file, yet the output end must become
    // "from".
    EXPECT_EQ ((int) gate["colour"], 2);
    // Two object vars are equal only when they point to the same object, so the contents are
    // compared as JSON text.
    EXPECT_EQ (juce::JSON::toString (gate["from"]), juce::JSON::toString (end (20, 1, true)));
    EXPECT_EQ (juce::JSON::toString (gate["to"]), juce::JSON::toString (end (19, 0, false)));

    // "1 11 0 0" under [KnobMapDump]: knob 0 on module 11's first parameter.
    ASSERT_EQ (patch["knobMap"].size(), 1);
    // The knob is the last number of its line: location 1, module 11, parameter 0, knob 0.
    EXPECT_EQ ((int) patch["knobMap"][0]["knob"], 0);
    EXPECT_EQ ((int) patch["knobMap"][0]["location"], 1);
    EXPECT_EQ ((int) patch["knobMap"][0]["module"], 11);
    EXPECT_EQ ((int) patch["knobMap"][0]["parameter"], 0);
    EXPECT_EQ (patch["controllerMap"].size(), 0);
    EXPECT_TRUE (patch["notes"].toString().startsWith ("A patch to implement 6dB filter.\nThis patch uses"));
}

TEST_F (PatchtoolDump, ShowsTheCommonSectionAndEachCableFromItsOutput)
{
    const auto sections = parsed[fineLead]["sections"];
    EXPECT_EQ (sections["poly"]["modules"].size(), 7);
    EXPECT_EQ (sections["common"]["modules"].size(), 17);
    EXPECT_EQ (sections["common"]["cables"].size(), 22);

    // "7 19 2 13", "7 BP Outs"
    const auto bpOuts = rowWith (sections["common"]["modules"], "index", 7);
    EXPECT_EQ ((int) bpOuts["type"], 19);
    EXPECT_EQ ((int) bpOuts["column"], 2);
    EXPECT_EQ ((int) bpOuts["row"], 13);
    EXPECT_EQ (bpOuts["name"].toString(), "BP Outs");

    // "2 17 1 1 4 1 0" lists the keyboard's output end first; the dump names it "from" all the same.
    bool found = false;
    const auto cables = sections["common"]["cables"];

    // The module number sits inside "from", out of rowWith's reach, so the loop looks for it
    // itself. It does not stop at the first match: any cable leaving module 17 must be the one
    // expected, and the flag fails the test when there is none.
    for (int i = 0; i < cables.size(); ++i)
        if ((int) cables[i]["from"]["module"] == 17)
        {
            found = true;
            EXPECT_EQ ((int) cables[i]["colour"], 2);
            EXPECT_EQ (juce::JSON::toString (cables[i]["from"]), juce::JSON::toString (end (17, 1, true)));
            EXPECT_EQ (juce::JSON::toString (cables[i]["to"]), juce::JSON::toString (end (4, 1, false)));
        }

    EXPECT_TRUE (found);
}

TEST_F (PatchtoolDump, ShowsTheMorphKnobAndControllerMaps)
{
    const auto patch = parsed[pwm];

    // "0 127 0 127 2 0 0 5 600 3 1 1 0 0 0 0 1 1 1 1 1 1 1": numbers 14 to 16 as the writer writes them.
    EXPECT_EQ (patch["header"], numbers ({ 0, 127, 0, 127, 2, 0, 0, 5, 600, 3, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }));

    // "0 0 2 0", then six assignments on one line, and "2 1 0 0" under [KeyboardAssignment].
    const auto morph = patch["morphMap"];
    EXPECT_EQ (morph["morphValue"], numbers ({ 0, 0, 2, 0 }));
    EXPECT_EQ (morph["keyboardAssignment"], numbers ({ 2, 1, 0, 0 }));
    // The same four morph values appear twice in the dump, in the morph map and as the parameters
    // of the morph module, and both must agree with the file.
    EXPECT_EQ (patch["sections"]["morph"]["modules"][0]["parameters"], numbers ({ 0, 0, 2, 0 }));
    ASSERT_EQ (morph["assignments"].size(), 6);

    // "1 5 1 1 -30": a negative range stays signed.
    const auto fifth = morph["assignments"][4];
    // Location, module, parameter, group and range follow the order of the quoted line, with the
    // signed range last.
    EXPECT_EQ ((int) fifth["location"], 1);
    EXPECT_EQ ((int) fifth["module"], 5);
    EXPECT_EQ ((int) fifth["parameter"], 1);
    EXPECT_EQ ((int) fifth["group"], 1);
    EXPECT_EQ ((int) fifth["range"], -30);

    // "2 1 3 20": knob 20 on the morph module's fourth group.
    ASSERT_EQ (patch["knobMap"].size(), 4);
    const auto knob20 = rowWith (patch["knobMap"], "knob", 20);
    // The line starts with location 2, module 1, parameter 3, and ends with the knob number that
    // rowWith searched for.
    EXPECT_EQ ((int) knob20["location"], 2);
    EXPECT_EQ ((int) knob20["module"], 1);
    EXPECT_EQ ((int) knob20["parameter"], 3);

    // "2 1 2 1" under [CtrlMapDump]
    ASSERT_EQ (patch["controllerMap"].size(), 1);
    EXPECT_EQ ((int) patch["controllerMap"][0]["location"], 2);
    EXPECT_EQ ((int) patch["controllerMap"][0]["module"], 1);
    EXPECT_EQ ((int) patch["controllerMap"][0]["parameter"], 2);
    EXPECT_EQ ((int) patch["controllerMap"][0]["controller"], 1);

    // A void value also turns into an empty text, so the type is checked to prove that the field
    // is there and is a string.
    EXPECT_TRUE (patch["notes"].isString());
    EXPECT_EQ (patch["notes"].toString(), "");
}

TEST_F (PatchtoolDump, OutputIsStable)
{
    // Compares the printed text itself, not the parsed values, so a change in spacing or order
    // fails as well.
    EXPECT_EQ (dump (realpatches::file (pwm).getFullPathName()).out, outputs[pwm].out);
}

TEST (PatchtoolDumpRefusals, FilesThatCannotBeReadExitOneWithTheReason)
{
    ScratchFolder scratch;
    const juce::String header = "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 2 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n[/Header]\n";

    // One refused input, with a part of the message it must produce.
    struct Case
    {
        const char* what;
        juce::File file;
        const char* content; // written when not null
        const char* reason;
    };

    // An empty content is written as an empty file, while a null one leaves the path untouched.
    // The cut-off case is null because its text is joined at run time and written just below,
    // before the loop.
    const Case cases[] = {
        { "missing file", scratch / "missing.pch", nullptr, "no such file" },
        { "folder", scratch.folder, nullptr, "is a folder, not a patch file" },
        { "empty file", scratch / "empty.pch", "", "no [Header] section" },
        { "older format", realpatches::files (false).getFirst(), nullptr, "not a Nord Modular patch 3.0 file" },
        { "short header", scratch / "short.pch", "[Header]\nVersion=Nord Modular patch 3.0\n1 2 3\n[/Header]\n", "line 3: the header holds 3 numbers, not 23" },
        { "cut off", scratch / "cut.pch", nullptr, "line 5: the file ends inside the [ModuleDump] section" },
    };

    (scratch / "cut.pch").replaceWithText (header + "[ModuleDump]\n1\n1 7 0 0\n");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The null cases must not be written: one has to stay missing, one is a folder, and one is
        // a file of the real patch collection, which would be overwritten.
        if (c.content != nullptr)
            c.file.replaceWithText (c.content);

        const auto result = dump (c.file.getFullPathName());
        EXPECT_EQ (result.status, 1);
        // A refusal prints nothing to standard output, so a reader of the JSON never gets half an
        // object.
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (result.errText().startsWith (c.file.getFullPathName())) << result.err;
        EXPECT_TRUE (result.errText().contains (c.reason)) << result.err;
        EXPECT_TRUE (result.errText().endsWith ("\n"));
    }
}

TEST (PatchtoolDumpRefusals, WrongArgumentsExitOneWithTheUsage)
{
    for (auto& args : { juce::StringArray(), juce::StringArray ({ "a.pch", "b.pch" }) })
    {
        // Calls runCommand directly, since the dump helper passes exactly one argument.
        const auto result = runCommand (runDumpCommand, args);
        EXPECT_EQ (result.status, 1);
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (result.errText().contains ("usage: patchtool dump FILE.pch")) << result.err;
    }
}

TEST (PatchtoolDumpWarnings, AFileReadWithWarningsIsDumpedAndTheWarningsGoToStandardError)
{
    ScratchFolder scratch;
    const auto file = scratch / "warned.pch";

    // 40 voices is held to 32; a module of type 200 does not exist and is skipped.
    file.replaceWithText ("[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 2 0 0 40 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n[/Header]\n"
                          "[ModuleDump]\n1\n1 200 0 0\n2 7 0 4\n[/ModuleDump]\n");

    const auto result = dump (file.getFullPathName());
    // Warnings alone do not make the command fail.
    EXPECT_EQ (result.status, 0);

    // Without trimEnd the last line end would count as a third, empty line.
    const auto warnings = juce::StringArray::fromLines (result.errText().trimEnd());
    ASSERT_EQ (warnings.size(), 2) << result.err;
    EXPECT_TRUE (warnings[0].contains ("voices 40 held to 1..32")) << warnings[0];
    EXPECT_TRUE (warnings[1].contains ("module type 200 is out of range")) << warnings[1];

    const auto patch = result.json();
    EXPECT_EQ (patch["name"].toString(), "warned");
    // Index 7 is the eighth header number, written as 40 and shown as the upper limit 32.
    EXPECT_EQ ((int) patch["header"][7], 32);
    ASSERT_EQ (patch["sections"]["poly"]["modules"].size(), 1);
    // The module that remains keeps its index 2 from the file; skipping module 1 does not renumber
    // it.
    EXPECT_EQ ((int) patch["sections"]["poly"]["modules"][0]["index"], 2);
}
