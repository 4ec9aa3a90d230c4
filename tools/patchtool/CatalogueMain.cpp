#include "CatalogueCommand.h"

#include <iostream>

/*  catalogue-json: the module-type table (and, asked for "families", the
    add-module menu's families) as JSON, for the build step that draws the
    embedded pictures. It links the module table alone, so the views (which
    embed those pictures) can link the resources without a cycle through
    patchtool.
*/
int main (int argc, char* argv[])
{
    // Answers to "catalogue" as patchtool does, so either program can feed the drawing step.
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args[0] == "families")
    {
        args.remove (0);
        return runFamiliesCommand (args, std::cout, std::cerr);
    }

    if (args[0] == "catalogue")
        args.remove (0);

    return runCatalogueCommand (args, std::cout, std::cerr);
}
