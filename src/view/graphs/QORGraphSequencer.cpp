/*
 * Builds the sequencer's grid and step bars in note space, lays out its scroll strip and works out
 * the result of a click. Drawing goes through noteTransform, which applies zoom and offset to
 * finished paths. A click goes through hitTestScrollBar, whose result stepSequencerRange turns
 * into a new zoom and offset; thumbTopFor then gives the matching thumb position. The functions
 * keep no state, so the caller holds the range and the layout.
 */
#include "QORGraphSequencer.h"

namespace QORGraphs
{
namespace
{
constexpr int stepCount = 16;
constexpr int columnCount = 17;
constexpr int firstGridNote = 4;
constexpr int lastGridNote = 124;
constexpr int gridNoteSpacing = 12;
constexpr float noteRange = 128.0f;
constexpr float thumbTopAtZero = 51.0f;
constexpr float thumbTravel = 41.0f;
} // namespace

int shownZoom (int zoom) noexcept { return juce::jlimit (smallestZoom, largestZoom, zoom); }

int zoomLimit (int zoom) noexcept { return zoomLimits[shownZoom (zoom)]; }

juce::Path makeSequencerGrid (float width)
{
    // The width is split into 17 columns for 16 steps, which leaves the last column free of bars
    // and note lines.
    const auto u = width / (float) columnCount;
    juce::Path grid;

    for (int n = firstGridNote; n <= lastGridNote; n += gridNoteSpacing)
        grid.addLineSegment ({ 0.0f, (float) n, (float) stepCount * u, (float) n }, 0.5f);

    for (int k = 0; k <= stepCount; ++k)
        grid.addLineSegment ({ (float) k * u, 0.0f, (float) k * u, noteRange }, 0.5f);

    return grid;
}

juce::Path makeSequencerSteps (const QORGraphValues& notes, float width)
{
    const auto u = width / (float) columnCount;
    juce::Path steps;

    // A bar is one note thick and centred on its note, so note 60 covers 59.5 to 60.5 and becomes
    // zoom pixels tall in the view.
    for (int b = 0; b < stepCount; ++b)
        if (notes.present[(size_t) b])
            steps.addLineSegment ({ (float) b * u, notes.get (b), (float) (b + 1) * u, notes.get (b) }, 1.0f);

    return steps;
}

juce::AffineTransform noteTransform (int zoom, int offset)
{
    // The negative scale puts high notes at the top. With zoom 3 and offset 52, ty is 228.5: note
    // 52 lands at y = 72.5 and note 76 at 0.5, so 24 notes fit the view.
    const auto ty = std::ceil ((float) offset * (float) zoom + sequencerHeight) + 0.5f;
    return juce::AffineTransform::scale (1.0f, (float) -zoom).translated (0.0f, ty);
}

ScrollBarLayout layoutScrollBar (int width, int height)
{
    const auto iw = juce::jmax (width - 2, 0);
    const auto ih = juce::jmax (height - 2, 0);
    const auto bw = juce::jmin (iw, 9);
    const auto bx = iw - bw + 1;
    // Height is handed out in the order up button, thumb, down button, each taking no more than is
    // left, so a small view gives empty parts rather than negative sizes. At height 72 the thumb
    // starts at y = 10 and the down button at 62.
    const auto uh = juce::jmin (ih, 9);
    const auto th = juce::jmin (ih - uh, 11);
    const auto dh = juce::jmin (ih - uh - th, 9);

    ScrollBarLayout l;
    l.upButton = { bx, 1, bw, uh };
    l.thumb = juce::Rectangle<int> (bx, uh + 1, bw, th).toFloat();
    l.downButton = { bx, ih - dh + 1, bw, dh };
    return l;
}

float thumbTopFor (int offset, int limit) noexcept
{
    if (limit <= 0)
        return thumbTopAtZero;

    // The track matches a 72-pixel view: top 10 touches the up button, and top 51 plus the thumb's
    // 11 pixels reaches the down button at 62. Offset 52 of 105 gives about 30.7.
    return thumbTopAtZero - thumbTravel * (float) juce::jlimit (0, limit, offset) / (float) limit;
}

juce::Rectangle<float> thumbFace (juce::Rectangle<float> thumb) noexcept
{
    return { thumb.getX() + 0.5f, thumb.getY() + 0.5f, thumb.getWidth() - 1.0f, thumb.getHeight() - 1.0f };
}

juce::Path makeArrow (juce::Rectangle<int> button, bool up)
{
    const auto x = (float) button.getX();
    const auto y = (float) button.getY();
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto tip = x + (float) (button.getWidth() / 2);

    juce::Path arrow;

    if (up)
        arrow.addTriangle (x + 1.0f, y + h - 1.0f, x + w - 1.0f, y + h - 1.0f, tip, y + 1.0f);
    else
        arrow.addTriangle (x + 1.0f, y + 1.0f, x + w - 1.0f, y + 1.0f, tip, y + h - 1.0f);

    return arrow;
}

ScrollBarPart hitTestScrollBar (const ScrollBarLayout& bar, juce::Point<int> position) noexcept
{
    if (bar.upButton.contains (position))
        return ScrollBarPart::upButton;

    if (bar.downButton.contains (position))
        return ScrollBarPart::downButton;

    // Uses the thumb rectangle as passed in, so the caller must have moved it from its initial
    // place to where it is drawn.
    if (bar.thumb.contains (position.toFloat()))
        return ScrollBarPart::thumb;

    return ScrollBarPart::none;
}

SequencerRange stepSequencerRange (SequencerRange range, ScrollBarPart part, bool controlDown) noexcept
{
    switch (part)
    {
        case ScrollBarPart::upButton:
            range.offset = juce::jmin (range.offset + offsetStep, zoomLimit (range.zoom));
            break;

        case ScrollBarPart::downButton:
            range.offset = juce::jmax (range.offset - offsetStep, 0);
            break;

        case ScrollBarPart::thumb:
            break;

        case ScrollBarPart::none:
            // Clamping comes before the step, so a zoom of 9 counts as 6 and Control takes it to
            // 5.
            range.zoom = shownZoom (range.zoom);
            range.zoom = controlDown ? juce::jmax (range.zoom - 1, smallestZoom) : juce::jmin (range.zoom + 1, largestZoom);
            // Zooming out lowers the limit, so the offset is capped after the zoom changes: 105 at
            // zoom 3 becomes 93 at zoom 2.
            range.offset = juce::jmin (range.offset, zoomLimit (range.zoom));
            break;
    }

    return range;
}
} // namespace QORGraphs
