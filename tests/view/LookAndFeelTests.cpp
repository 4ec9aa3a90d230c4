/*
 * Drives a QORLookAndFeel without a window and judges it by the values it returns and the pixels
 * it leaves. Where a drawing depends on a component's state, the fixture can render the whole
 * component through snapshot; elsewhere a test calls the draw method directly on a transparent
 * image, so that untouched pixels can be told apart. Checks are exact inside flat areas and use
 * thresholds where antialiasing or gradients blend colours. The last test makes the look and feel
 * the default, assembles the usual controls, paints menu, tooltip and swatches on top, and resets
 * the default at its end.
 */
#include "view/QORLookAndFeel.h"

#include <gtest/gtest.h>

/*  The look and feel drawn into images off screen: colours, layouts and the
    pixels of its own drawings.
*/
namespace
{
struct LookAndFeel : ::testing::Test
{
    // GoogleTest makes a new fixture object for each test, so no test sees another's look and
    // feel. Components must let go of it before it is destroyed, which is why the tests set theirs
    // back to null.
    QORLookAndFeel lnf;

    juce::Image snapshot (juce::Component& c)
    {
        c.setLookAndFeel (&lnf);
        // Scale 1 gives one image pixel per component pixel, so the positions sampled in the tests
        // are component coordinates.
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        c.setLookAndFeel (nullptr);
        return image;
    }

    // The last argument clears the image to transparent, which the isTransparent checks rely on.
    static juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }
};

// The limit of 240 lets through white that antialiasing has slightly darkened.
bool isWhite (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240 && c.getAlpha() > 240; }
// The alpha limit leaves out the faintest edge pixels of red text, which would otherwise move the
// measured start of the text to the left.
bool isRed (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90 && c.getAlpha() > 100; }

/** The first column, from the left, that holds a pixel of the given kind. */
template <typename Test>
int firstColumnWith (const juce::Image& image, Test test)
{
    // Columns are the outer loop, so the first hit is the leftmost one, whatever its row.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (test (image.getPixelAt (x, y)))
                return x;

    // No column matched. The tests compare the result with a lower bound such as 24, so -1 fails
    // there.
    return -1;
}

// juce::BubbleComponent is abstract, so a small subclass is needed to have one to pass to
// drawBubble. The test gives the body's rectangle itself, so the content can stay empty.
struct TestBubble final : juce::BubbleComponent
{
    void getContentSize (int& w, int& h) override { w = h = 10; }
    void paintContent (juce::Graphics&, int, int) override {}
};
} // namespace

//==============================================================================
TEST_F (LookAndFeel, SetsTheSystemsColoursAndKeepsTheDarkSchemeForTheRest)
{
    // The ids are written as numbers on purpose here: a changed enum value shows up as a failure
    // instead of moving along with the test.
    const std::pair<int, juce::uint32> colours[] = {
        { 0x7601200, 0xffcbcbcb },
        { 0x7801200, 0xffcbcbcb },
        { 0x7801201, 0xff333333 },
        { 0x7801202, 0xffababab },
        { 0x7801203, 0xffff0000 },
        { 0x7801204, 0xff00ee00 },
        { 0x7801205, 0xff5050ff },
        { 0x7801206, 0xffffff00 },
        { 0x7801207, 0xffaaaaaa },
        { juce::BubbleComponent::backgroundColourId, 0xffffffe0 },
        { juce::BubbleComponent::outlineColourId, 0xff555555 },
        { juce::TooltipWindow::backgroundColourId, 0xffffffe0 },
        { juce::TooltipWindow::outlineColourId, 0xff555555 },
        { juce::TooltipWindow::textColourId, 0xff555555 },
    };

    for (auto& [id, argb] : colours)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (QORLookAndFeel::moduleBackgroundColourId, 0x7601200);
    EXPECT_EQ (QORLookAndFeel::parameterIndicatorColourId, 0x7801207);

    // The morph groups' ids follow each other, starting at 0x7801203 for group 0; group 3 has
    // 0x7801206.
    for (int group = 0; group < QORLookAndFeel::numMorphGroups; ++group)
        EXPECT_EQ (QORLookAndFeel::getMorphGroupColourId (group), 0x7801203 + group);

    // A group out of range gets the first group's id. Simply adding 4 would give 0x7801207, which
    // is the parameter indicator's colour.
    EXPECT_EQ (QORLookAndFeel::getMorphGroupColourId (4), QORLookAndFeel::morphGroupColourId);
    EXPECT_EQ (QORLookAndFeel::getMorphGroupColourId (-1), QORLookAndFeel::morphGroupColourId);
    EXPECT_EQ (lnf.knobRimColour.getARGB(), 0xffa92e3fu);

    // Colours that the class does not set itself must still be those of the framework's dark
    // scheme.
    const auto dark = juce::LookAndFeel_V4::getDarkColourScheme();
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId),
               dark.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), juce::LookAndFeel_V4().findColour (juce::TextButton::buttonColourId));
}

TEST_F (LookAndFeel, AlertWindowsAreTemporaryWithTallButtons)
{
    EXPECT_EQ (lnf.getAlertBoxWindowFlags(), 258);
    EXPECT_EQ (lnf.getAlertWindowButtonHeight(), 30);
}

TEST_F (LookAndFeel, TabsShareTheBarsWidth)
{
    // The expected width is the bar's width divided by the number of tabs, less one pixel: 300 / 3
    // - 1 = 99, 400 / 4 - 1 = 99 and 200 / 1 - 1 = 199.
    for (auto [width, tabs, expected] : { std::tuple { 300, 3, 99 }, std::tuple { 400, 4, 99 }, std::tuple { 200, 1, 199 } })
    {
        juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
        bar.setLookAndFeel (&lnf);
        bar.setSize (width, 30);

        for (int i = 0; i < tabs; ++i)
            bar.addTab ("Tab " + juce::String (i), juce::Colours::grey, -1);

        EXPECT_EQ (lnf.getTabButtonBestWidth (*bar.getTabButton (0), 30), expected) << width << " / " << tabs;
        // The first check asks the look and feel; this one reads the width the bar really gave its
        // last tab, so a tab squeezed at the end would show.
        EXPECT_EQ (bar.getTabButton (tabs - 1)->getWidth(), expected);
        // The bar is destroyed at the end of this pass and must not keep the pointer until then.
        bar.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeel, StepSlidersKeepTheirButtonsAndTextBoxApart)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* name;
        juce::Slider::TextEntryBoxPosition box;
        int width, height;
        R buttons, text;
    };

    // Named "horizontal", a slider has a 30 x 20 button area, otherwise 20 x 30. The text box is
    // 15 high and takes the width left after a gap of 3: 100 - 30 - 3 = 67, starting at 33. Both
    // are centred in height, rounded down: (24 - 20) / 2 = 2 and (24 - 15) / 2 = 4. Without a text
    // box the buttons are centred both ways, (50 - 30) / 2 = 10, and the text rectangle stays
    // empty.
    const Case cases[] = {
        { "horizontal", juce::Slider::TextBoxRight, 100, 24, { 0, 2, 30, 20 }, { 33, 4, 67, 15 } },
        { "horizontal", juce::Slider::TextBoxLeft, 100, 24, { 70, 2, 30, 20 }, { 0, 4, 67, 15 } },
        { "horizontal", juce::Slider::NoTextBox, 50, 41, { 10, 10, 30, 20 }, {} },
        { "", juce::Slider::TextBoxRight, 80, 40, { 0, 5, 20, 30 }, { 23, 12, 57, 15 } },
        { "", juce::Slider::TextBoxLeft, 60, 40, { 40, 5, 20, 30 }, { 0, 12, 37, 15 } },
        { "", juce::Slider::NoTextBox, 21, 31, { 0, 0, 20, 30 }, {} },
        // Above or below there is no room: the box stands on the right.
        { "horizontal", juce::Slider::TextBoxAbove, 100, 24, { 0, 2, 30, 20 }, { 33, 4, 67, 15 } },
        { "", juce::Slider::TextBoxBelow, 80, 40, { 0, 5, 20, 30 }, { 23, 12, 57, 15 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String ((int) c.box) + " " + juce::String (c.width));
        juce::Slider slider (juce::Slider::IncDecButtons, c.box);
        // The layout picks the orientation by this name, so it has to be set before the layout is
        // asked for.
        slider.setName (c.name);
        slider.setSize (c.width, c.height);
        const auto layout = lnf.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.buttons);
        EXPECT_EQ (layout.textBoxBounds, c.text);
    }

    // Every other style keeps the framework's layout.
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    rotary.setSize (60, 80);
    juce::LookAndFeel_V4 framework;
    EXPECT_EQ (lnf.getSliderLayout (rotary).sliderBounds, framework.getSliderLayout (rotary).sliderBounds);
    EXPECT_EQ (lnf.getSliderLayout (rotary).textBoxBounds, framework.getSliderLayout (rotary).textBoxBounds);
}

TEST_F (LookAndFeel, StepButtonsPointTheWayTheyStep)
{
    struct Case
    {
        const char* sliderName;
        bool increment;
        juce::Point<float> direction;
    };

    // Only the name "horizontal" gives left and right arrows; an empty name and an unrelated one
    // both give up and down. The y axis points downwards, so up is -1.
    const Case cases[] = {
        { "horizontal", true, { 1.0f, 0.0f } },   // right
        { "horizontal", false, { -1.0f, 0.0f } }, // left
        { "", true, { 0.0f, -1.0f } },            // up
        { "other", false, { 0.0f, 1.0f } },       // down
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sliderName) + (c.increment ? " +" : " -"));
        juce::Slider slider;
        slider.setName (c.sliderName);
        // The caller owns the button that is returned, so it goes straight into a unique_ptr.
        std::unique_ptr<juce::Button> made (lnf.createSliderButton (slider, c.increment));
        auto* button = dynamic_cast<QORLookAndFeel::StepButton*> (made.get());
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), c.increment ? "+" : "-");
        EXPECT_EQ (button->colour, lnf.findColour (juce::TextButton::buttonColourId));

        // The shape lies in a unit square around 0.5, 0.5, and across is the direction turned by a
        // right angle. For the right arrow the three points are 0.95, 0.5 at the tip, 0.95, 0.95
        // beside it, and 0.05, 0.9 at the base. A triangle pointing any other way fails at least
        // one of them.
        const juce::Point<float> centre (0.5f, 0.5f), d = c.direction, across (-d.y, d.x);
        EXPECT_TRUE (button->shape.contains (centre + d * 0.45f));                   // by the tip
        EXPECT_FALSE (button->shape.contains (centre + d * 0.45f + across * 0.45f)); // beside the tip
        EXPECT_TRUE (button->shape.contains (centre - d * 0.45f + across * 0.4f));   // the base's corner
    }
}

//==============================================================================
TEST_F (LookAndFeel, ButtonsAreBrightAtTheTopUntilPressedOrToggledOn)
{
    auto topAndBottom = [this] (bool toggled, bool enabled)
    {
        juce::TextButton button;
        // The button has no text, so column 30 of the snapshot shows the fill alone, once near the
        // top and once near the bottom.
        button.setSize (60, 24);
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setEnabled (enabled);
        const auto image = snapshot (button);
        return std::pair { image.getPixelAt (30, 7), image.getPixelAt (30, 21) };
    };

    const auto [upTop, upBottom] = topAndBottom (false, true);
    // The margins of 0.05 here and 0.02 below make a flat fill fail, which a plain comparison
    // might pass through rounding.
    EXPECT_GT (upTop.getBrightness(), upBottom.getBrightness() + 0.05f);
    EXPECT_EQ (upTop.getAlpha(), 255);

    // On looks like pressed: darker at the top.
    const auto [onTop, onBottom] = topAndBottom (true, true);
    EXPECT_LT (onTop.getBrightness(), onBottom.getBrightness() - 0.02f);

    // Disabled: the fill lets half the ground through.
    const auto [offTop, offBottom] = topAndBottom (false, false);
    // Half of 255 is about 128; the range of 90 to 180 leaves room for the gradient and the
    // blending.
    EXPECT_GT (offBottom.getAlpha(), 90);
    EXPECT_LT (offBottom.getAlpha(), 180);
}

TEST_F (LookAndFeel, TogglesPlaceTheirBoxAndText)
{
    auto draw = [this] (bool radio, bool on)
    {
        // The letter H starts with an upright stroke, so the first red column lies close to where
        // the text begins.
        juce::ToggleButton toggle ("HHHH");
        toggle.setSize (120, 24);
        // Red sets the text apart from the grey and black of the box, so isRed finds the text
        // alone.
        toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::red);
        toggle.setToggleState (on, juce::dontSendNotification);

        if (radio)
            toggle.setRadioGroupId (1);

        return snapshot (toggle);
    };

    // Radio: a 13.5-pixel circle at x = 4, light grey with a black dot when on; text from x = 24.
    const auto radioOff = draw (true, false), radioOn = draw (true, true);
    // The circle's centre is 4 + 6.75 = 10.75, so pixel 10 is sampled, in the middle row of the
    // 24-pixel height.
    const float cx = 4.0f + 13.5f / 2.0f, cy = 12.0f;
    EXPECT_EQ (radioOff.getPixelAt ((int) cx, (int) cy).getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (radioOn.getPixelAt ((int) cx, (int) cy).getARGB(), 0xff000000u);
    // Column 2 lies left of the circle, and nothing may be painted there.
    EXPECT_TRUE (radioOff.getPixelAt (2, 12).isTransparent());
    const int radioText = firstColumnWith (radioOff, isRed);
    // The letter's own side bearing may push the first red pixel up to two columns to the right of
    // the text's start.
    EXPECT_GE (radioText, 24);
    EXPECT_LE (radioText, 26);

    // Tick box of 16.5 pixels: the text starts at 16 + 10.
    const int tickText = firstColumnWith (draw (false, false), isRed);
    EXPECT_GE (tickText, 26);
    EXPECT_LE (tickText, 28);
}

TEST_F (LookAndFeel, KnobsPointFromTheRimTowardsTheCentre)
{
    juce::Slider slider;

    auto draw = [&] (float position)
    {
        auto image = blank (40, 40);
        juce::Graphics g (image);
        // The angles run from 0 to a full turn, so position 0 points straight up and 0.5, half a
        // turn, straight down.
        lnf.drawRotarySlider (g, 0, 0, 40, 40, position, 0.0f, juce::MathConstants<float>::twoPi, slider);
        return image;
    };

    const auto up = draw (0.0f);
    EXPECT_EQ (up.getPixelAt (20, 1).getARGB(), 0xffa92e3fu); // the rim
    EXPECT_EQ (up.getPixelAt (8, 20).getARGB(), 0xff000000u); // the black disc

    // r = 16: the pointer runs from y = 4 to about y = 19, two pixels wide.
    for (int y = 5; y <= 18; ++y)
    {
        EXPECT_TRUE (isWhite (up.getPixelAt (19, y))) << y;
        EXPECT_TRUE (isWhite (up.getPixelAt (20, y))) << y;
    }

    // These three points bound the pointer: between the rim and its outer end, at the knob's
    // centre, and beside it.
    EXPECT_FALSE (isWhite (up.getPixelAt (20, 2)));
    EXPECT_FALSE (isWhite (up.getPixelAt (20, 20)));
    EXPECT_FALSE (isWhite (up.getPixelAt (22, 10)));

    // Half way round it points down.
    const auto down = draw (0.5f);
    EXPECT_TRUE (isWhite (down.getPixelAt (19, 30)));
    // The upper half must be dark again, so the pointer has moved and is not drawn twice.
    EXPECT_FALSE (isWhite (down.getPixelAt (20, 10)));
}

TEST_F (LookAndFeel, TooltipsAreLightYellowWithSquareCornersAndAGreyBorder)
{
    auto image = blank (120, 30);
    {
        juce::Graphics g (image);
        lnf.drawTooltip (g, "Tip", 120, 30);
    }

    // The four corners would be transparent if the border were rounded; the fifth point is the
    // middle of the top edge.
    for (auto [x, y] : { std::pair { 0, 0 }, { 119, 0 }, { 0, 29 }, { 119, 29 }, { 60, 0 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff555555u) << x << "," << y;

    // One pixel in from the corner the fill begins already, so the border is a single pixel wide.
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xffffffe0u);
    EXPECT_EQ (image.getPixelAt (5, 15).getARGB(), 0xffffffe0u);

    // The text is dark grey, in the middle.
    bool textInMiddle = false;

    // The grey 0x55 has a brightness of about 0.33 and the yellow ground 1.0, so 0.6 separates
    // them even where the letters are blended.
    for (int x = 40; x < 80; ++x)
        textInMiddle = textInMiddle || image.getPixelAt (x, 15).getBrightness() < 0.6f;

    EXPECT_TRUE (textInMiddle);
}

TEST_F (LookAndFeel, BubblesAreLightYellowWithAnArrowToTheTip)
{
    TestBubble bubble;
    bubble.setLookAndFeel (&lnf);
    auto image = blank (80, 50);
    {
        juce::Graphics g (image);
        // The tip is at 40, 45 and the body covers x 10 to 70 and y 5 to 35, so the arrow has to
        // bridge the ten rows below the body.
        lnf.drawBubble (g, bubble, { 40.0f, 45.0f }, { 10.0f, 5.0f, 60.0f, 30.0f });
    }
    bubble.setLookAndFeel (nullptr);

    EXPECT_EQ (image.getPixelAt (40, 20).getARGB(), 0xffffffe0u);
    EXPECT_FALSE (image.getPixelAt (40, 40).isTransparent()); // the arrow
    // This point is left of the body; the next is below it but well beside the arrow, so the arrow
    // must be narrow there.
    EXPECT_TRUE (image.getPixelAt (5, 20).isTransparent());
    EXPECT_TRUE (image.getPixelAt (20, 42).isTransparent());
    EXPECT_LT (image.getPixelAt (10, 20).getBrightness(), 0.6f); // the outline
}

TEST_F (LookAndFeel, ImageButtonsDrawTheirPictureInsideAGreyButton)
{
    // The picture is red throughout, so a sampled pixel tells whether the picture or the button
    // shows.
    juce::Image picture (juce::Image::RGB, 16, 15, false);
    picture.clear (picture.getBounds(), juce::Colours::red);

    auto draw = [&] (bool enabled)
    {
        juce::ImageButton button;
        button.setSize (28, 28);
        button.setEnabled (enabled);
        auto image = blank (28, 28);
        juce::Graphics g (image);
        lnf.drawImageButton (g, &picture, 0, 0, 28, 28, juce::Colours::transparentBlack, 1.0f, button);
        return image;
    };

    const auto enabled = draw (true);
    EXPECT_EQ (enabled.getPixelAt (14, 14).getARGB(), 0xffff0000u);
    // This point shows that the picture is enlarged: at its own 16 pixels, centred in 28, it would
    // start at x 6. Filling the area inside the margin it starts at 4.
    EXPECT_EQ (enabled.getPixelAt (5, 5).getARGB(), 0xffff0000u);
    EXPECT_FALSE (isRed (enabled.getPixelAt (2, 14))); // the margin of 4 shows the button

    // Disabled: the picture at 0.3 of its opacity over a half transparent ground.
    const auto disabled = draw (false).getPixelAt (14, 14);
    // Pure red has no green, so the green comes from the grey showing through. The coverage is 1 -
    // 0.7 x 0.5 = 0.65, an alpha of about 166, well below 230.
    EXPECT_GT (disabled.getGreen(), 80);
    EXPECT_LT (disabled.getAlpha(), 230);

    // Without a picture only the button is drawn.
    juce::ImageButton button;
    button.setSize (28, 28);
    auto image = blank (28, 28);
    juce::Graphics g (image);
    lnf.drawImageButton (g, nullptr, 0, 0, 28, 28, juce::Colours::transparentBlack, 1.0f, button);
    EXPECT_FALSE (image.getPixelAt (14, 14).isTransparent());
}

//==============================================================================
/*  The standard controls side by side, for a person to look at: set
    QOR_VIEW_RENDER_DIR to a folder and the picture is written there as
    lookandfeel.png.
*/
TEST_F (LookAndFeel, DrawsTheStandardControlsTogether)
{
    // As in the application, the look and feel is the default one while the
    // controls are made: sliders ask it for their step buttons when built.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    juce::Component panel;
    panel.setSize (520, 300);

    // The vector owns the controls; the panel only refers to them as its children.
    std::vector<std::unique_ptr<juce::Component>> children;
    // Takes over the pointer, places the control and returns it as a plain component. Callers that
    // need more cast the reference, which throws if the type is wrong.
    auto add = [&] (juce::Component* c, juce::Rectangle<int> bounds) -> juce::Component&
    {
        children.emplace_back (c);
        c->setBounds (bounds);
        panel.addAndMakeVisible (c);
        return *c;
    };

    add (new juce::TextButton ("Button"), { 10, 10, 80, 24 });
    auto& on = dynamic_cast<juce::TextButton&> (add (new juce::TextButton ("On"), { 100, 10, 80, 24 }));
    on.setToggleState (true, juce::dontSendNotification);
    add (new juce::TextButton ("Disabled"), { 190, 10, 80, 24 }).setEnabled (false);

    for (int i = 0; i < 2; ++i)
    {
        auto& radio = dynamic_cast<juce::ToggleButton&> (add (new juce::ToggleButton ("Radio " + juce::String (i + 1)), { 10 + 100 * i, 44, 95, 24 }));
        // Both buttons share group 7, so at most one of them is on; the first is switched on
        // without a notification.
        radio.setRadioGroupId (7);
        radio.setToggleState (i == 0, juce::dontSendNotification);
    }

    add (new juce::ToggleButton ("Tick"), { 210, 44, 80, 24 }).setEnabled (true);

    auto& knob = dynamic_cast<juce::Slider&> (add (new juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), { 10, 80, 40, 40 }));
    knob.setRange (0.0, 10.0, 1.0);
    knob.setValue (3.0);
    // The name picks the arrows when the buttons are made, so it comes before the style.
    auto* steps = new juce::Slider ("horizontal");
    steps->setSliderStyle (juce::Slider::IncDecButtons);
    steps->setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 15);
    steps->setRange (0.0, 127.0, 1.0);
    add (steps, { 60, 88, 100, 24 });
    auto& upDown = dynamic_cast<juce::Slider&> (add (new juce::Slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft), { 170, 80, 80, 40 }));
    upDown.setRange (1.0, 32.0, 1.0);

    auto& combo = dynamic_cast<juce::ComboBox&> (add (new juce::ComboBox(), { 260, 88, 120, 24 }));
    combo.addItemList ({ "Slot A", "Slot B" }, 1);
    combo.setSelectedId (1, juce::dontSendNotification);

    auto& tabs = dynamic_cast<juce::TabbedButtonBar&> (add (new juce::TabbedButtonBar (juce::TabbedButtonBar::TabsAtTop), { 10, 130, 300, 28 }));

    for (auto name : { "Modules", "Files", "Synth" })
        tabs.addTab (name, juce::Colours::darkgrey, -1);

    juce::Image picture (juce::Image::RGB, 16, 15, false);
    picture.clear (picture.getBounds(), juce::Colours::darkcyan);
    auto& imageButton = dynamic_cast<juce::ImageButton&> (add (new juce::ImageButton(), { 320, 130, 28, 28 }));
    // The first flag keeps the button at its 28 x 28 pixels instead of shrinking it to the
    // picture.
    imageButton.setImages (false, true, false, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});

    // The controls are rendered first. Menu, tooltip and swatches are then painted straight into
    // the same image from y 170 down, below the lowest controls, which end at y 158.
    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (image);

        // A popup menu, item by item as the menu window would draw it.
        g.saveState();
        g.setOrigin (10, 170);
        g.reduceClipRegion (0, 0, 160, 96); // the background fills whatever it may
        lnf.drawPopupMenuBackground (g, 160, 96);
        // The empty string stands for the separator, recognised below by its first character being
        // 0. The rows are 22 high and start at 4, so the last ends at 92 and leaves 4 pixels of
        // the 96 free. "New" is ticked and has a shortcut; "Open..." is highlighted.
        const char* const items[] = { "New", "Open...", "", "Save" };

        for (int i = 0; i < 4; ++i)
            lnf.drawPopupMenuItem (g, { 0, 4 + 22 * i, 160, 22 }, items[i][0] == 0, true, i == 1, i == 0, false,
                                   items[i], i == 0 ? "Ctrl+N" : "", nullptr, nullptr);

        g.restoreState();

        g.saveState();
        // With the origin moved, the tooltip's own 0, 0 falls on 190, 170 of the image.
        g.setOrigin (190, 170);
        lnf.drawTooltip (g, "A tooltip with its border", 190, 24);
        g.restoreState();

        // The system's own colours as swatches.
        const int ids[] = { QORLookAndFeel::moduleBackgroundColourId, QORLookAndFeel::parameterBackgroundColourId,
                            QORLookAndFeel::parameterTextColourId, QORLookAndFeel::parameterFillColourId,
                            QORLookAndFeel::morphGroupColourId, QORLookAndFeel::morphGroupColourId + 1,
                            QORLookAndFeel::morphGroupColourId + 2, QORLookAndFeel::morphGroupColourId + 3,
                            QORLookAndFeel::parameterIndicatorColourId };

        // Swatch i starts at x 190 + 20 * i and is 16 pixels wide, which leaves gaps of 4.
        for (int i = 0; i < 9; ++i)
        {
            g.setColour (lnf.findColour (ids[i]));
            g.fillRect (190 + 20 * i, 210, 16, 16);
        }
    }

    // x 198 lies in swatch 0, the module background; x 278 lies in swatch 4, from 270 to 286, the
    // first morph group. The point 192, 172 is two pixels inside the tooltip, past its border.
    EXPECT_EQ (image.getPixelAt (198, 218).getARGB(), 0xffcbcbcbu);
    EXPECT_EQ (image.getPixelAt (278, 218).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (192, 172).getARGB(), 0xffffffe0u);

    // The three tabs share the bar: 99 pixels each.
    EXPECT_EQ (tabs.getTabButton (2)->getBounds().getWidth(), 99);
    int stepButtons = 0;

    // Finding two buttons of this class shows that the slider asked the default look and feel when
    // it built them.
    for (auto* child : steps->getChildren())
        stepButtons += dynamic_cast<QORLookAndFeel::StepButton*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (stepButtons, 2);

    // Without the variable the string is empty and no file is written, so ordinary runs leave
    // nothing behind.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QOR_VIEW_RENDER_DIR", {});

    if (folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("lookandfeel.png");
        // A juce::FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // The controls are taken down while the look and feel they were made with is still the
    // default. Resetting it comes last, so that the default does not point at a fixture member
    // once the test is over.
    panel.removeAllChildren();
    children.clear();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
