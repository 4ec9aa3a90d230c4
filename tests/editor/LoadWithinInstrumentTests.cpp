/*
 * Feeds patches that break the instrument's limits to the editor by two routes, then compares the
 * simulated instrument, the editor's model and the log with what they held before. Two tests write
 * patch files into a temporary folder and load them by path: one runs through a table of file
 * contents, the other uses a file name whose bytes are not UTF-8. The third hands over patches
 * built in memory, which the encoder and the load must both turn down. After a refusal the send
 * queue is drained before comparing, since a frame still on its way would not show yet.
 */
#include "EditTestFixture.h"

#include "link/QORPatchEncoder.h"
#include "model/QORTextDecoding.h"

#include <cstring>

#include <unistd.h>

/*  Files that hold more than the instrument can: too many modules for an area,
    modules placed beyond the columns and rows it knows, header values outside
    their range. Such a file is refused with the reason, or brought into range
    with a log line naming what was moved; whatever is loaded reaches the
    instrument as the window shows it, and the instrument finds no frame at fault.
*/
using namespace edittest;

namespace
{
juce::String patchText (const juce::String& headerNumbers, const juce::String& moduleSections)
{
    // The numbers follow the version line and the module sections follow the closed header, so a
    // case can spoil one part and leave the other ordinary.
    return "[Header]\nVersion=Nord Modular patch 3.0\n" + headerNumbers + "\n[/Header]\n" + moduleSections;
}

// Position gives each number its meaning. As the log texts expected below show, the first three
// are keyboard low, keyboard high and velocity low, the fifth is the bend range, the sixth the
// portamento time and the tenth the octave shift.
const juce::String usualHeader = "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 ";

/** Count Constant modules (type 43) in one area, from index first on. */
juce::String constants (int location, int first, int count)
{
    juce::String s;
    s << "[ModuleDump]\n"
      << location << "\n";

    // A line holds index, type, column and row. Index 127 lands at column 7, row 30, so positions
    // stay in range and only the count is put to the test.
    for (int i = first; i < first + count; ++i)
        s << i << " 43 " << (i % 12) << " " << (i / 12) * 3 << "\n";

    return s << "[/ModuleDump]\n";
}

/** True when a log line names the file and says what. */
bool logTells (const juce::StringArray& log, const juce::String& fileName, const juce::String& what)
{
    // Both parts must stand in the same line; the file named in one line and the reason given in
    // another do not count.
    for (auto& line : log)
        if (line.contains (fileName + ": ") && line.contains (what))
            return true;

    return false;
}

class LoadWithinInstrument : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        connect();
        editor.addListener (&problems);
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // The listener is a member of this derived class and is destroyed before anything the base
        // class holds, so it is taken off the editor first.
        editor.removeListener (&problems);
        folder.deleteRecursively();
        EditorWithInstrument::TearDown();
    }

    ProblemListener problems;
    // The random part of the name keeps runs at the same time out of each other's files.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("load-within-" + juce::Uuid().toString());
};

TEST_F (LoadWithinInstrument, WhatTheInstrumentCannotHoldIsRefusedOrBroughtIntoRange)
{
    constexpr int slot = 1;

    struct Case
    {
        const char* what;
        juce::String text;
        bool refused;
        juce::StringArray says; // in the reason, or in the log lines of the load
    };

    // The counts sit on both sides of the limit: 128 in one area is refused, while 127 in each
    // area loads, so the limit holds per area and not for the sum. Positions and header values are
    // clamped to the nearest bound instead: column 130 becomes 127, row -1 becomes 0, octave shift
    // 9 becomes 4.
    const Case cases[] = {
        { "128 modules in the poly area", patchText (usualHeader, constants (1, 0, 128)), true, { "the poly area holds 128 modules; the instrument holds at most 127" } },
        { "128 modules in the common area", patchText (usualHeader, constants (1, 1, 2) + constants (0, 0, 128)), true, { "the common area holds 128 modules" } },
        { "127 modules in each area", patchText (usualHeader, constants (1, 1, 127) + constants (0, 1, 127)), false, {} },
        { "positions beyond 0..127",
          patchText (usualHeader, "[ModuleDump]\n1\n1 43 130 200\n2 43 -1 4\n3 43 5 -1\n[/ModuleDump]\n"),
          false,
          { "module 1 at column 130, row 200 is moved to column 127, row 127", "module 2 at column -1, row 4 is moved to column 0, row 4",
            "module 3 at column 5, row -1 is moved to column 5, row 0" } },
        { "header values far out of range", patchText ("-1 200 300 127 40 -7 0 1 600 9 1 1 1 1 1 1 1 1 1 1 1 1 1", constants (1, 1, 2)), false, { "keyboard range low -1 held to 0..127", "keyboard range high 200 held to 0..127", "velocity range low 300 held to 0..127", "bend range 40 held to 0..24", "portamento time -7 held to 0..127", "octave shift 9 held to 0..4" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Spaces and dots become dashes, so "positions beyond 0..127" gives
        // "positions-beyond-0--127.pch" and the only dot left is the extension's.
        const auto file = folder.getChildFile (juce::String (c.what).replaceCharacters (" .", "--") + ".pch");
        ASSERT_TRUE (file.replaceWithText (c.text));

        // All cases share one slot, so the state to keep is whatever the last accepted load left
        // there, not an empty slot.
        const auto instrumentBefore = sim.getSlotPatch (slot);
        const auto modelBefore = modelPatch (slot);
        const auto logBefore = getLog().size();

        const auto loaded = editor.loadPatchFile (slot, file.getFullPathName());
        EXPECT_EQ (loaded.wasOk(), ! c.refused) << loaded.getErrorMessage();

        if (c.refused)
        {
            // The reason must carry the full path and a line number as well as the text of the
            // case.
            for (auto& s : c.says)
                EXPECT_TRUE (loaded.getErrorMessage().contains (file.getFullPathName() + ": line ") && loaded.getErrorMessage().contains (s))
                    << loaded.getErrorMessage();

            ASSERT_TRUE (waitForQueue());
            EXPECT_EQ (difference (sim.getSlotPatch (slot), instrumentBefore).toStdString(), "");
            EXPECT_EQ (difference (modelPatch (slot), modelBefore).toStdString(), "");
            continue;
        }

        expectSlotInstrumentEqual (slot);

        auto log = getLog();
        // Only lines written since this load began may satisfy the case.
        log.removeRange (0, logBefore);

        for (auto& s : c.says)
            EXPECT_TRUE (logTells (log, file.getFileName(), s)) << s << " in\n"
                                                                << log.joinIntoString ("\n");
    }

    // Checked once, after the loop, so it covers the frames of all cases together.
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

TEST_F (LoadWithinInstrument, AFileNameThatIsNotUtf8NamesThePatchAndTheLogInText)
{
    constexpr int slot = 3;
    // A lone byte E9 followed by a dot is not valid UTF-8.
    const auto path = folder.getFullPathName().toStdString() + "/caf\xe9.pch";
    // Column 130 is out of range on purpose: moving the module makes the load write a log line
    // that has to name the file.
    const auto text = patchText (usualHeader, "[ModuleDump]\n1\n1 43 130 0\n[/ModuleDump]\n").toStdString();
    ASSERT_TRUE (juce::File (folder.getChildFile ("plain.pch")).replaceWithText (text));
    // The file is written under a plain name and renamed through the system call, which takes the
    // raw bytes as they are.
    ASSERT_EQ (::rename (folder.getChildFile ("plain.pch").getFullPathName().toRawUTF8(), path.c_str()), 0);

    // The path as the framework lists the folder: the name's bytes as they are.
    const auto listed = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (listed.size(), 1);
    const auto logBefore = getLog().size();
    ASSERT_TRUE (editor.loadPatchFile (slot, listed[0].getFullPathName()).wasOk());
    ASSERT_TRUE (waitForQueue());

    // EF BF BD is U+FFFD, the replacement character, which stands in for the one unreadable byte.
    // The patch takes the file's name without its extension.
    const auto name = juce::String::fromUTF8 ("caf\xef\xbf\xbd");
    EXPECT_EQ (modelPatch (slot).name, name);
    EXPECT_EQ (modelPatch (slot).poly.modules, sim.getSlotPatch (slot).poly.modules);

    auto log = getLog();
    log.removeRange (0, logBefore);
    EXPECT_TRUE (logTells (log, name + ".pch", "module 1 at column 130")) << log.joinIntoString ("\n");

    for (auto& line : log)
        EXPECT_TRUE (isStrictUtf8 (line.toRawUTF8(), std::strlen (line.toRawUTF8()))) << line;
}

TEST_F (LoadWithinInstrument, APatchBuiltBeyondTheInstrumentIsNeitherLoadedNorEncoded)
{
    constexpr int slot = 2;

    // Built in memory, past the reader: nothing of it may reach the instrument wrapped.
    struct Case
    {
        const char* what;
        std::function<void (QORPatch&)> build;
        const char* says;
    };

    // Each patch breaks one limit. The bend range differs from the file case: there 40 is held to
    // 0..24, here it is measured against the 0..31 the upload carries. Cut to the five bits that
    // range needs, 40 would arrive as 8.
    const Case cases[] = {
        { "128 modules",
          [] (QORPatch& p)
          {
              for (int i = 0; i < 128; ++i)
                  p.addModule (QORSectionLocation::poly, 43, i % 12, i / 12, i);
          },
          "the poly area holds 128 modules" },
        { "a module at column 130",
          [] (QORPatch& p)
          { p.addModule (QORSectionLocation::common, 43, 130, 0, 1); },
          "common module 1 (type 43) at column 130, row 0 lies beyond 0..127" },
        { "a bend range of 40", [] (QORPatch& p)
          { p.bendRange = 40; },
          "its bend range is 40, beyond the 0..31 the upload carries" },
        { "a held note of 200", [] (QORPatch& p)
          { p.currentNotes.set (0, { 200, 0, 0 }); },
          "a note held for the voices (200)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QORPatch::Ptr patch (new QORPatch());
        // The name doubles as a marker: finding it in the model afterwards would show that the
        // refused patch had got in.
        patch->name = c.what;
        c.build (*patch);

        // The same reason must come from the encoder's check and from the load's error, and
        // encoding must yield no messages at all, not just leave out the offending part.
        EXPECT_TRUE (QORPatchEncoder::findWhatCannotBeSent (*patch).contains (c.says)) << QORPatchEncoder::findWhatCannotBeSent (*patch);
        EXPECT_TRUE (QORPatchEncoder (*patch).encodePatch().empty());

        const auto instrumentBefore = sim.getSlotPatch (slot);
        const auto loaded = editor.loadPatch (slot, patch);
        ASSERT_FALSE (loaded.wasOk());
        EXPECT_TRUE (loaded.getErrorMessage().contains (c.says)) << loaded.getErrorMessage();

        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (difference (sim.getSlotPatch (slot), instrumentBefore).toStdString(), "");
        EXPECT_NE (modelPatch (slot).name, juce::String (c.what));
    }
}
} // namespace
