/*
 * Loads a patch and saves it again under a second path, stopping at the first failure.
 */
#include "RoundtripCommand.h"

#include "CommandFiles.h"

#include <ostream>

int runRoundtripCommand (const juce::StringArray& args, std::ostream&, std::ostream& err)
{
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty())
    {
        err << "usage: patchtool roundtrip IN.pch OUT.pch\n";
        return 1;
    }

    const auto patch = readPatchArgument (args[0], err);

    if (patch == nullptr)
        return 1;

    const auto failure = savePatchFile (*patch, fileFromArgument (args[1]));

    // The save answers with a text: empty means OUT was written, otherwise it is the reason.
    if (failure.isNotEmpty())
    {
        err << failure << "\n";
        return 1;
    }

    return 0;
}
