#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/*  What a module's meter and LED show for the values that the instrument's light
    and meter reports leave in the module: pure functions, apart from painting,
    so that every value (the instrument's own and any out of range) has a
    defined picture.
*/
namespace QORMeterMapping
{
constexpr int maxSegments = 16;

/** The number of segments a meter of that QORMeterKind draws: 16 for the step
    indicator, 16 (two rows of eight) for the stereo level, 0 for any other kind.
*/
int getSegmentCount (int meterKind) noexcept;

/** The segments lit for the two values. The step indicator lights the one
    segment value1 names (none for a value outside 0..15); the stereo level lights
    segment k of the top row (0..7) when value2 is at least 8 k and of the bottom
    row (8..15) when value1 is, so 0 lights the first of its row, 63 all eight
    and only a negative value none. Other kinds light nothing.
*/
std::array<bool, maxSegments> getLitSegments (int meterKind, int value1, int value2) noexcept;

/** The segment rectangles of a meter of that kind and width: 7 pixels high, the
    step indicator's sixteen in one row, the stereo level's two rows of eight, the
    second 15 pixels below the first. Unused entries are empty.
*/
std::array<juce::Rectangle<float>, maxSegments> layoutSegments (int meterKind, float width) noexcept;

/** The segments of a new meter, before it is laid out: 7 x 7 squares 10 pixels apart. */
std::array<juce::Rectangle<float>, maxSegments> initialSegments() noexcept;

//==============================================================================
/** How an LED looks for its value. */
enum class LedLook
{
    green,       ///< 0 and every value the instrument does not send: off
    lightGreen,  ///< 1
    lightYellow, ///< 2
    orange       ///< 3, drawn as a square
};

LedLook getLedLook (int value) noexcept;

/** The fill colour of an LED look. */
juce::Colour getLedColour (LedLook look) noexcept;
} // namespace QORMeterMapping
