/*
 * Runs the roundtrip command, which reads a patch and writes it to another path, and judges the
 * result by dumping source and target and comparing the two texts. The failure tests put known
 * files at the target first, then check the exit status, the message, the old contents and the
 * list of files in the scratch folder, so that a leftover temporary file shows. Commands run
 * inside the test process except in the file size test, which starts the built program under a
 * shell limit.
 */
#include "CommandRun.h"
#include "DumpCommand.h"
#include "RoundtripCommand.h"
#include "helpers/RealPatches.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

/*  `patchtool roundtrip` run in-process: what it writes must read back to the
    same patch (the same dump), and a refused read or write must leave the
    target as it was.
*/
namespace
{
// Both paths become absolute here; tests of relative paths or wrong argument counts call
// runCommand themselves.
CommandOutput roundtrip (const juce::File& in, const juce::File& out)
{
    return runCommand (runRoundtripCommand, { in.getFullPathName(), out.getFullPathName() });
}

CommandOutput dump (const juce::File& file) { return runCommand (runDumpCommand, { file.getFullPathName() }); }

/** Sets the working directory for one scope and puts the old one back. */
struct WorkingDirectory
{
    // The member below is initialised before this body runs, so it already holds the old directory
    // when the new one is set. The working directory belongs to the whole process, which is why it
    // must be put back.
    explicit WorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~WorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};
} // namespace

TEST (PatchtoolRoundtrip, EveryRealPatchReadsBackToTheSameDump)
{
    const auto files = realpatches::files();
    ASSERT_EQ (files.size(), 200) << "the real patch collection is beside the project";
    ScratchFolder scratch;

    for (auto& in : files)
    {
        SCOPED_TRACE (in.getFullPathName());

        // The same file name, so that the patch read back has the same name.
        const auto out = scratch.folder.getChildFile (in.getFileName());
        // Errors and warnings are both ruled out below: the status must be 0 and standard error
        // empty.
        const auto written = roundtrip (in, out);
        ASSERT_EQ (written.status, 0) << written.err;
        EXPECT_EQ (written.out, "");
        EXPECT_EQ (written.err, "");

        const auto original = dump (in), readBack = dump (out);
        ASSERT_EQ (original.status, 0) << original.err;
        // Pins the name separately, as the comparison of the two dumps would also pass if both had
        // the same wrong name.
        EXPECT_EQ (original.json()["name"].toString(), in.getFileNameWithoutExtension());
        EXPECT_EQ (readBack.out, original.out);

        // Removing each copy keeps the next one from meeting an old target, and leaves the folder
        // empty for the check after the loop unless the command left something of its own.
        out.deleteFile();
    }

    EXPECT_TRUE (scratch.contents().isEmpty()) << scratch.contents().joinIntoString (", ");
}

TEST (PatchtoolRoundtrip, RelativePathsAreTakenFromTheWorkingDirectoryAndATargetIsReplaced)
{
    ScratchFolder scratch;
    const auto in = realpatches::file ("nordmicromodular/pwm.pch");
    (scratch / "pwm.pch").replaceWithText ("an older file in its place\n");

    {
        // Lives in its own block so that the old directory is back before the scratch folder is
        // deleted.
        WorkingDirectory here (scratch.folder);
        // The source is absolute and only the target is relative, so the result must appear in the
        // scratch folder, over the older file.
        const auto written = runCommand (runRoundtripCommand, { in.getFullPathName(), "pwm.pch" });
        EXPECT_EQ (written.status, 0) << written.err;

        const auto readBack = runCommand (runDumpCommand, { "pwm.pch" });
        EXPECT_EQ (readBack.status, 0) << readBack.err;
        EXPECT_EQ (readBack.out, dump (in).out);
    }

    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "pwm.pch" }));
}

TEST (PatchtoolRoundtrip, RefusalsExitOneAndLeaveTheTargetAsItWas)
{
    const auto good = realpatches::file ("nord-modular-book/6db_filter.pch");
    const auto older = realpatches::files (false).getFirst();

    // The table names its source by kind, because the scratch folder that the missing file would
    // be in is made anew for each case, after the table.
    enum Source
    {
        goodSource,
        olderSource,
        missingSource
    };

    struct Case
    {
        const char* what;
        Source source;
        const char* target; // below the scratch folder
        const char* reason; // besides the path it names
    };

    const Case cases[] = {
        { "target in a missing folder", goodSource, "missing/out.pch", "cannot write in this folder" },
        { "target is a folder", goodSource, "folder", "is a folder" },
        { "source in an older format", olderSource, "out.pch", "not a Nord Modular patch 3.0 file" },
        { "missing source", missingSource, "out.pch", "no such file" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;

        // What stands there before: a file with its own text, and a folder holding one.
        (scratch / "out.pch").replaceWithText ("keep me\n", false, false, "\n");
        (scratch / "folder").createDirectory();
        (scratch / "folder").getChildFile ("inside.pch").replaceWithText ("keep me too\n", false, false, "\n");
        // Lists the top level only, so the inside of "folder" is checked separately at the end.
        const auto before = scratch.contents();

        const auto in = c.source == goodSource ? good : c.source == olderSource ? older
                                                                                : scratch / "absent.pch";
        const auto target = scratch / c.target;
        const auto result = roundtrip (in, target);

        EXPECT_EQ (result.status, 1);
        EXPECT_EQ (result.out, "");
        // The message names the file at fault: the target when the source is good, otherwise the
        // source. With "missing/out.pch" it starts with that target path, with the older format it
        // starts with the source path.
        EXPECT_TRUE (result.errText().startsWith ((c.source == goodSource ? target : in).getFullPathName())) << result.err;
        EXPECT_TRUE (result.errText().contains (c.reason)) << result.err;

        // No temporary file is left behind, and nothing that was there has changed.
        EXPECT_EQ (scratch.contents(), before);
        // The command must not create the missing parent folder on its own.
        EXPECT_FALSE ((scratch / "missing").exists());
        // The text was written with "\n" given as the line end; by default replaceWithText writes
        // CR LF, and this comparison would fail.
        EXPECT_EQ ((scratch / "out.pch").loadFileAsString(), "keep me\n");
        EXPECT_TRUE ((scratch / "folder").isDirectory());
        EXPECT_EQ ((scratch / "folder").getChildFile ("inside.pch").loadFileAsString(), "keep me too\n");
        // One entry means that no temporary file was left beside inside.pch, which the list of the
        // top level would not show.
        EXPECT_EQ ((scratch / "folder").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (PatchtoolRoundtrip, APatchThatWouldNotOpenAgainIsNotWritten)
{
    // Just under the reader's limit with LF line ends: saved with CR LF it
    // would be half as large again, more than the reader opens.
    ScratchFolder scratch;
    std::string text = "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
                       "[/Header]\n[Notes]\n";

    // Each added line is two bytes, so the loop stops at most 99 bytes below the limit and the
    // closing tag of 9 bytes still fits. Saved with CR LF the same line takes three bytes, which
    // is where the growth by half comes from.
    while (text.size() < (size_t) maxPatchFileBytes - 100)
        text += "a\n";

    text += "[/Notes]\n";
    const auto in = scratch / "in.pch", out = scratch / "out.pch";
    // Writes the bytes as they are; replaceWithText would turn the line ends into CR LF and make
    // the input itself too large.
    ASSERT_TRUE (in.replaceWithData (text.data(), text.size()));
    out.replaceWithText ("keep me\n", false, false, "\n");

    const auto result = roundtrip (in, out);
    EXPECT_EQ (result.status, 1);
    EXPECT_EQ (result.out, "");
    EXPECT_TRUE (result.errText().startsWith (out.getFullPathName() + ": the patch would make a file of ")) << result.err;
    EXPECT_TRUE (result.errText().contains ("could not be opened again")) << result.err;
    EXPECT_EQ (out.loadFileAsString(), "keep me\n");
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "in.pch", "out.pch" }));
}

TEST (PatchtoolRoundtrip, WrongArgumentsExitOneWithTheUsage)
{
    // An empty target name is refused with the usage just like a missing one.
    for (auto& args : { juce::StringArray(), juce::StringArray ({ "in.pch" }), juce::StringArray ({ "in.pch", "" }),
                        juce::StringArray ({ "in.pch", "out.pch", "more.pch" }) })
    {
        SCOPED_TRACE (args.joinIntoString (" ").toStdString());
        const auto result = runCommand (runRoundtripCommand, args);
        EXPECT_EQ (result.status, 1);
        EXPECT_TRUE (result.errText().contains ("usage: patchtool roundtrip IN.pch OUT.pch")) << result.err;
    }
}

TEST (PatchtoolRoundtrip, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    // The largest real patch (15.9 KB), saved over a good copy of itself under
    // a limit of 4 KB: the program must say so and leave the copy whole.
    const auto in = realpatches::file ("nord-modular-book/LFOAdditive.pch");
    ScratchFolder scratch;
    const auto out = scratch / "LFOAdditive.pch";
    // Saved without a limit first, so that there is a good file to lose.
    ASSERT_EQ (roundtrip (in, out).status, 0);
    juce::MemoryBlock good;
    ASSERT_TRUE (out.loadFileAsData (good));
    // Makes sure the patch is well above 4096 bytes, or the limit would never be reached.
    ASSERT_GT (good.getSize(), 15000u);

    // A separate process, because the limit applies to a whole process and would otherwise stay on
    // the tests that follow.
    juce::ChildProcess program;
    // Bash counts this limit in units of 1024 bytes, so 4 means 4096. The program and the two
    // paths arrive as $0, $1 and $2, quoted so that blanks in them survive, and exec puts the
    // program in the shell's place so that the exit code is its own.
    juce::StringArray command { "bash", "-c", "ulimit -f 4 && exec \"$0\" roundtrip \"$1\" \"$2\"", QOR_PATCHTOOL };
    command.add (in.getFullPathName());
    command.add (out.getFullPathName());
    ASSERT_TRUE (program.start (command));
    // Read before waiting, so that a full pipe cannot hold up the program.
    const auto printed = program.readAllProcessOutput();
    ASSERT_TRUE (program.waitForProcessToFinish (30000));

    // Going over the limit raises SIGXFSZ, which by default ends a process; a plain exit code of 1
    // shows that the program met a failed write and reported it.
    EXPECT_EQ (program.getExitCode(), 1u) << printed;
    EXPECT_TRUE (printed.contains (out.getFullPathName() + ": writing failed after 4096 of ")) << printed;
    EXPECT_TRUE (printed.contains ("(File too large); the file was left as it was")) << printed;

    juce::MemoryBlock after;
    ASSERT_TRUE (out.loadFileAsData (after));
    // Compares all bytes with the copy taken before the limited run.
    EXPECT_TRUE (after == good);
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "LFOAdditive.pch" }));
}

TEST (PatchtoolRoundtrip, AReadOnlyTargetIsRefusedAndAReplacedOneKeepsItsMode)
{
    const auto in = realpatches::file ("nordmicromodular/pwm.pch");
    ScratchFolder scratch;
    const auto out = scratch / "pwm.pch";
    out.replaceWithText ("keep me\n", false, false, "\n");

    ASSERT_TRUE (out.setReadOnly (true));
    const auto refused = roundtrip (in, out);
    EXPECT_EQ (refused.status, 1);
    EXPECT_EQ (refused.errText(), out.getFullPathName() + ": is read-only; it was not replaced\n");
    EXPECT_EQ (out.loadFileAsString(), "keep me\n");

    // An unusual mode, so that keeping it shows.
    ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), 0751), 0);
    // Mode 0751 gives the owner write permission again, so this time the replacement must succeed.
    const auto replaced = roundtrip (in, out);
    EXPECT_EQ (replaced.status, 0) << replaced.err;
    EXPECT_EQ (dump (out).out, dump (in).out);
    struct stat mode
    {
    };
    ASSERT_EQ (::stat (out.getFullPathName().toRawUTF8(), &mode), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permission bits.
    EXPECT_EQ (mode.st_mode & 07777, 0751u) << "the mode of the replaced file is kept";
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "pwm.pch" }));
}
