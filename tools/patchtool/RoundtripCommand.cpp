#include "RoundtripCommand.h"

#include "CommandFiles.h"
#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include <ostream>

int runRoundtripCommand (const juce::StringArray& args, std::ostream&, std::ostream& err)
{
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty())
    {
        err << "usage: patchtool roundtrip IN.pch OUT.pch\n";
        return 1;
    }

    buildModuleCatalogue();
    const auto result = readPatchFile (fileFromArgument (args[0]));

    if (! result.wasOk())
    {
        err << result.error << "\n";
        return 1;
    }

    for (auto& warning : result.warnings)
        err << warning << "\n";

    const auto failure = savePatchFile (*result.patch, fileFromArgument (args[1]));

    if (failure.isNotEmpty())
    {
        err << failure << "\n";
        return 1;
    }

    return 0;
}
