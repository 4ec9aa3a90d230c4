#pragma once

#include <juce_core/juce_core.h>

/** The file a command-line argument names: an absolute path as it is, a
    relative one from the working directory (juce::File itself takes only
    absolute paths). An empty argument names no file.
*/
inline juce::File fileFromArgument (const juce::String& argument)
{
    if (argument.isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}
