#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** `patchtool dump FILE.pch`: reads a patch file with the system's reader and
    prints the patch as read, as one JSON object (see DumpCommand.cpp for the
    form). Builds the module-type table first.

    @param args  the words after the command name: the file's path, absolute or
                 relative to the working directory.
    @returns     0 when the file was read (its warnings, if any, on err, one a
                 line); 1 with the reason on err and nothing on out when the file
                 was refused or the arguments are wrong.
*/
int runDumpCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
