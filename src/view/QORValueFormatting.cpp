#include "QORValueFormatting.h"

#include "QORConstantTables.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

/*  How the numbers are written:

    fixed (x, n)  exactly n decimals, correctly rounded from the exact binary
                  value, an exact half going to the even digit (-11.25 -> -11.2).
                  The C library's conversion does exactly that.
    whole (x)     rounded to an integer, halves away from zero.
    shortText (x) general notation, at most six significant digits, no trailing
                  zeros (0.5, 31.5, 64).

    Precision: a float in a case below is the instrument's single-precision
    step, a double its double-precision step. Where the instrument computes a
    power in double and keeps the product in single precision, the product is
    cast to float before it is compared, divided or written. The constants are
    written as the instrument uses them; a float constant is the nearest float
    of the decimal. Arithmetic on whole values is done in 64 bits so that no
    raw value, however far outside 0..127, overflows.
*/
namespace
{
using int64 = std::int64_t;

const char* const noText = "--";

juce::String fixed (double x, int decimals)
{
    if (! std::isfinite (x))
        return noText;

    char text[400];
    std::snprintf (text, sizeof (text), "%.*f", decimals, x);
    return text;
}

juce::String whole (double x)
{
    if (! std::isfinite (x))
        return noText;

    char text[400];
    // + 0.0 turns a negative zero into zero, so -0.4 reads "0", not "-0".
    std::snprintf (text, sizeof (text), "%.0f", std::round (x) + 0.0);
    return text;
}

juce::String shortText (double x)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", x);
    return text;
}

juce::String integerText (int64 n)
{
    return juce::String ((juce::int64) n);
}

int64 absolute (int64 n) noexcept
{
    return n < 0 ? -n : n;
}

/** The sign the offset read-outs put before a magnitude: "-" below zero, "+" from zero. */
juce::String signAndMagnitude (int64 offset)
{
    return (offset < 0 ? "-" : "+") + integerText (absolute (offset));
}

/** The "±" of ranges that reach both ways. */
juce::String plusMinus (const juce::String& magnitude)
{
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + magnitude;
}

//==============================================================================
juce::String noteName (int64 index, int64 first, int64 last)
{
    if (index < first || index > last)
        return noText;

    return noteNames[(size_t) index];
}

/** Octave steps: a whole power of two, n:1 upwards and 1:n downwards. */
juce::String octaveRatio (int64 steps)
{
    const auto octaves = absolute (steps);

    // 2^62 is the largest power a 64-bit integer text holds; a value that far out
    // is nothing the instrument can hold.
    if (octaves > 62)
        return noText;

    const auto n = integerText ((int64) 1 << octaves);
    return steps >= 0 ? n + ":1" : "1:" + n;
}

/** The frequency ratio of a semitone offset: whole octaves as n:1 or 1:n, any
    other offset as 2^(d / 12). The octave test is made on the raw offset, so no
    octave ever shows as a decimal ratio.
*/
juce::String semitoneRatio (int64 d, const char* prefix)
{
    if (d % 12 == 0)
        return octaveRatio (d / 12);

    const float exponent = (float) d / 12.0f;
    const float r = (float) std::pow (2.0, (double) exponent);
    return prefix + fixed (r, r < 10.0f ? 3 : 2);
}

juce::String drumSlaveRatio (int64 v)
{
    if (v % 48 == 0)
        return octaveRatio (v / 48);

    const float exponent = (float) v / 48.0f;
    const float r = (float) std::pow (2.0, (double) exponent);
    return "x" + fixed (r, 2);
}

juce::String envelopeTime (int64 v)
{
    const float p = (float) std::pow (1.093981, (double) v);

    // From 85 the instrument switches to seconds by the raw value, not by the time.
    if (v >= 85)
        return fixed ((float) ((double) p * 0.0005), 1) + "s";

    const float t = p * 0.5f;
    return (t <= 1.0f ? fixed (t, 1) : whole (t)) + "m";
}

juce::String logicTime (int64 v)
{
    const double t = std::pow (1.0800294819124014, (double) v);

    if (t < 1000.0)
        return (t < 10.0 ? fixed (t, 1) : whole (t)) + "m";

    const double s = t / 1000.0;
    return (s < 10.0 ? fixed (s, 1) : whole (s)) + "s";
}

juce::String clockTempo (int64 v)
{
    const auto bpm = v <= 32   ? 2 * v + 24
                     : v <= 96 ? v + 56
                               : 2 * v - 40;
    return integerText (bpm) + " BPM";
}

/** The linked value selects one of three scales; any other has no scale. */
juce::String lfoRate (int64 v, int linkedValue)
{
    float base = 0.0f, x = 0.0f;

    switch (linkedValue)
    {
        case 2:
            base = 392.0f;
            x = (float) v;
            break;
        case 1:
            base = 24.4f;
            x = (float) v;
            break;
        case 0:
            base = 0.18518518f;
            x = v < 63 ? 43.0f + 72.0f * (float) v / 63.0f
                       : 103.0f + 24.0f * (float) v / 127.0f;
            break;
        default: return noText;
    }

    const float rate = base * std::pow (1.059462f, x - 127.0f);

    if (rate < 0.25f)
        return fixed (1.0f / rate, 1) + "s"; // slow rates read as their period

    if (rate <= 50.0f)
        return fixed (rate, 2) + "Hz";

    return whole (rate) + "Hz";
}

juce::String attackTime (int64 v)
{
    if (v == 0)
        return "Fast";

    const float t = (float) (0.5 * std::pow (1.0594619512557983, (double) v));

    if (t < 10.0f)
        return fixed (t, 2) + "m";

    if (t < 100.0f)
        return fixed (t, 1) + "m";

    return whole (t) + "m";
}

juce::String releaseTime (int64 v)
{
    const float e = (float) v * 0.5f + 63.5f;

    if (e == 63.5f)
        return "Fast";

    const float t = (float) (0.5 * std::pow (1.0716, (double) e));

    if (t < 100.0f)
        return fixed (t, 1) + "m";

    if (t < 1000.0f)
        return whole (t) + "m";

    return fixed (t / 1000.0f, 2) + "s";
}

juce::String drumMasterTune (int64 v)
{
    const float e = (float) v * 0.5f + 63.5f;
    const float f = 0.5f * std::pow (1.0596446f, e);
    return (f < 100.0f ? fixed (f, 1) : whole (f)) + "Hz";
}

/** Hz up to and including 1000, one decimal of KHz above. */
juce::String hertzOrKiloHertz (float f)
{
    if (f <= 1000.0f)
        return whole (f) + "Hz";

    return fixed (f / 1000.0f, 1) + "KHz";
}

juce::String eqFrequency (int64 v)
{
    const float f = (float) (20.0 * std::pow (1.0540446043014526, (double) v));

    if (f <= 1000.0f)
        return whole (std::ceil (f)) + "Hz";

    return fixed (f / 1000.0f, 1) + "KHz";
}

juce::String eqGain (int64 v)
{
    const auto w = v == 127 ? 128 : v;
    const float g = (float) ((double) w * 36.0 * 0.0078125 - 18.0);
    return fixed (g, 1) + "dB";
}

juce::String eqBandwidth (int64 v)
{
    const float b = (float) (2.0 * (double) v * 0.0078125 - 2.0);
    return fixed (std::abs (b), 2) + "oct";
}

juce::String levelMultiplier (int64 v, int linkedValue)
{
    if (linkedValue == 1)
        return integerText (v);

    const auto m = 2 * v - 128;
    return integerText (m <= -128 ? -127 : m >= 126 ? 127
                                                    : m);
}

juce::String levelValue (int64 v, int linkedValue)
{
    if (linkedValue == 1)
    {
        const float h = (float) v * 0.5f;
        return fixed (h == 63.5f ? 64.0f : h, 1);
    }

    // 127 counts as 128 so that the top of the range reads +64 (no value reads +63).
    const auto offset = (v == 127 ? 128 : v) - 64;
    return (offset < 0 ? "-" : offset > 0 ? "+"
                                          : "")
           + integerText (absolute (offset));
}

juce::String amplifierGain (int64 v)
{
    const auto e = v == 127 ? 64 : v - 64;
    const float exponent = (float) e * 0.03125f;
    const float gain = (float) std::pow (2.0, (double) exponent);
    return "x" + fixed (gain, 2);
}

juce::String delayTime (int64 v)
{
    const float t = (float) v * 265.0f / 12700.0f;
    return fixed (t, 2) + "ms";
}

juce::String phaserFrequency (int64 v)
{
    const float f = (float) (100.0 * std::pow (1.040771245956421, (double) v));

    if (f <= 1000.0f)
        return whole (f) + "Hz";

    const float k = f / 1000.0f;
    return fixed (k, k <= 10.0f ? 2 : 1) + "KHz";
}

juce::String sampleRate (int64 v)
{
    const double f = 440.0 * std::pow (1.059462, (double) (v - 45));

    if (f <= 100.0)
        return fixed (f, 2) + "Hz";

    if (f <= 1000.0)
        return fixed (f, 1) + "Hz";

    const double k = f / 1000.0;
    return fixed (k, k < 10.0 ? 3 : 2) + "KHz";
}

juce::String transposeSemitones (int64 v)
{
    const auto text = plusMinus (fixed ((double) v * 0.5, 1));

    switch (v % 24)
    {
        case 20: return text + " (7th)";
        case 14: return text + " (5th)";
        case 0: return text + " (Oct)";
        default: return text;
    }
}

juce::String partialRange (int64 v)
{
    if (v == 0)
        return "0";

    if (v < 0)
        return noText; // a range has no negative widths

    const auto h = (v + 1) / 2;
    return plusMinus (integerText (h)) + (v >= 65 ? "*" : "");
}

juce::String semitoneOffset (int64 v)
{
    const auto d = v - 64;
    const auto text = signAndMagnitude (d);

    switch (absolute (d) % 12)
    {
        case 0: return text + " (Oct)";
        case 7: return text + " (5th)";
        case 10: return text + " (7th)";
        default: return text;
    }
}

juce::String dynamicsReleaseTime (int64 v)
{
    const double t = 125.0 * std::pow (1.0352677334515994, (double) v);

    if (t <= 1000.0)
        return whole (t) + "m";

    const double s = t / 1000.0;
    return fixed (s, s <= 10.0 ? 2 : 1) + "s";
}

juce::String ratio (int64 v)
{
    const auto x = (double) v;
    const double r = v <= 9    ? x / 10.0 + 1.0
                     : v <= 24 ? 2.0 + 0.2 * (x - 10.0)
                     : v <= 34 ? 5.0 + 0.5 * (x - 25.0)
                     : v <= 44 ? 10.0 + (x - 35.0)
                     : v <= 59 ? 20.0 + 2.0 * (x - 45.0)
                               : 50.0 + 5.0 * (x - 60.0);

    return (r <= 10.0 ? fixed (r, 1) : whole (r)) + ":1";
}
} // namespace

//==============================================================================
namespace
{
juce::String formatValue (int format, int value, int linkedValue)
{
    using F = QORValueFormat;
    const int64 v = value;

    switch (format)
    {
        case F::plainValue: return integerText (v);
        case F::noteName: return noteName (v, 0, 127);
        case F::pitchFrequency:
        {
            const float f = 440.0f * std::pow (1.059462f, (float) (v - 69));
            return f > 1000.0f ? fixed (f / 1000.0f, 2) + "KHz" : fixed (f, 1) + "Hz";
        }
        case F::frequencyRatio: return semitoneRatio (v - 64, "x");
        case F::partialRatio: return semitoneRatio (v - 64, "");
        case F::partialRange: return partialRange (v);
        case F::vowelName: return juce::isPositiveAndBelow (v, (int64) vowelNames.size()) ? vowelNames[(size_t) v] : noText;
        case F::semitoneOffset: return semitoneOffset (v);
        case F::valuePlusOne: return integerText (v + 1);
        case F::envelopeTime: return envelopeTime (v);
        case F::envelopeLevel:
        {
            const float h = (float) v * 0.5f;
            return shortText (h == 63.5f ? 64.0f : h);
        }
        case F::sustainSegment: return v == 0 ? noText : "L" + integerText (v);
        case F::logicTime: return logicTime (v);
        case F::clockTempo: return clockTempo (v);
        case F::lfoRate: return lfoRate (v, linkedValue);
        case F::phaseDegrees: return integerText ((180 * v - 11520) / 64);
        case F::timbre: return v == 127 ? "Rnd" : integerText (v + 1);
        case F::attackTime: return attackTime (v);
        case F::releaseTime: return releaseTime (v);
        case F::morphValue: return {}; // the morph read-out builds its own text
        case F::drumMasterTune: return drumMasterTune (v);
        case F::drumSlaveRatio: return drumSlaveRatio (v);
        case F::filterFrequency: return hertzOrKiloHertz ((float) (10.0 * std::pow (1.061180591583252, (double) (v + 1))));
        case F::cutoffFrequency: return hertzOrKiloHertz (440.0f * std::pow (1.059462f, (float) (v - 65)));
        case F::cutoffNoteName: return v >= 0 && v <= 127 ? noteName (v + 4, 4, 131) : noText;
        case F::eqFrequency: return eqFrequency (v);
        case F::eqGain: return eqGain (v);
        case F::eqBandwidth: return eqBandwidth (v);
        case F::levelMultiplier: return levelMultiplier (v, linkedValue);
        case F::levelValue: return levelValue (v, linkedValue);
        case F::amplifierGain: return amplifierGain (v);
        case F::quantizerBits: return v == 12 ? "off" : integerText (v + 1);
        case F::delayTime: return delayTime (v);
        case F::phaserFrequency: return phaserFrequency (v);
        case F::sampleRate: return sampleRate (v);
        case F::transposeSemitones: return transposeSemitones (v);
        case F::quantizeRange: return plusMinus (fixed ((double) (v == 127 ? 128 : v) * 0.5, 1));
        case F::quantizeNotes: return v == 0 ? "off" : integerText (v);
        case F::velocityGain: return integerText (v - 24) + "dB";
        case F::signedSemitones: return signAndMagnitude (v - 64);
        case F::dynamicsReleaseTime: return dynamicsReleaseTime (v);
        case F::compressorLevel: return v == 12 ? "off" : integerText (v) + "dB";
        case F::expanderLevel: return v == 0 ? "off" : integerText (v - 84) + "dB";
        case F::ratio: return ratio (v);
        case F::holdTime: return integerText (4 * v) + "m";
        default: return noText;
    }
}
} // namespace

juce::String formatParameterValue (int format, int value, int linkedValue)
{
    // A value so far outside the range that its number cannot be written (an
    // infinite curve, an octave past any integer) reads "--" as a whole, without
    // a unit or sign around it.
    const auto text = formatValue (format, value, linkedValue);
    return text.contains (noText) ? juce::String (noText) : text;
}

bool isValueFormat (int format) noexcept
{
    return format >= QORValueFormat::plainValue && format <= QORValueFormat::holdTime
           && format != 0x30007 && format != 0x30008 && format != 0x3000A;
}
