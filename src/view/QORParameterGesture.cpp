#include "QORParameterGesture.h"

namespace QORParameterGesture
{
namespace
{
// The value range of a parameter, with an upper end never below the lower one.
int keepInRange (int v, int minimum, int maximum) noexcept { return juce::jlimit (minimum, juce::jmax (minimum, maximum), v); }
} // namespace

float positionOf (int value, int maximum) noexcept
{
    if (maximum <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) value / (float) maximum);
}

float morphPositionOf (int range, int maximum) noexcept
{
    if (maximum <= 0)
        return 0.0f;

    return juce::jlimit (-1.0f, 1.0f, (float) range / (float) maximum);
}

ValueDrag dragValue (float position, float lastY, float y, int minimum, int maximum) noexcept
{
    ValueDrag d;
    d.position = juce::jlimit (0.0f, 1.0f, position + (lastY - y) / pixelsPerRange);
    d.changed = d.position != position;
    d.value = keepInRange ((int) ((float) juce::jmax (0, maximum) * d.position), minimum, maximum);
    return d;
}

MorphDrag dragMorphRange (float morphPosition, float lastY, float y, int maximum) noexcept
{
    MorphDrag d;
    d.morphPosition = juce::jlimit (-1.0f, 1.0f, morphPosition + (lastY - y) * (1.0f / pixelsPerRange));
    d.changed = d.morphPosition != morphPosition;

    // A range reaches one whole side of the value's span and never more than the
    // instrument's seven bits and a sign.
    const auto span = juce::jlimit (0, 127, maximum);
    d.range = juce::jlimit (-span, span, (int) ((float) span * d.morphPosition));
    return d;
}

int toggleValue (int shownValue, int minimum, int maximum) noexcept
{
    return keepInRange (shownValue == 0 ? 1 : 0, minimum, maximum);
}

int selectorValue (juce::Point<float> point, int width, int height, int cells, bool horizontal, int minimum,
                   int maximum) noexcept
{
    if (cells < 1 || width <= 0 || height <= 0)
        return -1;

    int v;

    // Integer arithmetic on the nearest pixel; 64-bit so that a press far outside
    // cannot overflow.
    if (horizontal)
        v = (int) (((juce::int64) juce::roundToInt (point.x) * cells) / width);
    else
        v = cells - 1 - (int) (((juce::int64) juce::roundToInt (point.y) * cells) / height);

    return keepInRange (v, minimum, maximum);
}

StepperPress stepperPress (juce::Point<float> point, int width, int height, bool horizontal, int shownValue,
                           int minimum, int maximum) noexcept
{
    StepperPress s;

    if (horizontal)
        s.up = point.x > (float) (width / 2);
    else
        s.up = ! (point.y > (float) (height / 2));

    // A shown value from outside the range steps from the nearest end.
    const auto from = keepInRange (shownValue, minimum, maximum);
    s.value = keepInRange (s.up ? from + 1 : from - 1, minimum, maximum);
    s.value = juce::jlimit (0, 127, s.value);
    return s;
}

int morphEndValue (int value, int range, int minimum, int maximum) noexcept
{
    return keepInRange (juce::jlimit (0, 127, value + range), minimum, maximum);
}

float knobAngle (float position) noexcept
{
    return 4.76f * juce::jlimit (0.0f, 1.0f, position) - 2.38f;
}
} // namespace QORParameterGesture
