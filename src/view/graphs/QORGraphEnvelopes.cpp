/*
 * Turns envelope parameters into closed pixel outlines; y grows downwards, so 0 is the peak and h
 * the foot. The simple shapes pass their corners to polygon, while the multi-stage one builds its
 * path point by point because its sustain stage adds a corner. Times are scaled to fixed shares of
 * the width, so values within 0..127 keep the corners in order and inside the view.
 */
#include "QORGraphEnvelopes.h"

namespace QORGraphs
{
namespace
{
constexpr float fullScale = 127.0f;

// Needs at least one point: the first is read before the loop tests for the end.
juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    auto it = points.begin();
    p.startNewSubPath (*it);

    for (++it; it != points.end(); ++it)
        p.lineTo (*it);

    p.closeSubPath();
    return p;
}
} // namespace

juce::Path makeAdsr (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (5))
        return {};

    const auto quarter = w / 4.0f;
    const auto a = v.get (0) * quarter / fullScale;
    const auto d = v.get (1) * quarter / fullScale;
    const auto s = h - v.get (2) * h / fullScale;
    const auto r = v.get (3) * quarter / fullScale;

    // For values within 0..127 the decay ends by w / 2 and the release starts at 3w / 4 or later,
    // so the sustain line keeps at least a quarter of the width.
    auto p = polygon ({ { 0.0f, h }, { a, 0.0f }, { a + d, s }, { w - r, s }, { w, h } });

    if (v[4] > 0)
        p.applyTransform (juce::AffineTransform::verticalFlip (h));

    return p;
}

juce::Path makeAhd (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto third = w / 3.0f;
    const auto a = v.get (0) * third / fullScale;
    const auto o = v.get (1) * third / fullScale;
    const auto d = v.get (2) * third / fullScale;

    return polygon ({ { 0.0f, h }, { a, 0.0f }, { a + o, 0.0f }, { a + o + d, h }, { w, h } });
}

juce::Path makeAd (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (2))
        return {};

    const auto half = w / 2.0f;
    const auto a = v.get (0) * half / fullScale;
    const auto d = v.get (1) * half / fullScale;

    return polygon ({ { 0.0f, h }, { a, 0.0f }, { a + d, h }, { w, h } });
}

juce::Path makeMultiEnvelope (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (11))
        return {};

    float level[5] {};

    for (int i = 1; i <= 4; ++i)
        level[i] = h - v.get (i - 1) * h / fullScale;

    // X[k] is where stage k ends: X[1] after the attack ... X[5] after the release.
    const auto sixth = w / 6.0f;
    float x[6] {};

    for (int k = 1; k <= 5; ++k)
        x[k] = x[k - 1] + v.get (k + 3) * sixth / fullScale;

    const auto sustain = v[9];
    const auto base = v[10] != 0 ? h : std::floor (h / 2.0f);
    // Five times of at most w / 6 leave at least w / 6 over. With w = 120 and full times, x runs
    // 20, 40 .. 100 and hold is 20; sustain 2 then draws level 2 from 40 to 60 and the shape ends
    // at 120.
    const auto hold = w - x[5];

    juce::Path p;
    p.startNewSubPath (0.0f, base);

    // Every point after the sustained level's moves right by the hold.
    for (int k = 1; k <= 4; ++k)
    {
        const auto shift = (sustain >= 1 && sustain < k) ? hold : 0.0f;
        p.lineTo (x[k] + shift, level[k]);

        if (k == sustain)
            p.lineTo (x[k] + hold, level[k]);
    }

    const auto finalShift = (sustain >= 1 && sustain <= 4) ? hold : 0.0f;
    p.lineTo (x[5] + finalShift, base);
    p.closeSubPath();
    return p;
}
} // namespace QORGraphs
