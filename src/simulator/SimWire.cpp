/*
 * Renders frames as lines of hex and keeps a bounded history of them, in which a frame's number
 * stays the same however many older ones are dropped.
 */
#include "SimWire.h"

namespace qorsim
{
juce::String describeEvent (const TraceEvent& e, size_t maxBytes)
{
    juce::String line;
    line << juce::String (e.timeMs, 1) << (e.fromSystem ? " > " : " < ");

    for (size_t i = 0; i < juce::jmin (e.bytes.size(), maxBytes); ++i)
        line << juce::String::toHexString (e.bytes[i]).paddedLeft ('0', 2).toUpperCase() << " ";

    if (e.bytes.size() > maxBytes)
        line << "... (" << (int) e.bytes.size() << " bytes)";

    return line.trimEnd();
}

juce::int64 WireHistory::add (const TraceEvent& e)
{
    events.push_back (e);

    if (events.size() > kept)
        events.pop_front();

    return next++;
}

juce::StringArray WireHistory::describe (juce::int64 first, juce::int64 last) const
{
    juce::StringArray lines;
    // The number of the frame at the front: after 600 frames 512 are kept, so it is 88, and frame
    // 100 is at index 12.
    const auto oldest = next - (juce::int64) events.size();

    for (auto n = juce::jmax (first, oldest); n <= last && n < next; ++n)
        lines.add (describeEvent (events[(size_t) (n - oldest)]));

    return lines;
}
} // namespace qorsim
