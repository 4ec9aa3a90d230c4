#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  Keeps the link's log readable and small when the input turns to noise: a
    flood of stray frames would otherwise write a line for each, hundreds of
    megabytes in seconds. At most `burst` lines pass in each window; the rest
    are counted, and the first line after the window says how many were left
    out. Any thread.
*/
class QORLogLimiter final
{
public:
    using Sink = std::function<void (const juce::String&)>;

    explicit QORLogLimiter (Sink sink, int burst = 50, juce::int64 windowMs = 1000);

    /** Writes the line, or counts it when the window's lines are used up. */
    void write (const juce::String& line);

    void setSink (Sink newSink);

    /** Replaces the millisecond clock (tests). */
    void setClock (std::function<juce::int64()> newClock);

private:
    juce::CriticalSection lock;
    Sink sink;
    std::function<juce::int64()> clock;
    const int burst;
    const juce::int64 windowMs;
    juce::int64 windowStart = -1;
    int written = 0;
    int leftOut = 0;
};
