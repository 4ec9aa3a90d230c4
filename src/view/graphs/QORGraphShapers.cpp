/*
 * Maps shaper and scaler parameters to open curves and lines in pixels, running from low input at
 * the left to high input at the right, with y growing downwards.
 */
#include "QORGraphShapers.h"

namespace QORGraphs
{
namespace
{
constexpr float fullScale = 127.0f;
constexpr float rootOfFullScale = 11.269427f;
constexpr int wrapFolds = 20;
constexpr float flatGain = 24.0f;
} // namespace

juce::Path makeOverdrive (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (1))
        return {};

    // In a square view p0 = 0 puts the control points almost on the diagonal, giving a nearly
    // straight line; 127 moves them close to the bottom left and top right corners.
    const auto k = (h * 0.5f / fullScale) * (v.get (0) * 0.5f + 64.0f);

    juce::Path p;
    p.startNewSubPath (0.0f, h);
    p.quadraticTo (k, h / 2.0f + k, w / 2.0f, h / 2.0f);
    p.quadraticTo (w - k, h / 2.0f - k, w, 0.0f);
    return p;
}

std::vector<juce::Line<float>> makeClipLines (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (1))
        return {};

    const auto c = v.get (0) * h * 0.5f / fullScale;
    return { { 0.0f, h, w - c, c }, { w - c, c, w, c } };
}

juce::Path makeWaveWrap (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (1))
        return {};

    const auto s = std::sqrt (v.get (0)) * rootOfFullScale;
    const auto f = std::abs (s - fullScale) * 10.0f / fullScale;
    const auto step = w - (s / fullScale) * (0.95f * w);
    // The step shrinks from w to 0.05w. The factors 10, 0.95 and 20 folds belong together: the
    // zigzag then starts at or left of 0 and ends at w or beyond, from 10w at p0 = 0 to exactly w
    // at 127.
    const auto x0 = -w * f;

    juce::Path p;
    p.startNewSubPath (x0, h);

    for (int i = 1; i <= wrapFolds; ++i)
        p.lineTo (x0 + (float) i * step, (i % 2) != 0 ? 0.0f : h);

    return p;
}

juce::Path makeNoteVelocityScale (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto l = (v.get (0) - flatGain) * h / 12.0f;
    const auto bp = v.get (1) * w / fullScale;
    const auto r = (v.get (2) - flatGain) * h / 12.0f;

    juce::Path p;
    // Both arms are a full w wide, so they reach the view's edges for a break point anywhere in
    // 0..w, and moving it leaves their slopes unchanged.
    p.startNewSubPath (bp - w, h / 2.0f - l);
    p.lineTo (bp, h / 2.0f);
    p.lineTo (bp + w, h / 2.0f - r);
    return p;
}
} // namespace QORGraphs
