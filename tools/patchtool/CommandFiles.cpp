/*
 * Turns a command-line word into a file, and that file into a patch, with every message going to
 * err.
 */
#include "CommandFiles.h"

#include "catalogue/QORModuleCatalogue.h"

#include <ostream>

juce::File fileFromArgument (const juce::String& argument)
{
    // Joined to the working directory, an empty path would name that directory itself.
    if (argument.isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

QORPatch::Ptr readPatchArgument (const juce::String& argument, std::ostream& err)
{
    buildModuleCatalogue();
    const auto result = readPatchFile (fileFromArgument (argument));

    if (! result.wasOk())
    {
        err << result.error << "\n";
        return nullptr;
    }

    for (auto& warning : result.warnings)
        err << warning << "\n";

    return result.patch;
}
