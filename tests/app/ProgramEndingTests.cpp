#include "KeptPatchesSeen.h"
#include "ProgramRun.h"
#include "WindowManagerClose.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"
#include "standalone/QORProjectPatches.h"

#include <gtest/gtest.h>

#include <csignal>

/*  The real standalone program, driven through its window and its control
    folder, where only what it does may end it: a name or a path holding the
    words the framework logs as it kills a thread goes through File > Open and
    the lines the program logs, and the program runs on; its own stop of the
    link's thread past the while it gives it ends it with a status of its own,
    with the work kept; a quit waits for the link's thread with the window
    answering, and a second request then ends it at once.
*/
namespace
{
constexpr int runTimeoutMs = 120000;
constexpr int threadNotStoppedStatus = 5;

// A signal's quit is given 16 s before it ends whatever stands, and says so
// in these words; one that ends at once, as it must, ends well before (a
// loaded machine's slow end and the sanitizer's leak check included).
constexpr int signalledQuitEndsWithinMs = 12000;
const juce::String overdueEnding ("the signal's quit outlasted its while");

// The framework's own words, just before it kills a thread.
const juce::String frameworksWords ("!! killing thread by force !!");

/** Waits until the condition holds, looking every 50 ms and reading what the
    program printed meanwhile (a program whose output is not read stalls on
    it); false when the bound passed first.
*/
bool waitUntil (ProgramRun& run, const std::function<bool()>& condition, juce::uint32 timeoutMs = 60000)
{
    for (const auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        run.getOutput();

        if (condition())
            return true;

        juce::Thread::sleep (50);
    }

    return condition();
}

/** Hands one command to the control folder without waiting for its answer. */
void post (const juce::File& control, const juce::String& line)
{
    control.getChildFile ("reply").deleteFile();
    const auto part = control.getChildFile ("command.part");
    part.replaceWithText (line + "\n");
    part.moveFileTo (control.getChildFile ("command"));
}

/** Runs one command through the control folder; its answer (empty when none came). */
juce::String command (ProgramRun& run, const juce::File& control, const juce::String& line)
{
    post (control, line);
    const auto reply = control.getChildFile ("reply");

    if (! waitUntil (run, [&reply]
                     { return reply.existsAsFile() && reply.loadFileAsString().contains ("done"); }))
        return {};

    return reply.loadFileAsString().upToLastOccurrenceOf ("done", false, false).trim();
}

/** The visible windows of that name (a pattern), by id. */
juce::StringArray windowsNamed (const juce::String& name)
{
    return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", name }).trim());
}

bool windowShown (const juce::String& name)
{
    return ! windowsNamed (name).isEmpty();
}

/** Asks the window manager to close every box of that name (a pattern), as the musician would. */
void closeBoxes (WindowManagerStandIn& windowManager, const juce::String& name)
{
    for (const auto& id : windowsNamed (name))
        windowManager.askToClose ((unsigned long) id.getLargeIntValue());
}

// What a loaded machine's link may tell in the middle of a test, in front of what it waits for.
const juce::String linkTrouble ("^(Problem|Communication Lost)$");

class ProgramEnding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildModuleCatalogue();
        const auto why = ProgramRun::whyItCannotRun();
        ASSERT_TRUE (why.isEmpty()) << why;
        // A display a loaded machine's other tests crowd may refuse a
        // connection for a moment: asked again before the test gives up.
        for (int attempt = 0; attempt < 100 && ! windowManager->isConnected(); ++attempt)
        {
            windowManager.reset();
            juce::Thread::sleep (100);
            windowManager = std::make_unique<WindowManagerStandIn>();
        }

        ASSERT_TRUE (windowManager->isConnected());
        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (control.createDirectory());
    }

    void TearDown() override
    {
        home.deleteRecursively();
        control.deleteRecursively();
        models.deleteRecursively();
    }

    ProgramRun::Options options()
    {
        // The test's own patch files lie in the home folder before the start.
        patchesBefore = KeptPatchesSeen::patchFilesUnder (home);
        ProgramRun::Options o { { "--simulated-instrument" }, home };
        o.environment.set ("LUMIVOR_SIM_CONTROL", control.getFullPathName());
        return o;
    }

    juce::File settingsFile() const { return home.getChildFile (".config/Lumivor.settings"); }

    /** The names of the values the settings file holds. */
    juce::StringArray savedSettings() const
    {
        juce::StringArray names;

        if (const auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                names.add (value->getStringAttribute ("name"));

        return names;
    }

    void expectTheSettingsSaved() const
    {
        const auto saved = savedSettings();

        for (auto* name : { "filterState", "audioSetup", "windowX", "windowY" })
            EXPECT_TRUE (saved.contains (name)) << name << "\n"
                                                << settingsFile().loadFileAsString();
    }

    /** The program's own window. */
    static juce::String mainWindow() { return windowsNamed ("^Lumivor$")[0]; }

    /** The File menu opened by a click on its name in the menu bar (below
        the wrapper's own bar), and its second item, Open, taken by keys.
    */
    static void openTheFileMenusOpen (const juce::String& window)
    {
        xdotool ({ "key", "Escape" });
        const auto geometry = juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", window }));
        const auto x = geometry[1].fromFirstOccurrenceOf ("=", false, false).getIntValue();
        const auto y = geometry[2].fromFirstOccurrenceOf ("=", false, false).getIntValue();
        xdotool ({ "mousemove", juce::String (x + 4 + 24), juce::String (y + 30 + 12), "click", "1" });
        juce::Thread::sleep (300);
        xdotool ({ "key", "Down", "Down", "Return" });
    }

    /** File > Open through the window: the File menu's Open (asked again
        until the chooser stands, as the File menu's commands wait for the
        slots' reads), the chooser's list, which shows the one file of the home
        folder, Down and Return, and the slot box's Return (the slot in front, A).
    */
    void openThroughTheWindow (ProgramRun& run)
    {
        const auto window = mainWindow();
        ASSERT_TRUE (window.isNotEmpty()) << run.getOutput();

        juce::String chooser;
        ASSERT_TRUE (waitUntil (
            run, [&]
            {
                                    closeBoxes (*windowManager, linkTrouble);
                                    openTheFileMenusOpen (window);
                                    return waitUntil (run, [&]
                                                      {
                                                          chooser = command (run, control, "windows");
                                                          return chooser.contains ("button \"Open\""); },
                                                      5000); },
            120000))
            << chooser << "\n"
            << run.getOutput();

        // Into the list, above the chooser's own buttons, where no file stands.
        const auto open = juce::StringArray::fromTokens (chooser.fromFirstOccurrenceOf ("button \"Open\" ", false, false).upToFirstOccurrenceOf ("\n", false, false), false);
        xdotool ({ "mousemove", juce::String (open[0].getIntValue()), juce::String (open[1].getIntValue() - 90), "click", "1" });
        xdotool ({ "key", "Down", "Return" });

        ASSERT_TRUE (waitUntil (run, []
                                { return windowShown ("^New Patch$"); }))
            << command (run, control, "windows") << "\n"
            << run.getOutput();
        const auto slotBox = windowsNamed ("^New Patch$")[0];
        xdotool ({ "windowfocus", "--sync", slotBox });
        xdotool ({ "key", "--window", slotBox, "Return" });
        ASSERT_TRUE (waitUntil (run, []
                                { return ! windowShown ("^New Patch$"); }))
            << run.getOutput();
    }

    /** Slot B gets a module the silent instrument never confirms, until the link is given up. */
    void holdAnUnconfirmedEdit (ProgramRun& run, const juce::String& slot)
    {
        ASSERT_TRUE (command (run, control, "respond off").isNotEmpty());
        ASSERT_TRUE (command (run, control, "add-module " + slot).contains ("added")) << run.getOutput();
        ASSERT_TRUE (waitUntil (run, [this, &run, slot]
                                { return command (run, control, "held " + slot).contains ("never confirmed"); }))
            << run.getOutput();
        takeTheModel (run);
    }

    /** The slots' patches (and those set aside) as the program would keep them now, for the kept files to be held against. */
    void takeTheModel (ProgramRun& run)
    {
        ASSERT_TRUE (command (run, control, "model-files \"" + models.getFullPathName() + "\"").startsWith ("slot")) << run.getOutput();
    }

    /** The patch files the program kept under the home folder, as the musician finds them on disk. */
    juce::Array<juce::File> keptFiles() const
    {
        auto files = KeptPatchesSeen::patchFilesUnder (home);
        files.removeValuesIn (patchesBefore);
        return files;
    }

    /** One kept file, holding this patch with one module more than it, as
        the model held it (its file of "model-files").
    */
    void expectKept (const QORPatch& patch, const juce::String& name, const juce::String& modelFile)
    {
        const auto files = keptFiles();
        ASSERT_EQ (files.size(), 1) << home.getFullPathName();

        const auto read = readPatchFile (files[0]);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (read.patch->name, name);
        EXPECT_EQ (read.patch->polySection.modules.size(), patch.polySection.modules.size() + 1);
        EXPECT_EQ (KeptPatchesSeen::differenceFromModel (files[0], models.getChildFile (modelFile)), juce::String()) << files[0].getFullPathName();
    }

    std::unique_ptr<WindowManagerStandIn> windowManager = std::make_unique<WindowManagerStandIn>();
    juce::File home { juce::File::createTempFile ("lumivor-home") };
    juce::File control { juce::File::createTempFile ("lumivor-control") };
    juce::File models { juce::File::createTempFile ("lumivor-models") };
    juce::Array<juce::File> patchesBefore;
};

//==============================================================================
// A file that is no patch, named with the framework's words, opened through
// File > Open: the program tells it in its "Open" box, as any such file, and
// runs on until a signal ends it as always.
TEST_F (ProgramEnding, AFileNamedWithTheFrameworksWordsOpensLikeAnyOther)
{
    ASSERT_TRUE (home.getChildFile (frameworksWords + ".pch").replaceWithText ("not a patch\n"));

    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    openThroughTheWindow (run);

    ASSERT_TRUE (waitUntil (
        run, [this]
        {
            closeBoxes (*windowManager, linkTrouble);
            return windowShown ("^Open$"); },
        120000))
        << run.getOutput();
    EXPECT_FALSE (run.hasEnded()) << run.getOutput();
    EXPECT_EQ (command (run, control, "link"), "link up, ready") << run.getOutput();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectTheSettingsSaved();
}

// A patch opened from a file of that name holds the words as its own name;
// a module added while the instrument is silent holds it in the slot, and a
// load on the instrument's panel into that slot sets it aside, which the
// link's thread logs by name: the program tells it on the screen and runs
// on, and a signal keeps the patch set aside, under its name.
TEST_F (ProgramEnding, APatchNamedWithTheFrameworksWordsIsSetAsideAndKept)
{
    const auto patch = QORProjectPatches::make()[2];
    ASSERT_TRUE (savePatchFile (*patch, home.getChildFile (frameworksWords + ".pch")).isEmpty());

    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    openThroughTheWindow (run);
    ASSERT_TRUE (waitUntil (run, [this, &run]
                            { return command (run, control, "check").contains ("slot A equals the model"); }))
        << command (run, control, "check") << "\n"
        << run.getOutput();

    holdAnUnconfirmedEdit (run, "A");

    // The instrument back: the question about the held patch stands, and the
    // panel loads another patch into the slot under it.
    ASSERT_TRUE (command (run, control, "respond on").isNotEmpty());
    ASSERT_TRUE (waitUntil (run, [this, &run]
                            { return command (run, control, "held A").contains ("awaits the musician's choice"); }))
        << run.getOutput();
    ASSERT_TRUE (command (run, control, "panel load A 3").contains ("loaded")) << run.getOutput();

    ASSERT_TRUE (waitUntil (
        run, [this]
        {
            closeBoxes (*windowManager, linkTrouble);
            return windowShown ("^Slot A Loaded on the Instrument$"); },
        120000))
        << run.getOutput();
    EXPECT_FALSE (run.hasEnded()) << run.getOutput();
    EXPECT_TRUE (command (run, control, "link").startsWith ("link up")) << run.getOutput();
    takeTheModel (run);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    expectKept (*patch, frameworksWords, "set aside 1.pch");
    expectTheSettingsSaved();
}

// The control: the program's own stop of the link's thread (the link set up
// anew, on the message thread) while the thread's write stands past the
// while it is given ends the program with its own status, with slot B's
// unconfirmed edit kept and the settings saved by that ending itself.
TEST_F (ProgramEnding, ItsOwnStopOfTheLinksThreadPastItsWhileEndsItWithTheWorkKept)
{
    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    holdAnUnconfirmedEdit (run, "B");

    ASSERT_TRUE (command (run, control, "hold-write 60000").contains ("held 60000 ms"));
    ASSERT_TRUE (run.waitForOutput ("the link's write held 60000 ms", 30000)) << run.getOutput();
    settingsFile().deleteFile();
    post (control, "reconnect");

    EXPECT_EQ (run.waitForExit (runTimeoutMs), threadNotStoppedStatus) << run.getOutput();
    EXPECT_TRUE (run.getOutput().contains ("did not stop within the while it was given")) << run.getOutput();
    expectKept (*QORProjectPatches::make()[1], QORProjectPatches::make()[1]->name, "B.pch");
    expectTheSettingsSaved();
}
} // namespace

namespace
{
//==============================================================================
// The link's write stands past the while the program's threads are given
// when a quit comes (a signal, with slot B's edit never confirmed, or the
// close button): the window keeps answering and says in a box what the quit
// waits for, and a second request (a signal or a close) then ends the
// program at once, with the work kept and the settings saved.
struct Requests
{
    const char* name;
    bool firstBySignal, secondBySignal;
};

class ProgramQuitWaitingForTheLink : public ProgramEnding, public ::testing::WithParamInterface<Requests>
{
};

TEST_P (ProgramQuitWaitingForTheLink, AnswersAndASecondRequestEndsItAtOnce)
{
    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    if (GetParam().firstBySignal)
        holdAnUnconfirmedEdit (run, "B");

    ASSERT_TRUE (command (run, control, "hold-write 60000").contains ("held 60000 ms"));
    ASSERT_TRUE (run.waitForOutput ("the link's write held 60000 ms", 30000)) << run.getOutput();
    settingsFile().deleteFile();

    const auto window = mainWindow();
    ASSERT_TRUE (window.isNotEmpty());
    const auto request = [&] (bool bySignal)
    {
        if (bySignal)
            run.signal (SIGTERM);
        else
            windowManager->askToClose ((unsigned long) window.getLargeIntValue());
    };

    request (GetParam().firstBySignal);

    // A window that answers maps its box, drawn, while the write stands.
    ASSERT_TRUE (waitUntil (run, [&]
                            { return windowShown ("^Quit$") && command (run, control, "windows").contains ("\"Quit\" grid "); }))
        << run.getOutput();
    EXPECT_FALSE (command (run, control, "windows").contains ("\"Quit\" grid none"));

    request (GetParam().secondBySignal);

    // At the bound (20 s after the quit) the program would end with a status of its own.
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    EXPECT_FALSE (run.getOutput().contains ("did not stop within the while it was given")) << run.getOutput();

    if (GetParam().firstBySignal)
        expectKept (*QORProjectPatches::make()[1], QORProjectPatches::make()[1]->name, "B.pch");

    expectTheSettingsSaved();
}

INSTANTIATE_TEST_SUITE_P (Requests, ProgramQuitWaitingForTheLink,
                          ::testing::Values (Requests { "SignalThenSignal", true, true }, Requests { "SignalThenClose", true, false },
                                             Requests { "CloseThenClose", false, false }, Requests { "CloseThenSignal", false, true }),
                          [] (const auto& p)
                          { return std::string (p.param.name); });
} // namespace

namespace
{
//==============================================================================
// Slot A holds a module added while the instrument was silent; the boxes of
// the outage are closed, the close button's Quit box is given Return and
// Escape (the musician stays; each way a key can come), the instrument comes
// back and asks about slot A, and the close button waits for that question.
// A termination signal then keeps slot A and ends the program as soon as
// that is done, not at the bound a signal's quit is given.
class ProgramSignalledAfterTheQuitBox : public ProgramEnding, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ProgramSignalledAfterTheQuitBox, EndsOnceTheWorkIsKept)
{
    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    holdAnUnconfirmedEdit (run, "A");

    const auto boxes = []
    {
        juce::StringArray found;

        for (const auto& id : windowsNamed ("."))
            if (const auto name = xdotool ({ "getwindowname", id }).trim(); name.isNotEmpty() && name != "Lumivor")
                found.add (id);

        return found;
    };

    // The boxes of the outage, closed as a window manager closes them, until none came for a while.
    for (int quiet = 0; quiet < 20;)
    {
        const auto standing = boxes();
        quiet = standing.isEmpty() ? quiet + 1 : 0;

        for (const auto& box : standing)
            windowManager->askToClose ((unsigned long) box.getLargeIntValue());

        run.getOutput();
        juce::Thread::sleep (100);
    }

    const auto window = mainWindow();
    ASSERT_TRUE (windowManager->askToClose ((unsigned long) window.getLargeIntValue()));
    ASSERT_TRUE (waitUntil (run, []
                            { return windowShown ("^Quit$"); }))
        << run.getOutput();

    const auto quitBox = windowsNamed ("^Quit$")[0];
    xdotool ({ "windowfocus", "--sync", quitBox });
    const juce::String keys (GetParam());

    if (keys == "EscapeAtTheMainWindow")
    {
        // A window manager gives the focus back to the main window once the box went.
        xdotool ({ "key", "--window", quitBox, "Return" });
        waitUntil (run, []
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

    ASSERT_TRUE (waitUntil (run, []
                            { return ! windowShown ("^Quit$"); }))
        << run.getOutput();

    ASSERT_TRUE (command (run, control, "respond on").isNotEmpty());
    ASSERT_TRUE (waitUntil (run, []
                            { return windowShown ("^Patch in Slot A$"); }))
        << run.getOutput();
    ASSERT_TRUE (waitUntil (run, [&]
                            {
                                windowManager->askToClose ((unsigned long) window.getLargeIntValue());
                                return run.waitForOutput ("Quit: taken once the box standing is answered", 1000); }))
        << run.getOutput();

    // A close still on its way after the signal ends the program at once too;
    // only the while a signal's quit is given must not be what ends it.
    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (signalledQuitEndsWithinMs), 0) << run.getOutput();
    EXPECT_FALSE (run.getOutput().contains (overdueEnding)) << run.getOutput();

    const auto kept = keptFiles();
    ASSERT_EQ (kept.size(), 1) << home.getFullPathName();
    EXPECT_TRUE (kept[0].getFileName().contains ("slot A")) << kept[0].getFullPathName();
    const auto read = readPatchFile (kept[0]);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->polySection.modules.size(), QORProjectPatches::make()[0]->polySection.modules.size() + 1);
    EXPECT_EQ (KeptPatchesSeen::differenceFromModel (kept[0], models.getChildFile ("A.pch")), juce::String()) << kept[0].getFullPathName();
}
INSTANTIATE_TEST_SUITE_P (Keys, ProgramSignalledAfterTheQuitBox, ::testing::Values ("AtItsWindow", "ToTheFocus", "EscapeAtTheMainWindow"),
                          [] (const auto& p)
                          { return std::string (p.param); });
} // namespace

namespace
{
//==============================================================================
// A termination signal at each moment of a quit the musician began: slot A
// holds a module added while the instrument was silent; the close button's
// Quit box stands, or was just answered from the keyboard (Tab, Space,
// Return), or the instrument came back and its reads are in flight when the
// close comes, or the held patch's question stands behind the close, or was
// just answered by Tab and Space; a menu left open, with nothing held. The
// program ends at once, well before the bound a signal's quit is given, and
// a slot whose work the instrument may lack is kept in a file that holds its
// patch.
struct Moment
{
    const char* name;
    bool holdsSlotA;
};

class ProgramSignalledDuringAQuit : public ProgramEnding, public ::testing::WithParamInterface<Moment>
{
protected:
    /** The keys given to the box at its own window, as a window manager that focuses it delivers them. */
    static void keysAt (const juce::String& box, const juce::StringArray& keys)
    {
        xdotool ({ "windowfocus", "--sync", box });

        for (const auto& key : keys)
            xdotool ({ "key", "--window", box, key });
    }

    /** The boxes of the outage, closed as a window manager closes them, until none came for a while. */
    void closeTheOutagesBoxes (ProgramRun& run)
    {
        for (int quiet = 0; quiet < 20;)
        {
            juce::StringArray standing;

            for (const auto& id : windowsNamed ("."))
                if (const auto name = xdotool ({ "getwindowname", id }).trim(); name.isNotEmpty() && name != "Lumivor")
                    standing.add (id);

            quiet = standing.isEmpty() ? quiet + 1 : 0;

            for (const auto& box : standing)
                windowManager->askToClose ((unsigned long) box.getLargeIntValue());

            run.getOutput();
            juce::Thread::sleep (100);
        }
    }

    void closeTheWindow() { windowManager->askToClose ((unsigned long) mainWindow().getLargeIntValue()); }

    /** The Quit box of a close while the link is down, answered "Stay" from the keyboard. */
    void stayAtTheQuitBox (ProgramRun& run)
    {
        keysAt (windowsNamed ("^Quit$")[0], { "Tab", "space", "Return" });

        // What a loaded machine's link tells late comes in front of it: closed, and the box given Return again.
        ASSERT_TRUE (waitUntil (run, [this]
                                {
                                    closeBoxes (*windowManager, linkTrouble);

                                    if (const auto quit = windowsNamed ("^Quit$"); ! quit.isEmpty() && windowsNamed (linkTrouble).isEmpty())
                                        keysAt (quit[0], { "Return" });

                                    juce::Thread::sleep (500);
                                    return ! windowShown ("^Quit$"); }))
            << run.getOutput();
    }

    /** The instrument back, its question about slot A standing, and the close taken once it is answered. */
    void questionBehindTheClose (ProgramRun& run)
    {
        ASSERT_TRUE (command (run, control, "respond on").isNotEmpty());
        ASSERT_TRUE (waitUntil (run, []
                                { return windowShown ("^Patch in Slot A$"); }))
            << run.getOutput();
        ASSERT_TRUE (waitUntil (run, [&]
                                {
                                    closeTheWindow();
                                    return run.waitForOutput ("Quit: taken once the box standing is answered", 1000); }))
            << run.getOutput();
    }
};

TEST_P (ProgramSignalledDuringAQuit, EndsAtOnceWithTheWorkKept)
{
    const juce::String moment (GetParam().name);
    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    if (moment == "MenuOpen")
    {
        // The File menu, opened by a click on its name and left open.
        const auto geometry = juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", mainWindow() }));
        ASSERT_TRUE (waitUntil (run, [&]
                                {
                                    closeBoxes (*windowManager, linkTrouble);
                                    xdotool ({ "mousemove", juce::String (geometry[1].fromFirstOccurrenceOf ("=", false, false).getIntValue() + 28),
                                               juce::String (geometry[2].fromFirstOccurrenceOf ("=", false, false).getIntValue() + 42), "click", "1" });
                                    return waitUntil (run, [this, &run]
                                                      { return command (run, control, "windows").startsWith ("modal"); },
                                                      3000); }))
            << command (run, control, "windows");
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE (holdAnUnconfirmedEdit (run, "A"));
        closeTheOutagesBoxes (run);
        closeTheWindow();
        ASSERT_TRUE (waitUntil (run, []
                                { return windowShown ("^Quit$"); }))
            << run.getOutput();

        if (moment == "QuitBoxJustAnswered")
        {
            keysAt (windowsNamed ("^Quit$")[0], { "Tab", "space", "Return" });
        }
        else if (moment == "ReadsInFlightAtTheClose")
        {
            ASSERT_NO_FATAL_FAILURE (stayAtTheQuitBox (run));
            ASSERT_TRUE (command (run, control, "respond on").isNotEmpty());
            ASSERT_TRUE (waitUntil (run, [this, &run]
                                    { return command (run, control, "link").startsWith ("link up"); }))
                << run.getOutput();
            closeTheWindow();
        }
        else if (moment == "QuestionBehindTheClose")
        {
            ASSERT_NO_FATAL_FAILURE (stayAtTheQuitBox (run));
            ASSERT_NO_FATAL_FAILURE (questionBehindTheClose (run));
        }
        else if (moment == "QuestionJustAnsweredByKeys")
        {
            ASSERT_NO_FATAL_FAILURE (stayAtTheQuitBox (run));
            ASSERT_NO_FATAL_FAILURE (questionBehindTheClose (run));
            keysAt (windowsNamed ("^Patch in Slot A$")[0], { "Tab", "space" });
        }
    }

    // What the instrument lacks now, as the musician would be told it. (An
    // answer just given to the question may reach the instrument before the
    // signal, or be kept: either way the musician's patch is not lost.)
    const auto held = command (run, control, "held A");
    const auto mustKeep = GetParam().holdsSlotA;
    EXPECT_TRUE (! mustKeep || held.contains ("awaits") || held.contains ("never confirmed")) << held;

    run.signal (SIGTERM);

    EXPECT_EQ (run.waitForExit (signalledQuitEndsWithinMs), 0) << run.getOutput();
    EXPECT_FALSE (run.getOutput().contains (overdueEnding)) << run.getOutput();

    const auto kept = keptFiles();

    if (mustKeep)
        ASSERT_EQ (kept.size(), 1) << held << "\n"
                                   << run.getOutput();

    // Whatever was kept holds slot A's patch as the musician left it.
    for (const auto& file : kept)
    {
        EXPECT_TRUE (file.getFileName().contains ("slot A")) << file.getFullPathName();
        const auto read = readPatchFile (file);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (read.patch->polySection.modules.size(), QORProjectPatches::make()[0]->polySection.modules.size() + 1);
        EXPECT_EQ (KeptPatchesSeen::differenceFromModel (file, models.getChildFile ("A.pch")), juce::String()) << file.getFullPathName();
    }

    expectTheSettingsSaved();
}

INSTANTIATE_TEST_SUITE_P (Moments, ProgramSignalledDuringAQuit,
                          ::testing::Values (Moment { "QuitBoxStanding", true }, Moment { "QuitBoxJustAnswered", true },
                                             Moment { "ReadsInFlightAtTheClose", true }, Moment { "QuestionBehindTheClose", true },
                                             Moment { "QuestionJustAnsweredByKeys", false }, Moment { "MenuOpen", false }),
                          [] (const auto& p)
                          { return std::string (p.param.name); });
} // namespace

namespace
{
//==============================================================================
// A termination signal while the message queue is never empty, as on a
// loaded machine whose message thread falls behind what the timers, the
// repaints and the link post to it: slot A holds a module the silent
// instrument never confirmed, the queue is kept full, and the signal comes.
// The program takes it in the queue's order, not once the queue has emptied:
// it ends well before the bound a signal's quit is given, with slot A kept
// and the settings saved, whichever signal it was.
class ProgramSignalledWhileMessagesFlood : public ProgramEnding, public ::testing::WithParamInterface<int>
{
};

TEST_P (ProgramSignalledWhileMessagesFlood, TakesTheSignalAndEndsWithTheWorkKept)
{
    ProgramRun run (options());
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    ASSERT_NO_FATAL_FAILURE (holdAnUnconfirmedEdit (run, "A"));
    ASSERT_EQ (command (run, control, "flood-messages"), "the message queue is kept full") << run.getOutput();

    run.signal (GetParam());

    EXPECT_EQ (run.waitForExit (signalledQuitEndsWithinMs), 0) << run.getOutput();
    EXPECT_FALSE (run.getOutput().contains (overdueEnding)) << run.getOutput();
    expectKept (*QORProjectPatches::make()[0], QORProjectPatches::make()[0]->name, "A.pch");
    expectTheSettingsSaved();
}

INSTANTIATE_TEST_SUITE_P (Signals, ProgramSignalledWhileMessagesFlood, ::testing::Values (SIGTERM, SIGINT),
                          [] (const auto& p)
                          { return std::string (p.param == SIGTERM ? "SIGTERM" : "SIGINT"); });
} // namespace
