/*
 * Samples a wave shape into an open two-period path, fits it to the view and converts a phase
 * value to a horizontal shift. The shape has to be built by makeLfoShape before fitLfoShape can
 * scale it, and the phase is kept out of the path itself.
 */
#include "QORGraphLfo.h"

namespace QORGraphs
{
namespace
{
constexpr int pointsPerPeriod = 100;

float shapeValue (LfoShape shape, int j) noexcept
{
    const auto x = (float) j;

    switch (shape)
    {
        // 6.14, not two pi: the period ends just short of a full cycle.
        case LfoShape::sine: return std::sin (x * 6.14f / 100.0f);
        case LfoShape::triangle: return j <= 50 ? x / 25.0f - 1.0f : (x - 50.0f) / -25.0f + 1.0f;
        case LfoShape::sawDown: return 1.0f - x / 50.0f;
        case LfoShape::sawUp: return x / 50.0f - 1.0f;
        case LfoShape::square: return j <= 50 ? 1.0f : -1.0f;
    }

    return 0.0f;
}
} // namespace

juce::Path makeLfoShape (LfoShape shape)
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);

    for (int period = 0; period < 2; ++period)
    {
        const auto start = (float) (period * pointsPerPeriod);

        for (int j = 0; j < pointsPerPeriod; ++j)
        {
            p.lineTo (start + (float) j, shapeValue (shape, j));

            // The extra point at the same x makes the square's mid-period edge vertical instead of
            // slanting to the next sample.
            if (shape == LfoShape::square && j == 50)
                p.lineTo (start + (float) j, -1.0f);
        }
    }

    return p;
}

void fitLfoShape (juce::Path& shape, float w, float h)
{
    const auto b = shape.getBounds();

    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
        return;

    const auto sx = 2.0f * w / b.getWidth();
    const auto sy = h / b.getHeight();
    // Moves the bounds to the origin before scaling, then shifts left; the overhang of w / 2 on
    // both sides leaves room for the phase shift.
    shape.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY()).scaled (sx, sy).translated (-w / 2.0f, 0.0f));
}

float lfoPhaseShift (int phase, float h) noexcept
{
    // 0.015625 is 1 / 64, so phase 0 shifts by -h and 96 by h / 2.
    return (float) (juce::jlimit (0, 127, phase) - 64) * 0.015625f * h;
}
} // namespace QORGraphs
