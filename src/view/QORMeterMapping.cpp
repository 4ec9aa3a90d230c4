/*
 * Turns a meter's kind, values and width into lit flags and rectangles, and an LED's value into a
 * look and then a colour. No state is kept between calls. The flags and rectangles share one
 * index, so the meter component can walk both arrays together up to the segment count.
 */
#include "QORMeterMapping.h"

#include "model/QORModuleDefinition.h"

namespace QORMeterMapping
{
namespace
{
constexpr int levelSegmentsPerRow = 8;
constexpr int levelStep = 8;
constexpr float segmentHeight = 7.0f;
// Measured from top to top: with 7-pixel segments it leaves an 8-pixel gap, and the lower row ends
// at 22 whatever the component's height.
constexpr float levelRowOffset = 15.0f;
} // namespace

int getSegmentCount (int meterKind) noexcept
{
    switch (meterKind)
    {
        case QORMeterKind::stepIndicator:
        case QORMeterKind::stereoLevel: return maxSegments;
        default: return 0;
    }
}

std::array<bool, maxSegments> getLitSegments (int meterKind, int value1, int value2) noexcept
{
    std::array<bool, maxSegments> lit {};

    if (meterKind == QORMeterKind::stepIndicator)
    {
        // The range check keeps a negative or too large value from indexing outside the array.
        if (juce::isPositiveAndBelow (value1, maxSegments))
            lit[(size_t) value1] = true;
    }
    else if (meterKind == QORMeterKind::stereoLevel)
    {
        for (int k = 0; k < levelSegmentsPerRow; ++k)
        {
            // A value of 20 passes the thresholds 0, 8 and 16 but not 24, so three segments light.
            lit[(size_t) k] = value2 >= levelStep * k;
            lit[(size_t) (levelSegmentsPerRow + k)] = value1 >= levelStep * k;
        }
    }

    return lit;
}

std::array<juce::Rectangle<float>, maxSegments> layoutSegments (int meterKind, float width) noexcept
{
    std::array<juce::Rectangle<float>, maxSegments> r {};

    if (meterKind == QORMeterKind::stepIndicator)
    {
        // At width 160 each cell is 10 wide and its segment 5, inset by 2.5. Below width 80 the
        // clamp gives zero rather than negative widths.
        const float c = width / (float) maxSegments;

        for (int i = 0; i < maxSegments; ++i)
            r[(size_t) i] = { (float) i * c + 2.5f, 0.0f, juce::jmax (0.0f, c - 5.0f), segmentHeight };
    }
    else if (meterKind == QORMeterKind::stereoLevel)
    {
        const float c = width / (float) levelSegmentsPerRow;

        for (int k = 0; k < levelSegmentsPerRow; ++k)
        {
            const float x = (float) k * c + 2.0f, w = juce::jmax (0.0f, c - 4.0f);
            r[(size_t) k] = { x, 0.0f, w, segmentHeight };
            r[(size_t) (levelSegmentsPerRow + k)] = { x, levelRowOffset, w, segmentHeight };
        }
    }

    return r;
}

// Placeholders that ignore the kind; the component's resized replaces them.
std::array<juce::Rectangle<float>, maxSegments> initialSegments() noexcept
{
    std::array<juce::Rectangle<float>, maxSegments> r {};

    for (int i = 0; i < maxSegments; ++i)
        r[(size_t) i] = { 10.0f * (float) i, 0.0f, 7.0f, 7.0f };

    return r;
}

//==============================================================================
LedLook getLedLook (int value) noexcept
{
    switch (value)
    {
        case 1: return LedLook::lightGreen;
        case 2: return LedLook::lightYellow;
        case 3: return LedLook::orange;
        default: return LedLook::green;
    }
}

juce::Colour getLedColour (LedLook look) noexcept
{
    switch (look)
    {
        case LedLook::lightGreen: return juce::Colour (0xff90ee90);
        case LedLook::lightYellow: return juce::Colour (0xffffffe0);
        case LedLook::orange: return juce::Colour (0xffff8c00);
        // Leaves the switch for the final return, which also covers a value outside the
        // enumerators.
        case LedLook::green: break;
    }

    return juce::Colour (0xff008000);
}
} // namespace QORMeterMapping
