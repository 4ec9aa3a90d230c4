#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The arithmetic of the parameter controls' gestures, apart from any
    component: where a drag puts a knob or a morph range, which value a press
    on a toggle, selector or stepper picks, and the limits every result keeps,
    so that no value outside a parameter's range ever leaves a control.
*/
namespace QORParameterGesture
{
/** Vertical travel, in pixels, that covers a whole range (value 0..maximum, or
    one side of a morph range). Upwards increases. */
constexpr float pixelsPerRange = 128.0f;

/** value / maximum within 0..1; 0 when the maximum is not positive. */
float positionOf (int value, int maximum) noexcept;

/** range / maximum within -1..1; 0 when the maximum is not positive. */
float morphPositionOf (int range, int maximum) noexcept;

/** Where a drag from lastY to y leaves a knob or a slider. */
struct ValueDrag
{
    bool changed = false; ///< the position moved
    float position = 0.0f;
    int value = 0; ///< maximum x position truncated, kept within minimum..maximum
};

ValueDrag dragValue (float position, float lastY, float y, int minimum, int maximum) noexcept;

/** Where a drag from lastY to y leaves a morph range. */
struct MorphDrag
{
    bool changed = false;
    float morphPosition = 0.0f;
    int range = 0; ///< maximum x morph position truncated toward zero
};

MorphDrag dragMorphRange (float morphPosition, float lastY, float y, int maximum) noexcept;

/** A toggle's next value: 1 from 0, 0 from anything else, within minimum..maximum. */
int toggleValue (int shownValue, int minimum, int maximum) noexcept;

/** The cell of an n-cell selector under a press (cells from the left when
    horizontal, else from the bottom), within minimum..maximum; -1 when the
    selector has no cell or no size.
*/
int selectorValue (juce::Point<float> point, int width, int height, int cells, bool horizontal, int minimum,
                   int maximum) noexcept;

/** A press on a stepper: which half and the value it steps to. */
struct StepperPress
{
    bool up = false; ///< the increasing half (else the decreasing one)
    int value = 0;   ///< within minimum..maximum and 0..127
};

StepperPress stepperPress (juce::Point<float> point, int width, int height, bool horizontal, int shownValue,
                           int minimum, int maximum) noexcept;

/** The value at the far end of a morph range, kept within minimum..maximum. */
int morphEndValue (int value, int range, int minimum, int maximum) noexcept;

/** The knob's pointer angle, clockwise from straight up, for a position 0..1. */
float knobAngle (float position) noexcept;
} // namespace QORParameterGesture
