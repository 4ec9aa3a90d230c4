/*
 * Range-checks the numeric settings, reporting the first one that does not fit, and compares two
 * sets of settings field by field.
 */
#include "QORGlobalSettings.h"

juce::String QORGlobalSettings::findOutside (const char* what, int value, int low, int high)
{
    if (value >= low && value <= high)
        return {};

    return juce::String (what) + " " + juce::String (value) + " is outside " + juce::String (low) + ".." + juce::String (high);
}

juce::String QORGlobalSettings::findProblem() const
{
    // The list order decides which problem is reported. Newly made settings hold a rate of 0, so
    // they give "the clock rate 0 is outside 20..240".
    for (auto problem : { findOutside ("the clock rate", midiClockBpm, 20, 240), findOutside ("the global sync", globalSync, 0, 31),
                          findOutside ("the minimum velocity scale", minVelocityScale, 0, 126),
                          findOutside ("the maximum velocity scale", maxVelocityScale, 1, 127),
                          findOutside ("the master tune", masterTune, -100, 100) })
        if (problem.isNotEmpty())
            return problem;

    return {};
}

bool QORGlobalSettings::operator== (const QORGlobalSettings& other) const
{
    auto same = true;
    // A field takes part in equality only if forEachField lists it; after one mismatch, same stays
    // false.
    forEachField (*this, other, [&same] (const auto& mine, const auto& theirs)
                  { same = same && mine == theirs; });
    return same;
}
