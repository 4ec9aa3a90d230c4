#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The five LFO wave shapes: polylines over two periods of 100 points each,
    built once and fitted to the view's size on every resize.
*/
namespace QORGraphs
{
enum class LfoShape
{
    sine = 0,
    triangle = 1,
    sawDown = 2,
    sawUp = 3,
    square = 4
};

constexpr int lfoShapeCount = 5;

/** A shape in its own units: x 0..199, y -1..1, starting at (0, 0). */
juce::Path makeLfoShape (LfoShape shape);

/** Maps a shape's x range to -w/2 .. 1.5 w and its y range to 0 .. h, the
    smallest y at the top. A shape that has been fitted before is fitted again
    from its bounds, so repeated calls agree. A shape once fitted to an empty
    size has lost its extent and is left where it is, which is why the view
    fits fresh shapes on every resize.
*/
void fitLfoShape (juce::Path& shape, float w, float h);

/** The shift to the right for a phase value (64 none), a fraction of the view's height. */
float lfoPhaseShift (int phase, float h) noexcept;
} // namespace QORGraphs
