#include "ProgramRun.h"
#include "WindowManagerClose.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"
#include "standalone/QORProjectPatches.h"

#include <gtest/gtest.h>

#include <csignal>

/*  The real standalone program ending while slot B holds a patch with an edit
    the instrument never confirmed (a module added, then the instrument silent
    until the link was given up): a close pressed while the question about the
    held patch stands does not close it; a termination signal, or the display
    lost under the program, keeps the patch in a file beside the settings file
    that opens again with the patch's own name; and the next start says where.
    The instrument is driven through the program's control folder.
*/
namespace
{
constexpr int runTimeoutMs = 120000;

struct Home
{
    Home()
    {
        folder.createDirectory();
        control.createDirectory();
    }

    ~Home() { folder.deleteRecursively(); }

    juce::File settingsFile() const { return folder.getChildFile (".config/Lumivor.settings"); }

    juce::File folder { juce::File::createTempFile ("lumivor-home") };
    juce::File control { folder.getChildFile ("control") };
};

/** Waits until the condition holds, looking every 50 ms; false when the bound passed first. */
bool waitUntil (const std::function<bool()>& condition, juce::uint32 timeoutMs = 60000)
{
    for (const auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (50);
    }

    return condition();
}

/** Runs one command through the control folder; its answer (empty when none came). */
juce::String command (const Home& home, const juce::String& line)
{
    const auto reply = home.control.getChildFile ("reply");
    reply.deleteFile();
    const auto part = home.control.getChildFile ("command.part");
    part.replaceWithText (line + "\n");
    part.moveFileTo (home.control.getChildFile ("command"));

    if (! waitUntil ([&reply]
                     { return reply.existsAsFile() && reply.loadFileAsString().contains ("done"); }))
        return {};

    return reply.loadFileAsString().upToLastOccurrenceOf ("done", false, false).trim();
}

bool windowShown (const juce::String& name)
{
    return xdotool ({ "search", "--onlyvisible", "--name", name }).trim().isNotEmpty();
}

class ProgramQuit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildModuleCatalogue();
        const auto why = ProgramRun::whyItCannotRun();
        ASSERT_TRUE (why.isEmpty()) << why;
    }

    ProgramRun::Options withControl (const juce::String& display = {}) const
    {
        ProgramRun::Options options { { "--simulated-instrument" }, home.folder };
        options.environment.set ("LUMIVOR_SIM_CONTROL", home.control.getFullPathName());

        if (display.isNotEmpty())
            options.environment.set ("DISPLAY", display);

        return options;
    }

    /** Slot B gets a module the silent instrument never confirms, until the link is given up. */
    void holdAnUnconfirmedEditInSlotB (ProgramRun& run)
    {
        ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
        ASSERT_TRUE (command (home, "respond off").isNotEmpty());
        ASSERT_TRUE (command (home, "add-module B").contains ("added")) << run.getOutput();
        ASSERT_TRUE (waitUntil ([this]
                                { return command (home, "held B").contains ("never confirmed"); }))
            << run.getOutput();
    }

    /** The files the output says were kept. */
    static juce::Array<juce::File> keptFiles (const juce::String& output)
    {
        juce::Array<juce::File> files;

        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith ("Kept patches: /"))
                files.add (juce::File (line.fromFirstOccurrenceOf ("Kept patches: ", false, false)));

        return files;
    }

    /** One file beside the settings file, holding slot B's patch under its own name, with the module added. */
    void expectSlotBKept (const juce::String& output)
    {
        const auto files = keptFiles (output);
        ASSERT_EQ (files.size(), 1) << output;

        const auto& file = files.getReference (0);
        EXPECT_TRUE (file.isAChildOf (home.settingsFile().getParentDirectory())) << file.getFullPathName();

        const auto read = readPatchFile (file);
        ASSERT_TRUE (read.wasOk()) << read.error;

        const auto made = QORProjectPatches::make()[1];
        EXPECT_EQ (read.patch->name, made->name);
        EXPECT_EQ (read.patch->polySection.modules.size(), made->polySection.modules.size() + 1);
    }

    /** The next start tells what was kept, once. */
    void expectTheNextStartTellsIt()
    {
        for (const auto told : { true, false })
        {
            ProgramRun next ({ { "--simulated-instrument", "--quit-when-ready" }, home.folder });
            EXPECT_EQ (next.waitForExit (runTimeoutMs), 0) << next.getOutput();
            EXPECT_EQ (next.getOutput().contains ("Kept patches: told at start"), told) << next.getOutput();
        }
    }

    Home home;
};

TEST_F (ProgramQuit, ASignalKeepsTheHeldPatchInAFileAndTheNextStartSaysWhere)
{
    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectSlotBKept (run.getOutput());
    expectTheNextStartTellsIt();
}

// The instrument back, the question about slot B stands: the window's close
// button leaves it standing, and says the quit waits for it.
TEST_F (ProgramQuit, ACloseWhileTheHeldPatchQuestionStandsLeavesItStanding)
{
    WindowManagerStandIn windowManager;
    ASSERT_TRUE (windowManager.isConnected());

    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);
    ASSERT_TRUE (command (home, "respond on").isNotEmpty());

    // The boxes that tell of the outage come first: closed as a window
    // manager closes them, until the question stands.
    ASSERT_TRUE (waitUntil ([this, &windowManager]
                            {
                                for (const auto& id : juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "." }).trim()))
                                {
                                    const auto name = xdotool ({ "getwindowname", id }).trim();

                                    if (name.isNotEmpty() && name != "Lumivor" && name != "Patch in Slot B")
                                        windowManager.askToClose ((unsigned long) id.getLargeIntValue());
                                }

                                return windowShown ("^Patch in Slot B$") && command (home, "held B").contains ("awaits the musician's choice"); }))
        << run.getOutput();

    // As a window manager's close button or Alt+F4 closes it.
    const auto window = xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim();
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (windowManager.askToClose ((unsigned long) juce::StringArray::fromLines (window)[0].getLargeIntValue()));
    ASSERT_TRUE (run.waitForOutput ("Quit: taken once the box standing is answered", 30000)) << run.getOutput();

    EXPECT_TRUE (windowShown ("^Patch in Slot B$")) << run.getOutput();
    EXPECT_TRUE (command (home, "held B").contains ("awaits the musician's choice")) << command (home, "held B");

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectSlotBKept (run.getOutput());
}

// The display the program runs on goes away under it (its X server killed):
// the program ends, and keeps the held patch and the state first.
TEST_F (ProgramQuit, TheDisplayLostKeepsTheHeldPatchAndTheState)
{
    // A display number of its own, far above those the display wrappers of
    // the other tests take (from 99 up) and away from :0, which a test run
    // with no display of its own reaches for: killing this server must end
    // this program's display alone.
    juce::ChildProcess server;
    juce::String number;
    juce::Random random;

    for (int attempt = 0; attempt < 20 && number.isEmpty(); ++attempt)
    {
        const auto tried = juce::String (400 + random.nextInt (500));

        if (! server.start (juce::StringArray { "Xvfb", ":" + tried, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
                            juce::ChildProcess::wantStdOut))
            continue;

        // The server writes its display number once it takes connections; one
        // whose number is taken ends without a word.
        juce::String written;
        char c = 0;

        while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
            written << juce::String::charToString (c);

        if (written.trim() == tried)
            number = tried;
    }

    ASSERT_TRUE (number.isNotEmpty()) << "no display number of its own could be had";

    ProgramRun run (withControl (":" + number));
    holdAnUnconfirmedEditInSlotB (run);

    const auto settingsBefore = home.settingsFile().getLastModificationTime();
    ASSERT_TRUE (server.kill());

    // A server killed leaves its lock and socket behind.
    server.waitForProcessToFinish (10000);
    juce::File ("/tmp/.X" + number + "-lock").deleteFile();
    juce::File ("/tmp/.X11-unix/X" + number).deleteFile();

    EXPECT_NE (run.waitForExit (runTimeoutMs), -1) << run.getOutput();
    EXPECT_TRUE (run.getOutput().contains ("Display: the connection to the display was lost")) << run.getOutput();
    expectSlotBKept (run.getOutput());
    EXPECT_TRUE (home.settingsFile().existsAsFile());
    EXPECT_NE (home.settingsFile().getLastModificationTime(), settingsBefore);
    expectTheNextStartTellsIt();
}
} // namespace
