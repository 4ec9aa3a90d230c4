/*
 * Saves patches and plain bytes over files in a scratch folder and checks the target's content,
 * its mode, the folder's listing and the exact reason returned. An empty reason means success.
 * Failures are made for real: a child process with a file-size limit, read-only files, missing
 * folders, looping links and names that are too long. Comparing the whole listing is what shows a
 * forgotten temporary file, so each test begins with a new folder of its own, which is removed
 * afterwards.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORFileSaving.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/*  Saving over a file the user keeps: whatever fails, the old file stays as it
    was, nothing is left beside it, and the reason is given.
*/
namespace
{
// The folder's name holds a fresh Uuid, so test runs side by side do not meet in the temporary
// directory.
struct PatchFileSaving : ::testing::Test
{
    void SetUp() override
    {
        testtypes::installTestModuleTypes();
        ASSERT_TRUE (folder.createDirectory());

        // Far more than the 4 KB of the size limit below.
        patch->notes = juce::String::repeatedString ("a line of the musician's notes\n", 600);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Lists folders as well as files, and links as themselves. The names are sorted because a
    // directory gives them in no fixed order.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;

        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }

    // Permission bits of the file, or -1 when it cannot be examined. stat follows links, so for a
    // link this is the mode of the file behind it.
    static int modeOf (const juce::File& f)
    {
        struct stat s
        {
        };
        return ::stat (f.getFullPathName().toRawUTF8(), &s) == 0 ? (int) (s.st_mode & 07777) : -1;
    }

    /** savePatchFile run in a child process under a file-size limit of 4 KB;
        the child ignores SIGXFSZ, as a program that saves files must for the
        write past the limit to fail rather than end it.
    */
    juce::String saveUnderSizeLimit (const juce::File& target)
    {
        // The child has its own copy of the memory, so the reason has to come back through a pipe.
        int channel[2];

        if (::pipe (channel) != 0)
            return "no pipe";

        const auto child = ::fork();

        // The child leaves by _exit, so it neither runs the fixture's TearDown nor goes on with
        // the remaining tests.
        if (child == 0)
        {
            ::close (channel[0]);
            // The limit holds for the process that sets it and cannot be raised again once the
            // hard limit is lowered, which is why the save runs in a child.
            rlimit limit { 4096, 4096 };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            std::signal (SIGXFSZ, SIG_IGN);

            const auto reason = savePatchFile (*patch, target);
            const auto* bytes = reason.toRawUTF8();
            // The size limit counts for regular files only, so the reason still passes through the
            // pipe.
            [[maybe_unused]] const auto sent = ::write (channel[1], bytes, reason.getNumBytesAsUTF8());
            ::_exit (0);
        }

        ::close (channel[1]);
        std::string reason;
        char buffer[512];

        // Reads until the pipe ends, which happens only once every writing end is closed; the
        // parent's own copy must therefore be closed before this loop. Reading comes before
        // waitpid so that a child with a long reason cannot block on a full pipe.
        for (ssize_t n; (n = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
            reason.append (buffer, (size_t) n);

        ::close (channel[0]);
        int status = 0;
        ::waitpid (child, &status, 0);

        // A child that crashed or was ended by a signal sent no usable reason, so it is told apart
        // from a save that returned an empty one.
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return "the child did not finish";

        return juce::String::fromUTF8 (reason.data(), (int) reason.size());
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("patch-saving-test-" + juce::Uuid().toString());
    QORPatch::Ptr patch { new QORPatch() };
};
} // namespace

TEST_F (PatchFileSaving, AShortWriteLeavesTheOldFileAndSaysWhy)
{
    const auto target = folder.getChildFile ("good.pch");
    // 400 lines of 35 bytes make 14000, well over the limit, so an old file that had been cut or
    // partly overwritten would not compare equal.
    const juce::String good = juce::String::repeatedString ("a good file that was saved before\r\n", 400);
    ASSERT_TRUE (target.replaceWithText (good, false, false, "\r\n"));

    const auto reason = saveUnderSizeLimit (target);

    // The notes alone take 18600 bytes, so the write stops at exactly the limit and the message
    // gives the count reached.
    EXPECT_TRUE (reason.startsWith (target.getFullPathName() + ": writing failed after 4096 of ")) << reason;
    EXPECT_TRUE (reason.contains ("File too large")) << reason;
    EXPECT_TRUE (reason.endsWith ("the file was left as it was")) << reason;
    EXPECT_EQ (target.loadFileAsString(), good);
    EXPECT_EQ (folderContents(), juce::StringArray ({ "good.pch" })) << "no temporary file is left";

    // The same save without the limit goes through.
    EXPECT_EQ (savePatchFile (*patch, target), juce::String());
    // Reading the notes back shows that the target now holds the whole patch and not just that no
    // error was reported.
    EXPECT_EQ (readPatchFile (target).patch->notes, patch->notes);
}

TEST_F (PatchFileSaving, AShortWriteOfANewFileLeavesNoFile)
{
    const auto target = folder.getChildFile ("new.pch");
    const auto reason = saveUnderSizeLimit (target);

    EXPECT_TRUE (reason.contains ("writing failed")) << reason;
    // With no old file to keep, the message ends differently from the one for a replaced file.
    EXPECT_TRUE (reason.endsWith ("no file was written")) << reason;
    EXPECT_TRUE (folderContents().isEmpty()) << folderContents().joinIntoString (", ");
}

TEST_F (PatchFileSaving, AReplacedFileKeepsItsPermissions)
{
    // 0664 has a bit that the common umask 0022 would take away from a new file, and 0606 gives
    // others more than the group, so neither comes out right by chance.
    for (int mode : { 0600, 0640, 0664, 0606 })
    {
        // The trace shows the mode in hexadecimal: 0640 appears as 1a0.
        SCOPED_TRACE (juce::String::toHexString (mode).toStdString());
        const auto target = folder.getChildFile ("kept.pch");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), (mode_t) mode), 0);

        EXPECT_EQ (savePatchFile (*patch, target), juce::String());
        EXPECT_EQ (modeOf (target), mode);
        EXPECT_EQ (readPatchFile (target).patch->notes, patch->notes);
        EXPECT_EQ (folderContents(), juce::StringArray ({ "kept.pch" }));
        target.deleteFile();
    }
}

// A file for its owner alone is written 0600 whatever the umask and the old
// file's mode (a file others could read or write is not kept so), through a
// link too; a patch file keeps the umask's and the old file's say.
TEST_F (PatchFileSaving, AFileForItsOwnerAloneIsWrittenSoUnderAnyUmask)
{
    const std::string text = "the musician's settings";

    for (const mode_t mask : { 0000u, 0022u, 0077u })
    {
        // The umask belongs to the whole process, so the earlier one is kept and put back after
        // the inner loops.
        const auto before = ::umask (mask);

        // -1 stands for no old file. Together with linked it gives a link that points at nothing
        // yet, and the save has to create the file behind it. In the trace -1 prints as
        // 37777777777.
        for (const int old : { -1, 0666, 0644, 0600, 0620, 0700 })
        {
            for (const auto linked : { false, true })
            {
                SCOPED_TRACE (juce::String::formatted ("umask %03o, old %03o, linked %d", (unsigned) mask, (unsigned) old, (int) linked));
                const auto target = folder.getChildFile ("settings");
                const auto link = folder.getChildFile ("link");

                if (old >= 0)
                {
                    ASSERT_TRUE (target.replaceWithText ("old"));
                    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), (mode_t) old), 0);
                }

                if (linked)
                    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

                EXPECT_EQ (replaceFileSafely (linked ? link : target, text.data(), text.size(), FileAccess::ownerOnly), "");
                EXPECT_EQ (target.loadFileAsString(), juce::String (text));
                // The mode is checked on the target, also when the save went through the link.
                EXPECT_EQ (modeOf (target), 0600);

                // The same bytes as a patch file: as the umask leaves a new
                // file, as the old one was.
                EXPECT_EQ (replaceFileSafely (target, text.data(), text.size()), "");
                // The old file is now 0600 from the save before, and that is kept even under umask
                // 0000.
                EXPECT_EQ (modeOf (target), 0600);
                target.deleteFile();
                EXPECT_EQ (replaceFileSafely (target, text.data(), text.size()), "");
                // With the old file gone only the umask counts: 0000 gives 0666, 0022 gives 0644
                // and 0077 gives 0600.
                EXPECT_EQ (modeOf (target), (int) (0666 & ~mask));

                target.deleteFile();
                ::unlink (link.getFullPathName().toRawUTF8());
            }
        }

        ::umask (before);
    }
}

TEST_F (PatchFileSaving, TargetsThatAreNotReplaced)
{
    struct Case
    {
        const char* what;
        // Sets up the obstacle in the folder and returns the path to save to, so each case is
        // built just before it is tried.
        std::function<juce::File (const juce::File& folder)> make; // the target, with what stands there
        const char* reason;
    };

    const Case cases[] = {
        { "a read-only file",
          [] (const juce::File& f)
          {
              // A rename needs write permission on the folder and not on the file it replaces, so
              // the file's own mode has to be looked at for this refusal.
              auto t = f.getChildFile ("locked.pch");
              t.replaceWithText ("keep me");
              ::chmod (t.getFullPathName().toRawUTF8(), 0444);
              return t;
          },
          ": is read-only; it was not replaced" },
        { "a folder",
          [] (const juce::File& f)
          {
              auto t = f.getChildFile ("folder.pch");
              t.createDirectory();
              return t;
          },
          ": is a folder" },
        { "a file in a missing folder", [] (const juce::File& f)
          { return f.getChildFile ("missing/x.pch"); },
          ": cannot write in this folder (No such file or directory); no file was written" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = c.make (folder);
        // Taken after the case has set up its target. The cases share one folder, so the listing
        // also holds what earlier cases left there.
        const auto before = folderContents();
        const auto text = target.existsAsFile() ? target.loadFileAsString() : juce::String();

        // The whole message is compared: the full path followed by the reason.
        EXPECT_EQ (savePatchFile (*patch, target), target.getFullPathName() + c.reason);
        EXPECT_EQ (folderContents(), before);

        if (target.existsAsFile())
        {
            EXPECT_EQ (target.loadFileAsString(), text);
        }
    }
}

TEST_F (PatchFileSaving, ALinkStaysALinkToTheReplacedFile)
{
    const auto real = folder.getChildFile ("real.pch");
    const auto link = folder.getChildFile ("link.pch");
    ASSERT_TRUE (real.replaceWithText ("old"));
    // The link holds a bare name, which counts from the link's own folder and not from the working
    // directory of the test.
    ASSERT_EQ (::symlink ("real.pch", link.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (savePatchFile (*patch, link), juce::String());
    // A save that replaced the path it was given would leave a plain file here and the old text in
    // real.pch.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (readPatchFile (real).patch->notes, patch->notes);
    EXPECT_EQ (folderContents(), juce::StringArray ({ "link.pch", "real.pch" }));
}

namespace
{
TEST_F (PatchFileSaving, AChainOfLinksIsFollowedToTheRealFile)
{
    const auto real = folder.getChildFile ("real.pch");
    const auto middle = folder.getChildFile ("middle.pch");
    const auto link = folder.getChildFile ("link.pch");
    ASSERT_TRUE (real.replaceWithText ("old"));
    // One link holds a full path and the next a bare name, so both forms are followed in one
    // chain: link.pch to middle.pch to real.pch.
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), middle.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("middle.pch", link.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (savePatchFile (*patch, link), juce::String());
    EXPECT_TRUE (link.isSymbolicLink());
    // Stopping after one step would have replaced middle.pch, so the link in between is checked as
    // well.
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (readPatchFile (real).patch->notes, patch->notes);
    EXPECT_EQ (folderContents(), juce::StringArray ({ "link.pch", "middle.pch", "real.pch" }));
}

TEST_F (PatchFileSaving, ALoopOfLinksIsRefused)
{
    const auto a = folder.getChildFile ("a.pch");
    const auto b = folder.getChildFile ("b.pch");
    // Each link names the other, so following them never reaches a file.
    ASSERT_EQ (::symlink ("b.pch", a.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a.pch", b.getFullPathName().toRawUTF8()), 0);

    const auto result = savePatchFile (*patch, a);
    EXPECT_TRUE (result.contains ("its symbolic links cannot be followed")) << result;
    EXPECT_TRUE (result.endsWith ("no file was written")) << result;
    EXPECT_TRUE (a.isSymbolicLink() && b.isSymbolicLink());
    // The refusal must come without any change: both links are still there and nothing has been
    // added.
    EXPECT_EQ (folderContents(), juce::StringArray ({ "a.pch", "b.pch" }));
}

TEST_F (PatchFileSaving, NamesNearTheFileSystemsLimit)
{
    struct Case
    {
        const char* what;
        juce::String name;
        bool fits;
    };

    const auto e = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // The limit is 255 bytes and not characters: 125 two-byte letters, one n and the four of .pch
    // make 255 bytes in 130 characters. A name that just fits also leaves no room for a temporary
    // name made by adding to it.
    const Case cases[] = {
        { "255 bytes", juce::String::repeatedString ("n", 251) + ".pch", true },
        { "255 bytes of two-byte characters and one more", juce::String::repeatedString (e, 125) + "n.pch", true },
        { "256 bytes", juce::String::repeatedString ("n", 252) + ".pch", false },
        { "far too long", juce::String::repeatedString (e, 200) + ".pch", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = folder.getChildFile (c.name);
        const auto result = savePatchFile (*patch, target);

        if (c.fits)
        {
            EXPECT_EQ (result, juce::String());
            EXPECT_EQ (readPatchFile (target).patch->notes, patch->notes);
            // Removed here so that the listing below must be empty for names that fit and names
            // that do not.
            EXPECT_TRUE (target.deleteFile());
        }
        else
        {
            EXPECT_EQ (result, target.getFullPathName()
                                   + ": the name is too long for this file system (File name too long); no file was written");
        }

        EXPECT_EQ (folderContents(), juce::StringArray());
    }
}
} // namespace
