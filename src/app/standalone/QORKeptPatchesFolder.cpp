/*
 * Opens, lists and writes the folders and files of kept patches through open folder descriptors,
 * so that what is checked is the thing opened and not whatever its path names later. A start or an
 * ending goes in by openPlace, the one opener that takes a path; the handle it gives serves the
 * functions that take a folder number and a name. Each opener answers with an Opened: the outcome,
 * the status seen and, on success, the handle. Failed opens are explained by refusedOpen, and
 * folders that did open are judged by checkedFolder.
 */
#include "QORKeptPatchesFolder.h"

#include "model/QORFileSaving.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace QORKeptPatchesFolder
{
namespace
{
// O_NOFOLLOW is left out because openPlace follows the musician's own links; the other callers add
// it.
constexpr int openFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

Opened outcome (Opened::Outcome what, const juce::String& why = {})
{
    Opened opened;
    opened.outcome = what;
    opened.why = why;
    return opened;
}

/** What is there, seen without following it, is refused for what it is. */
Opened refusedAs (Opened::Outcome what, const struct stat& info, const juce::String& why = {})
{
    auto opened = outcome (what, why);
    opened.info = info;
    opened.known = true;
    return opened;
}

/** Why an open that failed failed, from what is there (seen without
    following it, but where a link was to be followed): a link, another
    user's, or the musician's own without the rights to read it.
*/
Opened refusedOpen (int error, int folder, const char* name, bool followed = false)
{
    struct stat info
    {
    };

    if (error == ENOENT)
        return {};

    // The error of the open is reported here, not that of this second look, which is why it came
    // in as a parameter.
    if (::fstatat (folder, name, &info, followed ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return outcome (Opened::Outcome::failed, std::strerror (error));

    // Must come before the ENOTDIR test: opening a link with O_DIRECTORY and O_NOFOLLOW can fail
    // with ENOTDIR, and the link would then pass for nothing there.
    if (S_ISLNK (info.st_mode))
        return refusedAs (Opened::Outcome::link, info);

    // Something that is not a folder stands at the name, or on the way to it: this counts as no
    // folder there, as ENOENT does.
    if (error == ENOTDIR)
        return {};

    // Asked before EACCES, since another user's folder often denies access too, and its owner is
    // the more useful reason.
    if (const auto why = notOwn (info); why.isNotEmpty())
        return refusedAs (Opened::Outcome::notOwn, info, why);

    if (error == EACCES)
        return refusedAs (Opened::Outcome::unreadable, info);

    return refusedAs (Opened::Outcome::failed, info, std::strerror (error));
}

/** The open folder as it is, not as its path said. */
Opened checkedFolder (Handle handle)
{
    // The handle is taken by value, so each refusal below closes the folder on return.
    Opened opened;

    if (::fstat (handle.get(), &opened.info) != 0)
        return outcome (Opened::Outcome::failed, std::strerror (errno));

    opened.known = true;

    if (const auto why = notOwn (opened.info); why.isNotEmpty())
        return refusedAs (Opened::Outcome::notOwn, opened.info, why);

    // A folder of mode 0600 can be opened and listed, but no name in it can be reached without the
    // execute right.
    if (! permits (opened.info, S_IRUSR | S_IXUSR))
        return refusedAs (Opened::Outcome::unreadable, opened.info);

    opened.outcome = Opened::Outcome::opened;
    opened.handle = std::move (handle);
    return opened;
}

/** True when the open file holds exactly these bytes. */
bool holdsExactly (int fd, const char* bytes, size_t size)
{
    // pread takes its own offset, so the comparison starts at byte 0 although the descriptor
    // stands at the end after writing.
    char buffer[65536];

    for (size_t compared = 0;;)
    {
        const auto n = ::pread (fd, buffer, sizeof (buffer), (off_t) compared);

        if (n < 0 && errno == EINTR)
            continue;

        // The end of the file is a match only if all bytes were compared; a shorter file or a read
        // error is not.
        if (n <= 0)
            return n == 0 && compared == size;

        // The length is tested first, which keeps memcmp inside the given bytes: with 10 expected
        // and 12 read, the answer is false without comparing.
        if ((size_t) n > size - compared || std::memcmp (buffer, bytes + compared, (size_t) n) != 0)
            return false;

        compared += (size_t) n;
    }
}

/** Gives the written file its name, never over a file of that name. */
int giveName (int folder, const std::string& temporary, const std::string& name)
{
    if (::renameat2 (folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;

    // Only these two errors mean that the flag is not supported; others, such as EEXIST for a
    // taken name, go back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // A file system that cannot refuse to replace: the folder is the
    // musician's alone, so a look first is as good.
    struct stat there
    {
    };

    if (::fstatat (folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;

    return ::renameat (folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}
} // namespace

// The source is left with -1, so exactly one handle closes the descriptor.
Handle::Handle (Handle&& other) noexcept : fd (std::exchange (other.fd, -1)) {}

Handle& Handle::operator= (Handle&& other) noexcept
{
    // Without this test a self-move would close the descriptor and keep its number.
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);

        fd = std::exchange (other.fd, -1);
    }

    return *this;
}

Handle::~Handle()
{
    if (fd >= 0)
        ::close (fd);
}

// Device, inode, owner and octal mode: a folder of mode 0700 may give "2049:131:1000:40700". A
// change of owner or rights gives another key. Empty when no status was read.
juce::String Opened::key() const
{
    if (! known)
        return {};

    return juce::String::formatted ("%llu:%llu:%u:%o", (unsigned long long) info.st_dev, (unsigned long long) info.st_ino,
                                    (unsigned) info.st_uid, (unsigned) info.st_mode);
}

juce::String notOwn (const struct stat& s)
{
    if (s.st_uid != ::getuid())
        return "belongs to another user";

    // Group writing is accepted only for the musician's own group: mode 0775 passes with that
    // group and is refused with another, while 0777 is always refused.
    if ((s.st_mode & S_IWOTH) != 0 || ((s.st_mode & S_IWGRP) != 0 && s.st_gid != ::getgid()))
        return "may be written by other users";

    return {};
}

bool permits (const struct stat& s, mode_t bits) noexcept
{
    return (s.st_mode & bits) == bits;
}

Opened openPlace (const juce::File& place)
{
    const auto path = place.getFullPathName();
    const auto* raw = path.toRawUTF8();
    struct stat there
    {
    };

    if (::lstat (raw, &there) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Opened {} : outcome (Opened::Outcome::failed, std::strerror (errno));

    // A link the musician made is followed; one another user planted in a shared folder is not.
    const auto isLink = S_ISLNK (there.st_mode);

    if (isLink && there.st_uid != ::getuid())
        return refusedAs (Opened::Outcome::link, there);

    // For what was no link a moment ago, O_NOFOLLOW makes the open fail if a link has been put
    // there since.
    const int fd = ::open (raw, openFolderFlags | (isLink ? 0 : O_NOFOLLOW));

    // After a followed link the reason is sought at its target, else the musician's own link would
    // be named as the obstacle.
    if (fd < 0)
        return refusedOpen (errno, AT_FDCWD, raw, isLink);

    return checkedFolder (Handle (fd));
}

// Empty when the place was opened or is missing. The consequence is added only for a link or a
// folder that is not the musician's own.
juce::String placeRefusal (const juce::File& place, const Opened& opened, const char* consequence)
{
    const auto path = place.getFullPathName();

    switch (opened.outcome)
    {
        case Opened::Outcome::opened:
        case Opened::Outcome::missing:
            return {};
        case Opened::Outcome::link:
            return path + " is a link another user made; " + consequence;
        case Opened::Outcome::notOwn:
            return path + " " + opened.why + "; " + consequence;
        case Opened::Outcome::unreadable:
            return path + " may not be read";
        case Opened::Outcome::failed:
            break;
    }

    return path + " cannot be read (" + opened.why + ")";
}

// Inside a place no link is followed, not even one the musician made, unlike in openPlace.
Opened openFolderIn (int folder, const std::string& name)
{
    const int fd = ::openat (folder, name.c_str(), openFolderFlags | O_NOFOLLOW);

    if (fd < 0)
        return refusedOpen (errno, folder, name.c_str());

    return checkedFolder (Handle (fd));
}

Opened openFileIn (int folder, const std::string& name)
{
    // O_NONBLOCK keeps a named pipe at this name from holding up the open until someone writes to
    // it.
    const int fd = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return refusedOpen (errno, folder, name.c_str());

    Opened opened;
    opened.handle = Handle (fd);

    if (::fstat (fd, &opened.info) != 0)
        return outcome (Opened::Outcome::failed, std::strerror (errno));

    opened.known = true;
    opened.outcome = Opened::Outcome::opened;
    return opened;
}

std::vector<std::string> namesIn (int folder, bool foldersOnly)
{
    std::vector<std::string> names;
    // closedir also closes the descriptor it was given, so the list gets a duplicate and the
    // caller's folder stays open.
    const int listed = ::dup (folder);

    if (listed < 0)
        return names;

    auto* list = ::fdopendir (listed);

    if (list == nullptr)
    {
        ::close (listed);
        return names;
    }

    // The folder may have been listed before through the same open file.
    ::rewinddir (list);

    // Links and entries of unknown type are kept even when only folders are wanted, as some file
    // systems give no type; opening the name settles it.
    while (const auto* entry = ::readdir (list))
        if ((! foldersOnly || entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            && std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.emplace_back (entry->d_name);

    ::closedir (list);
    // readdir promises no order; sorting by bytes makes the result repeatable.
    std::sort (names.begin(), names.end());
    return names;
}

void makeFolders (const juce::File& folder)
{
    // Ends the recursion at the nearest folder that exists, or at the root, which is its own
    // parent.
    if (folder.isDirectory() || folder == folder.getParentDirectory())
        return;

    makeFolders (folder.getParentDirectory());

    // A umask may take the musician's own rights too: the mode is set again.
    const auto path = folder.getFullPathName();

    // The mode is set only on a folder made here; one that already existed keeps its rights.
    // Failure is not reported, and shows when the place is opened.
    if (::mkdir (path.toRawUTF8(), 0700) == 0)
        ::chmod (path.toRawUTF8(), 0700);
}

Opened makeFolderIn (int folder, const std::string& name, int& error)
{
    // The error number is handed out as well, so a caller can tell a taken name (EEXIST) from
    // other failures. It stays 0 if only the opening below fails, so the outcome must be looked at
    // too.
    error = ::mkdirat (folder, name.c_str(), 0700) == 0 ? 0 : errno;

    if (error != 0)
        return outcome (Opened::Outcome::failed, std::strerror (error));

    ::fchmodat (folder, name.c_str(), 0700, AT_SYMLINK_NOFOLLOW);
    // Opened after the mode is set: under a umask of 0400 the new folder would otherwise be
    // refused as unreadable.
    return openFolderIn (folder, name);
}

// Writes under a temporary name, syncs, reads back, and only then gives the real name, so a partly
// written file never stands under it. Returns an empty string on success, else the line to report.
juce::String writeFile (int folder, const std::string& name, const void* data, size_t size, const juce::File& path, Over over)
{
    const auto failure = [&] (const juce::String& what, int error)
    {
        return path.getFullPathName() + ": " + what + (error != 0 ? " (" + juce::String (std::strerror (error)) + ")" : juce::String())
               + "; no file was written";
    };

    // A hidden name beside it that nothing else uses, and that fits wherever its name fits.
    auto stem = name.substr (0, 160);

    while (! stem.empty() && ((unsigned char) stem.back() & 0xc0) == 0x80)
        stem.pop_back();

    std::string temporary;
    int fd = -1;

    // Only a name already in use is worth another try; any other error would come back each time.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = "." + stem + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString() + ".tmp";
        // O_EXCL guarantees a new file, and O_RDWR lets holdsExactly read it back through the same
        // descriptor.
        fd = ::openat (folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
        return failure (errno == ENAMETOOLONG ? "the name is too long for this file system" : "cannot write in this folder", errno);

    Handle file (fd);

    // The error is passed in as a value because closing and unlinking here may overwrite errno.
    const auto abandon = [&] (const juce::String& what, int error)
    {
        file = Handle();
        ::unlinkat (folder, temporary.c_str(), 0);
        return failure (what, error);
    };

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    int error = 0;

    // The musician's alone, whatever the umask took or left.
    if (::fchmod (fd, 0600) != 0)
        return abandon ("the file could not be made the musician's alone", errno);

    if (! writeAll (fd, bytes, size, written, error))
        return abandon ("writing failed after " + juce::String ((juce::int64) written) + " of " + juce::String ((juce::int64) size) + " bytes",
                        error);

    // Must come before the renaming, or a crash could leave the real name on a file whose data
    // never reached the disk.
    if (::fsync (fd) != 0)
        return abandon ("the written data could not be synced to the disk", errno);

    if (! holdsExactly (fd, bytes, size))
        return abandon ("the written file does not read back the same", 0);

    // The handle gives up the descriptor first, so abandon does not close the same number a second
    // time.
    if (::close (file.release()) != 0)
        return abandon ("closing the written file failed", errno);

    // Replacing swaps the new file in as one step, so a reader finds the old content or the new;
    // otherwise a taken name fails with EEXIST and the file there stays as it is.
    const auto named = over == Over::replacing ? (::renameat (folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno)
                                               : giveName (folder, temporary, name);

    if (named != 0)
        return abandon (named == ENAMETOOLONG ? "the name is too long for this file system" : "could not be given its name", named);

    // The name reaches the disk with the folder's entry.
    ::fsync (folder);
    return {};
}

std::string nameOf (const juce::File& file)
{
    return file.getFileName().toStdString();
}
} // namespace QORKeptPatchesFolder
