#include "standalone/QORKeptPatches.h"
#include "standalone/QORKeptPatchesRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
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
    juce::File endingThatKept (const juce::String& name, const juce::File& in)
    {
        const auto ending = makeEnding (name, in);
        Record::Record record;
        record.why = "a termination signal";
        record.kept.add (ending.getChildFile ("Pad.pch").getFullPathName());
        Record::write (ending, record);
        EXPECT_TRUE (Record::fileIn (ending).existsAsFile());
        return ending;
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
// record is told, and the other named with the reason. Closing the box marks
// it told where its folder is the musician's own.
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
        bool toldAgain;
        bool onlyAsRoot = false;
    };

    const std::vector<Case> cases {
        // Under the size bound, deeper than the framework's parser can go.
        { "250000 brackets", [&] (auto& e)
          { plantBytes (record (e), std::string (250000, '[')); },
          "is not a record of kept patches", false },
        { "50000 nested objects", [&] (auto& e)
          { plantBytes (record (e), repeated ("{\"a\":", 50000)); },
          "is not a record of kept patches", false },
        { "lists nested in its list", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":" + std::string (200000, '[')); },
          "is not a record of kept patches", false },
        { "random bytes", [&] (auto& e)
          { plantBytes (record (e), randomBytes (4000)); },
          "is not a record of kept patches", false },
        { "over 256 KB", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"" + std::string (300 * 1024, 'x') + "\"]}"); },
          "is too large", false },
        { "empty", [&] (auto& e)
          { plantBytes (record (e), ""); },
          "is empty", false },
        { "telling of no patch", [&] (auto& e)
          { plantBytes (record (e), "{\"why\":\"a termination signal\",\"kept\":[]}"); },
          "is not a record of kept patches (it tells of no patch)", false },
        { "a lone half of a surrogate pair", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"/a\\ud83d.pch\"]}"); },
          "is not a record of kept patches", false },
        { "something after it", [&] (auto& e)
          { plantBytes (record (e), "{\"kept\":[\"/a.pch\"]} {"); },
          "is not a record of kept patches (something follows the record", false },
        { "a folder", [&] (auto& e)
          { ASSERT_EQ (::mkdir (record (e).getFullPathName().toRawUTF8(), 0700), 0); },
          "is not a plain file", false },
        { "a FIFO", [&] (auto& e)
          { ASSERT_EQ (::mkfifo (record (e).getFullPathName().toRawUTF8(), 0600), 0); },
          "is not a plain file", false },
        { "a link", [&] (auto& e)
          { ASSERT_EQ (::symlink ("/etc/hostname", record (e).getFullPathName().toRawUTF8()), 0); },
          "is a link", false },
        { "unreadable", [&] (auto& e)
          {
              plantBytes (record (e), "{}");
              ::chmod (record (e).getFullPathName().toRawUTF8(), 0200);
          },
          "may not be read", false },
        { "written by anyone", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ::chmod (record (e).getFullPathName().toRawUTF8(), 0666);
          },
          "may be written by other users", false },
        { "another user's", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ASSERT_EQ (::chown (record (e).getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "belongs to another user", false, true },
        // The folder itself: its mark cannot be trusted, and where it is
        // another user's, the musician's program leaves no mark in it.
        { "in a folder that cannot be read", [&] (auto& e)
          {
              plantBytes (record (e), "{}");
              ::chmod (e.getFullPathName().toRawUTF8(), 0);
          },
          "may not be read", ! root },
        { "in a folder anyone may write", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ::chmod (e.getFullPathName().toRawUTF8(), 0777);
          },
          "may be written by other users", true },
        { "in a folder of another user's", [&] (auto& e)
          {
              plantBytes (record (e), std::string (250000, '['));
              ASSERT_EQ (::chown (e.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
          },
          "belongs to another user", true, true },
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
        const auto again = QORKeptPatches::findToTell (places);
        EXPECT_TRUE (again.files.isEmpty());
        EXPECT_EQ (again.message.contains (named), c.toldAgain) << again.message;

        // Alone, it is named all the same.
        if (c.toldAgain)
            EXPECT_TRUE (again.message.startsWith ("A record of patches kept when the program ended could not be read")) << again.message;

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
        Record::markTold (Record::fileIn (told));
    }

    ASSERT_EQ (untold.size(), 20);

    const auto told = QORKeptPatches::findToTell (places);
    EXPECT_EQ (told.records.size(), 20);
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
    Record::write (ending, written);
    ASSERT_TRUE (Record::fileIn (ending).existsAsFile());

    const auto told = QORKeptPatches::findToTell (places);
    EXPECT_EQ (told.files, (juce::Array<juce::File> { written.kept[0], written.kept[1] }));
    EXPECT_EQ (told.message, "How the program last ended: " + written.why + ". Some slots held edits the instrument never confirmed."
                                                                            " Each such patch was kept in a file; open it with File > Open:\n\n"
                                 + written.kept.joinIntoString ("\n") + "\n\n" + written.remarks[0] + "\n\nNot kept:\n" + written.notKept[0]);

    QORKeptPatches::acknowledge (told.records);
    EXPECT_EQ (QORKeptPatches::findToTell (places).message, "");
}

// A place another user made, or may write into, is not read, whatever it
// holds, and the box names it; a link the musician made to a folder of their
// own is followed.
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

    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto link = folder.getChildFile ("link");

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
        const auto told = QORKeptPatches::findToTell ({ planted, temporary.getChildFile ("no such place") });
        EXPECT_TRUE (told.records.isEmpty());
        EXPECT_TRUE (told.message.contains (planted.getFullPathName() + " " + c.why)) << told.message;

        ::chmod (place.getFullPathName().toRawUTF8(), 0700);
        ASSERT_EQ (::chown (place.getFullPathName().toRawUTF8(), ::getuid(), ::getgid()), 0);
        link.deleteFile();
    }

    // The musician's own link to their own folder.
    hostile.deleteRecursively();
    const auto sound = endingThatKept ("2026-12-17 10-00-01", place);
    ASSERT_EQ (::symlink (place.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto told = QORKeptPatches::findToTell ({ link });
    EXPECT_EQ (told.records.size(), 1) << told.message;
    EXPECT_FALSE (told.message.contains ("could not be read")) << told.message;

    // One that leads nowhere holds nothing to tell.
    ASSERT_TRUE (link.deleteFile());
    ASSERT_EQ (::symlink (folder.getChildFile ("nowhere").getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (QORKeptPatches::findToTell ({ link }).message, "");
}
} // namespace
