#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  The standalone program's logger, and its end when a stop of its threads
    outlasts the while it is given.

    The framework kills a thread that outlasts a bounded stop, which aborts
    the program (the thread's unwinding is caught on its way and not rethrown)
    and loses whatever was not yet written. The program's own stops never get
    there: QORThreadStop waits for the thread, and past its while calls the
    handler this watch sets, which ends the program with everything kept and
    a status of its own. Threads of the framework's own, stopped on the
    program's behalf where the window goes (its devices closed), may still
    meet the framework's kill: the framework's line announcing it, logged on a
    thread inside the program's stop (QORThreadStop::isStoppingHere), ends the
    program the same way before the kill. Anywhere else a line is only passed
    on, whatever it says: the program's lines carry file paths, patch and
    module names and problem texts.

    At most one watch lives at a time; it sets the handler while it lives.
*/
class QORThreadStopWatch final : public juce::Logger
{
public:
    /** keep: keeps what the program must before it ends, told what did not
        stop; called on the thread that met the overrun, once.
    */
    explicit QORThreadStopWatch (std::function<void (const juce::String& what)> keep);
    ~QORThreadStopWatch() override;

    /** Passes the line on to standard error, unless it is the framework's
        kill inside the program's own stop (see above).
    */
    void logMessage (const juce::String& message) override;

    /** Keeps what the program must, then ends the process with
        threadNotStoppedStatus. Any thread; a second caller waits for the
        first to end the process.
    */
    [[noreturn]] void end (const juce::String& what);

    /** The line the framework logs just before it kills a thread. */
    static constexpr const char* frameworksKillLine = "!! killing thread by force !!";

    /** The exit status of an ending by a thread that did not stop. */
    static constexpr int threadNotStoppedStatus = 5;

private:
    static void overrun (const juce::String& threadName);

    std::function<void (const juce::String&)> keepBeforeEnding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORThreadStopWatch)
};
