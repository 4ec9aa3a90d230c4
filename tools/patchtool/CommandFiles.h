#pragma once

#include "model/QORPatchFile.h"

#include <iosfwd>

/** The file a command-line argument names: an absolute path as it is, a
    relative one from the working directory (juce::File itself takes only
    absolute paths). An empty argument names no file.
*/
juce::File fileFromArgument (const juce::String& argument);

/** Reads the patch file an argument names, as the commands do: builds the
    module-type table first, prints the reason on err when the file is refused
    and the warnings (one a line) when it was read.
    @returns the patch, or nullptr when the file was refused
*/
QORPatch::Ptr readPatchArgument (const juce::String& argument, std::ostream& err);
