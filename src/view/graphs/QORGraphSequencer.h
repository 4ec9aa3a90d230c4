#pragma once

#include "QORGraphValues.h"

#include <juce_graphics/juce_graphics.h>

/*  The note-sequencer graph: sixteen steps over a note grid, a scroll strip at
    the right edge, and the stepping of zoom and offset by clicks.

    The grid and the steps are built in note space (x in pixels, y in note
    numbers) and brought into the view by noteTransform, so that one path serves
    every zoom and offset.
*/
namespace QORGraphs
{
/** The largest offset for each zoom 1..6 (index 0 is no zoom). */
constexpr int zoomLimits[7] = { 0, 53, 93, 105, 111, 114, 117 };
constexpr int smallestZoom = 1;
constexpr int largestZoom = 6;
constexpr int offsetStep = 6;
constexpr float sequencerHeight = 72.0f;

/** A zoom brought into 1..6, so that it always names a limit. */
int shownZoom (int zoom) noexcept;

/** The largest offset of a zoom (one outside 1..6 counts as its nearest). */
int zoomLimit (int zoom) noexcept;

/** The grid in note space: eleven note lines and seventeen step lines for a view w wide. */
juce::Path makeSequencerGrid (float width);

/** The sixteen step bars in note space, from the first sixteen values; a step
    whose parameter is missing is left out.
*/
juce::Path makeSequencerSteps (const QORGraphValues& notes, float width);

/** From note space to the view: one note takes zoom pixels and the note
    `offset` lies at the bottom of a 72-pixel view.
*/
juce::AffineTransform noteTransform (int zoom, int offset);

struct ScrollBarLayout
{
    juce::Rectangle<int> upButton, downButton;
    juce::Rectangle<float> thumb;
};

/** The buttons and the thumb (at its initial place) for a view of this size. */
ScrollBarLayout layoutScrollBar (int width, int height);

/** The thumb's top for an offset: 51 at offset 0 and 10 at the limit; an
    offset beyond the limit keeps the thumb at the end of its track.
*/
float thumbTopFor (int offset, int limit) noexcept;

/** The thumb as drawn: half a pixel in from the top and left, one pixel smaller. */
juce::Rectangle<float> thumbFace (juce::Rectangle<float> thumb) noexcept;

/** The filled triangle of an up or down button. */
juce::Path makeArrow (juce::Rectangle<int> button, bool up);

enum class ScrollBarPart
{
    upButton,
    downButton,
    thumb,
    none
};

/** Which part of the strip a click (truncated to whole pixels) lands on. */
ScrollBarPart hitTestScrollBar (const ScrollBarLayout& bar, juce::Point<int> position) noexcept;

struct SequencerRange
{
    int zoom = 3;
    int offset = 52;

    bool operator== (const SequencerRange& o) const noexcept { return zoom == o.zoom && offset == o.offset; }
    bool operator!= (const SequencerRange& o) const noexcept { return ! (*this == o); }
};

/** The zoom and offset after a click on a part of the strip (none: the graph
    itself, which zooms in, or out with Control held). A zoom from outside 1..6
    looks up the limit of its nearest and is brought into 1..6 by zooming.
*/
SequencerRange stepSequencerRange (SequencerRange range, ScrollBarPart part, bool controlDown) noexcept;
} // namespace QORGraphs
