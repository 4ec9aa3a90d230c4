#include "standalone/QORKeptPatches.h"
#include "standalone/QORKeptPatchesFolder.h"
#include "standalone/QORKeptPatchesRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/*  What a start reads of what former endings left: the records of the places
    the musician owns, every one not yet told however many were told before,
    and nothing that could keep the program from starting. A record, a folder
    or a place that cannot be read, or that another user made or may write,
    is named in the box, beside the records that can be read.
*/
namespace
{
namespace Record = QORKeptPatchesRecord;
namespace Folder = QORKeptPatchesFolder;

// A user the test gives things to, as root alone can.
constexpr uid_t otherUser = 65534;

struct KeptPatchRecords : ::testing::Test
{
    KeptPatchRecords() { EXPECT_EQ (::mkdir (place.getFullPathName().toRawUTF8(), 0700), 0); }

    ~KeptPatchRecords() override
    {
        // A folder the test made unreadable is given back first.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories))
            ::chmod (entry.getFile().getFullPathName().toRawUTF8(), 0700);

        folder.deleteRecursively();
    }

    /** An ending's folder, as the program makes it. */
    juce::File makeEnding (const juce::String& name, const juce::File& in)
    {
        const auto ending = in.getChildFile (name);
        EXPECT_EQ (::mkdir (ending.getFullPathName().toRawUTF8(), 0700), 0) << name;
        return ending;
    }

    /** An ending that kept one patch, and its record. */
    juce::File endingThatKept (const juce::String& name, const juce::File& in, const juce::String& patch = "Pad")
    {
        const auto ending = makeEnding (name, in);
        Record::Record record;
        record.why = "a termination signal";
        record.kept.add (ending.getChildFile (patch + ".pch").getFullPathName());
        writeRecord (ending, record);
        return ending;
    }

    /** Writes the record as an ending does, into its folder opened by the rule. */
    static void writeRecord (const juce::File& ending, const Record::Record& record)
    {
        const auto place = Folder::openPlace (ending.getParentDirectory());
        ASSERT_TRUE (place.isOpen()) << place.why;
        const auto folder = Folder::openFolderIn (place.handle.get(), Folder::nameOf (ending));
        ASSERT_TRUE (folder.isOpen()) << folder.why;
        EXPECT_EQ (Record::write (folder.handle.get(), ending, record), "");
    }

    static void plantBytes (const juce::File& file, const std::string& bytes)
    {
        // (The framework removes a file it is to replace with nothing.)
        ASSERT_TRUE (bytes.empty() ? file.create().wasOk() : file.replaceWithData (bytes.data(), bytes.size()));
    }

    juce::File folder { juce::File::createTempFile ("lumivor-records") };
    const bool folderMade = folder.createDirectory().wasOk();
    juce::File place = folder.getChildFile ("Lumivor kept patches");
    juce::Array<juce::File> places { place };
};

std::string repeated (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);

    for (size_t i = 0; i < times; ++i)
        text += piece;

    return text;
}

std::string randomBytes (size_t count)
{
    juce::Random random (7);
    std::string bytes;

    for (size_t i = 0; i < count; ++i)
        bytes += (char) random.nextInt (256);

    return bytes;
}

// Every kind of record that cannot be read, planted in an ending's folder
// beside an ending whose record is sound: the start is not stopped, the sound
// record is told, and the other named with the reason. Closing the box tells
// it once: by a mark beside it where its folder is the musician's own, else
// by what the folder is.
TEST_F (KeptPatchRecords, ARecordThatCannotBeReadIsNamedBesideTheRecordsThatCan)
{
    const auto root = ::getuid() == 0;
    const auto record = [] (const juce::File& ending)
    { return Record::fileIn (ending); };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File& ending)> plant;
        const char* why;
        bool onlyAsRoot = false;
    };

    const std::vector<Case> cases {
        // Under the size bound, deeper than the framework's parser can go.
        { "250000 brackets", [&] (auto& e)
          { plantBytes (record (e), std::string (250000, '[')); },
          "is not a record of kept patches" },
        { "50000 nested objects", [&] (auto& e)
          { plantBytes (record (e), repeated ("{\"a\":", 50000)); },
          "is not a record of kept patches" },
        { "lists nested in its list", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":" + std::string (200000, '[')); },
          "is not a record of kept patches" },
        { "random bytes", [&] (auto& e)
          { plantBytes (record (e), randomBytes (4000)); },
          "is not a record of kept patches" },
        { "over 256 KB", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"" + std::string (300 * 1024, 'x') + "\"]}"); },
          "is too large" },
        { "empty", [&] (auto& e)
          { plantBytes (record (e), ""); },
          "is empty" },
        { "telling of no patch", [&] (auto& e)
          { plantBytes (record (e), "{\"why\":\"a termination signal\",\"kept\":[]}"); },
          "is not a record of kept patches (it tells of no patch)" },
        { "a lone half of a surrogate pair", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"/a\\ud83d.pch\"]}"); },
          "is not a record of kept patches" },
        { "something after it", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"/a.pch\"]} {"); },
          "is not a record of kept patches (something follows the record" },
        { "a folder", [&] (auto& e)
          { ASSERT_EQ (::mkdir (record (e).getFullPathName().toRawUTF8(), 0700), 0); },
          "is not a plain file" },
        { "a FIFO", [&] (auto& e)
          { ASSERT_EQ (::mkfifo (record (e).getFullPathName().toRawUTF8(), 0600), 0); },
          "is not a plain file" },
        { "a link", [&] (auto& e)
          { ASSERT_EQ (::symlink ("/etc/hostname", record (e).getFullPathName().toRawUTF8()), 0); },
          "is a link" },
        { "unreadable", [&] (auto& e)
          {
              plantBytes (record (e), "{}");
              ::chmod (record (e).getFullPathName().toRawUTF8(), 0200);
          },
          "may not be read" },
        { "written by anyone", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ::chmod (record (e).getFullPathName().toRawUTF8(), 0666);
          },
          "may be written by other users" },
        { "another user's", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ASSERT_EQ (::chown (record (e).getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "belongs to another user", true },
        // The folder itself: its mark cannot be trusted, and where it is
        // another user's, the musician's program leaves no mark in it.
        { "in a folder that cannot be read", [&] (auto& e)
          {
              plantBytes (record (e), "{}");
              ::chmod (e.getFullPathName().toRawUTF8(), 0);
          },
          "may not be read" },
        { "in a folder anyone may write", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ::chmod (e.getFullPathName().toRawUTF8(), 0777);
          },
          "may be written by other users" },
        { "in a folder of another user's", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ASSERT_EQ (::chown (e.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "belongs to another user", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.onlyAsRoot && ! root)
            continue;

        place.deleteRecursively();
        ASSERT_EQ (::mkdir (place.getFullPathName().toRawUTF8(), 0700), 0);
        const auto before = endingThatKept ("2026-12-17 10-00-00", place);
        const auto planted = makeEnding ("2026-12-17 10-00-01", place);
        ASSERT_NO_FATAL_FAILURE (c.plant (planted));
        const auto sound = endingThatKept ("2026-12-17 10-00-02", place);

        const auto told = QORKeptPatches::findToTell (places);
        const auto folderRefused = juce::String (c.what).startsWith ("in a folder");
        const auto named = (folderRefused ? planted : record (planted)).getFullPathName() + " ";
        EXPECT_TRUE (told.message.contains (named)) << told.message;
        EXPECT_TRUE (told.message.fromFirstOccurrenceOf (named, false, false).startsWith (c.why)) << told.message;
        EXPECT_EQ (told.files, (juce::Array<juce::File> { before.getChildFile ("Pad.pch"), sound.getChildFile ("Pad.pch") }));
        EXPECT_TRUE (told.message.startsWith ("How the program ended: a termination signal.")) << told.message;

        QORKeptPatches::acknowledge (told.records);
        EXPECT_EQ (QORKeptPatches::findToTell (places).message, "");

        // A later ending is told alone: what was named was told once,
        // whether a mark could go beside it or not.
        const auto later = endingThatKept ("2026-12-17 10-00-03", place);
        const auto third = QORKeptPatches::findToTell (places);
        EXPECT_EQ (third.files, juce::Array<juce::File> { later.getChildFile ("Pad.pch") });
        EXPECT_FALSE (third.message.contains (named)) << third.message;

        ::chmod (planted.getFullPathName().toRawUTF8(), 0700);
    }
}

// 5,000 endings told, in the order they were made, and 20 new ones among
// them: each of the 20 is told, whatever order the folder lists them in.
TEST_F (KeptPatchRecords, EveryRecordNotYetToldIsFoundAmongThousandsTold)
{
    juce::Array<juce::File> untold;

    for (int n = 0; n < 5020; ++n)
    {
        const auto name = "2026-12-" + juce::String (10 + n / 1000) + " 10-00-00 (" + juce::String (n % 1000 + 2).paddedLeft ('0', 4) + ")";

        if (n % 251 == 100)
        {
            untold.add (endingThatKept (name, place).getChildFile ("Pad.pch"));
            continue;
        }

        const auto told = makeEnding (name, place);
        ASSERT_TRUE (told.getChildFile (Record::toldMarkName).replaceWithText ("told"));
    }

    ASSERT_EQ (untold.size(), 20);

    const auto told = QORKeptPatches::findToTell (places);
    EXPECT_EQ (told.records.endings.size(), 20u);
    EXPECT_EQ (told.files, untold);
}

// The program's record, read back as it was written: names in any script,
// characters past U+FFFF (two escapes in the text), quotes and line breaks.
TEST_F (KeptPatchRecords, ARecordReadsBackAsItWasWritten)
{
    const auto ending = makeEnding ("2026-12-17 10-00-00", place);
    Record::Record written;
    written.why = "the terminal closed (a \"hang-up\" signal)";
    written.kept.add (ending.getChildFile (juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9 \\ / '.pch")).getFullPathName());
    written.kept.add (ending.getChildFile ("Slot B/Pad.pch").getFullPathName());
    written.notKept.add ("Slot C holds only part of its patch; it was not kept.");
    written.remarks.add (juce::String::fromUTF8 ("/a.pch holds the patch \"Line\\nBreak\nand\xf0\x9f\x8e\xb9\"\ttab"));
    writeRecord (ending, written);

    const auto told = QORKeptPatches::findToTell (places);
    EXPECT_EQ (told.files, (juce::Array<juce::File> { written.kept[0], written.kept[1] }));
    EXPECT_EQ (told.message, "How the program last ended: " + written.why + ". Some slots held edits the instrument never confirmed."
                                                                            " Each such patch was kept in a file; open it with File > Open:\n\n"
                                 + written.kept.joinIntoString ("\n") + "\n\n" + written.remarks[0] + "\n\nNot kept:\n" + written.notKept[0]);

    QORKeptPatches::acknowledge (told.records);
    EXPECT_EQ (QORKeptPatches::findToTell (places).message, "");
}

// A place another user made, or may write into, is not read, whatever it
// holds, and the box names it once; a link the musician made to a folder of
// their own is followed.
TEST_F (KeptPatchRecords, APlaceThatIsNotTheMusiciansAloneIsNotReadAndIsNamed)
{
    const auto root = ::getuid() == 0;
    const auto hostile = makeEnding ("2026-12-17 10-00-00", place);
    plantBytes (Record::fileIn (hostile), std::string (250000, '['));

    struct Case
    {
        const char* what;
        std::function<void()> plant;
        const char* why;
        bool onlyAsRoot = false;
    };

    const auto link = folder.getChildFile ("link");
    const auto second = folder.getChildFile ("second place");

    const std::vector<Case> cases {
        { "anyone may write into it", [&]
          { ::chmod (place.getFullPathName().toRawUTF8(), 0777); },
          "may be written by other users; nothing in it is read" },
        { "another user's", [&]
          { ASSERT_EQ (::chown (place.getFullPathName().toRawUTF8(), otherUser, otherUser), 0); },
          "belongs to another user; nothing in it is read", true },
        { "a link another user made", [&]
          {
              ASSERT_EQ (::symlink (place.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::lchown (link.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "is a link another user made", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.onlyAsRoot && ! root)
            continue;

        ASSERT_NO_FATAL_FAILURE (c.plant());
        const auto planted = link.existsAsFile() || link.isSymbolicLink() ? link : place;
        const juce::Array<juce::File> both { planted, second };
        const auto told = QORKeptPatches::findToTell (both);
        EXPECT_TRUE (told.records.endings.empty());
        EXPECT_TRUE (told.message.contains (planted.getFullPathName() + " " + c.why)) << told.message;

        // Told once, though no mark of the musician's can go into it: what it
        // is is remembered in a file of the musician's alone in the next
        // place, made for it.
        QORKeptPatches::acknowledge (told.records);
        EXPECT_EQ (QORKeptPatches::findToTell (both).message, "");
        struct stat remembered
        {
        };
        ASSERT_EQ (::lstat (second.getChildFile (QORKeptPatches::refusalsToldName).getFullPathName().toRawUTF8(), &remembered), 0);
        EXPECT_EQ (remembered.st_mode & 07777, 0600u);

        ::chmod (place.getFullPathName().toRawUTF8(), 0700);
        ASSERT_EQ (::chown (place.getFullPathName().toRawUTF8(), ::getuid(), ::getgid()), 0);
        link.deleteFile();
        second.deleteRecursively();
    }

    // The musician's own link to their own folder.
    hostile.deleteRecursively();
    const auto sound = endingThatKept ("2026-12-17 10-00-01", place);
    ASSERT_EQ (::symlink (place.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto told = QORKeptPatches::findToTell ({ link });
    EXPECT_EQ (told.records.endings.size(), 1u) << told.message;
    EXPECT_FALSE (told.message.contains ("could not be read")) << told.message;

    // One that leads nowhere holds nothing to tell.
    ASSERT_TRUE (link.deleteFile());
    ASSERT_EQ (::symlink (folder.getChildFile ("nowhere").getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (QORKeptPatches::findToTell ({ link }).message, "");
}
// Another user of the musician's group, in a place the group may write into
// (as a umask of 002 leaves it), swaps a folder of theirs with the musician's
// ending again and again while starts read the place: whatever the moment,
// the record planted in it is never read.
TEST_F (KeptPatchRecords, ARecordSwappedInAtItsPathIsNeverRead)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can make a folder of another user's";

    ASSERT_EQ (::chmod (place.getFullPathName().toRawUTF8(), 0770), 0);
    const auto own = endingThatKept ("2026-12-17 10-00-00", place);
    const auto planted = makeEnding ("2026-12-17 10-00-01", place);
    const juce::File plantedPatch ("/elsewhere/Planted.pch");
    Record::Record record;
    record.kept.add (plantedPatch.getFullPathName());
    plantBytes (Record::fileIn (planted), Record::toText (record).toStdString());

    for (const auto& file : { Record::fileIn (planted), planted })
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), otherUser, ::getgid()), 0);

    std::atomic<bool> done { false };
    std::atomic<int> swaps { 0 };
    std::thread swapper ([&]
                         {
                             while (! done)
                                 if (::renameat2 (AT_FDCWD, own.getFullPathName().toRawUTF8(), AT_FDCWD, planted.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0)
                                     ++swaps; });

    int plantedRead = 0, ownRead = 0;

    for (int start = 0; start < 20000; ++start)
    {
        const auto told = QORKeptPatches::findToTell (places);
        plantedRead += told.files.contains (plantedPatch) ? 1 : 0;
        ownRead += told.files.contains (own.getChildFile ("Pad.pch")) ? 1 : 0;
    }

    done = true;
    swapper.join();

    EXPECT_GT (swaps.load(), 0);
    EXPECT_EQ (plantedRead, 0);
    EXPECT_GT (ownRead, 0);
}

// The box told a record; before it was closed, its folder went and another
// ending took its name (another copy of the program's, or a swap): closing
// the box marks the folder it read, never the newcomer, whose record is told
// at the next start.
TEST_F (KeptPatchRecords, ARecordIsMarkedToldOnlyInTheFolderItWasReadIn)
{
    const auto first = endingThatKept ("2026-12-17 10-00-00", place, "First");
    const auto told = QORKeptPatches::findToTell (places);
    ASSERT_EQ (told.files, juce::Array<juce::File> { first.getChildFile ("First.pch") });

    ASSERT_EQ (::rename (first.getFullPathName().toRawUTF8(), place.getChildFile ("moved").getFullPathName().toRawUTF8()), 0);
    const auto newcomer = endingThatKept ("2026-12-17 10-00-00", place, "Newcomer");

    QORKeptPatches::acknowledge (told.records);
    EXPECT_FALSE (newcomer.getChildFile (Record::toldMarkName).exists());
    EXPECT_TRUE (QORKeptPatches::findToTell (places).files.contains (newcomer.getChildFile ("Newcomer.pch")));
}
// An ending's folder the musician made read-only takes no mark (where the
// program runs without the rights to ignore that): its record is told once
// all the same.
TEST_F (KeptPatchRecords, ARecordInAReadOnlyFolderIsToldOnce)
{
    const auto ending = endingThatKept ("2026-12-17 10-00-00", place);
    ASSERT_EQ (::chmod (ending.getFullPathName().toRawUTF8(), 0500), 0);

    const auto told = QORKeptPatches::findToTell (places);
    ASSERT_EQ (told.files, juce::Array<juce::File> { ending.getChildFile ("Pad.pch") });
    QORKeptPatches::acknowledge (told.records);
    EXPECT_EQ (QORKeptPatches::findToTell (places).message, "");
}
} // namespace
