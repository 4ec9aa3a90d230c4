/*
 * Reads a whole regular file into a byte vector within a size bound, and reports everything else
 * as an outcome. The path version opens the file and passes the descriptor on; the other checks
 * kind and announced size before reading, then checks the size of what was really read. Failures
 * of system calls go through refusal(), which reads errno, so no other call may come between the
 * two.
 */
#include "QORRegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct OpenFile
{
    int fd;
    ~OpenFile() { ::close (fd); }
};

QORRegularFileRead refusal (QORRegularFileRead::Outcome outcome, juce::int64 size = 0)
{
    QORRegularFileRead r;
    r.outcome = outcome;
    r.size = size;

    // The other outcomes follow from calls that succeeded, after which errno means nothing.
    if (outcome == QORRegularFileRead::Outcome::unreadable || outcome == QORRegularFileRead::Outcome::missing)
        r.systemError = std::strerror (errno);

    return r;
}

/** Reads what an open file holds, but no more than one byte past the bound:
    room for one byte more than the file said it holds shows one that grows
    while it is read. False (errno set) when a read fails.
*/
bool readAtMost (int fd, size_t expectedSize, size_t bound, std::vector<char>& bytes)
{
    bytes.resize (expectedSize + 1);
    size_t size = 0;

    for (;;)
    {
        // A file announced as 100 bytes starts with room for 101; should that fill up, the next
        // size is 4298, or bound + 1 if that is less.
        if (size == bytes.size())
        {
            if (size > bound)
                break;

            bytes.resize (juce::jmin (size * 2 + 4096, bound + 1));
        }

        const auto n = ::read (fd, bytes.data() + size, bytes.size() - size);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return false;

        if (n == 0)
            break;

        size += (size_t) n;
    }

    bytes.resize (size);
    return true;
}
} // namespace

QORRegularFileRead readRegularFile (const char* path, juce::int64 maxBytes, std::vector<char>& bytes)
{
    using Outcome = QORRegularFileRead::Outcome;
    bytes.clear();

    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return refusal (errno == ENOENT || errno == ENOTDIR ? Outcome::missing : Outcome::unreadable);

    // Closes the descriptor after the result is built, so closing cannot disturb the errno a
    // refusal reports.
    const OpenFile opened { fd };
    return readOpenRegularFile (fd, maxBytes, bytes);
}

QORRegularFileRead readOpenRegularFile (int fd, juce::int64 maxBytes, std::vector<char>& bytes)
{
    using Outcome = QORRegularFileRead::Outcome;
    bytes.clear();

    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0)
        return refusal (Outcome::unreadable);

    if (S_ISDIR (info.st_mode))
        return refusal (Outcome::folder);

    if (! S_ISREG (info.st_mode))
        return refusal (Outcome::notRegular);

    if (info.st_size > maxBytes)
        return refusal (Outcome::tooLarge, (juce::int64) info.st_size);

    if (! readAtMost (fd, (size_t) info.st_size, (size_t) maxBytes, bytes))
        return refusal (Outcome::unreadable);

    if ((juce::int64) bytes.size() > maxBytes)
        return refusal (Outcome::tooLarge, (juce::int64) bytes.size());

    return {};
}
