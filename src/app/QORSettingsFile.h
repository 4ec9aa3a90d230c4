#pragma once

#include "QORProcessorState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*  The standalone program's settings file, looked at before the framework's
    PropertiesFile reads it: that class hands the file and every value in it
    to the XML parser unchecked, and replaces a file it could not read with
    what the session leaves.

    A file that is a folder or anything else but a regular file (a FIFO, a
    device: never opened in a way that could wait), may not be read, is too
    large or damaged (its text, a value in it or the processor state it keeps
    fail the checks the program reads them with, counts included) is neither
    read nor ever written: the program runs with default settings and the file
    stays as it is. A file that may not be written, or in a folder that may not
    be written (no write permission, whoever runs the program), is read, and
    left as it is. Either way the problem says so.
*/
namespace QORSettingsFile
{
struct Opened
{
    std::unique_ptr<juce::PropertiesFile> settings;
    /** Empty when the file can be read and written (or does not exist yet). */
    juce::String problem;
};

/** Opens the settings file at this path (a test's, or options.getDefaultFile()). */
Opened open (const juce::File& file, const juce::PropertiesFile::Options& options);

/** The largest processor state the file keeps: the framework's wrapping (a
    magic number, a length, a terminating zero) around the largest state text.
*/
constexpr juce::int64 maxStateBytes = (juce::int64) QORProcessorState::textLimits.maxBytes + 9;

/** The largest settings file read: the largest state in the framework's
    base-64 form (four characters for three bytes), and room for the rest.
*/
constexpr juce::int64 maxBytes = (maxStateBytes + 2) / 3 * 4 + 4 * 1024 * 1024;
} // namespace QORSettingsFile
