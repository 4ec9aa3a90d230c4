#include "QORFileSaving.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
juce::String describe (int error)
{
    return juce::String (std::generic_category().message (error));
}

/** True when the file holds exactly these bytes. */
bool holdsExactly (const juce::File& file, const char* bytes, size_t size, int& error)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
    {
        error = errno;
        return false;
    }

    char buffer[65536];
    size_t compared = 0;
    bool same = true;

    for (;;)
    {
        const auto n = ::read (fd, buffer, sizeof (buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            error = errno;
            same = false;
            break;
        }

        if (n == 0)
        {
            same = compared == size;
            break;
        }

        if ((size_t) n > size - compared || std::memcmp (buffer, bytes + compared, (size_t) n) != 0)
        {
            same = false;
            break;
        }

        compared += (size_t) n;
    }

    ::close (fd);
    return same;
}

/** A hidden name beside the target that nothing else uses; it fits wherever
    the target's name fits (a long name gives only its start to it).
*/
juce::File temporaryBeside (const juce::File& target, int attempt)
{
    const auto tag = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + juce::String (attempt);
    auto stem = target.getFileName();

    while (stem.getNumBytesAsUTF8() > 160)
        stem = stem.dropLastCharacters (1);

    return target.getSiblingFile ("." + stem + "." + tag + ".tmp");
}

/** The file at the end of a chain of symbolic links (the file itself when it
    is none); a link's relative path counts from the link's folder. Fails on a
    chain that loops or is longer than the system follows.
*/
bool followLinks (const juce::File& start, juce::File& end, int& error)
{
    end = start;

    for (int hops = 0; end.isSymbolicLink(); ++hops)
    {
        char buffer[4096];
        const auto n = ::readlink (end.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));

        if (hops >= 40 || n < 0 || (size_t) n >= sizeof (buffer))
        {
            error = hops >= 40 ? ELOOP : (n < 0 ? errno : ENAMETOOLONG);
            return false;
        }

        const auto destination = juce::String::fromUTF8 (buffer, (int) n);
        end = destination.startsWithChar ('/') ? juce::File (destination) : end.getParentDirectory().getChildFile (destination);
    }

    return true;
}
} // namespace

bool writeAll (int fd, const char* bytes, size_t size, size_t& written, int& error)
{
    written = 0;

    while (written < size)
    {
        const auto n = ::write (fd, bytes + written, size - written);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }

        written += (size_t) n;
    }

    return true;
}

juce::String replaceFileSafely (const juce::File& requested, const void* data, size_t size, FileAccess access)
{
    const auto path = requested.getFullPathName();

    if (path.isEmpty())
        return "(no file): no file named to write";

    // Replacing the file at the end of the links keeps every link.
    juce::File target;

    if (int error = 0; ! followLinks (requested, target, error))
        return path + ": its symbolic links cannot be followed (" + describe (error) + "); no file was written";

    if (target.isDirectory())
        return path + ": is a folder";

    struct stat old
    {
    };
    const bool existed = ::stat (target.getFullPathName().toRawUTF8(), &old) == 0;

    if (existed && ! S_ISREG (old.st_mode))
        return path + ": is not a plain file; it was not replaced";

    // The owner's rights do not bind a privileged user, so a file without any
    // write permission counts as read-only too: its owner made it so on purpose.
    if (existed && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0))
        return path + ": is read-only; it was not replaced";

    const juce::String outcome = existed ? "; the file was left as it was" : "; no file was written";
    auto failure = [&] (const juce::String& what, int error)
    {
        return path + ": " + what + (error != 0 ? " (" + describe (error) + ")" : juce::String()) + outcome;
    };

    // Until it has the target's permissions the new file is the owner's alone;
    // a file for its owner only is never anything else, whatever the umask.
    const auto ownerOnly = access == FileAccess::ownerOnly;
    const mode_t createMode = existed || ownerOnly ? 0600 : 0666;
    juce::File temp;
    int fd = -1;

    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temp = temporaryBeside (target, attempt);
        fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0 && errno == ENAMETOOLONG)
        return failure ("the name is too long for this file system", errno);

    if (fd < 0)
        return failure ("cannot write in this folder", errno);

    auto abandon = [&] (const juce::String& what, int error)
    {
        if (fd >= 0)
            ::close (fd);

        ::unlink (temp.getFullPathName().toRawUTF8());
        return failure (what, error);
    };

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    int error = 0;

    if (! writeAll (fd, bytes, size, written, error))
        return abandon ("writing failed after " + juce::String ((juce::int64) written) + " of "
                            + juce::String ((juce::int64) size) + " bytes",
                        error);

    if (::fsync (fd) != 0)
        return abandon ("the written data could not be synced to the disk", errno);

    if (existed)
    {
        // Ownership is kept where the system allows it (a privileged user saving
        // someone else's file); the mode bits always are.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        {
            [[maybe_unused]] const int owned = ::fchown (fd, old.st_uid, old.st_gid);
        }

        if (! ownerOnly && ::fchmod (fd, old.st_mode & 07777) != 0)
            return abandon ("the new file could not be given the old one's permissions", errno);
    }

    // Set outright as well: the mode then says so whatever the old file's
    // owner had or the folder gives new files.
    if (ownerOnly && ::fchmod (fd, 0600) != 0)
        return abandon ("the new file could not be made its owner's alone", errno);

    const int closed = ::close (fd);
    fd = -1;

    if (closed != 0)
        return abandon ("closing the written file failed", errno);

    error = 0;

    if (! holdsExactly (temp, bytes, size, error))
        return abandon ("the written file does not read back the same", error);

    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return abandon (errno == ENAMETOOLONG ? "the name is too long for this file system" : "could not replace the file",
                        errno);

    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        [[maybe_unused]] const int synced = ::fsync (folder);
        ::close (folder);
    }

    return {};
}
