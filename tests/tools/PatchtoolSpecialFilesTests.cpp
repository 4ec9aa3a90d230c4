#include "CommandRun.h"
#include "DumpCommand.h"
#include "helpers/RealPatches.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/*  patchtool on what is no plain file, and on output that does not arrive:
    every run ends, with a status that says whether it did its work and a
    message when it did not.
*/
namespace
{
struct ProgramRun
{
    bool ended = false;
    int status = -1;
    juce::String printed; // standard output and error together
};

/** Runs the program under a shell script ($0 is the program, $1.. the arguments).
    A run that has not ended within a generous bound is stopped and reported as
    not ended, so that a program blocked for ever fails the test instead of hanging it.
*/
ProgramRun runProgram (const juce::String& script, const juce::StringArray& args)
{
    juce::ChildProcess program;
    juce::StringArray command { "bash", "-c", script, QOR_PATCHTOOL };
    command.addArray (args);

    ProgramRun run;

    if (! program.start (command))
        return run;

    // The output is a few lines at most, which the pipe holds until it is read.
    run.ended = program.waitForProcessToFinish (30000);

    if (! run.ended)
        program.kill();

    run.status = (int) program.getExitCode();
    run.printed = program.readAllProcessOutput();
    return run;
}
} // namespace

TEST (PatchtoolSpecialFiles, WhatIsNoPlainFileOrCannotBeWrittenEndsWithAStatusAndAMessage)
{
    ScratchFolder scratch;
    const auto fifo = scratch / "waiting.pch";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto patch = realpatches::file ("nordmicromodular/pwm.pch").getFullPathName();

    struct Case
    {
        const char* what;
        juce::String script;
        juce::StringArray args;
        const char* says;
    };

    const Case cases[] = {
        { "a FIFO named as the patch", "exec \"$0\" dump \"$1\"", { fifo.getFullPathName() }, "waiting.pch: is not a plain file (a pipe, device or socket), not a patch file" },
        { "a FIFO to copy from", "exec \"$0\" roundtrip \"$1\" \"$2\"", { fifo.getFullPathName(), (scratch / "out.pch").getFullPathName() }, "waiting.pch: is not a plain file" },
        { "a folder as standard input", "exec \"$0\" format < \"$1\"", { scratch.folder.getFullPathName() }, "patchtool: standard input could not be read (it is a folder)" },
        { "a dump to a full disk", "exec \"$0\" dump \"$1\" > /dev/full", { patch }, "patchtool: writing to standard output failed" },
        { "formatted lines to a full disk", "echo '0 5' | \"$0\" format > /dev/full", {}, "patchtool: writing to standard output failed" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runProgram (c.script, c.args);
        EXPECT_TRUE (run.ended) << "the program did not end";
        EXPECT_EQ (run.status, 1) << run.printed;
        EXPECT_TRUE (run.printed.contains (c.says)) << run.printed;
    }

    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "waiting.pch" })) << "nothing written beside the FIFO";
}

TEST (PatchtoolSpecialFiles, AFileNameThatIsNotUtf8IsReadAndNamesThePatchWithItsUnreadableByteReplaced)
{
    ScratchFolder scratch;
    const auto path = scratch.folder.getFullPathName().toStdString() + "/caf\xe9 bass.pch";
    ASSERT_TRUE (realpatches::file ("nordmicromodular/pwm.pch").copyFileTo (scratch / "plain.pch"));
    ASSERT_EQ (::rename ((scratch / "plain.pch").getFullPathName().toRawUTF8(), path.c_str()), 0);

    // As the program takes its arguments.
    const auto result = runCommand (runDumpCommand, { juce::String::fromUTF8 (path.c_str()) });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (result.json()["name"].toString(), juce::String::fromUTF8 ("caf\xef\xbf\xbd bass"));
    EXPECT_EQ (result.json()["sections"]["poly"]["modules"].size(), 9) << result.out;
}
