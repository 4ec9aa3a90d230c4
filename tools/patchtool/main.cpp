#include "CatalogueCommand.h"
#include "DumpCommand.h"
#include "FormatCommand.h"
#include "RoundtripCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

/*  patchtool: command-line views of the system for reviewing it from outside.
    Each command is one function in a file of its own; this table is the only
    place that knows their names.
*/
namespace
{
using Command = int (*) (const juce::StringArray& args, std::ostream& out, std::ostream& err);

struct CommandEntry
{
    const char* name;
    const char* usage;
    Command run;
};

const CommandEntry commands[] = {
    { "catalogue", "catalogue              print the module-type table as JSON", runCatalogueCommand },
    { "dump", "dump FILE.pch          print the patch as read, as JSON", runDumpCommand },
    { "roundtrip", "roundtrip IN.pch OUT.pch  read IN and write it to OUT", runRoundtripCommand },
    { "format", "format < LINES         print the text of each line FORMAT VALUE [LINKED]", runFormatCommand },
};

/** The command's status, or 1 when what it printed did not all reach standard
    output (a full disk, a closed pipe): whoever reads the output must not take
    a part of it for the whole.
*/
int withOutputChecked (int status)
{
    errno = 0;
    std::cout.flush();
    int error = errno;
    const bool flushed = std::fflush (stdout) == 0;

    if (error == 0)
        error = errno;

    const bool failed = ! std::cout.good() || ! flushed || std::ferror (stdout) != 0;

    if (! failed)
        return status;

    std::cerr << "patchtool: writing to standard output failed";

    if (error != 0)
        std::cerr << " (" << std::strerror (error) << ")";

    std::cerr << "; what was printed is incomplete\n";
    return status != 0 ? status : 1;
}

int printUsage (std::ostream& err)
{
    err << "usage: patchtool <command> [arguments]\ncommands:\n";

    for (auto& c : commands)
        err << "  " << c.usage << "\n";

    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Under a file-size limit a write past it must fail and be reported, not end
    // the program half way through a save.
    std::signal (SIGXFSZ, SIG_IGN);

    if (argc < 2)
        return printUsage (std::cerr);

    const auto name = juce::String::fromUTF8 (argv[1]);
    juce::StringArray args;

    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    for (auto& c : commands)
        if (name == c.name)
            return withOutputChecked (c.run (args, std::cout, std::cerr));

    std::cerr << "patchtool: unknown command \"" << name << "\"\n";
    return printUsage (std::cerr);
}
