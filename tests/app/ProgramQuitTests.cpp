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

// The program's own exit status for an ending by the loss of its display.
constexpr int displayLostStatus = 4;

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
juce::String command (const juce::File& control, const juce::String& line)
{
    const auto reply = control.getChildFile ("reply");
    reply.deleteFile();
    const auto part = control.getChildFile ("command.part");
    part.replaceWithText (line + "\n");
    part.moveFileTo (control.getChildFile ("command"));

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
    void holdAnUnconfirmedEditInSlotB (ProgramRun& run) { holdAnUnconfirmedEditInSlotB (run, home.control); }

    void holdAnUnconfirmedEditInSlotB (ProgramRun& run, const juce::File& control)
    {
        ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
        ASSERT_TRUE (command (control, "respond off").isNotEmpty());
        ASSERT_TRUE (command (control, "add-module B").contains ("added")) << run.getOutput();
        ASSERT_TRUE (waitUntil ([&control]
                                { return command (control, "held B").contains ("never confirmed"); }))
            << run.getOutput();
    }

    /** The files the output says were kept, and those a start says it tells of. */
    static juce::Array<juce::File> filesNamed (ProgramRun& run, const juce::String& prefix = "Kept patches: /")
    {
        juce::Array<juce::File> files;

        for (const auto& line : run.getLines())
            if (line.startsWith (prefix))
                files.add (juce::File (line.fromFirstOccurrenceOf (prefix.trimCharactersAtEnd ("/"), false, false)));

        return files;
    }

    static juce::Array<juce::File> filesToldOf (ProgramRun& run) { return filesNamed (run, "Kept patches: told of /"); }

    /** One file in that place (beside the settings file unless said), holding
        slot B's patch under its own name, with the module added.
    */
    juce::File expectSlotBKept (ProgramRun& run, const juce::File& place = {})
    {
        const auto files = filesNamed (run);
        EXPECT_EQ (files.size(), 1) << run.getOutput();

        if (files.size() != 1)
            return {};

        const auto& file = files.getReference (0);
        const auto where = place != juce::File() ? place : home.settingsFile().getParentDirectory();
        EXPECT_TRUE (file.isAChildOf (where)) << file.getFullPathName() << "\n"
                                              << run.getOutput();

        const auto read = readPatchFile (file);
        EXPECT_TRUE (read.wasOk()) << read.error;

        if (! read.wasOk())
            return {};

        const auto made = QORProjectPatches::make()[1];
        EXPECT_EQ (read.patch->name, made->name);
        EXPECT_EQ (read.patch->polySection.modules.size(), made->polySection.modules.size() + 1);
        return file;
    }

    /** Starts the program, which tells of the kept files in a box. */
    std::unique_ptr<ProgramRun> startTelling (const juce::Array<juce::File>& files)
    {
        auto run = std::make_unique<ProgramRun> (ProgramRun::Options { { "--simulated-instrument" }, home.folder });
        EXPECT_TRUE (run->waitForOutput ("Kept patches: told at start", runTimeoutMs)) << run->getOutput();
        EXPECT_TRUE (waitUntil ([]
                                { return windowShown ("^Kept Patches$"); }))
            << run->getOutput();

        auto told = filesToldOf (*run);

        for (const auto& file : files)
            EXPECT_TRUE (told.contains (file)) << file.getFullPathName() << "\n"
                                               << run->getOutput();

        EXPECT_EQ (told.size(), files.size()) << run->getOutput();
        return run;
    }

    /** The next start tells the files until the musician closed its box; after that, no start does. */
    void expectTheNextStartTellsIt (const juce::Array<juce::File>& files)
    {
        {
            WindowManagerStandIn windowManager;
            ASSERT_TRUE (windowManager.isConnected());
            auto run = startTelling (files);

            // As a window manager closes it; a search can miss a window while
            // others come and go, so it is looked for until the close is told.
            EXPECT_TRUE (waitUntil ([&run, &windowManager]
                                    {
                                        for (const auto& id : juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Kept Patches$" }).trim()))
                                            windowManager.askToClose ((unsigned long) id.getLargeIntValue());

                                        return run->waitForOutput ("Kept patches: the box was closed", 500); }))
                << run->getOutput();

            run->signal (SIGTERM);
            EXPECT_EQ (run->waitForExit (runTimeoutMs), 0) << run->getOutput();
        }

        ProgramRun after ({ { "--simulated-instrument", "--quit-when-ready" }, home.folder });
        EXPECT_EQ (after.waitForExit (runTimeoutMs), 0) << after.getOutput();
        EXPECT_FALSE (after.getOutput().contains ("Kept patches: told")) << after.getOutput();
    }

    /** The names of the values the settings file holds. */
    juce::StringArray savedSettings() const
    {
        juce::StringArray names;

        if (const auto xml = juce::parseXML (home.settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                names.add (value->getStringAttribute ("name"));

        names.sort (false);
        return names;
    }

    /** The program ended well, its threads by themselves (none killed by
        force), and the settings are saved whole, the window's place among them.
    */
    void expectAWholeQuit (ProgramRun& run) const
    {
        EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
        EXPECT_FALSE (run.getOutput().contains ("killing thread by force")) << run.getOutput();

        const auto saved = savedSettings();

        for (auto* name : { "filterState", "audioSetup", "windowX", "windowY" })
            EXPECT_TRUE (saved.contains (name)) << name << "\n"
                                                << home.settingsFile().loadFileAsString();
    }

    Home home;
};

TEST_F (ProgramQuit, ASignalKeepsTheHeldPatchInAFileAndTheNextStartSaysWhere)
{
    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    const auto file = expectSlotBKept (run);

    // A start ended while its box stands has not told the musician: the next one tells again.
    {
        auto telling = startTelling ({ file });
        telling->signal (SIGTERM);
        EXPECT_EQ (telling->waitForExit (runTimeoutMs), 0) << telling->getOutput();
        EXPECT_FALSE (telling->getOutput().contains ("the box was closed")) << telling->getOutput();
    }

    expectTheNextStartTellsIt ({ file });
}

// The instrument back, the question about slot B stands: the window's close
// button leaves it standing, and says the quit waits for it.
TEST_F (ProgramQuit, ACloseWhileTheHeldPatchQuestionStandsLeavesItStanding)
{
    WindowManagerStandIn windowManager;
    ASSERT_TRUE (windowManager.isConnected());

    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);
    ASSERT_TRUE (command (home.control, "respond on").isNotEmpty());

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

                                return windowShown ("^Patch in Slot B$") && command (home.control, "held B").contains ("awaits the musician's choice"); }))
        << run.getOutput();

    // As a window manager's close button or Alt+F4 closes it.
    const auto window = xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim();
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (windowManager.askToClose ((unsigned long) juce::StringArray::fromLines (window)[0].getLargeIntValue()));
    ASSERT_TRUE (run.waitForOutput ("Quit: taken once the box standing is answered", 30000)) << run.getOutput();

    EXPECT_TRUE (windowShown ("^Patch in Slot B$")) << run.getOutput();
    EXPECT_TRUE (command (home.control, "held B").contains ("awaits the musician's choice")) << command (home.control, "held B");

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectSlotBKept (run);
}

// The display the program runs on goes away under it (its X server killed):
// the program ends, and keeps the held patch and the state first.
TEST_F (ProgramQuit, TheDisplayLostKeepsTheHeldPatchAndTheState)
{
    PrivateDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty()) << "no display number of its own could be had";

    ProgramRun run (withControl (display.getName()));
    holdAnUnconfirmedEditInSlotB (run);

    const auto settingsBefore = home.settingsFile().getLastModificationTime();
    display.kill();

    EXPECT_EQ (run.waitForExit (runTimeoutMs), displayLostStatus) << run.getOutput();
    EXPECT_TRUE (run.getOutput().contains ("Display: the connection to the display was lost")) << run.getOutput();
    const auto file = expectSlotBKept (run);
    EXPECT_TRUE (home.settingsFile().existsAsFile());
    EXPECT_NE (home.settingsFile().getLastModificationTime(), settingsBefore);
    expectTheNextStartTellsIt ({ file });
}

// A file-size limit below the held patch's size: nothing is kept, and the
// record that says so, which grows with each place it fails in, is left
// shorter, within the limit: the next start tells which slot was not kept.
TEST_F (ProgramQuit, AnEndingThatCannotKeepThePatchLeavesWordForTheNextStart)
{
    constexpr long limit = 600;
    ASSERT_GT (makePatchFileText (*QORProjectPatches::make()[1]).text.getNumBytesAsUTF8(), (size_t) limit);

    auto options = withControl();
    options.fileSizeLimit = limit;
    ProgramRun run (options);
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    EXPECT_TRUE (filesNamed (run).isEmpty()) << run.getOutput();

    const auto records = home.folder.findChildFiles (juce::File::findFiles, true, "kept.json", juce::File::FollowSymlinks::no);
    ASSERT_EQ (records.size(), 1) << run.getOutput();
    EXPECT_LE (records[0].getSize(), limit);

    const auto record = juce::JSON::parse (records[0]);
    EXPECT_TRUE (record["notKept"].getArray() != nullptr && record["notKept"].getArray()->contains ("Slot B was not kept"))
        << records[0].loadFileAsString();

    ProgramRun next ({ { "--simulated-instrument" }, home.folder });
    EXPECT_TRUE (next.waitForOutput ("Kept patches: told at start", runTimeoutMs)) << next.getOutput();
    EXPECT_TRUE (waitUntil ([]
                            { return windowShown ("^Kept Patches$"); }))
        << next.getOutput();
    next.signal (SIGTERM);
    EXPECT_EQ (next.waitForExit (runTimeoutMs), 0) << next.getOutput();
}
} // namespace

namespace
{
//==============================================================================
// Every ending a desktop or a terminal brings keeps the held slot once and
// saves the settings whole, as the window's close button does.
struct EndingSignal
{
    const char* name;
    int number;
};

class ProgramEndedBy : public ProgramQuit, public ::testing::WithParamInterface<EndingSignal>
{
};

TEST_P (ProgramEndedBy, KeepsTheHeldSlotOnceAndSavesTheSettings)
{
    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (GetParam().number);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectSlotBKept (run);

    const auto saved = savedSettings();
    EXPECT_TRUE (saved.contains ("filterState")) << home.settingsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains ("audioSetup")) << home.settingsFile().loadFileAsString();
}

INSTANTIATE_TEST_SUITE_P (Signals, ProgramEndedBy,
                          ::testing::Values (EndingSignal { "TERM", SIGTERM }, EndingSignal { "INT", SIGINT },
                                             EndingSignal { "HUP", SIGHUP }, EndingSignal { "QUIT", SIGQUIT }),
                          [] (const auto& p)
                          { return std::string (p.param.name); });

// The terminal closed right after a termination request, and more signals on
// top: the keep and the save are never cut short, and the slot is kept once.
TEST_F (ProgramQuit, SignalsAfterTheFirstNeitherCutTheEndingShortNorKeepAgain)
{
    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    for (auto s : { SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGHUP })
        run.signal (s);

    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectSlotBKept (run);

    const auto saved = savedSettings();
    EXPECT_TRUE (saved.contains ("filterState")) << home.settingsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains ("audioSetup")) << home.settingsFile().loadFileAsString();
    EXPECT_EQ (home.settingsFile().getSiblingFile ("Lumivor kept patches").findChildFiles (juce::File::findFiles, true, "*.pch").size(), 1);
}

// Two copies on one home, one per instrument, ended together: each keeps its
// own, and the next start tells both.
TEST_F (ProgramQuit, TwoCopiesEndedTogetherAreBothToldAtTheNextStart)
{
    const auto otherControl = home.folder.getChildFile ("control 2");
    ASSERT_TRUE (otherControl.createDirectory());
    auto otherOptions = withControl();
    otherOptions.environment.set ("LUMIVOR_SIM_CONTROL", otherControl.getFullPathName());

    ProgramRun first (withControl());
    holdAnUnconfirmedEditInSlotB (first);

    ProgramRun second (otherOptions);
    holdAnUnconfirmedEditInSlotB (second, otherControl);

    first.signal (SIGTERM);
    second.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit (runTimeoutMs), 0) << first.getOutput();
    EXPECT_EQ (second.waitForExit (runTimeoutMs), 0) << second.getOutput();

    const auto one = expectSlotBKept (first);
    const auto other = expectSlotBKept (second);
    EXPECT_NE (one, other);
    expectTheNextStartTellsIt ({ one, other });
}

//==============================================================================
// Where the folder beside the settings cannot be made, or the settings file
// is damaged, the held patch is kept in a place the musician owns all the
// same, and the next start tells where.
struct KeptPlace
{
    const char* name;
    std::function<void (const Home&)> prepare;
    const char* place; // under the home folder
};

class ProgramKeepingWhere : public ProgramQuit, public ::testing::WithParamInterface<KeptPlace>
{
};

TEST_P (ProgramKeepingWhere, KeepsTheHeldPatchAndTheNextStartTellsWhere)
{
    GetParam().prepare (home);

    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    const auto file = expectSlotBKept (run, home.folder.getChildFile (GetParam().place));
    ASSERT_NE (file, juce::File());

    ProgramRun next ({ { "--simulated-instrument", "--quit-when-ready" }, home.folder });
    EXPECT_EQ (next.waitForExit (runTimeoutMs), 0) << next.getOutput();
    EXPECT_EQ (filesToldOf (next), juce::Array<juce::File> { file }) << next.getOutput();
}

// A file where a folder is wanted cannot be a folder, whoever runs the test.
void fileInTheWay (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("not a folder"));
}

INSTANTIATE_TEST_SUITE_P (Places, ProgramKeepingWhere,
                          ::testing::Values (KeptPlace { "DamagedSettingsFile", [] (const Home& home)
                                                         {
                                                             ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
                                                             ASSERT_TRUE (home.settingsFile().replaceWithText ("<PROPERTIES><?x?>y</PROPERTIES>"));
                                                         },
                                                         ".config/Lumivor kept patches" },
                                             KeptPlace { "NoFolderBesideTheSettings", [] (const Home& home)
                                                         { fileInTheWay (home.settingsFile().getSiblingFile ("Lumivor kept patches")); },
                                                         ".local/share/Lumivor/kept patches" },
                                             KeptPlace { "NoFolderInTheDataFolderEither", [] (const Home& home)
                                                         {
                                                             fileInTheWay (home.settingsFile().getSiblingFile ("Lumivor kept patches"));
                                                             fileInTheWay (home.folder.getChildFile (".local/share/Lumivor"));
                                                         },
                                                         "Lumivor kept patches" }),
                          [] (const auto& p)
                          { return std::string (p.param.name); });
} // namespace

namespace
{
//==============================================================================
// A quit while the link's thread stands before a write for seconds, as a
// thread a loaded machine does not run for a while stands: the settings are
// saved whole before the window goes, and the quit waits for the thread to
// end by itself instead of killing it.
TEST_F (ProgramQuit, AQuitWhileTheLinksThreadStandsWaitsForItAndSavesTheSettings)
{
    ProgramRun run (withControl());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    ASSERT_TRUE (command (home.control, "hold-write 6000").contains ("held 6000 ms"));

    // The keep-alive the idle link writes is held.
    ASSERT_TRUE (run.waitForOutput ("the link's write held 6000 ms", 30000)) << run.getOutput();
    run.signal (SIGTERM);

    expectAWholeQuit (run);
}

// Quits on a machine whose cores the program shares with busy processes, by
// the script's quit and by a termination signal in turn: every quit saves the
// settings whole (the window's place among them), and the program's threads
// end by themselves, none killed by force.
TEST_F (ProgramQuit, QuitsOnALoadedMachineSaveTheSettingsEveryTime)
{
    const auto last = juce::SystemStats::getNumCpus() - 1;
    const juce::Array<int> cores { juce::jmax (0, last - 1), last };
    // Two busy processes a core leave the program about a third of its cores'
    // time; more would slow every other test of the run as much as this one.
    BusyCores busy (4, cores);

    for (int quit = 0; quit < 4; ++quit)
    {
        SCOPED_TRACE ("quit " + std::to_string (quit));
        home.settingsFile().deleteFile();

        const auto bySignal = quit % 2 == 1;
        ProgramRun::Options options { { "--simulated-instrument" }, home.folder };
        options.cores = cores;

        if (! bySignal)
            options.arguments.add ("--quit-when-ready");

        ProgramRun run (options);

        if (bySignal)
        {
            ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
            run.signal (SIGTERM);
        }

        expectAWholeQuit (run);
    }
}
} // namespace

namespace
{
//==============================================================================
// The link's write stands longer than the while the program's threads are
// given to stop (20 s), at a quit by a signal or by the close button: the
// settings are saved whole before the wait, and after it the program ends
// with a status of its own, never by the abort of a thread killed by force.
class ProgramQuitPastTheThreadsWhile : public ProgramQuit, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ProgramQuitPastTheThreadsWhile, SavesTheSettingsFirstAndEndsWithoutAnAbort)
{
    constexpr int threadNotStoppedStatus = 5;
    const auto byCloseButton = GetParam();
    WindowManagerStandIn windowManager;
    ASSERT_TRUE (windowManager.isConnected());

    ProgramRun run (withControl());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    ASSERT_TRUE (command (home.control, "hold-write 25000").contains ("held 25000 ms"));
    ASSERT_TRUE (run.waitForOutput ("the link's write held 25000 ms", 30000)) << run.getOutput();

    if (byCloseButton)
    {
        const auto window = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim())[0];
        ASSERT_TRUE (window.isNotEmpty());
        ASSERT_TRUE (windowManager.askToClose ((unsigned long) window.getLargeIntValue()));
    }
    else
    {
        run.signal (SIGTERM);
    }

    EXPECT_EQ (run.waitForExit (runTimeoutMs), threadNotStoppedStatus) << run.getOutput();
    EXPECT_TRUE (run.getOutput().contains ("did not stop within the while it was given")) << run.getOutput();
    EXPECT_FALSE (run.getOutput().contains ("FATAL")) << run.getOutput();

    const auto saved = savedSettings();

    for (auto* name : { "filterState", "audioSetup", "windowX", "windowY" })
        EXPECT_TRUE (saved.contains (name)) << name << "\n"
                                            << home.settingsFile().loadFileAsString();
}

INSTANTIATE_TEST_SUITE_P (Endings, ProgramQuitPastTheThreadsWhile, ::testing::Values (false, true),
                          [] (const auto& p)
                          { return p.param ? std::string ("CloseButton") : std::string ("Signal"); });

//==============================================================================
// Slot A holds a module added while the instrument was silent; the boxes
// that tell of the outage are answered, the close button asks, and the
// question is given Return and then Escape at its own window, as a window
// manager that gave it the focus delivers keys (each way a key can come):
// the musician stays. The instrument back asks about slot A, the close button
// waits for that question (it says so, also where the keys made the quit ask
// again behind it), and a termination signal ends the program with slot A
// kept; no other box (a "New Patch" among them) ever came from the keys.
class ProgramKeysAtTheQuitBox : public ProgramQuit, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ProgramKeysAtTheQuitBox, ThenStayThenASignalEndsTheProgram)
{
    WindowManagerStandIn windowManager;
    ASSERT_TRUE (windowManager.isConnected());

    ProgramRun run (withControl());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    ASSERT_TRUE (command (home.control, "respond off").isNotEmpty());
    ASSERT_TRUE (command (home.control, "add-module A").contains ("added")) << run.getOutput();
    ASSERT_TRUE (waitUntil ([this]
                            { return command (home.control, "held A").contains ("never confirmed"); }))
        << run.getOutput();

    // Every window but the program's own, by id and name.
    const auto boxes = []
    {
        juce::StringArray found;

        for (const auto& id : juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "." }).trim()))
            if (const auto name = xdotool ({ "getwindowname", id }).trim(); name.isNotEmpty() && name != "Lumivor")
                found.add (id + " " + name);

        return found;
    };

    // The boxes of the outage, closed as a window manager closes them, until none came for a while.
    for (int quiet = 0; quiet < 20;)
    {
        const auto standing = boxes();
        quiet = standing.isEmpty() ? quiet + 1 : 0;

        for (const auto& box : standing)
            windowManager.askToClose ((unsigned long) box.getLargeIntValue());

        juce::Thread::sleep (100);
    }

    const auto window = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim())[0];
    ASSERT_TRUE (windowManager.askToClose ((unsigned long) window.getLargeIntValue()));
    ASSERT_TRUE (waitUntil ([]
                            { return windowShown ("^Quit$"); }))
        << run.getOutput();

    const auto quitBox = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Quit$" }).trim())[0];
    xdotool ({ "windowfocus", "--sync", quitBox });

    const juce::String keys (GetParam());

    if (keys == "EscapeAtTheMainWindow")
    {
        // A window manager gives the focus back to the main window once the box went.
        xdotool ({ "key", "--window", quitBox, "Return" });
        waitUntil ([]
                   { return ! windowShown ("^Quit$"); });
        xdotool ({ "windowfocus", "--sync", window });
        xdotool ({ "key", "Escape" });
    }
    else if (keys == "AtItsWindow")
    {
        xdotool ({ "key", "--window", quitBox, "Return" });
        xdotool ({ "key", "--window", quitBox, "Escape" });
    }
    else
    {
        xdotool ({ "key", "Return" });
        xdotool ({ "key", "Escape" });
    }

    ASSERT_TRUE (waitUntil ([]
                            { return ! windowShown ("^Quit$"); }))
        << run.getOutput();
    ASSERT_TRUE (command (home.control, "respond on").isNotEmpty());
    ASSERT_TRUE (waitUntil ([]
                            { return windowShown ("^Patch in Slot A$"); }))
        << run.getOutput();
    EXPECT_FALSE (windowShown ("^New Patch$")) << boxes().joinIntoString (", ");

    // A close can come before the window takes it: given again until the quit says it waits.
    ASSERT_TRUE (waitUntil ([&run, &windowManager, &window]
                            {
                                windowManager.askToClose ((unsigned long) window.getLargeIntValue());
                                return run.waitForOutput ("Quit: taken once the box standing is answered", 1000); }))
        << run.getOutput();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();

    const auto kept = filesNamed (run);
    ASSERT_EQ (kept.size(), 1) << run.getOutput();
    EXPECT_TRUE (kept[0].getFileName().contains ("slot A")) << run.getOutput();
    EXPECT_TRUE (readPatchFile (kept[0]).wasOk());
}

INSTANTIATE_TEST_SUITE_P (Keys, ProgramKeysAtTheQuitBox, ::testing::Values ("AtItsWindow", "ToTheFocus", "EscapeAtTheMainWindow"),
                          [] (const auto& p)
                          { return std::string (p.param); });
} // namespace
