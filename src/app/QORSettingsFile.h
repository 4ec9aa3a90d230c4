#pragma once

#include "QORProcessorState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*  The standalone program's settings file, looked at before the framework's
    PropertiesFile reads it: that class hands the file and every value in it
    to the XML parser unchecked, and replaces a file it could not read with
    what the session leaves.

    A file that is too large or damaged (its text, a value in it or the
    processor state it keeps fail the checks the program reads them with,
    counts included) is not read: it is kept aside under a name of its own
    beside it ("Lumivor.settings (damaged <date and time>)"), and the program
    runs with default settings, which it writes at once in a whole new file;
    where that fails (a full disk), the problem says so and no later save in
    the session writes it, so that it is told once. A file
    that is a folder or anything else but a regular file (a FIFO, a device:
    never opened in a way that could wait), that may not be read, or that
    could not be set aside, is neither read nor ever written: the program runs
    with default settings and the file stays as it is. A file that may not be
    written, or in a folder that may not be written (no write permission,
    whoever runs the program), is read, and left as it is. Either way the
    problem says so.

    The framework's PropertiesFile never writes the file itself here: its
    stream takes a short write (a full disk, a file-size limit) for a whole
    one and leaves a cut file behind. save() writes it by the checked save
    (replaceFileSafely), which leaves the file as it was when any write fails,
    and for the musician alone (0600) whatever the umask: it holds the patches
    in use and the devices.
*/
namespace QORSettingsFile
{
struct Opened
{
    std::unique_ptr<juce::PropertiesFile> settings;
    /** Empty when the file can be read and written (or does not exist yet). */
    juce::String problem;
    /** Why the file is never written in this session (empty when save() writes it). */
    juce::String notWritten;
    /** Where a damaged file was kept aside (none when no file was). */
    juce::File setAside;
};

/** Opens the settings file at this path (a test's, or options.getDefaultFile()). */
Opened open (const juce::File& file, const juce::PropertiesFile::Options& options);

/** Writes the settings into their file when they changed since they were
    last written, by the checked save, in the framework's form; the folder is
    made when it does not exist. Message thread only.
    @param notWritten  Opened::notWritten: when not empty, nothing is written
    @returns an empty string when written or unchanged, else why they were not
             (the file is then as it was)
*/
juce::String save (juce::PropertiesFile& settings, const juce::String& notWritten);

/** The largest processor state the file keeps: the framework's wrapping (a
    magic number, a length, a terminating zero) around the largest state text.
*/
constexpr juce::int64 maxStateBytes = (juce::int64) QORProcessorState::textLimits.maxBytes + 9;

/** The largest settings file read: the largest state in the framework's
    base-64 form (four characters for three bytes), and room for the rest.
*/
constexpr juce::int64 maxBytes = (maxStateBytes + 2) / 3 * 4 + 4 * 1024 * 1024;
} // namespace QORSettingsFile
