#include "AppTestHelpers.h"

#include "helpers/RealPatches.h"
#include "model/QORPatchFile.h"
#include "standalone/QORKeptPatches.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/*  How the kept patches are written: every file under its patch's name (a
    name taken goes into a folder of its own, never a number into the name),
    whatever the name's length; every write checked, a failed one going to the
    next place and said in the record the next start tells. The patches are
    set aside from slot B as a patch loaded on the instrument's panel sets them
    aside; no link is needed.
*/
namespace
{
using apptest::SimulatedRig;

/** A name of exactly that many bytes of UTF-8, most of it two-byte characters. */
juce::String nameOfBytes (size_t bytes)
{
    juce::String name;

    while (name.getNumBytesAsUTF8() + 2 <= bytes)
        name << juce::String::charToString ((juce::juce_wchar) 0xe9);

    while (name.getNumBytesAsUTF8() < bytes)
        name << "a";

    return name;
}

/** Notes that make a patch too large for a patch file: short lines, which the
    file's CR LF line ends make larger than a patch file may be.
*/
juce::String tooLargeNotes (const juce::String& line)
{
    std::string lines;

    for (int n = 0; n < 750000; ++n)
        lines += line.toStdString() + "\n";

    return juce::String::fromUTF8 (lines.data(), (int) lines.size());
}

/** While it stands, the write into a file this test picks fails past the
    first bytes, as on a full disk: the system refuses it (the process's
    file-size limit, with the signal it would send ignored).
*/
struct FailingWrites
{
    explicit FailingWrites (std::function<bool (const juce::File&)> picked, rlim_t bytes = 16) : fails (std::move (picked)), limitBytes (bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &original);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~FailingWrites()
    {
        ::setrlimit (RLIMIT_FSIZE, &original);
        std::signal (SIGXFSZ, previousHandler);
    }

    /** Given to keep: called before each file is written. */
    QORKeptPatches::BeforeWrite beforeEachWrite()
    {
        return [this] (const juce::File& file)
        {
            auto limit = original;

            if (fails (file))
            {
                limit.rlim_cur = limitBytes;
                failed.add (file);
            }

            ::setrlimit (RLIMIT_FSIZE, &limit);
        };
    }

    std::function<bool (const juce::File&)> fails;
    rlim_t limitBytes;
    juce::Array<juce::File> failed;
    rlimit original {};
    void (*previousHandler) (int) = nullptr;
};

struct KeptPatchWriting : ::testing::Test
{
    KeptPatchWriting() { folder.createDirectory(); }
    ~KeptPatchWriting() override { folder.deleteRecursively(); }

    /** A real patch of that name and notes, set aside from slot B. */
    QORPatch::Ptr setAside (const juce::String& name, const juce::String& notes)
    {
        auto read = readPatchFile (realpatches::file ("nordmicromodular/4pete.pch"));
        EXPECT_TRUE (read.wasOk()) << read.error;
        read.patch->name = name;
        read.patch->notes = notes;
        rig.core().keepAside (1, read.patch, true);
        return read.patch;
    }

    juce::Array<juce::File> placesIn (const juce::String& sub) const
    {
        const auto base = folder.getChildFile (sub);
        return { base.getChildFile ("Lumivor kept patches"), base.getChildFile ("data/Lumivor/kept patches") };
    }

    /** Every file under the test's folder. */
    juce::Array<juce::File> allFiles() const { return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no); }

    juce::File folder { juce::File::createTempFile ("lumivor-kept-write") };
    SimulatedRig rig { juce::AudioProcessor::wrapperType_Standalone };
};

// Two patches of one name set aside from slot B each open under that name,
// the second from a folder of its own; a name up to what a file's name holds
// is kept whole, a longer one is cut on a character and the box says which
// patch the file holds.
TEST_F (KeptPatchWriting, EveryKeptPatchOpensUnderItsOwnNameWhateverItsLength)
{
    const juce::String names[] = { "Pad", nameOfBytes (251), nameOfBytes (251).dropLastCharacters (1) + "/", nameOfBytes (300) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        const auto places = placesIn (juce::String (name.getNumBytesAsUTF8()) + name.substring (0, 1));

        setAside (name, "the first\n");
        setAside (name, "the second\n");

        const auto log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal");
        EXPECT_TRUE (rig.core().getDisplacedPatches().empty()) << log.joinIntoString ("\n");

        const auto told = QORKeptPatches::findToTell (places);
        ASSERT_EQ (told.files.size(), 2) << log.joinIntoString ("\n");
        EXPECT_EQ (told.files[0].getParentDirectory().getFileName(), "Slot B set aside");
        EXPECT_EQ (told.files[1].getParentDirectory().getFileName(), "Slot B set aside 2");
        EXPECT_EQ (told.files[0].getFileName(), told.files[1].getFileName());

        const juce::String notes[] = { "the first\n", "the second\n" };

        for (int i = 0; i < 2; ++i)
        {
            const auto read = readPatchFile (told.files[i]);
            ASSERT_TRUE (read.wasOk()) << read.error;
            EXPECT_EQ (read.patch->notes, notes[i]);
            EXPECT_LE (told.files[i].getFileName().getNumBytesAsUTF8(), 255);

            // Under its own name, or the box names the patch the file holds.
            if (read.patch->name != name)
                EXPECT_TRUE (told.message.contains (told.files[i].getFullPathName() + " holds the patch \"" + name + "\"")) << told.message;
        }

        if (name.getNumBytesAsUTF8() <= 251 && ! name.containsChar ('/'))
            EXPECT_EQ (readPatchFile (told.files[0]).patch->name, name);

        if (name.getNumBytesAsUTF8() > 251)
            EXPECT_TRUE (name.startsWith (readPatchFile (told.files[0]).patch->name));

        QORKeptPatches::acknowledge (told.records);
    }
}

// The notes of a patch too large for a patch file go beside it, under a name
// a file's name can hold however long the patch's name is, and the box says
// whose notes they are.
TEST_F (KeptPatchWriting, NotesLeftOutAreKeptWholeForANameOfAnyLength)
{
    for (const size_t bytes : { (size_t) 245, (size_t) 246, (size_t) 251 })
    {
        SCOPED_TRACE (bytes);
        const auto places = placesIn (juce::String ((int) bytes));
        const auto name = nameOfBytes (bytes);
        const auto notes = tooLargeNotes ("note " + juce::String ((int) bytes));
        setAside (name, notes);

        const auto log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal");
        const auto told = QORKeptPatches::findToTell (places);
        ASSERT_EQ (told.files.size(), 1) << log.joinIntoString ("\n");
        EXPECT_EQ (readPatchFile (told.files[0]).patch->name, name);

        const auto notesFiles = told.files[0].getParentDirectory().findChildFiles (juce::File::findFiles, false, "* notes.txt");
        ASSERT_EQ (notesFiles.size(), 1) << log.joinIntoString ("\n");
        EXPECT_EQ (notesFiles[0].loadFileAsString(), notes);
        EXPECT_TRUE (told.message.contains ("the notes of " + told.files[0].getFullPathName() + " are in " + notesFiles[0].getFullPathName()))
            << told.message;

        QORKeptPatches::acknowledge (told.records);
    }
}

// A write that fails where the patch goes (a disk with room for some files
// but not the next) leaves no empty or partial file: what it was to hold goes
// into the next place, and the next start tells the patch, its notes and the
// failure.
TEST_F (KeptPatchWriting, AWriteThatFailsGoesToTheNextPlaceAndIsTold)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> isIt;
        int patchPlace, notesPlace, recordPlace;
    };

    const Case cases[] = {
        { "the patch", [] (const juce::File& f)
          { return f.hasFileExtension ("pch"); },
          1, 1, 1 },
        { "its notes", [] (const juce::File& f)
          { return f.getFileName().endsWith (" notes.txt"); },
          0, 1, 0 },
        { "the record", [] (const juce::File& f)
          { return f.getFileName() == "kept.json"; },
          0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto places = placesIn (c.what);
        const auto notes = tooLargeNotes ("note");
        setAside ("Pad", notes);

        juce::StringArray log;
        juce::Array<juce::File> failed;

        {
            FailingWrites failing ([&] (const juce::File& f)
                                   { return f.isAChildOf (places[0]) && c.isIt (f); });
            log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal", failing.beforeEachWrite());
            failed = failing.failed;
        }

        ASSERT_EQ (failed.size(), 1) << log.joinIntoString ("\n");

        const auto told = QORKeptPatches::findToTell (places);
        ASSERT_EQ (told.files.size(), 1) << log.joinIntoString ("\n");
        EXPECT_TRUE (told.files[0].isAChildOf (places[c.patchPlace])) << told.files[0].getFullPathName();

        const auto read = readPatchFile (told.files[0]);
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (read.patch->name, "Pad");

        // The failure is said, with the system's reason.
        EXPECT_TRUE (told.message.contains ("File too large")) << told.message;

        juce::Array<juce::File> notesFiles, records;

        for (const auto& file : allFiles())
        {
            if (! file.isAChildOf (places[0].getParentDirectory()))
                continue;

            EXPECT_GT (file.getSize(), 0) << file.getFullPathName();
            EXPECT_FALSE (file.hasFileExtension ("tmp")) << file.getFullPathName();

            if (file.getFileName().endsWith (" notes.txt"))
                notesFiles.add (file);

            if (file.getFileName() == "kept.json")
                records.add (file);
        }

        ASSERT_EQ (notesFiles.size(), 1);
        EXPECT_TRUE (notesFiles[0].isAChildOf (places[c.notesPlace])) << notesFiles[0].getFullPathName();
        EXPECT_EQ (notesFiles[0].loadFileAsString(), notes);
        EXPECT_TRUE (told.message.contains (notesFiles[0].getFullPathName())) << told.message;

        ASSERT_EQ (records.size(), 1);
        EXPECT_TRUE (records[0].isAChildOf (places[c.recordPlace])) << records[0].getFullPathName();

        if (c.recordPlace != c.patchPlace)
            EXPECT_TRUE (log.joinIntoString ("\n").contains ("the record of this ending could not be written")) << log.joinIntoString ("\n");

        QORKeptPatches::acknowledge (told.records);
    }
}
// A user the test gives things to, as root alone can.
constexpr uid_t otherUser = 65534;

mode_t modeOf (const juce::File& file)
{
    struct stat s
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &s) == 0 ? (mode_t) (s.st_mode & 07777) : (mode_t) 07777;
}

// Whatever the umask, every folder and file an ending makes is the
// musician's alone, and the next start reads the record and names each patch.
TEST_F (KeptPatchWriting, WhateverTheUmaskTheNextStartNamesWhatWasKept)
{
    for (const mode_t mask : { 0000u, 0002u, 0022u, 0077u, 0277u })
    {
        SCOPED_TRACE ("umask " + juce::String::formatted ("%03o", (unsigned) mask));
        const auto places = placesIn ("umask " + juce::String::formatted ("%03o", (unsigned) mask));

        // The second goes into a folder of the slot's own, its notes beside it.
        setAside ("Pad", "the first\n");
        setAside ("Pad", tooLargeNotes ("note"));

        const auto before = ::umask (mask);
        const auto log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal");
        ::umask (before);

        const auto told = QORKeptPatches::findToTell (places);
        EXPECT_TRUE (told.notRead.isEmpty()) << told.notRead.joinIntoString ("\n");
        ASSERT_EQ (told.files.size(), 2) << log.joinIntoString ("\n");

        for (const auto& file : told.files)
        {
            EXPECT_TRUE (file.isAChildOf (places[0])) << file.getFullPathName();
            EXPECT_TRUE (readPatchFile (file).wasOk()) << file.getFullPathName();
        }

        const auto base = places[0].getParentDirectory();
        const auto made = base.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
        EXPECT_EQ (made.size(), 8); // the place, its ending, two folders of the slot's own, two patches, the notes, the record

        for (const auto& file : made)
            EXPECT_EQ (modeOf (file), file.isDirectory() ? 0700u : 0600u) << file.getFullPathName();

        QORKeptPatches::acknowledge (told.records);
    }
}

// A place a start would not read (anyone may write into it, another user
// made it, or it is a link another user made) takes nothing: the patch goes
// to the next place, and the next start names both it and that place, once.
TEST_F (KeptPatchWriting, APlaceAStartWouldNotReadTakesNothing)
{
    const auto root = ::getuid() == 0;

    struct Case
    {
        const char* what;
        std::function<void (const juce::File& place)> make;
        const char* why;
        bool onlyAsRoot = false;
    };

    const std::vector<Case> cases {
        { "anyone may write into it", [] (const juce::File& p)
          {
              ASSERT_TRUE (p.createDirectory());
              ASSERT_EQ (::chmod (p.getFullPathName().toRawUTF8(), 0777), 0);
          },
          "may be written by other users" },
        { "another user's", [] (const juce::File& p)
          {
              ASSERT_TRUE (p.createDirectory());
              ASSERT_EQ (::chown (p.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "belongs to another user", true },
        { "a link another user made", [] (const juce::File& p)
          {
              const auto elsewhere = p.getSiblingFile ("elsewhere");
              ASSERT_TRUE (elsewhere.createDirectory());
              ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), p.getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::lchown (p.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "is a link another user made", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.onlyAsRoot && ! root)
            continue;

        const auto places = placesIn (c.what);
        ASSERT_TRUE (places[0].getParentDirectory().createDirectory());
        ASSERT_NO_FATAL_FAILURE (c.make (places[0]));
        setAside ("Pad", "notes\n");

        const auto log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal");
        EXPECT_TRUE (places[0].findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());

        const auto told = QORKeptPatches::findToTell (places);
        ASSERT_EQ (told.files.size(), 1) << log.joinIntoString ("\n");
        EXPECT_TRUE (told.files[0].isAChildOf (places[1])) << told.files[0].getFullPathName();
        EXPECT_TRUE (told.message.contains ("was kept in " + places[1].getFullPathName() + " (" + places[0].getFullPathName() + " " + c.why
                                            + "; nothing is kept there)"))
            << told.message;
        EXPECT_TRUE (told.message.contains (places[0].getFullPathName() + " " + c.why)) << told.message;

        QORKeptPatches::acknowledge (told.records);
        EXPECT_EQ (QORKeptPatches::findToTell (places).message, "");
    }
}

/** The records every ending left under the folder (kept.json). */
juce::Array<juce::File> recordsUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "kept.json", juce::File::FollowSymlinks::no);
}

// Under a file-size limit below the patch's size nothing can be kept, and the
// record that says so grows with each place it fails in (each failure it
// lists makes it longer): a shorter one is left, so that the next start
// always hears which patches were not kept; only where not even that fits is
// nothing left, and that is said.
TEST_F (KeptPatchWriting, AnEndingUnderAnyFileSizeLimitLeavesWordOfWhatWasNotKept)
{
    const auto patchBytes = (rlim_t) makePatchFileText (*setAside ("Pad", "notes\n")).text.getNumBytesAsUTF8();
    rig.core().forgetDisplacedPatch (rig.core().getDisplacedPatches().front().patch.get());
    ASSERT_GT (patchBytes, 600u);

    for (const auto limit : { patchBytes - 1, (rlim_t) 600, (rlim_t) 300, (rlim_t) 200, (rlim_t) 150 })
    {
        SCOPED_TRACE ("limit " + juce::String ((juce::int64) limit));
        const auto places = placesIn ("limit " + juce::String ((juce::int64) limit));
        setAside ("Pad", "notes\n");

        juce::StringArray log;

        {
            FailingWrites full ([] (const juce::File&)
                                { return true; },
                                limit);
            log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal", full.beforeEachWrite());
        }

        const auto records = recordsUnder (folder.getChildFile ("limit " + juce::String ((juce::int64) limit)));
        ASSERT_EQ (records.size(), 1) << log.joinIntoString ("\n");
        EXPECT_LE ((rlim_t) records[0].getSize(), limit);

        const auto told = QORKeptPatches::findToTell (places);
        EXPECT_TRUE (told.files.isEmpty());
        EXPECT_TRUE (told.message.contains ("The patch set aside from slot B was not kept")) << told.message;
        QORKeptPatches::acknowledge (told.records);
    }

    // One patch kept, one not: what was kept is told, or counted where its
    // name does not fit.
    for (const auto limit : { patchBytes + 100, patchBytes + 10 })
    {
        SCOPED_TRACE ("two patches, limit " + juce::String ((juce::int64) limit));
        const auto places = placesIn ("two " + juce::String ((juce::int64) limit));
        setAside ("Pad", "notes\n");
        setAside ("Pad", juce::String::repeatedString ("longer notes ", 100));

        juce::StringArray log;

        {
            FailingWrites full ([] (const juce::File&)
                                { return true; },
                                limit);
            log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal", full.beforeEachWrite());
        }

        const auto records = recordsUnder (folder.getChildFile ("two " + juce::String ((juce::int64) limit)));
        ASSERT_EQ (records.size(), 1) << log.joinIntoString ("\n");
        EXPECT_LE ((rlim_t) records[0].getSize(), limit);

        const auto told = QORKeptPatches::findToTell (places);
        EXPECT_TRUE (told.message.contains ("The patch set aside from slot B was not kept")) << told.message;
        EXPECT_TRUE (told.files.size() == 1 || told.message.contains ("1 patch was kept")) << told.message;

        for (const auto& file : told.files)
            EXPECT_EQ (readPatchFile (file).patch->notes, "notes\n");

        QORKeptPatches::acknowledge (told.records);
    }

    // Not even the least record fits: nothing is left behind, and that is said.
    const auto places = placesIn ("limit 16");
    setAside ("Pad", "notes\n");

    juce::StringArray log;

    {
        FailingWrites full ([] (const juce::File&)
                            { return true; });
        log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal", full.beforeEachWrite());
    }

    EXPECT_TRUE (log.contains ("Kept patches: no record of this could be left for the next start")) << log.joinIntoString ("\n");
    const auto left = folder.getChildFile ("limit 16").findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_TRUE (left.isEmpty()) << left[0].getFullPathName();
}
} // namespace
