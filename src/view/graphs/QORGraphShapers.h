#pragma once

#include "QORGraphValues.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*  The transfer curves of the clip, overdrive and wave wrapper, and the
    two-sided gain line of the note and velocity scaler, all drawn over light
    grey axes. Each returns an empty path (or no lines) when a parameter it
    reads is missing.
*/
namespace QORGraphs
{
/** Two quadratic curves through the centre whose bend grows with p0. */
juce::Path makeOverdrive (const QORGraphValues& v, float w, float h);

/** The rising line and the clipped top for a clip level p0; empty when p0 is missing. */
std::vector<juce::Line<float>> makeClipLines (const QORGraphValues& v, float w, float h);

/** A zigzag whose folds grow closer as p0 rises. */
juce::Path makeWaveWrap (const QORGraphValues& v, float w, float h);

/** Left gain p0, break point p1 and right gain p2 (24 flat), meeting on the middle line at the break point. */
juce::Path makeNoteVelocityScale (const QORGraphValues& v, float w, float h);
} // namespace QORGraphs
