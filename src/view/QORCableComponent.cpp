/*
 * Lays a cable as a stroked cubic curve between two jacks and paints it from stored geometry.
 * updatePath does the work at each refresh: it checks the serial, turns both jacks' bounds into
 * canvas coordinates, sizes the component to enclose them and rebuilds the outline relative to its
 * own corner. paint then only fills that outline and the end dots, so nothing shows until
 * updatePath has run once.
 */
#include "QORCableComponent.h"

#include "QORInOutComponent.h"

namespace
{

// Shrinks a jack's area by inset on each side: 13 pixels wide with inset 4 leaves 5. An area too
// small for the inset gets size 0, not a negative one.
juce::Rectangle<float> endDot (juce::Rectangle<int> area, int inset) noexcept
{
    return { (float) (area.getX() + inset), (float) (area.getY() + inset), (float) juce::jmax (0, area.getWidth() - 2 * inset),
             (float) juce::jmax (0, area.getHeight() - 2 * inset) };
}
} // namespace

// The jacks are kept as plain pointers and not owned; updatePath reads them each time, so they
// must still exist whenever it is called.
QORCableComponent::QORCableComponent (const QORCable& c, QORInOutComponent* from, QORInOutComponent* to,
                                      const std::array<juce::Colour, 7>& colours)
    : colour (c.colour), cableSerial (c.serial), fromJack (from), toJack (to), colourTable (colours)
{
    setInterceptsMouseClicks (false, false);
}

QORCableComponent::~QORCableComponent() = default;

// Adds a single parent offset, so it relies on the jack's parent lying directly on the canvas. A
// null jack gives an empty rectangle.
juce::Rectangle<int> QORCableComponent::jackBoundsOnCanvas (const QORInOutComponent* jack)
{
    if (jack == nullptr)
        return {};

    if (auto* module = jack->getParentComponent())
        return jack->getBounds() + module->getPosition();

    return jack->getBounds();
}

// The first point belongs to the left end, the second to the right, whichever way the cable runs.
// Ends (10, 10) and (90, 50) give dx = 10 and dy = 20, hence (20, 30) and (80, 30). The minimum of
// 10 keeps some bend when the ends share an x or a y.
std::array<juce::Point<float>, 2> QORCableComponent::getControlPoints (juce::Point<int> a, juce::Point<int> b) noexcept
{
    // R is the end further right (the to-end when both x are equal), L the other.
    const auto r = a.x > b.x ? a : b;
    const auto l = a.x > b.x ? b : a;
    const auto dx = (float) juce::jmax (10, std::abs (r.x - l.x)) * 0.125f;
    const auto dy = (float) juce::jmax (10, std::abs (r.y - l.y)) * 0.5f;

    return { juce::Point<float> ((float) l.x + (l.x < r.x ? dx : -dx), (float) l.y + (l.y < r.y ? dy : -dy)),
             juce::Point<float> ((float) r.x + (r.x < l.x ? dx : -dx), (float) r.y + (r.y < l.y ? dy : -dy)) };
}

bool QORCableComponent::updatePath (const QORCable* cableNow)
{
    if (cableNow == nullptr || cableNow->serial != cableSerial)
    {
        if (standing)
        {
            standing = false;
            outline.clear();
            fromArea = toArea = {};
            repaint();
        }

        return false;
    }

    if (fromJack != nullptr && toJack != nullptr)
    {
        const auto a = jackBoundsOnCanvas (fromJack);
        const auto b = jackBoundsOnCanvas (toJack);
        auto u = a.isEmpty() ? b : b.isEmpty() ? a
                                               : a.getUnion (b);
        const auto bounds = u.withHeight (u.getHeight() + 60);

        // The component's own bounds record the last layout: while they match, the path is not
        // built again.
        if (bounds != getBounds())
        {
            // From here on coordinates are relative to the union's corner, which is also the
            // component's corner, since withHeight leaves the position as it was.
            fromArea = a - u.getPosition();
            toArea = b - u.getPosition();

            const auto fromCentre = juce::Point<int> (a.getX() + a.getWidth() / 2 - u.getX(), a.getY() + a.getHeight() / 2 - u.getY());
            const auto toCentre = juce::Point<int> (b.getX() + b.getWidth() / 2 - u.getX(), b.getY() + b.getHeight() / 2 - u.getY());
            const auto r = fromCentre.x > toCentre.x ? fromCentre : toCentre;
            const auto l = fromCentre.x > toCentre.x ? toCentre : fromCentre;
            const auto controls = getControlPoints (fromCentre, toCentre);

            curve = { l.toFloat(), controls[0], controls[1], r.toFloat() };

            juce::Path centreLine;
            centreLine.startNewSubPath (curve[0]);
            centreLine.cubicTo (curve[1], curve[2], curve[3]);

            outline.clear();
            juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, centreLine);
            outline.setUsingNonZeroWinding (false);

            setBounds (bounds);
            repaint();
        }
    }

    if (cableNow->colour != colour)
    {
        colour = cableNow->colour;
        repaint();
    }

    return true;
}

void QORCableComponent::paint (juce::Graphics& g)
{
    if (! standing)
        return;

    // A colour from outside the table (a file's or the instrument's stray value) draws white.
    const auto c = juce::isPositiveAndBelow (colour, (int) colourTable.size()) ? colourTable[(size_t) colour] : juce::Colours::white;
    // Darkened twice, so a channel of 255 goes to 182 and then to 130.
    const auto d = darkened (darkened (c));

    g.setColour (c);
    g.fillPath (outline);

    g.setColour (d);
    g.fillEllipse (endDot (fromArea, 5));
    g.fillEllipse (endDot (toArea, 5));
    g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (c);
    g.fillEllipse (endDot (fromArea, 4));
    g.fillEllipse (endDot (toArea, 4));
}
