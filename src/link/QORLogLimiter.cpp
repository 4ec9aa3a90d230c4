/*
 * Passes at most burst lines per window to the sink and counts the rest. One lock covers settings
 * and counters; the count is reported only when a later write opens a new window.
 */
#include "QORLogLimiter.h"

QORLogLimiter::QORLogLimiter (Sink s, int b, juce::int64 w)
    : sink (std::move (s)),
      clock ([]
             { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }),
      burst (b), windowMs (w)
{
}

void QORLogLimiter::setSink (Sink newSink)
{
    const juce::ScopedLock sl (lock);
    sink = std::move (newSink);
}

void QORLogLimiter::setClock (std::function<juce::int64()> newClock)
{
    const juce::ScopedLock sl (lock);
    clock = std::move (newClock);
}

void QORLogLimiter::write (const juce::String& line)
{
    const juce::ScopedLock sl (lock);

    if (sink == nullptr)
        return;

    const auto now = clock();

    // -1 means no window yet. With 50 lines per 1000 ms, 70 at once give 50 written and 20
    // counted.
    if (windowStart < 0 || now - windowStart >= windowMs)
    {
        if (leftOut > 0)
            sink ("Link: " + juce::String (leftOut) + " further log line(s) left out");

        windowStart = now;
        written = 0;
        leftOut = 0;
    }

    if (written < burst)
    {
        ++written;
        sink (line);
    }
    else
    {
        ++leftOut;
    }
}
