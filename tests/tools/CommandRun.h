#pragma once

#include <juce_core/juce_core.h>

#include <sstream>
#include <string>

/*  Runs a patchtool command in-process, as the program would, and keeps what
    it printed.
*/
struct CommandOutput
{
    int status = -1;
    std::string out, err;

    juce::var json() const { return juce::JSON::parse (juce::String::fromUTF8 (out.data(), (int) out.size())); }
    juce::String errText() const { return juce::String::fromUTF8 (err.data(), (int) err.size()); }
};

namespace juce
{
/** Lets a failed comparison of two values show them as JSON. */
inline void PrintTo (const var& v, std::ostream* os) { *os << JSON::toString (v, true); }
} // namespace juce

using CommandFunction = int (*) (const juce::StringArray&, std::ostream&, std::ostream&);

inline CommandOutput runCommand (CommandFunction command, const juce::StringArray& args)
{
    std::ostringstream out, err;
    CommandOutput result;
    result.status = command (args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

/** An empty folder of its own in the temporary folder, removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    /** The names of everything the folder holds, hidden files included, sorted. */
    juce::StringArray contents() const
    {
        juce::StringArray names;

        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }

    // A name of its own: tests run in parallel processes, and a name that is
    // merely free when asked for could be handed to two of them at once.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("patchtool-test-" + juce::Uuid().toString());

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
