#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/*  One run of the real standalone program as a child process, with a home
    folder of the test's own (so that its settings file is the test's), its
    standard output and error collected, and optionally a file-size limit.
    The display is the one the test runs under (Xvfb), unless the options
    name another.
*/
class ProgramRun final
{
public:
    struct Options
    {
        juce::StringArray arguments;
        juce::File home;
        /** -1: no limit; 0: every write that grows a file fails. */
        long fileSizeLimit = -1;
        /** Variables set for the program besides HOME (DISPLAY among them, for a display of the test's own). */
        juce::StringPairArray environment;
    };

    explicit ProgramRun (const Options& options);

    /** Why the program cannot be run here (empty when it can): it is not
        built, or there is no display for its window.
    */
    static juce::String whyItCannotRun();

    /** Kills the program if it still runs. */
    ~ProgramRun();

    bool isStarted() const noexcept { return pid > 0; }

    /** Waits until the output holds the text; false when the program ended or
        the time ran out first.
    */
    bool waitForOutput (const juce::String& text, int timeoutMs);

    /** Sends a signal (SIGTERM to ask it to quit). */
    void signal (int signalNumber);

    /** Waits for the program to end; its exit status, or -1 when it did not end
        in time (it is then killed) or was ended by a signal.
    */
    int waitForExit (int timeoutMs);

    /** Everything it printed so far. */
    juce::String getOutput();

    /** The output's lines, each without the alert sounds (BEL) a box can put
        at its head.
    */
    juce::StringArray getLines();

    /** The line of the output that starts with the prefix (empty when none). */
    juce::String lineStartingWith (const juce::String& prefix);

private:
    void readAvailable (int waitMs);

    pid_t pid = -1;
    int outputPipe = -1;
    juce::MemoryOutputStream output;
    bool ended = false;
    int status = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramRun)
};

/** Runs xdotool with these arguments (on the test's display, unless they name
    another); what it printed.
*/
juce::String xdotool (const juce::StringArray& arguments);
