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
        /** Variables the program does not get. */
        juce::StringArray unset;
        /** The cores it may run on (empty: any). */
        juce::Array<int> cores;
        /** Its standard error apart from its output (getErrors), not mixed in. */
        bool errorsApart = false;
    };

    explicit ProgramRun (const Options& options);

    /** Why the program cannot be run here (empty when it can): it is not
        built, or there is no display for its window.
    */
    static juce::String whyItCannotRun();

    /** Kills the program if it still runs. */
    ~ProgramRun();

    bool isStarted() const noexcept { return pid > 0; }

    /** True once the program has ended (it is not waited for). */
    bool hasEnded();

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

    /** What it wrote to its standard error, when that was kept apart. */
    juce::String getErrors();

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
    int errorPipe = -1;
    juce::MemoryOutputStream output, errors;
    bool ended = false;
    int status = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramRun)
};

/** Runs xdotool with these arguments (on the test's display, unless they name
    another); what it printed.
*/
juce::String xdotool (const juce::StringArray& arguments);

/** Runs one command through a program's control folder (LUMIVOR_SIM_CONTROL);
    its answer, empty when none came in time.
*/
juce::String askControl (const juce::File& control, const juce::String& line, int timeoutMs = 60000);

/** An X server of the test's own (Xvfb) on a display number no other test
    takes, which the test may kill under a program.
*/
class PrivateDisplay final
{
public:
    /** Starts the server; getName() is empty when none could be started. */
    PrivateDisplay();
    ~PrivateDisplay() { kill(); }

    /** ":N", for DISPLAY. */
    juce::String getName() const { return number.isEmpty() ? juce::String() : ":" + number; }

    /** Ends the server at once, as a crash would, and clears what it leaves behind. */
    void kill();

private:
    juce::ChildProcess server;
    juce::String number;

    JUCE_DECLARE_NON_COPYABLE (PrivateDisplay)
};

/** Busy processes, each spinning on the cores given, while it lives. */
class BusyCores final
{
public:
    BusyCores (int processes, const juce::Array<int>& cores);
    ~BusyCores();

private:
    std::vector<pid_t> pids;

    JUCE_DECLARE_NON_COPYABLE (BusyCores)
};
