#include "ProgramRun.h"
#include "WindowManagerClose.h"

#include "catalogue/QORModuleCatalogue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/*  The real standalone program started on a damaged settings file, with the
    simulated instrument: what its "Settings" box says is what it did, at the
    moment the box stands (a new file written, the musician's alone, or none
    written and so told), and the quit holds to what was told.
*/
namespace
{
constexpr int runTimeoutMs = 120000;

struct Home
{
    Home() { folder.createDirectory(); }
    ~Home() { folder.deleteRecursively(); }

    juce::File settingsFile() const { return folder.getChildFile (".config/Lumivor.settings"); }

    /** The damaged files kept aside beside the settings file. */
    juce::Array<juce::File> keptAside() const
    {
        return settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "Lumivor.settings (damaged *)");
    }

    juce::File folder { juce::File::createTempFile ("lumivor-home") };
};

/** The umask of this process (and of a program started) while it stands. */
struct Umask
{
    explicit Umask (mode_t mask) : old (::umask (mask)) {}
    ~Umask() { ::umask (old); }

    mode_t old;
};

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

juce::StringArray windowsNamed (const juce::String& name)
{
    return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", name }).trim());
}

bool windowShown (const juce::String& name)
{
    return ! windowsNamed (name).isEmpty() && windowsNamed (name)[0].isNotEmpty();
}

mode_t modeOf (const juce::File& file)
{
    struct stat st
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &st) == 0 ? (mode_t) (st.st_mode & 07777) : (mode_t) 07777;
}

struct Damage
{
    const char* what;
    std::function<bool (const juce::File&)> make;
};

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> all {
        { "cut short", [] (const juce::File& file)
          {
              const juce::String whole ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"10\"/>\n</PROPERTIES>\n");
              return file.replaceWithText (whole.substring (0, whole.length() / 2));
          } },
        { "random bytes", [] (const juce::File& file)
          {
              juce::Random random (11);
              juce::MemoryBlock bytes (32768);

              for (size_t i = 0; i < bytes.getSize(); ++i)
                  bytes[i] = (char) random.nextInt (256);

              return file.replaceWithData (bytes.getData(), bytes.getSize());
          } },
        { "600 MB", [] (const juce::File& file)
          {
              // A hole: it takes no room on the disk.
              const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
              const auto made = fd >= 0 && ::ftruncate (fd, (off_t) 600 * 1024 * 1024) == 0;

              if (fd >= 0)
                  ::close (fd);

              return made;
          } },
    };

    return all;
}

class ProgramSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildModuleCatalogue();
        const auto why = ProgramRun::whyItCannotRun();
        ASSERT_TRUE (why.isEmpty()) << why;
    }
};

// While the box that tells of the damaged file stands, before any quit, the
// new file it speaks of is there, whole, and the musician's alone under a
// umask that would let anyone read and write it; the damaged one kept aside
// too. The quit then saves the session into it.
TEST_F (ProgramSettings, ADamagedFileIsReplacedAsTheBoxSaysByAFileTheMusiciansAlone)
{
    for (const auto& damage : damages())
    {
        SCOPED_TRACE (damage.what);
        Home home;
        ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (damage.make (home.settingsFile()));
        ASSERT_EQ (::chmod (home.settingsFile().getFullPathName().toRawUTF8(), 0666), 0);
        const auto size = home.settingsFile().getSize();

        std::unique_ptr<ProgramRun> run;

        {
            const Umask anyone (0);
            run = std::make_unique<ProgramRun> (ProgramRun::Options { { "--simulated-instrument" }, home.folder });
        }

        ASSERT_TRUE (waitUntil ([]
                                { return windowShown ("^Settings$"); }))
            << run->getOutput();
        EXPECT_TRUE (run->getOutput().contains ("saved in a new file")) << run->getOutput();

        const auto written = juce::parseXML (home.settingsFile());
        ASSERT_NE (written, nullptr) << run->getOutput();
        EXPECT_TRUE (written->hasTagName ("PROPERTIES"));
        EXPECT_EQ (modeOf (home.settingsFile()), 0600u);

        const auto aside = home.keptAside();
        ASSERT_EQ (aside.size(), 1);
        EXPECT_EQ (aside[0].getSize(), size);
        EXPECT_EQ (modeOf (aside[0]), 0600u);

        run->signal (SIGTERM);
        EXPECT_EQ (run->waitForExit (runTimeoutMs), 0) << run->getOutput();
        EXPECT_TRUE (home.settingsFile().loadFileAsString().contains ("filterState"));
        EXPECT_EQ (modeOf (home.settingsFile()), 0600u);
    }
}

// No new file can be written (a file-size limit: a full disk fails the same
// way): the box says so, and says the session's settings are not saved,
// which the quit then holds to: nothing is written, the damaged file stays
// aside as it was.
TEST_F (ProgramSettings, ADamagedFileNoNewFileCanReplaceIsToldAsItIs)
{
    Home home;
    ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (damages()[0].make (home.settingsFile()));
    juce::MemoryBlock damaged;
    ASSERT_TRUE (home.settingsFile().loadFileAsData (damaged));

    ProgramRun run ({ { "--simulated-instrument" }, home.folder, 16 });
    ASSERT_TRUE (run.waitForOutput ("Link ready after", runTimeoutMs)) << run.getOutput();
    ASSERT_TRUE (waitUntil ([]
                            { return windowShown ("^Settings$"); }))
        << run.getOutput();
    EXPECT_EQ (windowsNamed ("^Settings$").size(), 1);

    const auto told = run.lineStartingWith ("Settings: ");
    EXPECT_FALSE (told.contains ("saved in a new file")) << told;
    EXPECT_TRUE (told.contains ("could not be written") && told.contains ("File too large")
                 && told.endsWith ("the settings of this session are not saved"))
        << told;
    EXPECT_FALSE (home.settingsFile().exists());

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    EXPECT_FALSE (home.settingsFile().exists());

    const auto aside = home.keptAside();
    ASSERT_EQ (aside.size(), 1);
    juce::MemoryBlock kept;
    aside[0].loadFileAsData (kept);
    EXPECT_EQ (kept, damaged);
}
// The box that tells of the damaged file is answered each way a musician
// answers one: a click on its OK, Return at it, the window manager's close.
// It then goes from the screen, and the program runs on with its window.
TEST_F (ProgramSettings, TheBoxOfADamagedFileIsAnsweredByClickKeyAndClose)
{
    for (const juce::String way : { "click", "Return", "close" })
    {
        SCOPED_TRACE (way);
        Home home;
        ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (damages()[0].make (home.settingsFile()));

        WindowManagerStandIn windowManager;
        ASSERT_TRUE (windowManager.isConnected());
        ProgramRun run ({ { "--simulated-instrument" }, home.folder });
        ASSERT_TRUE (waitUntil ([]
                                { return windowShown ("^Settings$"); }))
            << run.getOutput();
        const auto box = windowsNamed ("^Settings$")[0];

        // Given again until the box goes: a window can take input only a
        // moment after it shows.
        const auto answered = waitUntil ([&]
                                         {
                                             if (way == "click")
                                             {
                                                 int x = 0, y = 0, width = 0, height = 0;

                                                 for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", box })))
                                                 {
                                                     const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
                                                     x = line.startsWith ("X=") ? value : x;
                                                     y = line.startsWith ("Y=") ? value : y;
                                                     width = line.startsWith ("WIDTH=") ? value : width;
                                                     height = line.startsWith ("HEIGHT=") ? value : height;
                                                 }

                                                 xdotool ({ "mousemove", juce::String (x + width / 2), juce::String (y + height - 24), "click", "1" });
                                             }
                                             else if (way == "Return")
                                             {
                                                 xdotool ({ "windowfocus", "--sync", box });
                                                 xdotool ({ "key", "--window", box, "Return" });
                                             }
                                             else
                                             {
                                                 windowManager.askToClose ((unsigned long) box.getLargeIntValue());
                                             }

                                             return waitUntil ([]
                                                               { return ! windowShown ("^Settings$"); },
                                                               1000); });
        EXPECT_TRUE (answered) << run.getOutput();

        EXPECT_FALSE (run.hasEnded()) << run.getOutput();
        EXPECT_TRUE (windowShown ("^Lumivor$"));

        run.signal (SIGTERM);
        EXPECT_EQ (run.waitForExit (runTimeoutMs), 0) << run.getOutput();
    }
}
} // namespace
