#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  Reading a file that only a regular file may be: it is opened without
    waiting, so that a FIFO with no writer cannot hold the program for ever,
    and what it is is asked of the opened file itself, so that nothing can be
    swapped in between the look and the read. Each caller words the outcome
    for its own musician-facing message.
*/
struct QORRegularFileRead
{
    enum class Outcome
    {
        read,       // the bytes are those of the file
        missing,    // no such file, or a part of its path is not a folder
        unreadable, // the system refused to open or read it (systemError says why)
        folder,
        notRegular, // a pipe, device or socket
        tooLarge    // announced or found larger than the bound (size says how large)
    };

    Outcome outcome = Outcome::read;
    juce::String systemError;
    juce::int64 size = 0;

    bool wasRead() const noexcept { return outcome == Outcome::read; }
};

/** Reads the file at the path (the file system's own bytes of the name) into
    bytes when it is a regular file of at most maxBytes. A file that grows
    while it is read is read to one byte past the bound, and refused.
*/
QORRegularFileRead readRegularFile (const char* path, juce::int64 maxBytes, std::vector<char>& bytes);

/** The same for a file already open for reading (a caller that opened it
    its own way, relative to a folder it checked, say); the descriptor stays
    open.
*/
QORRegularFileRead readOpenRegularFile (int fd, juce::int64 maxBytes, std::vector<char>& bytes);
