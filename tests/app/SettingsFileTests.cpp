/*  The standalone program's settings file under bad input: a folder, a FIFO
    or device, a file or folder that may not be read or written are left
    exactly as they are and said to be so; damaged files of every kind and
    shapes far beyond what the program writes are kept aside as they are, said
    to be so, and a whole file is written in their place; good files are read
    and saved, and a save that falls short leaves the file as it was.
*/
#include "AppTestHelpers.h"

#include "app/QORSettingsFile.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder()
    {
        ::chmod (file.getFullPathName().toRawUTF8(), 0644);
        folder.deleteRecursively();
    }

    juce::File folder { juce::File::createTempFile ("settings") };
    juce::File file = folder.getChildFile ("Lumivor.settings");
};

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Lumivor";
    o.millisecondsBeforeSaving = -1;
    return o;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

mode_t modeOf (const juce::File& file)
{
    struct stat st
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &st);
    return st.st_mode & 07777;
}

/** Opens the file, changes a value, saves and closes, as a session does;
    what the start said. Where given: the value "kept" as read, what the save
    said, and where a damaged file was kept aside.
*/
juce::String runSession (const juce::File& file, juce::String* valueSeen = nullptr, juce::String* saved = nullptr,
                         juce::File* setAside = nullptr)
{
    auto opened = QORSettingsFile::open (file, options());
    EXPECT_NE (opened.settings, nullptr);

    if (valueSeen != nullptr)
        *valueSeen = opened.settings->getValue ("kept");

    if (setAside != nullptr)
        *setAside = opened.setAside;

    opened.settings->setValue ("windowX", 123);
    const auto problem = QORSettingsFile::save (*opened.settings, opened.notWritten);

    if (saved != nullptr)
        *saved = problem;

    return opened.problem;
}

/** The file was kept aside as it was, said so, and a whole file written in its place. */
void expectKeptAsideAndWrittenWhole (const juce::File& file, const juce::MemoryBlock& before, const char* what)
{
    juce::String saved;
    juce::File aside;
    const auto problem = runSession (file, nullptr, &saved, &aside);

    EXPECT_TRUE (problem.contains ("is damaged") || problem.contains ("is too large")) << what << ": " << problem;
    EXPECT_TRUE (aside.existsAsFile()) << what;
    EXPECT_TRUE (problem.contains (aside.getFileName())) << what << ": " << problem;
    EXPECT_EQ (aside.getParentDirectory(), file.getParentDirectory()) << what;
    EXPECT_EQ (bytesOf (aside), before) << what;
    EXPECT_EQ (saved, "") << what;

    // What this session set is in the new file, which reads back without a word.
    juce::String again;
    EXPECT_EQ (runSession (file, nullptr, &again), "") << what;
    EXPECT_TRUE (file.loadFileAsString().contains ("windowX")) << what;
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*damaged*").size(), 1) << what;
}

juce::String settingsText (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

juce::String stateValue (const juce::MemoryBlock& block)
{
    return "  <VALUE name=\"filterState\" val=\"" + block.toBase64Encoding() + "\"/>\n";
}

juce::MemoryBlock wrapped (const std::string& text)
{
    juce::MemoryBlock block;
    const juce::uint32 header[] = { 0x21324356, (juce::uint32) text.size() };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size() + 1);
    return block;
}

//==============================================================================
TEST (SettingsFile, AMissingFileIsMadeAndAGoodOneReadAndSaved)
{
    Folder f;
    EXPECT_TRUE (runSession (f.file).isEmpty());
    ASSERT_TRUE (f.file.existsAsFile());

    const auto state = apptest::makeState ({ "text", "name" }, nullptr, false, {}, {});
    ASSERT_TRUE (f.file.replaceWithText (settingsText ("  <VALUE name=\"kept\" val=\"yes\"/>\n" + stateValue (state))));
    juce::String seen;
    EXPECT_TRUE (runSession (f.file, &seen).isEmpty());
    EXPECT_EQ (seen, "yes");
    EXPECT_TRUE (f.file.loadFileAsString().contains ("windowX"));
}

TEST (SettingsFile, AFileThatMayNotBeReadOrWrittenIsLeftAsItIs)
{
    struct Case
    {
        const char* what;
        mode_t mode;
        const char* problem;
        bool read;
    };

    for (const auto& c : { Case { "no permissions", 0000, "may not be read", false },
                           Case { "read-only", 0444, "may not be written", true } })
    {
        Folder f;
        ASSERT_TRUE (f.file.replaceWithText (settingsText ("  <VALUE name=\"kept\" val=\"yes\"/>\n")));
        ASSERT_EQ (::chmod (f.file.getFullPathName().toRawUTF8(), c.mode), 0);
        const auto before = bytesOf (f.file);

        juce::String seen;
        const auto problem = runSession (f.file, &seen);

        EXPECT_TRUE (problem.contains (c.problem)) << c.what << ": " << problem;
        EXPECT_EQ (seen, c.read ? "yes" : "") << c.what;
        EXPECT_EQ (bytesOf (f.file), before) << c.what;
        EXPECT_EQ (modeOf (f.file), c.mode) << c.what;
    }
}

TEST (SettingsFile, AFolderInItsPlaceStaysAFolder)
{
    Folder f;
    ASSERT_TRUE (f.file.createDirectory());
    EXPECT_TRUE (runSession (f.file).contains ("is a folder"));
    EXPECT_TRUE (f.file.isDirectory());
}

TEST (SettingsFile, ADamagedFileIsKeptAsideUnparsedAndAWholeOneWritten)
{
    std::string deep, deeper;

    for (int i = 0; i < 10000; ++i)
        deep += "<a>";

    for (int i = 0; i < 250000; ++i)
        deeper += "<a>";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "processing instruction before text", juce::MemoryBlock ("<PROPERTIES><?x?>y</PROPERTIES>", 31) },
        { "invalid UTF-8", juce::MemoryBlock ("<PROPERTIES><VALUE name=\"\xf0\x9f\xf0\xf0\xf0\"/></PROPERTIES>", 40) },
        { "nested 10000 deep", juce::MemoryBlock (("<PROPERTIES>" + deep).data(), deep.size() + 12) },
        { "nested 250000 deep", juce::MemoryBlock (("<PROPERTIES>" + deeper).data(), deeper.size() + 12) },
        { "cut short", juce::MemoryBlock ("<PROPERTIES><VALUE name=\"a\" val=\"", 33) },
        { "another root", juce::MemoryBlock ("<OTHER/>", 8) },
        { "the framework's binary form", juce::MemoryBlock ("PROP\xff\xff\xff\x7f", 8) },
    };

    const std::vector<std::pair<const char*, juce::String>> texts {
        { "a value the framework would parse and hang on",
          settingsText ("  <VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x?&gt;y&lt;/a&gt;\"/>\n") },
        { "a damaged processor state", settingsText (stateValue (wrapped ("<NMPatch><?x?>y</NMPatch>"))) },
        { "a processor state announcing more than it holds",
          settingsText ("  <VALUE name=\"filterState\" val=\"2000000000.AAAA\"/>\n") },
        { "a processor state of no number", settingsText ("  <VALUE name=\"filterState\" val=\"-5.AAAA\"/>\n") },
    };

    for (const auto& [what, bytes] : cases)
    {
        Folder f;
        ASSERT_TRUE (f.file.replaceWithData (bytes.getData(), bytes.getSize()));
        expectKeptAsideAndWrittenWhole (f.file, bytes, what);
    }

    for (const auto& [what, text] : texts)
    {
        Folder f;
        ASSERT_TRUE (f.file.replaceWithText (text));
        expectKeptAsideAndWrittenWhole (f.file, bytesOf (f.file), what);
    }
}

TEST (SettingsFile, ShapesFarBeyondWhatTheProgramWritesAreKeptAsideUnchanged)
{
    // Each one the framework's settings file reads (and saves again) in time
    // growing with the square of its size.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "80000 values", apptest::repeated ("  <VALUE name=\"v#\" val=\"1\"/>\n", 80000) },
        { "a value of 200000 entities", "  <VALUE name=\"v\" val=\"" + apptest::repeated ("&amp;", 200000) + "\"/>\n" },
        { "values each of entities within what one may hold, many together",
          apptest::repeated ("  <VALUE name=\"v#\" val=\"" + apptest::repeated ("&amp;", 1500) + "\"/>\n", 12) },
        { "entities after a long value",
          "  <VALUE name=\"v\" val=\"" + std::string (1 << 20, 'x') + apptest::repeated ("&amp;", 100) + "\"/>\n" },
        { "a value of XML whose attribute holds 200000 entities",
          "  <VALUE name=\"audioSetup\" val=\"&lt;a b=&quot;" + apptest::repeated ("&amp;amp;", 200000) + "&quot;/&gt;\"/>\n" },
        { "a value of XML of 100000 attributes",
          "  <VALUE name=\"audioSetup\"><a" + apptest::repeated (" a#=\"\"", 100000) + "/></VALUE>\n" },
    };

    for (const auto& [what, values] : cases)
    {
        Folder f;
        ASSERT_TRUE (f.file.replaceWithText (settingsText (values)));
        expectKeptAsideAndWrittenWhole (f.file, bytesOf (f.file), what);
    }
}

TEST (SettingsFile, TheProgramsLargestStateIsKept)
{
    Folder f;
    const auto state = apptest::makeState (apptest::largestSlotTexts ("\""), nullptr, true, "in", "out");
    ASSERT_TRUE (f.file.replaceWithText (settingsText (stateValue (state))));

    EXPECT_EQ (runSession (f.file), "");

    // Saved by the session with its own value, and the state as it was.
    const auto saved = f.file.loadFileAsString();
    EXPECT_TRUE (saved.contains ("windowX"));
    EXPECT_TRUE (saved.contains (stateValue (state).trim()));
}

TEST (SettingsFile, AFifoOrDeviceIsRefusedWithoutWaiting)
{
    struct Case
    {
        const char* what;
        bool linked;
        const char* target;
    };

    for (const auto& c : { Case { "a FIFO", false, nullptr }, Case { "a link to a FIFO", true, nullptr },
                           Case { "a link to a device", true, "/dev/zero" } })
    {
        Folder f;
        const auto fifo = f.folder.getChildFile ("fifo");
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
        const auto target = c.target != nullptr ? juce::String (c.target) : fifo.getFullPathName();

        if (c.linked)
            ASSERT_EQ (::symlink (target.toRawUTF8(), f.file.getFullPathName().toRawUTF8()), 0);
        else
            ASSERT_EQ (::rename (fifo.getFullPathName().toRawUTF8(), f.file.getFullPathName().toRawUTF8()), 0);

        const auto opening = c.linked && c.target == nullptr ? fifo : f.file;
        auto session = std::async (std::launch::async, [&f]
                                   { return runSession (f.file); });

        // Bounded only so that a reader waiting on the FIFO fails the test
        // instead of hanging it: opening it to write lets each open go on.
        if (session.wait_for (std::chrono::minutes (1)) != std::future_status::ready)
        {
            ADD_FAILURE() << c.what << ": opening the settings waits for a writer";

            while (session.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
                if (const auto fd = ::open (opening.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
        }

        const auto problem = session.get();
        EXPECT_TRUE (problem.contains ("is not a regular file")) << c.what << ": " << problem;

        struct stat st
        {
        };
        ASSERT_EQ (::lstat (f.file.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_EQ (S_ISLNK (st.st_mode), c.linked) << c.what;
        EXPECT_TRUE (c.linked || S_ISFIFO (st.st_mode)) << c.what;
    }
}

TEST (SettingsFile, AFolderThatMayNotBeWrittenIsTold)
{
    for (const auto exists : { true, false })
    {
        Folder f;

        if (exists)
        {
            ASSERT_TRUE (f.file.replaceWithText (settingsText ("  <VALUE name=\"kept\" val=\"yes\"/>\n")));
        }

        const auto before = exists ? bytesOf (f.file) : juce::MemoryBlock();
        ASSERT_EQ (::chmod (f.folder.getFullPathName().toRawUTF8(), 0555), 0);

        juce::String seen;
        const auto problem = runSession (f.file, &seen);
        ::chmod (f.folder.getFullPathName().toRawUTF8(), 0755);

        EXPECT_TRUE (problem.contains ("may not be written") && problem.contains ("not saved")) << exists << ": " << problem;
        EXPECT_EQ (seen, exists ? "yes" : "");
        ASSERT_EQ (f.file.existsAsFile(), exists);

        if (exists)
        {
            EXPECT_EQ (bytesOf (f.file), before);
        }
    }
}
} // namespace

namespace
{
// A damaged file whose place may not be written cannot be kept aside: it stays
// as it is, is never written, and every save says why.
TEST (SettingsFile, ADamagedFileThatCannotBeKeptAsideIsLeftAsItIs)
{
    Folder f;
    const juce::MemoryBlock damaged ("<PROPERTIES><?x?>y</PROPERTIES>", 31);
    ASSERT_TRUE (f.file.replaceWithData (damaged.getData(), damaged.getSize()));
    ASSERT_EQ (::chmod (f.folder.getFullPathName().toRawUTF8(), 0555), 0);

    juce::String saved;
    juce::File aside;
    const auto problem = runSession (f.file, nullptr, &saved, &aside);
    ::chmod (f.folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (aside, juce::File());
    EXPECT_TRUE (problem.contains ("is damaged") && problem.contains ("could not be kept aside")) << problem;
    EXPECT_TRUE (saved.contains ("leaves the file as it is")) << saved;
    EXPECT_EQ (bytesOf (f.file), damaged);
}

/** A soft file-size limit for this process while it stands (SIGXFSZ ignored, so a write past it fails). */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &old);
        rlimit r = old;
        r.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &r);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

    rlimit old {};
    void (*oldHandler) (int) = nullptr;
};

// A save that can write only part of the file (a file-size limit; a full disk
// fails the same way) leaves the file as it was and says why; the next save
// with room writes it whole.
TEST (SettingsFile, ASaveThatFallsShortLeavesTheFileAsItWasAndSaysSo)
{
    Folder f;
    ASSERT_TRUE (f.file.replaceWithText (settingsText ("  <VALUE name=\"kept\" val=\"" + juce::String::repeatedString ("x", 6000) + "\"/>\n")));
    const auto before = bytesOf (f.file);

    auto opened = QORSettingsFile::open (f.file, options());
    ASSERT_EQ (opened.problem, "");
    opened.settings->setValue ("windowX", 123);

    juce::String problem;

    {
        const FileSizeLimit limit (1000);
        problem = QORSettingsFile::save (*opened.settings, opened.notWritten);
    }

    EXPECT_TRUE (problem.contains ("writing failed after 1000 of") && problem.contains ("left as it was")) << problem;
    EXPECT_EQ (bytesOf (f.file), before);
    EXPECT_EQ (f.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    EXPECT_EQ (QORSettingsFile::save (*opened.settings, opened.notWritten), "");
    const auto saved = f.file.loadFileAsString();
    EXPECT_TRUE (saved.contains ("windowX") && saved.contains (juce::String::repeatedString ("x", 6000))) << saved.length();
}
} // namespace

namespace
{
/** The umask of this process while it stands. */
struct Umask
{
    explicit Umask (mode_t mask) : old (::umask (mask)) {}
    ~Umask() { ::umask (old); }

    mode_t old;
};

/** A file of that many bytes that takes no room on the disk (a hole). */
bool makeSparse (const juce::File& file, off_t bytes)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const auto made = fd >= 0 && ::ftruncate (fd, bytes) == 0;

    if (fd >= 0)
        ::close (fd);

    return made;
}

struct DamagedFile
{
    const char* what;
    std::function<bool (const juce::File&)> make;
};

const std::vector<DamagedFile>& damagedFiles()
{
    static const std::vector<DamagedFile> files {
        { "cut short", [] (const juce::File& file)
          {
              const auto whole = settingsText ("  <VALUE name=\"kept\" val=\"" + juce::String::repeatedString ("x", 3000) + "\"/>\n");
              return file.replaceWithText (whole.substring (0, whole.length() / 2));
          } },
        { "random bytes", [] (const juce::File& file)
          {
              juce::Random random (7);
              juce::MemoryBlock bytes (65536);

              for (size_t i = 0; i < bytes.getSize(); ++i)
                  bytes[i] = (char) random.nextInt (256);

              return file.replaceWithData (bytes.getData(), bytes.getSize());
          } },
        { "600 MB", [] (const juce::File& file)
          { return makeSparse (file, (off_t) 600 * 1024 * 1024); } },
    };

    return files;
}

// However it is damaged, the file set aside is replaced by a whole one as it
// goes, before the session saves anything: the box says a new file was
// written, and it is there. Under a umask that lets anyone read and write,
// the new file and the one kept aside are the musician's alone: they hold the
// patches in use.
TEST (SettingsFile, ADamagedFileIsReplacedAtOnceByAWholeFileTheMusiciansAlone)
{
    for (const auto& damaged : damagedFiles())
    {
        SCOPED_TRACE (damaged.what);
        Folder f;
        const Umask anyone (0);
        ASSERT_TRUE (damaged.make (f.file));
        ASSERT_EQ (::chmod (f.file.getFullPathName().toRawUTF8(), 0666), 0);
        const auto size = f.file.getSize();

        auto opened = QORSettingsFile::open (f.file, options());
        EXPECT_TRUE (opened.problem.endsWith ("saved in a new file")) << opened.problem;
        EXPECT_EQ (opened.notWritten, "");

        ASSERT_TRUE (opened.setAside.existsAsFile());
        EXPECT_EQ (opened.setAside.getSize(), size);
        EXPECT_EQ (modeOf (opened.setAside), 0600u);

        // Written already, whole: it reads back without a word.
        ASSERT_TRUE (f.file.existsAsFile());
        EXPECT_EQ (modeOf (f.file), 0600u);
        EXPECT_EQ (QORSettingsFile::open (f.file, options()).problem, "");

        opened.settings->setValue ("windowX", 123);
        EXPECT_EQ (QORSettingsFile::save (*opened.settings, opened.notWritten), "");
        EXPECT_TRUE (f.file.loadFileAsString().contains ("windowX"));
        EXPECT_EQ (modeOf (f.file), 0600u);
    }
}

// Where no new file can be written in its place (a full disk, a file-size
// limit), the start says so, and nothing later says otherwise or writes it:
// the session's settings are not saved, as told, once.
TEST (SettingsFile, ADamagedFileThatNoNewFileCanReplaceIsToldOnce)
{
    for (const auto& damaged : damagedFiles())
    {
        SCOPED_TRACE (damaged.what);
        Folder f;
        ASSERT_TRUE (damaged.make (f.file));
        const auto size = f.file.getSize();

        QORSettingsFile::Opened opened;

        {
            const FileSizeLimit full (16);
            opened = QORSettingsFile::open (f.file, options());
        }

        EXPECT_FALSE (opened.problem.contains ("saved in a new file")) << opened.problem;
        EXPECT_TRUE (opened.problem.contains ("it is kept as \"" + opened.setAside.getFileName() + "\"")) << opened.problem;
        EXPECT_TRUE (opened.problem.contains ("could not be written") && opened.problem.contains ("File too large")) << opened.problem;
        EXPECT_TRUE (opened.problem.endsWith ("the settings of this session are not saved")) << opened.problem;
        EXPECT_EQ (opened.setAside.getSize(), size);
        EXPECT_FALSE (f.file.exists());
        EXPECT_EQ (f.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

        // The session's save writes nothing, with room or without, and says
        // what the start told: a quit has nothing new to tell.
        opened.settings->setValue ("windowX", 123);
        EXPECT_EQ (QORSettingsFile::save (*opened.settings, opened.notWritten), opened.notWritten);
        EXPECT_EQ (opened.notWritten, opened.problem);
        EXPECT_FALSE (f.file.exists());
    }
}

// Under any umask a settings file is written the musician's alone, a new
// one and one that was open to others before; the test's own umask is
// given back.
TEST (SettingsFile, ASavedFileIsTheMusiciansAloneUnderAnyUmask)
{
    for (const mode_t mask : { 0000u, 0002u, 0022u, 0077u })
    {
        for (const mode_t before : { (mode_t) 0, (mode_t) 0644, (mode_t) 0666, (mode_t) 0600, (mode_t) 0620 })
        {
            SCOPED_TRACE (juce::String::formatted ("umask %03o, file %03o", (unsigned) mask, (unsigned) before));
            Folder f;

            if (before != 0)
            {
                ASSERT_TRUE (f.file.replaceWithText (settingsText ("  <VALUE name=\"kept\" val=\"yes\"/>\n")));
                ASSERT_EQ (::chmod (f.file.getFullPathName().toRawUTF8(), before), 0);
            }

            juce::String seen, saved;

            {
                const Umask umask (mask);
                EXPECT_EQ (runSession (f.file, &seen, &saved), "");
            }

            EXPECT_EQ (saved, "");
            EXPECT_EQ (seen, before != 0 ? "yes" : "");
            EXPECT_TRUE (f.file.loadFileAsString().contains ("windowX"));
            EXPECT_EQ (modeOf (f.file), 0600u);
        }
    }
}
} // namespace
