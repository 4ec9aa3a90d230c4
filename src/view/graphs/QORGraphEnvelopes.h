#pragma once

#include "QORGraphValues.h"

#include <juce_graphics/juce_graphics.h>

/*  The envelope graphs: closed outlines, filled and outlined by the view.
    Each returns an empty path when a parameter it reads is missing, which the
    view draws as the background alone.
*/
namespace QORGraphs
{
/** Attack p0, decay p1, sustain p2, release p3, each time over a quarter of the
    width; a nonzero p4 turns the shape upside down.
*/
juce::Path makeAdsr (const QORGraphValues& v, float w, float h);

/** Attack p0, hold p1, decay p2, each over a third of the width. */
juce::Path makeAhd (const QORGraphValues& v, float w, float h);

/** Attack p0, decay p1, each over half the width. */
juce::Path makeAd (const QORGraphValues& v, float w, float h);

/** Levels p0..p3, times p4..p8 over a sixth of the width each, sustain stage
    p9 (1..4 hold at that level over the width left over) and curve p10 (0
    starts and ends on the middle line).
*/
juce::Path makeMultiEnvelope (const QORGraphValues& v, float w, float h);
} // namespace QORGraphs
