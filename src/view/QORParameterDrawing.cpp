/*
 * Paints a parameter control from a QORParameterLook and keeps no state between calls. draw fills
 * the background and hands the look to the helper for its kind; an unknown kind stays plain
 * background. Later strokes cover earlier ones, so the order inside a helper is part of the
 * picture. The layout follows QORParameterGesture, which turns presses into values: the knob takes
 * its angle from knobAngle, selector cell 0 lies at the left or the bottom, and a stepper
 * increases to the right or at the top.
 */
#include "QORParameterDrawing.h"
#include "view/QORFonts.h"

#include "QORParameterGesture.h"

namespace QORParameterDrawing
{
namespace
{
const juce::Colour red { 0xffff0000 };
const juce::Colour greenYellow { 0xffadff2f };
const juce::Colour darkGrey { 0xff555555 };
const juce::Colour lightGrey { 0xffd3d3d3 };
const juce::Colour grey { 0xff808080 };
const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };

juce::Font controlFont() { return QORFonts::arial (9.0f).withPointHeight (9.0f); }

// The picture keeps its own size: 11 pixels wide in an area 20 wide from x = 0, it starts at 10 -
// 5 = 5.
void drawPictureCentred (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    // A picture is drawn at full opacity whatever the tint drawn before it.
    g.setOpacity (1.0f);

    if (image.isValid())
        g.drawImageAt (image, area.getCentreX() - image.getWidth() / 2, area.getCentreY() - image.getHeight() / 2);
}

//==============================================================================
void drawKnob (juce::Graphics& g, const QORParameterLook& l)
{
    const auto w = (float) l.width, h = (float) l.height;
    const auto cx = 0.5f * w, cy = 0.5f * h;
    // One pixel less than the integer half keeps the rim inside: 20 by 20 gives 9. Below 4 pixels
    // either way no radius is left.
    const auto r = (float) (juce::jmin (l.width / 2, l.height / 2) - 1);

    if (r <= 0.0f)
        return;

    const juce::Rectangle<float> circle (cx - r, cy - r, 2.0f * r, 2.0f * r);
    const auto angle = QORParameterGesture::knobAngle (l.position);

    // In a square control these lines lie 2.36 radians from straight up, close to the pointer's
    // end stops at 2.38. The disc then hides their inner part.
    g.setColour (darkGrey);
    g.drawLine (cx, cy, 0.0f, h, 1.5f);
    g.drawLine (cx, cy, w, h, 1.5f);

    g.setColour (l.knobFill);
    g.fillEllipse (circle);

    if (l.morphAssigned)
    {
        g.setColour (l.groupColour.withAlpha ((juce::uint8) 0x33));
        g.fillEllipse (circle);

        // The segment runs from the pointer to the end of the morph range, on knobAngle's scale:
        // position 0.5 with range 25 of 100 goes from 0 to 0.75 * 4.76 - 2.38 = 1.19 radians. A
        // negative range runs the other way, and the clamp holds it at the end stops.
        const auto rangePart = l.maximum > 0 ? (float) l.morphRange / (float) l.maximum : 0.0f;
        const auto end = juce::jlimit (-2.38f, 2.38f, (l.position + rangePart) * 4.76f - 2.38f);

        if (end != angle)
        {
            juce::Path segment;
            segment.addPieSegment (circle, angle, end, 0.3f);
            g.setColour (l.groupColour);
            g.fillPath (segment);
        }
    }

    g.setGradientFill (juce::ColourGradient (white, 0.0f, 0.0f, darkGrey, w, h, false));
    g.drawEllipse (cx - r + 1.5f, cy - r + 1.5f, 2.0f * r - 3.0f, 2.0f * r - 3.0f, 2.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa4a4a4), 0.0f, 0.0f, black, w, h, false));
    g.drawEllipse (circle, 1.0f);

    // A veil in the knob's own colour, 60 percent opaque, dims the disc, the segment and the rims;
    // the pointer is drawn after it and keeps full strength.
    if (l.inMorphArea)
    {
        g.setColour (l.knobFill.withAlpha ((juce::uint8) 0x99));
        g.fillEllipse (circle);
    }

    juce::Path pointer;
    // The pointer is built around the origin, pointing up because y grows downwards, then turned
    // and after that moved to the centre. Moved first, it would swing around the control's corner.
    const auto inner = -0.063285f * r;
    pointer.startNewSubPath (-0.75f, inner);
    pointer.lineTo (-0.75f, -r);
    pointer.lineTo (0.75f, -r);
    pointer.lineTo (0.75f, inner);
    pointer.closeSubPath();
    g.setColour (darkGrey);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

void drawToggle (juce::Graphics& g, const QORParameterLook& l)
{
    const juce::Rectangle<int> area (0, 0, l.width, l.height);
    const auto on = l.shownValue != 0;
    drawButtonFace (g, area, on, l.morphAssigned ? l.groupColour : juce::Colour (pressedFaceColour));

    // A toggle with pictures shows the first one in both states, so the face colour and the bevel
    // tell on from off.
    if (l.images != nullptr)
    {
        if (l.stringCount > 0)
            drawPictureCentred (g, l.images[0], area);

        return;
    }

    const auto& text = l.stringCount >= 2 && on ? l.strings[1] : l.strings[0];
    g.setColour (l.text);
    g.setFont (controlFont());
    g.drawText (text, area, juce::Justification::centred, true);
}

void drawSelector (juce::Graphics& g, const QORParameterLook& l)
{
    const auto n = juce::jmin (l.stringCount, QORPanelElement::maxStrings);

    if (n < 1)
        return;

    const auto pressedFace = l.morphAssigned ? l.groupColour : juce::Colour (pressedFaceColour);
    const auto acrossWidth = l.width > l.height;
    // Whole-pixel cells leave the remainder uncovered: 100 pixels for 3 cells gives 33 each, with
    // one pixel of background at the right, or at the top when the cells are stacked from the
    // bottom.
    const auto step = (acrossWidth ? l.width : l.height) / n;

    for (int i = 0; i < n; ++i)
    {
        juce::Rectangle<int> cell;

        if (acrossWidth)
            cell = { i * step, 0, juce::jmin (step, l.width - i * step), l.height };
        else
            cell = { 0, l.height - (i + 1) * step, l.width, juce::jmin (step, l.height - i * step) };

        drawButtonFace (g, cell, i == l.shownValue, pressedFace);

        if (l.morphAssigned)
        {
            g.setColour (l.groupColour.withAlpha ((juce::uint8) 0x33));
            g.fillRect (cell);

            // The marked cells run from the shown value to the far end, both included: value 1
            // with range 2 marks 1 to 3, value 2 with range -2 marks 0 to 2. Range 0 marks none.
            const auto end = l.shownValue + l.morphRange;
            const auto inRange = (l.morphRange > 0 && l.shownValue <= i && i <= end)
                                 || (l.morphRange < 0 && end <= i && i <= l.shownValue);

            if (inRange)
            {
                const auto inset = cell.reduced (2);
                g.setColour (l.groupColour.withAlpha ((juce::uint8) 0xb3));
                g.fillRect (inset.withWidth (juce::jmax (0, inset.getWidth())).withHeight (juce::jmax (0, inset.getHeight())));
            }
        }

        if (l.images != nullptr)
        {
            drawPictureCentred (g, l.images[i], cell);
        }
        else
        {
            g.setColour (black);
            g.setFont (controlFont());
            g.drawText (l.strings[(size_t) i], cell, juce::Justification::centred, true);
        }
    }
}

// The arrow of a stepper in a unit square, pointing where the step goes.
juce::Path arrow (bool horizontal, bool increasing)
{
    juce::Path p;

    if (horizontal && increasing)
        p.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    else if (horizontal)
        p.addTriangle (1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f);
    else if (increasing)
        p.addTriangle (0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f);
    else
        p.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);

    return p;
}

void drawStepperHalf (juce::Graphics& g, juce::Rectangle<int> half, bool held, bool horizontal, bool increasing)
{
    g.setColour (held ? white : lightGrey);
    g.fillRect (half);
    g.setColour (grey);
    g.drawRect (half, 1);

    // Two pixels stay free on each side, clear of the border: a half 10 wide takes an arrow 6
    // wide, and one of 4 or less gets no arrow.
    const auto aw = (float) juce::jmax (0, half.getWidth() - 4);
    const auto ah = (float) juce::jmax (0, half.getHeight() - 4);

    if (aw > 0.0f && ah > 0.0f)
    {
        g.setColour (black);
        g.fillPath (arrow (horizontal, increasing),
                    juce::AffineTransform::scale (aw, ah).translated ((float) half.getX() + 2.0f, (float) half.getY() + 2.0f));
    }
}

void drawStepper (juce::Graphics& g, const QORParameterLook& l)
{
    if (l.horizontal)
    {
        // One pixel between the halves is left to the background: 21 pixels give 10, the gap and
        // 10, while 20 give 9, the gap and 10.
        const auto first = (l.width - 1) / 2;
        drawStepperHalf (g, { 0, 0, first, l.height }, l.downPressed, true, false);
        drawStepperHalf (g, { first + 1, 0, l.width - first - 1, l.height }, l.upPressed, true, true);
    }
    else
    {
        const auto first = (l.height - 1) / 2;
        drawStepperHalf (g, { 0, 0, l.width, first }, l.upPressed, false, true);
        drawStepperHalf (g, { 0, first + 1, l.width, l.height - first - 1 }, l.downPressed, false, false);
    }
}

void drawVerticalSlider (juce::Graphics& g, const QORParameterLook& l)
{
    g.setColour (l.morphAssigned ? l.groupColour : lightGrey);
    g.fillAll();

    g.setColour (l.indicator);
    g.drawRect (0, 0, l.width, l.height, 1);

    // y grows downwards, so the value is measured from the bottom: position 0.25 in a height of
    // 100 gives 75.
    const auto y = (float) (l.height - juce::roundToInt (l.position * (float) l.height));
    g.drawLine (0.0f, y, (float) l.width, y, 4.0f);
}

void drawDefaultMarker (juce::Graphics& g, const QORParameterLook& l)
{
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, (float) l.width, 0.0f, (float) l.width / 2.0f, (float) l.height);

    g.setColour (l.value == l.defaultValue ? greenYellow : red);
    g.fillPath (triangle);
    g.setColour (darkGrey);
    g.strokePath (triangle, juce::PathStrokeType (1.0f));
}
} // namespace

//==============================================================================
void drawButtonFace (juce::Graphics& g, juce::Rectangle<int> area, bool pressed, juce::Colour pressedFace)
{
    const auto face = pressed ? pressedFace : juce::Colour (0xffbababa);
    // Pressed swaps the edges: dark at the top left and light at the bottom right make the face
    // look sunk.
    const auto highlight = pressed ? black : juce::Colour (0xffdfdfdf);
    const auto shadow = pressed ? white : darkGrey;

    g.setColour (face);
    g.fillRect (area);

    const auto w = area.getWidth(), h = area.getHeight();

    if (w <= 0 || h <= 0)
        return;

    // Half a pixel inwards puts the one-pixel strokes on pixel centres, so they stay sharp. From 3
    // pixels up the corner reaches 1; at 1 or 2 pixels (w - 1) / 2 is 0 and the corner turns
    // square.
    const auto edges = area.toFloat().reduced (0.5f);
    const auto cx = (float) juce::jmin ((w - 1) / 2, 1), cy = (float) juce::jmin ((h - 1) / 2, 1);
    strokeBevelEdges (g, edges, cx, cy, highlight, shadow);
}

void strokeBevelEdges (juce::Graphics& g, juce::Rectangle<float> edges, float cx, float cy,
                       juce::Colour lightEdge, juce::Colour darkEdge)
{
    // The corners are cubic curves whose control points lie this far along the corner.
    const auto kx = 0.45f * cx, ky = 0.45f * cy;
    const auto left = edges.getX(), top = edges.getY(), right = edges.getRight(), bottom = edges.getBottom();

    juce::Path light;
    light.startNewSubPath (left, bottom - cy);
    light.lineTo (left, top + cy);
    light.cubicTo (left, top + ky, left + kx, top, left + cx, top);
    light.lineTo (right - cx, top);

    // The dark path starts where the light one ends and finishes where that one began, so the
    // outline closes without a gap.
    juce::Path dark;
    dark.startNewSubPath (right - cx, top);
    dark.cubicTo (right - kx, top, right, top + ky, right, top + cy);
    dark.lineTo (right, bottom - cy);
    dark.cubicTo (right, bottom - ky, right - kx, bottom, right - cx, bottom);
    dark.lineTo (left + cx, bottom);
    dark.cubicTo (left + kx, bottom, left, bottom - ky, left, bottom - cy);

    g.setColour (lightEdge);
    g.strokePath (light, juce::PathStrokeType (1.0f));
    g.setColour (darkEdge);
    g.strokePath (dark, juce::PathStrokeType (1.0f));
}

void draw (juce::Graphics& g, const QORParameterLook& l)
{
    g.fillAll (l.background);

    switch (l.kind)
    {
        case QORPanelElementKind::knob: drawKnob (g, l); break;
        case QORPanelElementKind::toggle: drawToggle (g, l); break;
        case QORPanelElementKind::selector: drawSelector (g, l); break;
        case QORPanelElementKind::stepper: drawStepper (g, l); break;
        case QORPanelElementKind::verticalSlider: drawVerticalSlider (g, l); break;
        case QORPanelElementKind::defaultMarker: drawDefaultMarker (g, l); break;
        default: break;
    }
}
} // namespace QORParameterDrawing
