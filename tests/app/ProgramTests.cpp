#include "KeptPatchesSeen.h"
#include "ProgramRun.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"
#include "standalone/QORProjectPatches.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

/*  The real standalone program, started with the simulated instrument under
    the test's display: it connects, reads the instrument's four slots, and
    keeps them in the state the wrapper saves into its settings file on quit.
    Every run gets a home folder of its own, so the settings file is the
    test's.
*/
namespace
{
constexpr int runTimeoutMs = 120000;

const juce::StringArray withInstrument { "--simulated-instrument", "--quit-when-ready" };

struct Home
{
    Home() { folder.createDirectory(); }
    ~Home() { folder.deleteRecursively(); }

    juce::File settingsFile() const { return folder.getChildFile (".config/Lumivor.settings"); }

    juce::File folder { juce::File::createTempFile ("lumivor-home") };
};

/** The processor's state as the wrapper keeps it in the settings file. */
std::unique_ptr<juce::XmlElement> savedState (const juce::File& settingsFile)
{
    auto settings = juce::parseXML (settingsFile);

    if (settings == nullptr)
        return {};

    juce::String encoded;

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            encoded = value->getStringAttribute ("val");

    juce::MemoryBlock block;

    // The framework's binary form of XML: a magic number, the text's length, the text.
    if (! block.fromBase64Encoding (encoded) || block.getSize() < 8)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto magic = juce::ByteOrder::littleEndianInt (bytes);
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (magic != 0x21324356 || length == 0 || length > block.getSize() - 8)
        return {};

    return juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length));
}

juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

/** The module types of the poly area, in index order. */
juce::Array<int> polyTypes (const QORPatch& patch)
{
    juce::Array<int> types;

    for (int index = 1; index < 100; ++index)
        if (auto* m = patch.findModule (QORSectionLocation::poly, index))
            types.add (m->type);

    return types;
}

/** The four slots of the state hold the patches the program made for the instrument. */
void expectTheInstrumentsPatches (const juce::XmlElement& state)
{
    const auto made = QORProjectPatches::make();

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto letter = slotLetter (slot);
        SCOPED_TRACE (("slot " + letter).toStdString());

        EXPECT_EQ (state.getStringAttribute ("slot" + letter + "PatchName"), made[(size_t) slot]->name);

        const auto read = readPatchText (state.getStringAttribute ("slot" + letter + "Patch"), "saved");
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (polyTypes (*read.patch), polyTypes (*made[(size_t) slot]));
        EXPECT_GE (polyTypes (*read.patch).size(), 2);
    }
}

juce::String midiIdentifier (const juce::XmlElement& state, const char* child, const char* attribute)
{
    if (auto* configuration = state.getChildByName ("MIDI_CONFIGURATION"))
        if (auto* element = configuration->getChildByName (child))
            return element->getStringAttribute (attribute);

    return {};
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildModuleCatalogue();
        const auto why = ProgramRun::whyItCannotRun();
        ASSERT_TRUE (why.isEmpty()) << why;
    }

    /** Runs the program until it quits by itself once the link is ready. */
    static juce::String runUntilReady (const Home& home, long fileSizeLimit = -1)
    {
        ProgramRun run ({ withInstrument, home.folder, fileSizeLimit });
        EXPECT_TRUE (run.isStarted());
        EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
        return run.getOutput();
    }

    /** The settings a run that became ready and quit leaves, made by the
        first test that asks and copied into the home of the others.
    */
    void startFromSavedSettings()
    {
        static juce::MemoryBlock saved;

        if (saved.isEmpty())
        {
            runUntilReady (home);
            ASSERT_TRUE (home.settingsFile().loadFileAsData (saved));
            return;
        }

        ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (home.settingsFile().replaceWithData (saved.getData(), saved.getSize()));
    }

    Home home;
};

//==============================================================================
TEST_F (ProgramTest, ConnectsToTheSimulatedInstrumentAndSavesItsFourPatches)
{
    const auto output = runUntilReady (home);
    EXPECT_TRUE (output.contains ("Link: connecting to the simulated instrument")) << output;
    EXPECT_TRUE (output.contains ("Link ready after")) << output;
    EXPECT_FALSE (output.contains ("Instrument: ")) << output;

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr) << home.settingsFile().loadFileAsString();
    EXPECT_TRUE (state->hasTagName ("NMPatch"));
    expectTheInstrumentsPatches (*state);

    EXPECT_NE (state->getChildByName ("SYNTH_CONFIGURATION"), nullptr);
    EXPECT_TRUE (midiIdentifier (*state, "MIDI_INPUT", "MidiInputIdentifier").contains ("Simulated instrument"));
    EXPECT_TRUE (midiIdentifier (*state, "MIDI_OUTPUT", "MidiOutputIdentifier").contains ("Simulated instrument"));
}

TEST_F (ProgramTest, TheNextRunReopensTheSavedDevicesAndReconnects)
{
    runUntilReady (home);

    const auto output = runUntilReady (home);
    EXPECT_TRUE (output.contains ("Link: the restored state reopened the simulated instrument")) << output;
    EXPECT_TRUE (output.contains ("Link ready after")) << output;

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr);
    expectTheInstrumentsPatches (*state);
}

TEST_F (ProgramTest, AskedToQuitItSavesTheStateLikeTheCloseButton)
{
    ProgramRun run ({ { "--simulated-instrument" }, home.folder });
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr);
    expectTheInstrumentsPatches (*state);
}

TEST_F (ProgramTest, TwoRunsAtOnceBothConnect)
{
    ProgramRun first ({ withInstrument, home.folder });
    ProgramRun second ({ withInstrument, home.folder });

    EXPECT_EQ (first.waitForExit (runTimeoutMs), 0) << first.getOutput();
    EXPECT_EQ (second.waitForExit (runTimeoutMs), 0) << second.getOutput();
    EXPECT_TRUE (first.getOutput().contains ("Link ready after")) << first.getOutput();
    EXPECT_TRUE (second.getOutput().contains ("Link ready after")) << second.getOutput();

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr);
    expectTheInstrumentsPatches (*state);
}

TEST_F (ProgramTest, KeepsWorkingWhenItsSettingsFileCannotBeWritten)
{
    // A folder where the settings file should be: no one can write the file, root included.
    ASSERT_TRUE (home.settingsFile().createDirectory());

    const auto output = runUntilReady (home);
    EXPECT_TRUE (output.contains ("Link ready after")) << output;
    EXPECT_TRUE (home.settingsFile().isDirectory());
}

TEST_F (ProgramTest, KeepsWorkingWhenNoFileMayGrow)
{
    // Writing past the file-size limit must fail as a write, not end the
    // program, and the musician is told the settings were not saved.
    const auto output = runUntilReady (home, 0);
    EXPECT_TRUE (output.contains ("Link ready after")) << output;
    EXPECT_TRUE (output.contains ("Settings: ") && output.contains ("could not be written")) << output;
    EXPECT_EQ (home.settingsFile().getSize(), 0);
}

TEST_F (ProgramTest, ASettingsFolderThatMayNotBeWrittenIsTold)
{
    runUntilReady (home);
    const auto folder = home.settingsFile().getParentDirectory();
    juce::MemoryBlock before;
    home.settingsFile().loadFileAsData (before);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    const auto output = runUntilReady (home);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_TRUE (output.contains ("restored state reopened the simulated instrument")) << output;
    EXPECT_TRUE (output.contains ("Settings: ") && output.contains ("may not be written")) << output;

    juce::MemoryBlock after;
    home.settingsFile().loadFileAsData (after);
    EXPECT_EQ (after, before);
}
} // namespace

namespace
{
// A damaged settings file is kept aside as it is, under a name of its own
// that the program tells, and the session's settings are written whole in its
// place: the next start reads them without a word.
TEST_F (ProgramTest, ADamagedSettingsFileIsKeptAsideAndAWholeOneWritten)
{
    // The framework's XML parser would loop for ever on this one.
    const juce::MemoryBlock damaged ("<PROPERTIES><?x?>y</PROPERTIES>", 31);
    ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithData (damaged.getData(), damaged.getSize()));

    const auto output = runUntilReady (home);
    EXPECT_TRUE (output.contains ("Link ready after")) << output;
    EXPECT_TRUE (output.contains ("Settings: ") && output.contains ("is damaged")) << output;

    const auto aside = home.settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "Lumivor.settings (damaged *)");
    ASSERT_EQ (aside.size(), 1) << output;
    EXPECT_TRUE (output.contains ("kept as \"" + aside[0].getFileName() + "\"")) << output;

    juce::MemoryBlock kept;
    aside[0].loadFileAsData (kept);
    EXPECT_EQ (kept, damaged);

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr) << home.settingsFile().loadFileAsString();
    expectTheInstrumentsPatches (*state);

    const auto next = runUntilReady (home);
    EXPECT_TRUE (next.contains ("restored state reopened the simulated instrument")) << next;
    EXPECT_FALSE (next.contains ("Settings: ")) << next;
}

// A quit that can write only part of the settings file (a file-size limit
// under its size; a full disk fails the same way) leaves the file as it was,
// and says so.
TEST_F (ProgramTest, ASettingsFileThatCannotBeWrittenWholeIsLeftAsItWasAndSaidToBe)
{
    // The window's place is not in the file: the session has something to write.
    startFromSavedSettings();
    auto lines = juce::StringArray::fromLines (home.settingsFile().loadFileAsString());
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].contains ("name=\"windowX\""))
            lines.remove (i);

    ASSERT_TRUE (home.settingsFile().replaceWithText (lines.joinIntoString ("\n")));
    juce::MemoryBlock before;
    ASSERT_TRUE (home.settingsFile().loadFileAsData (before));
    ASSERT_GT (before.getSize(), 1000u);

    const auto output = runUntilReady (home, 1000);
    EXPECT_TRUE (output.contains ("restored state reopened the simulated instrument")) << output;
    EXPECT_TRUE (output.contains ("Settings: ") && output.contains ("could not be written") && output.contains ("writing failed after 1000 of"))
        << output;

    juce::MemoryBlock after;
    home.settingsFile().loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (home.settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

// A record of kept patches nested 250,000 deep, under its size bound, beside
// the settings file: the program starts all the same and names it in the box.
TEST_F (ProgramTest, ARecordOfKeptPatchesNestedDeepIsNamedAndTheProgramStarts)
{
    const auto ending = home.settingsFile().getSiblingFile ("Lumivor kept patches").getChildFile ("2026-12-17 10-00-00");
    ASSERT_TRUE (ending.createDirectory());
    ASSERT_EQ (::chmod (ending.getFullPathName().toRawUTF8(), 0700), 0);
    const std::string nested (250000, '[');
    ASSERT_TRUE (ending.getChildFile ("kept.json").replaceWithData (nested.data(), nested.size()));

    const auto control = home.folder.getChildFile ("control");
    ASSERT_TRUE (control.createDirectory());
    ProgramRun::Options options { { "--simulated-instrument" }, home.folder };
    options.environment.set ("LUMIVOR_SIM_CONTROL", control.getFullPathName());
    ProgramRun run (options);
    EXPECT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    // The box stands on the screen, mapped and drawn, and names the record it could not read.
    ScreenCheck screen;
    juce::String why;
    const auto box = KeptPatchesSeen::waitForBox ([&control]
                                                  { return askControl (control, "windows"); },
                                                  screen, runTimeoutMs, why, [&run]
                                                  { return run.hasEnded(); });
    ASSERT_TRUE (box.has_value()) << "no \"Kept Patches\" box on the screen: " << why << "\n"
                                  << run.getOutput();
    EXPECT_TRUE (box->says().contains (wordsOf (ending.getChildFile ("kept.json").getFullPathName()))) << box->says();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
}

TEST_F (ProgramTest, AReadOnlySettingsFileIsReadAndLeftAsItIs)
{
    runUntilReady (home);
    const auto path = home.settingsFile().getFullPathName();
    ASSERT_EQ (::chmod (path.toRawUTF8(), 0444), 0);
    juce::MemoryBlock before;
    home.settingsFile().loadFileAsData (before);

    const auto output = runUntilReady (home);
    EXPECT_TRUE (output.contains ("restored state reopened the simulated instrument")) << output;
    EXPECT_TRUE (output.contains ("may not be written")) << output;

    juce::MemoryBlock after;
    home.settingsFile().loadFileAsData (after);
    EXPECT_EQ (after, before);
    struct stat st
    {
    };
    ASSERT_EQ (::stat (path.toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0444u);
}
} // namespace

namespace
{
int visibleWindows()
{
    return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" }).trim()).size();
}

bool waitUntil (const std::function<bool()>& condition, juce::uint32 timeoutMs)
{
    for (const auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (20);
    }

    return condition();
}

/** Where a window is on the display. */
struct Bounds
{
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
};

/** Where the first visible window of this name is (empty when there is none). */
Bounds windowBounds (const juce::String& name)
{
    const auto window = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", name }).trim())[0];
    Bounds bounds;

    if (window.isEmpty())
        return bounds;

    for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", window })))
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();

        for (auto [key, field] : { std::pair { "X=", &bounds.x }, { "Y=", &bounds.y }, { "WIDTH=", &bounds.width }, { "HEIGHT=", &bounds.height } })
            if (line.startsWith (key))
                *field = value;
    }

    return bounds;
}

/** Clicks until the number of visible windows becomes what it should (a menu opened or closed). */
bool clickUntilWindows (const juce::StringArray& move, const std::function<bool (int)>& counted)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        juce::StringArray arguments (move);
        arguments.addArray ({ "click", "1" });
        xdotool (arguments);

        if (waitUntil ([&counted]
                       { return counted (visibleWindows()); },
                       2000))
            return true;
    }

    return false;
}

TEST_F (ProgramTest, ResetToDefaultStateThenQuitEndsCleanly)
{
    ProgramRun run ({ { "--simulated-instrument" }, home.folder });
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    const auto window = windowBounds ("Lumivor");
    ASSERT_FALSE (window.isEmpty());
    const auto left = window.x, top = window.y;

    // The wrapper's "Options" button at the left of its title bar opens a menu
    // at the pointer; "Reset to default state" is its last item. The window and
    // the menu take clicks only a moment after they show.
    const auto before = visibleWindows();
    ASSERT_TRUE (clickUntilWindows ({ "mousemove", juce::String (left + 30), juce::String (top + 12) },
                                    [before] (int n)
                                    { return n > before; }));
    xdotool ({ "mousemove_relative", "60", "96" });
    ASSERT_TRUE (clickUntilWindows ({ "mousemove_relative", "0", "0" }, [before] (int n)
                                    { return n == before; }));

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();

    // Saved on quit: the new processor's state, which holds no slot patches.
    const auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->getStringAttribute ("slotAPatch").isEmpty());
    EXPECT_TRUE (state->getStringAttribute ("slotAPatchName").isEmpty());
}

TEST_F (ProgramTest, SettingsThatCannotBeSavedAreToldInABoxBeforeTheProgramEnds)
{
    // No file may grow: nothing at the start can tell, and the state saved on
    // closing is lost.
    ProgramRun run ({ { "--simulated-instrument" }, home.folder, 0 });
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();

    // The close button at the right of the window's title bar.
    const auto window = windowBounds ("Lumivor");
    ASSERT_FALSE (window.isEmpty());
    const auto before = visibleWindows();
    const auto boxShown = clickUntilWindows ({ "mousemove", juce::String (window.x + window.width - 12), juce::String (window.y + 12) },
                                             [before] (int n)
                                             { return n > before; });
    const auto box = windowBounds ("^Settings$");
    juce::ChildProcess picture;
    picture.start (juce::StringArray { "import", "-window", "root",
                                       juce::File::getSpecialLocation (juce::File::tempDirectory)
                                           .getChildFile ("lumivor-settings-not-saved.png")
                                           .getFullPathName() });
    picture.waitForProcessToFinish (10000);

    EXPECT_TRUE (boxShown) << run.getOutput();
    EXPECT_FALSE (box.isEmpty());
    EXPECT_TRUE (run.getOutput().contains ("could not be written")) << run.getOutput();

    // Its "OK" button, at the bottom of the box, lets the program end.
    if (! box.isEmpty())
        clickUntilWindows ({ "mousemove", juce::String (box.x + box.width / 2), juce::String (box.y + box.height - 24) },
                           [before] (int n)
                           { return n < before + 1; });

    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
}
} // namespace

namespace
{
//==============================================================================
// The program's own exit statuses: no display to open its window on, and the
// display lost under it.
constexpr int noDisplayStatus = 3;
constexpr int displayLostStatus = 4;

/** A display number no server takes (no socket, no lock). */
juce::String displayWithNoServer()
{
    for (int number = 950;; ++number)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists() && ! juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            return ":" + juce::String (number);
}

struct MissingDisplay
{
    const char* name;
    std::function<void (ProgramRun::Options&)> set;
};

class ProgramWithoutADisplay : public ProgramTest, public ::testing::WithParamInterface<MissingDisplay>
{
};

// It says so on its standard error, ends with a status of its own, and leaves
// the settings as they were.
TEST_P (ProgramWithoutADisplay, SaysSoAndEndsWithItsOwnStatus)
{
    // With no display named, the X library reaches for :0.
    if (juce::File ("/tmp/.X11-unix/X0").exists())
        if (juce::String (GetParam().name) == "NotSet" || juce::String (GetParam().name) == "Empty")
            GTEST_SKIP() << "a display :0 runs here";

    startFromSavedSettings();
    juce::MemoryBlock before;
    ASSERT_TRUE (home.settingsFile().loadFileAsData (before));

    ProgramRun::Options options { withInstrument, home.folder };
    options.errorsApart = true;
    GetParam().set (options);
    ProgramRun run (options);

    EXPECT_EQ (run.waitForExit (runTimeoutMs), noDisplayStatus) << run.getOutput() << run.getErrors();
    EXPECT_TRUE (run.getErrors().contains ("Display: ") && run.getErrors().contains ("the program needs one for its window and ends"))
        << run.getErrors();
    EXPECT_FALSE (run.getOutput().contains ("Link")) << run.getOutput();

    juce::MemoryBlock after;
    home.settingsFile().loadFileAsData (after);
    EXPECT_EQ (after, before);
}

INSTANTIATE_TEST_SUITE_P (Displays, ProgramWithoutADisplay,
                          ::testing::Values (MissingDisplay { "NotSet", [] (ProgramRun::Options& o)
                                                              { o.unset.add ("DISPLAY"); } },
                                             MissingDisplay { "Empty", [] (ProgramRun::Options& o)
                                                              { o.environment.set ("DISPLAY", ""); } },
                                             MissingDisplay { "NoServer", [] (ProgramRun::Options& o)
                                                              { o.environment.set ("DISPLAY", displayWithNoServer()); } },
                                             MissingDisplay { "NotADisplayName", [] (ProgramRun::Options& o)
                                                              { o.environment.set ("DISPLAY", "no display here"); } }),
                          [] (const auto& p)
                          { return std::string (p.param.name); });

// The display's server ends at moments spread over the start (before the
// display opens, while the framework opens it, while the window is made and
// the link connects): each start ends as having no display or as having lost
// it, never by a signal, says so on its standard error, and the settings
// still hold the instrument's four patches.
class ProgramLosingItsDisplay : public ProgramTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (ProgramLosingItsDisplay, DuringTheStartEndsWithItsOwnStatus)
{
    startFromSavedSettings();

    PrivateDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty()) << "no display number of its own could be had";

    ProgramRun::Options options { { "--simulated-instrument" }, home.folder };
    options.environment.set ("DISPLAY", display.getName());
    options.errorsApart = true;
    ProgramRun run (options);
    juce::Thread::sleep (GetParam());
    display.kill();

    const auto status = run.waitForExit (runTimeoutMs);
    EXPECT_TRUE (status == noDisplayStatus || status == displayLostStatus) << status << "\n"
                                                                           << run.getOutput() << run.getErrors();
    EXPECT_TRUE (run.getErrors().contains ("Display: ")) << run.getErrors();

    auto state = savedState (home.settingsFile());
    ASSERT_NE (state, nullptr) << home.settingsFile().loadFileAsString();
    expectTheInstrumentsPatches (*state);
}

INSTANTIATE_TEST_SUITE_P (AfterMilliseconds, ProgramLosingItsDisplay, ::testing::Values (0, 25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 400, 600, 1000));
} // namespace
