/*
 * Checks meters, LEDs and jacks in two stages: first the mapping functions that turn a kind and
 * its values into lit segments, rectangles and colours, then the components that draw them. The
 * drawing tests set the components' public value fields, render through drawOffscreen and probe
 * single pixels at places that follow from the layout. Lit and body colours are compared with
 * near, while clear areas must have an alpha of exactly 0.
 */
#include "FaceTestHelpers.h"

#include "view/QORConstantTables.h"
#include "view/QORInOutComponent.h"
#include "view/QORLedComponent.h"
#include "view/QORMeterComponent.h"

/*  Meters, LEDs and jacks: what the report values light, where the segments
    lie, and the pixels each face draws (off screen).
*/
using namespace facetest;
namespace mapping = QORMeterMapping;

namespace
{
using Lit = std::array<bool, mapping::maxSegments>;

/** Segments lit, as a list of indexes. */
std::vector<int> litIndexes (const Lit& lit)
{
    std::vector<int> v;

    for (int i = 0; i < mapping::maxSegments; ++i)
        if (lit[(size_t) i])
            v.push_back (i);

    return v;
}

// Both ends are included, so span (0, 7) gives the eight indexes of one stereo row; a from above
// to gives an empty list.
std::vector<int> span (int from, int to)
{
    std::vector<int> v;

    for (int i = from; i <= to; ++i)
        v.push_back (i);

    return v;
}

std::vector<int> concatenate (std::vector<int> a, const std::vector<int>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The channels are bytes that widen to int before the subtraction, so a difference can be negative
// and abs works. Alpha must exceed 200, so a transparent pixel never matches.
bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() > 200;
}

TEST (MeterMapping, ReportValuesLightTheirSegments)
{
    const int step = QORMeterKind::stepIndicator, level = QORMeterKind::stereoLevel;

    // A step meter lights the one segment with index value1 and ignores value2, as the 9 in the
    // first case shows. On a level meter value2 drives segments 0 to 7 and value1 segments 8 to
    // 15; a value from 0 up lights value / 8 + 1 of its row, at most eight. So 63 lights eight, 7
    // lights one and 8 lights two.
    const struct
    {
        const char* name;
        int kind, value1, value2;
        std::vector<int> lit;
    } cases[] = {
        { "step 0", step, 0, 9, { 0 } },
        { "step 15", step, 15, 0, { 15 } },
        { "step 16 lights none", step, 16, 0, {} },
        { "negative step lights none", step, -1, 0, {} },
        { "huge step lights none", step, 1 << 30, 0, {} },
        { "level 63 and 7", level, 7, 63, concatenate (span (0, 7), { 8 }) },
        { "level 0 lights the first of its row", level, 0, 0, { 0, 8 } },
        { "level 8 lights two", level, -1, 8, { 0, 1 } },
        { "negative levels light none", level, -1, -100, {} },
        { "level above the scale", level, 500, 127, span (0, 15) },
        { "unknown kind", 0x50003, 3, 3, {} },
        { "no kind", 0, 3, 3, {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (litIndexes (mapping::getLitSegments (c.kind, c.value1, c.value2)), c.lit) << c.name;

    EXPECT_EQ (mapping::getSegmentCount (step), 16);
    EXPECT_EQ (mapping::getSegmentCount (level), 16);
    EXPECT_EQ (mapping::getSegmentCount (12345), 0);
}

TEST (MeterMapping, SegmentsAreLaidOutAcrossTheWidth)
{
    // Sixteen segments share 192 pixels, a pitch of 12 with 2.5 free on either side: segment 15
    // starts at 15 * 12 + 2.5 = 182.5.
    const auto step = mapping::layoutSegments (QORMeterKind::stepIndicator, 192.0f);
    EXPECT_EQ (step[0], juce::Rectangle<float> (2.5f, 0.0f, 7.0f, 7.0f));
    EXPECT_EQ (step[15], juce::Rectangle<float> (182.5f, 0.0f, 7.0f, 7.0f));

    // Eight segments to a row give a pitch of 12.5 with 2 free on either side: 7 * 12.5 + 2 =
    // 89.5. Segment 8 starts the second row.
    const auto level = mapping::layoutSegments (QORMeterKind::stereoLevel, 100.0f);
    EXPECT_EQ (level[0], juce::Rectangle<float> (2.0f, 0.0f, 8.5f, 7.0f));
    EXPECT_EQ (level[7], juce::Rectangle<float> (89.5f, 0.0f, 8.5f, 7.0f));
    EXPECT_EQ (level[8], juce::Rectangle<float> (2.0f, 15.0f, 8.5f, 7.0f));

    // The pitch is 1 here, less than the 5 pixels kept free, so the width stops at 0 instead of
    // becoming -4.
    const auto narrow = mapping::layoutSegments (QORMeterKind::stepIndicator, 16.0f);
    EXPECT_EQ (narrow[3].getWidth(), 0.0f) << "a meter too narrow for its segments draws none";

    const auto unknown = mapping::layoutSegments (77, 100.0f);
    EXPECT_TRUE (unknown[0].isEmpty());

    const auto first = mapping::initialSegments();
    EXPECT_EQ (first[4], juce::Rectangle<float> (40.0f, 0.0f, 7.0f, 7.0f));
    EXPECT_EQ (QORMeterComponent (QORMeterKind::stepIndicator).segments[4], first[4]);
}

TEST (MeterMapping, LedLooks)
{
    using L = mapping::LedLook;

    // Only 1, 2 and 3 have looks of their own; values below or above them fall back to green.
    const std::pair<int, L> cases[] = {
        { 0, L::green },
        { 1, L::lightGreen },
        { 2, L::lightYellow },
        { 3, L::orange },
        { 4, L::green },
        { -1, L::green },
        { 255, L::green },
    };

    for (auto& [value, look] : cases)
        EXPECT_EQ (mapping::getLedLook (value), look) << value;

    EXPECT_EQ (mapping::getLedColour (L::green), juce::Colour (0xff008000));
    EXPECT_EQ (mapping::getLedColour (L::orange), juce::Colour (0xffff8c00));
}

//==============================================================================
TEST (MeterLedDrawing, LedDrawsItsValue)
{
    const struct
    {
        int value;
        juce::Colour centre;
        bool square;
    } cases[] = {
        { 0, juce::Colour (0xff008000), false },
        { 1, juce::Colour (0xff90ee90), false },
        { 2, juce::Colour (0xffffffe0), false },
        { 3, juce::Colour (0xffff8c00), true },
        { 9, juce::Colour (0xff008000), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        QORLedComponent led;
        led.setSize (15, 15);
        led.value = c.value;
        EXPECT_TRUE (led.isOpaque());

        const auto image = drawOffscreen (led);
        EXPECT_TRUE (near (image.getPixelAt (7, 7), c.centre));
        // The tolerance of 24 still tells the corner from the centre: light yellow (255, 255, 224)
        // differs from the grey (211, 211, 211) by 44 in red.
        EXPECT_EQ (near (image.getPixelAt (1, 1), c.centre), c.square) << "a circle leaves the corners grey";

        if (! c.square)
        {
            EXPECT_TRUE (near (image.getPixelAt (0, 0), juce::Colour (0xffd3d3d3), 4));
        }
    }
}

TEST (MeterLedDrawing, MetersLightTheirSegments)
{
    const juce::Colour yellow (0xffffff00), red (0xffff0000);

    QORMeterComponent step (QORMeterKind::stepIndicator);
    step.setSize (192, 7);
    step.value1 = 3;
    auto image = drawOffscreen (step);
    // Segment 3 covers x 38.5 to 45.5 and is probed at 42; x 12, probed below, falls in the gap
    // from 9.5 to 14.5.
    EXPECT_TRUE (near (image.getPixelAt (3 * 12 + 6, 3), yellow));
    EXPECT_TRUE (near (image.getPixelAt (2 * 12 + 6, 3), red));
    EXPECT_EQ (image.getPixelAt (12, 3).getAlpha(), 0) << "the panel shows between segments";

    QORMeterComponent level (QORMeterKind::stereoLevel);
    level.setSize (100, 28);
    level.value1 = 20;
    level.value2 = 63;
    image = drawOffscreen (level);

    for (int k = 0; k < 8; ++k)
    {
        // Multiplying before halving keeps the 12.5 pitch: k = 7 gives 87 + 6 = 93, inside 89.5 to
        // 98. In the lower row 20 / 8 + 1 = 3 segments are lit, k 0 to 2.
        const int x = k * 25 / 2 + 6;
        EXPECT_TRUE (near (image.getPixelAt (x, 3), yellow)) << "top " << k;
        EXPECT_TRUE (near (image.getPixelAt (x, 18), k <= 2 ? yellow : red)) << "bottom " << k;
    }

    QORMeterComponent unknown (0x50009);
    unknown.setSize (100, 28);
    image = drawOffscreen (unknown);

    for (int x = 0; x < 100; x += 7)
        EXPECT_EQ (image.getPixelAt (x, 3).getAlpha(), 0);
}

TEST (MeterLedDrawing, JacksShowDirectionAndSignal)
{
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ (QORInOutComponent::getSignalColour (kind), cableColours[(size_t) kind]);

    for (int kind : { -1, 4, 6, 99 })
        EXPECT_EQ (QORInOutComponent::getSignalColour (kind), juce::Colours::white) << kind;

    const juce::Colour darkGrey (0xff555555);

    for (int direction : { QORConnectorDirection::input, QORConnectorDirection::output })
    {
        SCOPED_TRACE (direction);
        // The jack is given a pointer, so the connector is declared first and outlives it.
        QORConnector c;
        c.direction = direction;
        c.signalKind = QORSignalKind::control;
        QORInOutComponent jack (&c);
        EXPECT_EQ (jack.getWidth(), 13);
        // Both flags start as true, so the check passes only if the call has cleared them.
        bool self = true, children = true;
        jack.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << "clicks go through to the section view";
        EXPECT_EQ (jack.connectorIndex, c.index);
        EXPECT_EQ (jack.direction, direction);

        const auto image = drawOffscreen (jack);
        EXPECT_TRUE (near (image.getPixelAt (6, 6), darkGrey)) << "the hole";
        EXPECT_TRUE (near (image.getPixelAt (6, 2), cableColours[1])) << "the body";

        if (direction == QORConnectorDirection::output)
        {
            EXPECT_TRUE (near (image.getPixelAt (0, 0), darkGrey)) << "a square's framed corner";
            EXPECT_TRUE (near (image.getPixelAt (1, 1), cableColours[1]));
        }
        else
        {
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "a circle leaves the corners clear";
        }
    }

    // LEDs and meters only show; clicks pass through them too.
    QORLedComponent led;
    QORMeterComponent meter (0);

    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (juce::Component* shown : { static_cast<juce::Component*> (&led), static_cast<juce::Component*> (&meter) })
    {
        bool self = true, children = true;
        shown->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }

    QORInOutComponent none (nullptr);
    const auto image = drawOffscreen (none);
    EXPECT_EQ (image.getPixelAt (6, 6).getAlpha(), 0) << "no connector, nothing drawn";
}
} // namespace
