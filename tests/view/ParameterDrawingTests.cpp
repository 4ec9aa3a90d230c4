/*
 * Renders controls into images, tests a few telling pixels and writes enlarged contact sheets as
 * PNG files. Each control is built on a real module, the model is changed through the editor, the
 * new state is copied into the control by hand and the control is then painted. The states of one
 * row build on each other, so the columns have to run in order.
 */
#include "ParameterTestFixture.h"

#include "view/QORParameterGesture.h"

/*  The parameter controls drawn into pictures in each state, checked at the
    pixels that tell the states apart, and saved beside the sources (out/) to
    be looked at.
*/
using namespace paramtest;
namespace G = QORParameterGesture;

using ParameterDrawing = ParameterFixture;

namespace
{
/** Copies the model's value into the control, as the section refresh does. */
void refreshFromModel (QORParameterComponent& c, const QORParameter& p)
{
    c.shownValue = p.value;
    c.position = G::positionOf (p.value, p.maximum);
    c.morphPosition = G::morphPositionOf (p.morphRange, p.maximum);
}

juce::Image render (QORParameterComponent& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Counts exact matches, so blended edge pixels are left out and a mark needs at least one pixel in
// its pure colour.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++n;

    return n;
}
} // namespace

TEST_F (ParameterDrawing, EachKindIsDrawnInItsStates)
{
    const int kinds[] = { QORPanelElementKind::knob, QORPanelElementKind::toggle, QORPanelElementKind::selector,
                          QORPanelElementKind::stepper, QORPanelElementKind::verticalSlider, QORPanelElementKind::defaultMarker };
    const char* states[] = { "default", "turned", "morph-assigned", "knob-assigned" };
    constexpr int zoom = 4, cell = 70, cellWidth = 100;

    // Four columns and seven rows of cells enlarged four times, 1600 by 1960 pixels.
    juce::Image sheet (juce::Image::ARGB, cellWidth * zoom * 4, cell * zoom * 7, true);
    juce::Graphics sg (sheet);
    sg.fillAll (juce::Colours::white);

    const juce::Colour group3 (0xff5050ff);

    for (int row = 0; row < 7; ++row)
    {
        // The last row: a selector drawn with pictures.
        const auto kind = row < 6 ? kinds[row] : QORPanelElementKind::selector;
        const auto found = findElement (kind, [row] (auto& e, auto&)
                                        { return row < 6 ? ! e.usesImages : e.usesImages; });
        ASSERT_GE (found.type, 0) << row;
        const auto module = addModule (found.type);
        const auto number = found.element.parameter;
        auto control = makeControl (1, module, found.element);

        // All four columns use the same module and control: the turned value stays for the later
        // columns, and the morph group of column 2 is taken away before column 3 assigns a knob.
        for (int column = 0; column < 4; ++column)
        {
            const auto p = parameterCopy (1, module, number);

            if (column == 1)
            {
                // Half way, or the far end where half way is the default.
                const auto half = p.minimum + (p.maximum - p.minimum + 1) / 2;
                setValue (1, module, number, half != p.defaultValue ? half : p.maximum);
            }

            if (column == 2)
            {
                ASSERT_TRUE (editor.addMorphAssignment (slot, 0, 1, 2, module, number));
                // A third of the maximum, 42 on 0..127, but at least 1, since a maximum of 1 or 2
                // would come to 0 and give no range to draw.
                ASSERT_TRUE (editor.setMorphRange (slot, 0, 1, module, number, juce::jmax (1, p.maximum / 3)));
            }

            if (column == 3)
            {
                ASSERT_TRUE (editor.removeMorphAssignment (slot, 0, 1, module, number));
                ASSERT_TRUE (editor.assignKnob (slot, 0, 1, module, number, 0));
            }

            refreshFromModel (*control, parameterCopy (1, module, number));
            const auto image = render (*control);
            SCOPED_TRACE (std::string ("kind row ") + std::to_string (row) + ", " + states[column]);

            // Morph marks in group 3's colour only while assigned.
            const auto marks = countPixels (image, group3);

            if (kind == QORPanelElementKind::knob || kind == QORPanelElementKind::verticalSlider)
            {
                EXPECT_EQ (marks > 0, column == 2);
            }

            if (kind == QORPanelElementKind::defaultMarker)
            {
                // The marker is green while the parameter has its default value and red from
                // column 1 on, as the turned value is kept.
                const auto centre = image.getPixelAt (image.getWidth() / 2, 1);
                EXPECT_EQ (centre, column == 0 ? juce::Colour (0xffadff2f) : juce::Colour (0xffff0000));
            }

            // Scaling comes before the shift, so the offsets are in enlarged pixels: column 2 of
            // row 1 starts at 800, 280.
            sg.drawImageTransformed (image, juce::AffineTransform::scale ((float) zoom).translated ((float) (column * cellWidth * zoom), (float) (row * cell * zoom)));
        }

        ASSERT_TRUE (waitForQueue());
    }

    auto dir = juce::File (QOR_PICTURES_DIR);
    dir.createDirectory();
    auto file = dir.getChildFile ("parameter-controls.png");
    // A file output stream opens an existing file at its end, so an old picture is removed first
    // or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterDrawing, MorphKnobsAreDrawnInTheirGroupColours)
{
    const juce::Colour groups[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ee00), juce::Colour (0xff5050ff), juce::Colour (0xffffff00) };
    juce::Image sheet (juce::Image::ARGB, 4 * 29 * 4, 29 * 4, true);
    juce::Graphics sg (sheet);

    for (int knob = 0; knob < 4; ++knob)
    {
        auto control = makeMorphKnob (knob);
        const auto image = render (*control);

        // The morph area's background, and a disc in the knob's own group colour
        // seen through its second, translucent coat.
        EXPECT_EQ (image.getPixelAt (0, 0), lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
        const auto disc = image.getPixelAt (8, 14);
        // Black has hue 0, the same as red, so without this check an unpainted disc would pass for
        // the first knob.
        EXPECT_GT (disc.getPerceivedBrightness(), 0.0f);
        // The hue is compared because the translucent coat may alter brightness and saturation.
        // The four group hues lie at least 0.16 apart, well beyond the tolerance.
        EXPECT_LT (std::abs (disc.getHue() - groups[knob].getHue()), 0.05f) << "knob " << knob;

        sg.drawImageTransformed (image, juce::AffineTransform::scale (4.0f).translated ((float) (knob * 29 * 4), 0.0f));
    }

    auto file = juce::File (QOR_PICTURES_DIR).getChildFile ("morph-knobs.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
}
