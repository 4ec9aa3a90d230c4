#pragma once

#include "SimFrames.h"

#include <deque>

/*  The frames on the wire between the system and the simulated instrument:
    one event each, and the recent ones kept apart from the trace a test may
    clear, so that a violation can show the frames around it.
*/
namespace qorsim
{
/** One frame on the wire, as the instrument saw it. */
struct TraceEvent
{
    double timeMs = 0.0; // when written (from the system) or due (to the system)
    bool fromSystem = false;
    frames::Frame bytes;
};

/** One line: the time, the direction ("> " to the instrument, "< " from it) and the bytes. */
juce::String describeEvent (const TraceEvent& e, size_t maxBytes = 16);

/** The last frames on the wire, numbered in the order they came. Not thread-safe. */
class WireHistory final
{
public:
    /** Keeps a frame; returns its number. */
    juce::int64 add (const TraceEvent& e);

    /** The number the next frame will get. */
    juce::int64 getNext() const noexcept { return next; }

    /** The frames numbered first to last that are still kept, one line each. */
    juce::StringArray describe (juce::int64 first, juce::int64 last) const;

    /** How many recent frames are kept. */
    static constexpr size_t kept = 512;

private:
    std::deque<TraceEvent> events;
    juce::int64 next = 0;
};
} // namespace qorsim
