#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A point in time on a clock that tests can drive, so that a delay of a
    second is tested without waiting for it.
*/
class QORDeadline final
{
public:
    using Clock = std::function<double()>;

    /** Milliseconds of the system's high-resolution counter. */
    static double systemMilliseconds() { return juce::Time::getMillisecondCounterHiRes(); }

    explicit QORDeadline (Clock clockToUse = systemMilliseconds) : clock (std::move (clockToUse)) {}

    void setClock (Clock clockToUse) { clock = std::move (clockToUse); }

    /** (Re)starts the wait: the deadline is this far from now. */
    void start (double milliseconds)
    {
        due = clock() + milliseconds;
        running = true;
    }

    void cancel() noexcept { running = false; }
    bool isRunning() const noexcept { return running; }

    /** True once the deadline has been reached; it then stops running. */
    bool takeIfPassed()
    {
        if (! running || clock() < due)
            return false;

        running = false;
        return true;
    }

private:
    Clock clock;
    double due = 0.0;
    bool running = false;
};
