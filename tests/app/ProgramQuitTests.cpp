#include "KeptPatchesSeen.h"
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

    ~Home()
    {
        folder.deleteRecursively();
        models.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile (".config/Lumivor.settings"); }

    juce::File folder { juce::File::createTempFile ("lumivor-home") };
    juce::File control { folder.getChildFile ("control") };
    /** The model's patches, apart from the files the program keeps under the home folder. */
    juce::File models { juce::File::createTempFile ("lumivor-models") };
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
    return askControl (control, line);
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
        takeTheModel (control);
    }

    /** The slots' patches as the program would keep them now, for the kept files to be held against. */
    void takeTheModel (const juce::File& control) const
    {
        ASSERT_TRUE (command (control, "model-files \"" + modelFolder (control).getFullPathName() + "\"").contains ("slot B"));
    }

    /** Where the model's patches of the program with that control folder are written, outside the home folder. */
    juce::File modelFolder (const juce::File& control) const { return home.models.getChildFile (control.getFileName()); }

    /** The boxes the program with that control folder holds, as it answers "windows". */
    static KeptPatchesSeen::AskWindows windowsOf (const juce::File& control)
    {
        return [control]
        { return command (control, "windows"); };
    }

    /** The patch files kept under the home folder, as the musician finds them on disk. */
    juce::Array<juce::File> keptOnDisk() const { return KeptPatchesSeen::patchFilesUnder (home.folder); }

    /** That many files kept (in that place, beside the settings file unless
        said), each reading back as slot B's patch as the model of each
        program that kept one held it: under the patch's own name, with the
        module added.
    */
    juce::Array<juce::File> expectSlotBKeptFiles (int count, const juce::File& place = {}, const juce::StringArray& controls = {})
    {
        const auto files = keptOnDisk();
        EXPECT_EQ (files.size(), count) << home.folder.getFullPathName();

        if (files.size() != count)
            return {};

        const auto where = place != juce::File() ? place : home.settingsFile().getParentDirectory();
        const auto made = QORProjectPatches::make()[1];

        for (const auto& file : files)
        {
            EXPECT_TRUE (file.isAChildOf (where)) << file.getFullPathName();

            const auto read = readPatchFile (file);
            EXPECT_TRUE (read.wasOk()) << read.error;

            if (! read.wasOk())
                return {};

            EXPECT_EQ (read.patch->name, made->name);
            EXPECT_EQ (read.patch->polySection.modules.size(), made->polySection.modules.size() + 1);

            for (const auto& control : controls.isEmpty() ? juce::StringArray { home.control.getFullPathName() } : controls)
                EXPECT_EQ (KeptPatchesSeen::differenceFromModel (file, modelFolder (juce::File (control)).getChildFile ("B.pch")), juce::String())
                    << file.getFullPathName();
        }

        return files;
    }

    /** One file kept, holding slot B's patch. */
    juce::File expectSlotBKept (const juce::File& place = {})
    {
        const auto files = expectSlotBKeptFiles (1, place);
        return files.isEmpty() ? juce::File() : files[0];
    }

    /** Starts the program, which tells of the kept files in a box standing
        on the screen, mapped and drawn, that names each of them and no other.
    */
    std::pair<std::unique_ptr<ProgramRun>, std::optional<Modal>> startTelling (const juce::Array<juce::File>& files)
    {
        auto run = std::make_unique<ProgramRun> (withControl());
        juce::String why;
        auto box = KeptPatchesSeen::waitForBox (windowsOf (home.control), screen, runTimeoutMs, why, [&run]
                                                { return run->hasEnded(); });
        EXPECT_TRUE (box.has_value()) << "the start shows no \"Kept Patches\" box on the screen: " << why << "\n"
                                      << run->getOutput();

        if (! box.has_value())
            return { std::move (run), box };

        const auto told = KeptPatchesSeen::pathsNamedIn (*box);

        for (const auto& file : files)
            EXPECT_TRUE (told.contains (file.getFullPathName().replace ("\"", "'"))) << file.getFullPathName() << " is not named in the box, which says:\n"
                                                                                     << box->says();

        EXPECT_EQ (told.size(), files.size()) << box->says();
        return { std::move (run), box };
    }

    /** The next start tells the files until the musician closed its box; after that, no start does. */
    void expectTheNextStartTellsIt (const juce::Array<juce::File>& files)
    {
        {
            WindowManagerStandIn windowManager;
            ASSERT_TRUE (windowManager.isConnected());
            auto [run, box] = startTelling (files);
            ASSERT_TRUE (box.has_value());

            // As a window manager closes it, until it is gone from the screen.
            EXPECT_TRUE (waitUntil ([&, &box = box]
                                    {
                                        windowManager.askToClose (box->window);
                                        return KeptPatchesSeen::waitUntilGone (windowsOf (home.control), screen, *box, 1000); }))
                << run->getOutput();

            // The record is marked told once the box's answer is taken: the signal waits for that moment.
            run->waitForOutput ("Kept patches: the box was closed", 30000);
            run->signal (SIGTERM);
            EXPECT_EQ (run->waitForExit (runTimeoutMs), 0) << run->getOutput();
        }

        // The box would be made before the program takes its first command.
        ProgramRun after (withControl());
        ASSERT_TRUE (after.waitForOutput ("Link ready after", runTimeoutMs)) << after.getOutput();
        const auto answer = command (home.control, "windows");
        ASSERT_TRUE (answer.isNotEmpty()) << after.getOutput();
        juce::String why;
        EXPECT_FALSE (KeptPatchesSeen::findBox (answer, screen, why).has_value()) << answer;
        EXPECT_FALSE (KeptPatchesSeen::titledWindowOnScreen (screen, KeptPatchesSeen::boxTitle));
        after.signal (SIGTERM);
        EXPECT_EQ (after.waitForExit (runTimeoutMs), 0) << after.getOutput();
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
    ScreenCheck screen;
};

TEST_F (ProgramQuit, ASignalKeepsTheHeldPatchInAFileAndTheNextStartSaysWhere)
{
    ProgramRun run (withControl());
    holdAnUnconfirmedEditInSlotB (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    const auto file = expectSlotBKept();

    // A start ended while its box stands has not told the musician: the next one tells again.
    {
        auto [telling, box] = startTelling ({ file });
        ASSERT_TRUE (box.has_value());
        EXPECT_TRUE (screen.isViewable (box->window)) << "the box went before the signal";
        telling->signal (SIGTERM);
        EXPECT_EQ (telling->waitForExit (runTimeoutMs), 0) << telling->getOutput();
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
    expectSlotBKept();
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
    const auto file = expectSlotBKept();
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
    EXPECT_TRUE (keptOnDisk().isEmpty()) << keptOnDisk()[0].getFullPathName();

    const auto records = home.folder.findChildFiles (juce::File::findFiles, true, "kept.json", juce::File::FollowSymlinks::no);
    ASSERT_EQ (records.size(), 1) << run.getOutput();
    EXPECT_LE (records[0].getSize(), limit);

    const auto record = juce::JSON::parse (records[0]);
    EXPECT_TRUE (record["notKept"].getArray() != nullptr && record["notKept"].getArray()->contains ("Slot B was not kept"))
        << records[0].loadFileAsString();

    // The box names no file, and says which slot was not kept.
    auto [next, box] = startTelling ({});
    ASSERT_TRUE (box.has_value());
    EXPECT_TRUE (box->says().contains ("Slot B was not kept")) << box->says();
    next->signal (SIGTERM);
    EXPECT_EQ (next->waitForExit (runTimeoutMs), 0) << next->getOutput();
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
    expectSlotBKept();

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
    expectSlotBKept();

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

    // Both read back as slot B's patch as each copy's model held it.
    const auto both = expectSlotBKeptFiles (2, {}, { home.control.getFullPathName(), otherControl.getFullPathName() });
    ASSERT_EQ (both.size(), 2);
    EXPECT_NE (both[0], both[1]);
    expectTheNextStartTellsIt (both);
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
    const auto file = expectSlotBKept (home.folder.getChildFile (GetParam().place));
    ASSERT_NE (file, juce::File());

    auto [next, box] = startTelling ({ file });
    EXPECT_TRUE (box.has_value());
    next->signal (SIGTERM);
    EXPECT_EQ (next->waitForExit (runTimeoutMs), 0) << next->getOutput();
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
    takeTheModel (home.control);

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

    const auto kept = keptOnDisk();
    ASSERT_EQ (kept.size(), 1) << run.getOutput();
    EXPECT_TRUE (kept[0].getFileName().contains ("slot A")) << kept[0].getFullPathName();
    EXPECT_EQ (KeptPatchesSeen::differenceFromModel (kept[0], modelFolder (home.control).getChildFile ("A.pch")), juce::String());
}

INSTANTIATE_TEST_SUITE_P (Keys, ProgramKeysAtTheQuitBox, ::testing::Values ("AtItsWindow", "ToTheFocus", "EscapeAtTheMainWindow"),
                          [] (const auto& p)
                          { return std::string (p.param); });
} // namespace
