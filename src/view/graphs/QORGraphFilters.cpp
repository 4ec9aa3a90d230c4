/*
 * Computes the outlines of filter, phaser and equaliser graphs and the routing lines of the
 * vocoder, in pixels with y growing downwards. The responses rest on the middle line h / 2 or the
 * bottom edge and are bent around a centre taken from the frequency parameter. Most are short
 * point lists given to polyline, whose close flag decides whether the last edge belongs to the
 * outline; the phaser loops because its notch count varies.
 */
#include "QORGraphFilters.h"

namespace QORGraphs
{
namespace
{
constexpr float fullScale = 127.0f;
constexpr float bandPitch = 12.0f;
constexpr float bandCentre = 5.5f;
constexpr int vocoderBands = 16;

juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool close)
{
    juce::Path p;
    auto it = points.begin();
    p.startNewSubPath (*it);

    for (++it; it != points.end(); ++it)
        p.lineTo (*it);

    if (close)
        p.closeSubPath();

    return p;
}
} // namespace

juce::Path makeFilterResponse (const QORGraphValues& v, FilterResponse response, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto fc = v.get (1) * w / fullScale;
    // Resonance lifts the peak from the middle line (p2 = 0) to the top edge (p2 = 127), hence
    // 254, twice the full scale.
    const auto pk = h / 2.0f - v.get (2) * h / 254.0f;
    const auto sl = (2.0f - v.get (0)) * 5.0f;
    const auto mid = h / 2.0f;

    switch (response)
    {
        case FilterResponse::lowPass:
            return polyline ({ { 0.0f, mid }, { fc - sl, mid }, { fc, pk }, { fc + sl, h }, { 0.0f, h } }, false);

        case FilterResponse::bandPass:
            return polyline ({ { fc - sl, h }, { fc, pk }, { fc + sl, h } }, true);

        case FilterResponse::highPass:
            return polyline ({ { w, mid }, { fc + sl, mid }, { fc, pk }, { fc - sl, h }, { w, h } }, false);

        case FilterResponse::bandStop:
        {
            // The notch has no peak, so p2 is used here for the half width of its floor instead,
            // up to 4 pixels.
            const auto nw = v.get (2) * 4.0f / fullScale;
            return polyline ({ { 0.0f, mid }, { fc - sl, mid }, { fc - nw, h }, { fc + nw, h }, { fc + sl, mid }, { w, mid }, { w, h }, { 0.0f, h } }, true);
        }
    }

    return {};
}

juce::Path makeFilterEResponse (const QORGraphValues& v, float w, float h)
{
    // The range test must come before the cast, since the type number is used directly as a
    // FilterResponse; hasFirst has by then established that p3 is there.
    if (! v.hasFirst (4) || v.values[3] < 0 || v.values[3] > 3)
        return {};

    return makeFilterResponse (v, (FilterResponse) v.values[3], w, h);
}

juce::Path makePhaser (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto n = v[0];
    const auto sp = v.get (2) * 7.0f / fullScale;
    // Centres the n + 1 notches: with w = 100, p0 = 1 and sp = 7 they cover 14 pixels from x0 = 43
    // to 57, with their tips at 46.5 and 53.5.
    const auto x0 = (w - (float) (n + 1) * sp) / 2.0f;
    // Positive values point down. The h / 3 offset makes a small p1 draw bumps above the middle
    // line; the sign changes between p1 = 42 and 43.
    const auto dip = v.get (1) * h / fullScale - h / 3.0f;
    const auto mid = h / 2.0f;

    juce::Path p;
    p.startNewSubPath (0.0f, mid);
    p.lineTo (x0, mid);

    for (int i = 0; i <= n; ++i)
    {
        p.lineTo (x0 + (float) i * sp + sp / 2.0f, mid + dip);
        p.lineTo (x0 + (float) i * sp + sp, mid);
    }

    p.lineTo (w, mid);
    p.lineTo (w, h);
    p.lineTo (0.0f, h);
    p.closeSubPath();
    return p;
}

juce::Path makeEqMid (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto f = v.get (0) * w / fullScale;
    const auto g = (v.get (1) - 64.0f) * h / fullScale;
    // The 3 pixels keep the bell visible at bandwidth 0; at 127 its half width is about w / 3 + 3.
    const auto b = v.get (2) * w / 384.0f + 3.0f;
    const auto mid = h / 2.0f;

    return polyline ({ { 0.0f, mid }, { f - b, mid }, { f, mid - g }, { f + b, mid }, { w, mid }, { w, h }, { 0.0f, h } }, false);
}

juce::Path makeEqShelving (const QORGraphValues& v, float w, float h)
{
    if (! v.hasFirst (3))
        return {};

    const auto f = v.get (0) * (w - 2.0f) / fullScale;
    const auto g = (v.get (1) - 64.0f) * (h - 2.0f) / fullScale;
    const auto left = v[2] == 0 ? g : 0.0f;
    const auto right = v[2] == 0 ? 0.0f : g;
    const auto mid = h / 2.0f;

    // The step between the two levels is a ramp of 4 pixels starting at the corner f.
    return polyline ({ { 0.0f, mid - left }, { f, mid - left }, { f + 4.0f, mid - right }, { w, mid - right }, { w, h }, { 0.0f, h } }, false);
}

std::vector<juce::Line<float>> makeVocoderLines (const QORGraphValues& v, float h)
{
    std::vector<juce::Line<float>> lines;

    for (int b = 0; b < vocoderBands; ++b)
        if (v.present[(size_t) b] && v[b] > 0 && v[b] <= vocoderBands)
            lines.push_back ({ bandPitch * (float) b + bandCentre, h, bandPitch * (float) (v[b] - 1) + bandCentre, 0.0f });

    return lines;
}
} // namespace QORGraphs
