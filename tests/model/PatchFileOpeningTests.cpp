#include "helpers/TestModuleTypes.h"
#include "model/QORPatchFile.h"
#include "model/QORTextDecoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/*  What a file is, and what its name is, before any line of it is read: only a
    plain file is opened, and a name that is not UTF-8 is shown with the bytes
    that could not be read replaced.
*/
namespace
{
const std::string replacement = "\xef\xbf\xbd"; // U+FFFD

juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

const std::string minimalPatch = "[Header]\nVersion=Nord Modular patch 3.0\n0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \n[/Header]\n";

struct PatchFileOpening : ::testing::Test
{
    void SetUp() override
    {
        testtypes::installTestModuleTypes();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** The folder's path as bytes, with a name of raw bytes after it. */
    std::string pathOf (const std::string& nameBytes) const { return folder.getFullPathName().toStdString() + "/" + nameBytes; }

    /** The file as the framework hands it over when it lists the folder: the
        name's bytes as the file system gave them.
    */
    juce::File listed() const
    {
        const auto found = folder.findChildFiles (juce::File::findFiles, false);
        return found.size() == 1 ? found[0] : juce::File();
    }

    /** Reads the file on a thread of its own. A read that has not ended within
        a generous bound is blocked in the FIFO: the test gives the FIFO a
        writer that leaves at once, so that the read ends and the test fails
        rather than hangs.
    */
    static QORPatchReadResult readNotWaitingForAWriter (const juce::File& file, bool& blocked)
    {
        auto pending = std::async (std::launch::async, [file]
                                   { return readPatchFile (file); });
        blocked = pending.wait_for (std::chrono::seconds (20)) != std::future_status::ready;

        if (blocked)
        {
            const int writer = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
            ::close (writer);
        }

        return pending.get();
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("patch-opening-" + juce::Uuid().toString());
};
} // namespace

TEST_F (PatchFileOpening, AFifoIsRefusedWithoutWaitingForAWriter)
{
    for (const std::string name : { "pipe.pch", "pip\xe9.pch" })
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (::mkfifo (pathOf (name).c_str(), 0600), 0);

        bool blocked = false;
        const auto read = readNotWaitingForAWriter (listed(), blocked);
        EXPECT_FALSE (blocked) << "the read waited for a writer";
        EXPECT_FALSE (read.wasOk());

        // The message names the file in text that can be shown, whatever its bytes.
        const auto shown = utf8 (pathOf (name == "pipe.pch" ? name : "pip" + replacement + ".pch"));
        EXPECT_EQ (read.error, shown + ": is not a plain file (a pipe, device or socket), not a patch file");
        EXPECT_TRUE (isStrictUtf8 (read.error.toRawUTF8(), std::strlen (read.error.toRawUTF8())));

        ASSERT_EQ (::unlink (pathOf (name).c_str()), 0);
    }
}

TEST_F (PatchFileOpening, ANameThatIsNotUtf8NamesThePatchWithItsUnreadableBytesReplaced)
{
    struct Case
    {
        const char* what;
        std::string name, patchName;
    };

    const Case cases[] = {
        { "a Latin-1 letter", "caf\xe9.pch", "caf" + replacement },
        { "a letter cut short", "ab\xe2\x82.pch", "ab" + replacement + replacement },
        { "an overlong slash", "x\xc0\xafy.pch", "x" + replacement + replacement + "y" },
        { "UTF-8 as it stands", "caf\xc3\xa9 \xe2\x82\xac.pch", "caf\xc3\xa9 \xe2\x82\xac" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto path = pathOf (c.name);
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, minimalPatch.data(), minimalPatch.size()), (ssize_t) minimalPatch.size());
        ::close (fd);

        const auto read = readPatchFile (listed());
        ASSERT_TRUE (read.wasOk()) << read.error;
        EXPECT_EQ (read.patch->name, utf8 (c.patchName));

        ASSERT_EQ (::unlink (path.c_str()), 0);
    }
}

TEST (FileSystemNameText, KeepsUtf8AndReplacesEveryByteThatStartsNoCharacter)
{
    struct Case
    {
        std::string bytes, text;
    };

    const Case cases[] = {
        { "plain", "plain" },
        { "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9" },
        { "\xe9t\xe9", replacement + "t" + replacement },
        { "\xed\xa0\x80", replacement + replacement + replacement },                   // a surrogate
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement }, // above U+10FFFF
        { "end\xe2", "end" + replacement },
        { std::string ("a\0b", 3), "a" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        EXPECT_EQ (fileSystemNameText (c.bytes.data(), c.bytes.size()), utf8 (c.text));
    }
}
