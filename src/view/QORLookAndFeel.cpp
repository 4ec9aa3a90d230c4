/*
 * Gives the editor's widgets their colours, fonts and shapes. The constructor fills in the colour
 * table, and the methods JUCE calls to paint a widget read most colours back by id, from the
 * widget or from the look itself. Push buttons, image buttons and the step buttons of sliders
 * share getButtonGradient, so a change there shows in all of them. createSliderButton and
 * getSliderLayout belong together: both take a slider named "horizontal" as lying flat and any
 * other as upright.
 */
#include "QORLookAndFeel.h"
#include "view/QORFonts.h"

#include <cmath>

namespace
{
const juce::Colour lightGrey { 0xffd3d3d3 };
const juce::Colour darkGrey { 0xff555555 };
const juce::Colour lightYellow { 0xffffffe0 };

// The pointer of a knob runs from the rim's inner edge most of the way to the
// centre, leaving a small gap there.
constexpr float pointerLengthFactor = 0.936715f;

/** The shape of a button's background: a rectangle with rounded corners, square
    where the button is connected to a neighbour on an edge that meets the corner.
*/
juce::Path buttonShape (const juce::Button& button, float width, float height)
{
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    constexpr float corner = 2.0f;

    juce::Path p;
    // The flags stand for the top left, top right, bottom left and bottom right corners. A button
    // joined only on its left gets two square corners there and keeps both right ones round.
    p.addRoundedRectangle (0.5f, 0.5f, width, height, corner, corner,
                           ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return p;
}

const juce::PathStrokeType outlineStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
} // namespace

//==============================================================================
int QORLookAndFeel::getMorphGroupColourId (int group) noexcept
{
    // A group outside 0..numMorphGroups - 1 gets the id of group 0, so the sum cannot run into ids
    // that mean something else.
    return morphGroupColourId + (juce::isPositiveAndBelow (group, numMorphGroups) ? group : 0);
}

QORLookAndFeel::QORLookAndFeel()
{
    // Names, titles and menus in the face the panels were laid out for.
    setDefaultSansSerifTypefaceName (QORFonts::getArialName());

    // The morph group colours must stay at consecutive ids, because getMorphGroupColourId finds
    // them by adding the group number.
    static const std::pair<int, juce::uint32> settings[] = {
        { moduleBackgroundColourId, 0xffcbcbcb },
        { parameterBackgroundColourId, 0xffcbcbcb },
        { parameterTextColourId, 0xff333333 },
        { parameterFillColourId, 0xffababab },
        { morphGroupColourId + 0, 0xffff0000 },
        { morphGroupColourId + 1, 0xff00ee00 },
        { morphGroupColourId + 2, 0xff5050ff },
        { morphGroupColourId + 3, 0xffffff00 },
        { parameterIndicatorColourId, 0xffaaaaaa },
        { juce::BubbleComponent::backgroundColourId, 0xffffffe0 },
        { juce::BubbleComponent::outlineColourId, 0xff555555 },
        { juce::TooltipWindow::backgroundColourId, 0xffffffe0 },
        { juce::TooltipWindow::outlineColourId, 0xff555555 },
        { juce::TooltipWindow::textColourId, 0xff555555 },
    };

    for (auto& [id, argb] : settings)
        setColour (id, juce::Colour (argb));
}

//==============================================================================
juce::ColourGradient QORLookAndFeel::getButtonGradient (juce::Colour backgroundColour, const juce::Button& button,
                                                        bool isDown, float height)
{
    const auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // A button that is toggled on is shaded like one held down.
    const bool pressed = button.getToggleState() || isDown;
    const auto c = base.contrasting (pressed ? 0.05f : 0.2f);

    // Pressed, the shade is dark at the top and reaches c three quarters of the way down; raised,
    // it is bright down to a quarter and reaches c at the bottom. For a height of 20 the fades run
    // from 0.5 to 15.5 and from 5.5 to 20.5.
    if (pressed)
        return { c.darker (0.4f), 0.5f, 0.5f, c, 0.5f, 0.5f + height * 3.0f / 4.0f, false };

    return { c.brighter (0.4f), 0.5f, 0.5f + height / 4.0f, c, 0.5f, 0.5f + height, false };
}

void QORLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool /*isHighlighted*/, bool isDown)
{
    // One pixel less than the button, because buttonShape starts at 0.5 and the stroke spreads
    // half a pixel to each side. A button 20 wide gets a shape from 0.5 to 19.5, whose outline
    // just fits.
    const auto w = (float) juce::jmax (button.getWidth() - 1, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 1, 0);
    const auto shape = buttonShape (button, w, h);

    g.setGradientFill (getButtonGradient (backgroundColour, button, isDown, h));
    g.fillPath (shape);

    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.strokePath (shape, outlineStroke);
}

void QORLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    const auto height = (float) button.getHeight();
    const float fontSize = juce::jmin (15.0f, height * 0.75f);
    float size = 0.0f;

    // A radio group id above 0 marks a button that excludes its neighbours, drawn as a circle with
    // a dot; any other gets a tick box. Both branches set size, from which the text position is
    // worked out below.
    if (button.getRadioGroupId() > 0)
    {
        size = fontSize * 0.9f;
        const float y = (height - size) / 2.0f;

        g.setColour (lightGrey);
        g.fillEllipse (4.0f, y, size, size);
        g.setColour (juce::Colours::black);
        g.drawEllipse (4.0f, y, size, size, 1.0f);

        if (button.getToggleState())
        {
            // The dot lies 3 pixels inside the circle and uses the black still set from its
            // outline. A circle of 13.5 gets a dot of 7.5, and one of 6 or less gets none.
            const auto dot = juce::jmax (size - 6.0f, 0.0f);
            g.fillEllipse (7.0f, y + 3.0f, dot, dot);
        }
    }
    else
    {
        size = fontSize * 1.1f;
        drawTickBox (g, button, 4.0f, (height - size) / 2.0f, size, size, button.getToggleState(),
                     button.isEnabled(), isHighlighted, isDown);
    }

    // The colour has to be set before the opacity, since a later setColour would replace the
    // halved alpha.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 10 pixels right of the box; a box of half a pixel rounds to the even neighbour.
    const int textX = (int) std::lrint (size) + 10;
    // With textX at 26 in a button 100 wide, 74 pixels remain and 2 are kept free on the right,
    // which gives 72. The limits at 0 cover a button narrower than its box.
    const int textWidth = juce::jmax (juce::jmax (button.getWidth() - textX, 0) - 2, 0);
    g.drawFittedText (button.getButtonText(), textX, 0, textWidth, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

int QORLookAndFeel::getAlertBoxWindowFlags()
{
    // Temporary windows get no entry in the task bar or dock.
    return juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow;
}

int QORLookAndFeel::getAlertWindowButtonHeight()
{
    // drawAlertBox takes this height off the text area, so changing it also changes the room for
    // the message.
    return 30;
}

void QORLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // The framework's box, but its icon kept whole inside the column the window
    // leaves left of the title and text: the framework's own reaches past the
    // box's top and left edges and runs under the title.
    constexpr int iconColumn = 80, textTop = 30, margin = 12;
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    // The two-pixel outline is centred on the component's edge, so one pixel of it shows. The fill
    // starts just inside that pixel, and the clip keeps the icon and text off it.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // At most 80 - 24 = 56 pixels, less in a low box: a bounds height of 90 leaves 48, and one
        // of 42 or less leaves nothing. At 56 the icon is centred in its column, from x = 13 to
        // 69.
        const auto size = (float) juce::jmax (0, juce::jmin (iconColumn - 2 * margin, bounds.getHeight() - textTop - margin));
        const juce::Rectangle<float> iconRect ((float) bounds.getX() + (float) iconColumn / 2.0f - size / 2.0f, (float) textTop, size, size);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        const auto character = warning ? '!' : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i'
                                                                                                          : '?';
        juce::Path icon;

        if (warning)
        {
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(), iconRect.getX(),
                              iconRect.getBottom());
            // Rounded before the sign is added to the path, since this call would round the
            // corners of the sign as well.
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            icon.addEllipse (iconRect);
        }

        // The sign is cut out of the shape, a little below its middle in the triangle.
        juce::GlyphArrangement sign;
        sign.addFittedText ({ size * 0.6f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                            iconRect.getX(), iconRect.getY() + (warning ? size * 0.15f : 0.0f), iconRect.getWidth(), iconRect.getHeight() * (warning ? 0.85f : 1.0f),
                            juce::Justification::centred, false);
        sign.createPath (icon);
        // Even-odd filling leaves empty what both the shape and the sign cover. That makes the
        // hole, and it works only because both are in the same path.
        icon.setUsingNonZeroWinding (false);

        g.setColour (warning ? juce::Colour (0x66ff2a00) : juce::Colour (0xff00b0b9).withAlpha (0.4f));
        g.fillPath (icon);
        // The text moves right by the whole column, however small the icon came out. Without an
        // icon the value stays 0 and the text starts at the left edge of the bounds.
        iconSpaceUsed = iconColumn;
    }

    // The text is placed from the bounds, the icon column and textTop instead, which keeps it in
    // step with the icon.
    juce::ignoreUnused (textArea);
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpaceUsed, textTop, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

void QORLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    // Half a pixel in from the body, so that the one-pixel outline of a body on whole pixels
    // covers whole pixels too.
    const juce::Rectangle<float> bodyArea (body.getX() + 0.5f, body.getY() + 0.5f,
                                           juce::jmax (body.getWidth() - 1.0f, 0.0f),
                                           juce::jmax (body.getHeight() - 1.0f, 0.0f));

    // The union gives the tip's own rectangle alone when the body is empty.
    const auto maximumArea = body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f });

    juce::Path p;
    p.addBubble (bodyArea, maximumArea, tip, 2.0f, 2.0f);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

void QORLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider&)
{
    // The 4 pixels put the pointer's outer end at the outer edge of the grey ring, whose two-pixel
    // stroke is centred 5 pixels in. A knob of 40 by 40 has radius 16, and its pointer runs from
    // 16 to about 1 pixel from the centre.
    const int radius = juce::jmin (width / 2, height / 2) - 4;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    g.setColour (knobRimColour);
    g.fillEllipse (fx, fy, fw, fh);

    g.setColour (juce::Colours::black);
    g.fillEllipse (fx + 3.0f, fy + 3.0f, juce::jmax (fw - 6.0f, 0.0f), juce::jmax (fh - 6.0f, 0.0f));

    g.setColour (darkGrey);
    g.drawEllipse (fx + 5.0f, fy + 5.0f, juce::jmax (fw - 10.0f, 0.0f), juce::jmax (fh - 10.0f, 0.0f), 2.0f);

    // Path::addRectangle turns a negative height (a knob too small for a radius)
    // into the same rectangle drawn upwards.
    const auto r = (float) radius;
    juce::Path pointer;
    pointer.addRectangle (-1.0f, -r, 2.0f, pointerLengthFactor * r);

    // The pointer is built around the origin, pointing straight up, so angle 0 is twelve o'clock.
    // It must be turned before it is moved, or it would swing around the component's corner
    // instead of the knob's centre.
    const float angle = startAngle + position * (endAngle - startAngle);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (fx + fw * 0.5f, fy + fh * 0.5f));
}

juce::Button* QORLookAndFeel::createSliderButton (juce::Slider& slider, bool isIncrement)
{
    // The slider takes ownership of the button. The arrow's direction is fixed here, so the slider
    // needs its name before its buttons are made; a later change of name would affect
    // getSliderLayout only.
    return new StepButton (isIncrement, slider.getName() == "horizontal", findColour (juce::TextButton::buttonColourId));
}

juce::Slider::SliderLayout QORLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (slider.getSliderStyle() != juce::Slider::IncDecButtons)
        return LookAndFeel_V4::getSliderLayout (slider);

    const bool horizontal = slider.getName() == "horizontal";
    // JUCE sets the two buttons side by side in an area wider than it is tall and stacks them in a
    // taller one, so these sizes also decide the arrangement.
    const int bw = horizontal ? 30 : 20, bh = horizontal ? 20 : 30;
    const int width = slider.getWidth(), height = slider.getHeight();
    constexpr int textHeight = 15;
    const int textY = (height - textHeight) / 2;

    juce::Slider::SliderLayout layout;

    switch (slider.getTextBoxPosition())
    {
        // The text box bounds stay empty and the buttons sit in the middle of the slider.
        case juce::Slider::NoTextBox:
            layout.sliderBounds = { width / 2 - bw / 2, height / 2 - bh / 2, bw, bh };
            break;

        case juce::Slider::TextBoxLeft:
            // In a horizontal slider 80 wide, the buttons take x = 50 to 80 and the box 0 to 47,
            // with a gap of 3 between them.
            layout.sliderBounds = { width - bw, (height - bh) / 2, bw, bh };
            layout.textBoxBounds = { 0, textY, width - bw - 3, textHeight };
            break;

        case juce::Slider::TextBoxRight:
        case juce::Slider::TextBoxAbove:
        case juce::Slider::TextBoxBelow:
        default:
            // A box above or below is laid out as on the right: in so small a
            // layout there is no room above the buttons, and a box over them
            // would hide them.
            layout.sliderBounds = { 0, (height - bh) / 2, bw, bh };
            layout.textBoxBounds = { bw + 3, textY, width - bw - 3, textHeight };
            break;
    }

    return layout;
}

void QORLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<int> area (0, 0, width, height);

    // The tooltip window is not passed in, so its colours come from the look itself and not from a
    // component's own settings.
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRect (area);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (area, 1);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (13.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Lines wrap at 400 pixels at most and are evened out in length, so that a long tip does not
    // end in one short line.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, area.toFloat());
}

int QORLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int /*tabDepth*/)
{
    auto& bar = button.getTabbedButtonBar();
    // The tabs share the bar equally, whatever their text, with one pixel taken off for each: 4
    // tabs in a bar of 400 get (400 - 4) / 4 = 99. The lower limit of 1 prevents a division by
    // zero in a bar without tabs.
    const int numTabs = juce::jmax (bar.getNumTabs(), 1);
    return (bar.getWidth() - numTabs) / numTabs;
}

void QORLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageWidth,
                                      int imageHeight, const juce::Colour& overlayColour, float imageOpacity,
                                      juce::ImageButton& button)
{
    // Painted before the image is checked, so a button without a usable image still shows its
    // face. The held state is passed as false, so only a toggled-on button looks pressed.
    drawButtonBackground (g, button, lightGrey, false, false);

    // An image area 8 pixels wide or high, or smaller, leaves an empty target and no image is
    // drawn.
    const juce::Rectangle<int> target (imageX + 4, imageY + 4, imageWidth - 8, imageHeight - 8);

    if (image == nullptr || ! image->isValid() || target.isEmpty())
        return;

    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (image->getBounds().toFloat(), target.toFloat());

    // An opaque overlay would cover the image completely, so the plain pass is left out. A
    // half-transparent one takes both passes: the image first, then its tint.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity * (button.isEnabled() ? 1.0f : 0.3f));
        g.drawImageTransformed (*image, transform, false);
    }

    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayColour);
        // With true as the last argument, the image's alpha serves as a mask for the overlay
        // colour, so only the image's own shape is tinted.
        g.drawImageTransformed (*image, transform, true);
    }
}

//==============================================================================
QORLookAndFeel::StepButton::StepButton (bool isIncrement, bool isHorizontal, juce::Colour baseColour)
    : juce::Button (isIncrement ? "+" : "-"), colour (baseColour)
{
    shape.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f); // points right
    shape.setUsingNonZeroWinding (true);

    // Fractions of a clockwise turn.
    const float turn = isHorizontal ? (isIncrement ? 0.0f : 0.5f)
                                    : (isIncrement ? 0.75f : 0.25f);
    // Turned about the middle of the unit square, which keeps the triangle inside it. In an
    // upright slider a quarter turn points the minus button down and three quarters point the plus
    // button up.
    shape.applyTransform (juce::AffineTransform::rotation (turn * juce::MathConstants<float>::twoPi, 0.5f, 0.5f));
}

void QORLookAndFeel::StepButton::paintButton (juce::Graphics& g, bool /*isHighlighted*/, bool isDown)
{
    // A copy is scaled at each paint, so the stored shape keeps its unit size and a resized button
    // needs no other update.
    auto p = shape;
    // The proportions are not kept, so the triangle fills the area; the 3 pixels left free at the
    // right and bottom give the shadow room.
    p.applyTransform (p.getTransformToScaleToFit (0.0f, 0.0f, (float) (getWidth() - 3), (float) (getHeight() - 3), false));

    // Drawn first, so that the triangle covers all but the shadow's rim. The smaller radius while
    // held makes the button seem to sink.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x4c), isDown ? 2 : 4, {}).drawForPath (g, p);

    g.setGradientFill (getButtonGradient (colour, *this, isDown, (float) juce::jmax (getHeight() - 1, 0)));
    g.fillPath (p);

    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.strokePath (p, outlineStroke);
}
