#include "SyxCommands.h"

#include <iostream>

/*  syxtool: patch files into the frames the system would send, and frames into
    the messages it would parse.
*/
int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto command = argc >= 2 ? juce::String::fromUTF8 (argv[1]) : juce::String();

    if (command == "upload")
        return runUploadCommand (args, std::cout, std::cerr);

    if (command == "decode")
        return runDecodeCommand (args, std::cin, std::cout, std::cerr);

    std::cerr << "usage: syxtool upload FILE.pch SLOT    print the upload packets, one frame a line\n"
                 "       syxtool decode < FRAMES          print each frame's message as one JSON line\n";
    return 1;
}
