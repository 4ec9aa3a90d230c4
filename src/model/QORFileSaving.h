#pragma once

#include <juce_core/juce_core.h>

/*  Replacing a file the user keeps (a patch, a settings file) so that no
    failure leaves less than the old file in its place.

    The data is written to a new file beside the target; every write is
    checked (a short write, a full disk, a quota or a file-size limit all
    fail), the file is synced to the disk, read back and compared, given the
    target's permissions, and only then renamed over the target. Any failure
    removes the new file and leaves the target as it was.

    A target that is read-only is refused rather than replaced. Symbolic links
    are followed to the end of the chain: the file there is replaced and every
    link stays. A name the file system cannot hold is said to be too long.

    A file that holds what is the user's alone (their settings: the patches
    in use and the devices) is written for its owner only, whatever the
    umask and whatever mode the old file had: no one else may read or write
    it, and a mode that let them is not kept.

    Where a file-size limit is in force the process must ignore SIGXFSZ, or
    the system ends it at the write that reaches the limit instead of failing
    that write.
*/

/** Who may read and write a file written by replaceFileSafely. */
enum class FileAccess
{
    /** As the old file was; a new one as the umask leaves it. */
    asBefore,
    /** Its owner alone (0600), however the old file was. */
    ownerOnly
};

/** Writes size bytes over the target, as above.
    @returns an empty string on success, else "<path>: <what went wrong>", saying
             that the file was left as it was (or that no file was written)
*/
juce::String replaceFileSafely (const juce::File& target, const void* data, size_t size, FileAccess access = FileAccess::asBefore);

/** Writes all bytes to an open file, going on after a partial write until the
    system refuses one (a full disk, a size limit: error says which).
*/
bool writeAll (int fd, const char* bytes, size_t size, size_t& written, int& error);
