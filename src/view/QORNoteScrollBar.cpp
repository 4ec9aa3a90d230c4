/*
 * Places and draws a scroll strip inside another view, with its geometry taken from QORGraphs. The
 * thumb's vertical place is kept apart in thumbTop, which setPosition updates and layout applies
 * again, so the two can be called in either order.
 */
#include "QORNoteScrollBar.h"

#include "graphs/QORGraphSequencer.h"

QORNoteScrollBar::QORNoteScrollBar (QORCustomView* owner) : view (owner) {}

void QORNoteScrollBar::layout (int viewWidth, int viewHeight)
{
    const auto l = QORGraphs::layoutScrollBar (viewWidth, viewHeight);
    upButton = l.upButton;
    downButton = l.downButton;
    thumb = l.thumb;
    // The y that comes with the new layout is replaced, which keeps the scrolled position across a
    // resize.
    thumb.setY (thumbTop);
}

void QORNoteScrollBar::setPosition (int offset, int limit)
{
    thumbTop = QORGraphs::thumbTopFor (offset, limit);
    thumb.setY (thumbTop);
}

void QORNoteScrollBar::paint (juce::Graphics& g, int viewWidth, int viewHeight)
{
    g.setColour (juce::Colour (0xff555555));
    g.drawRect (juce::Rectangle<int> (viewWidth - 11, 0, 11, viewHeight), 1);

    drawArrow (g, true);
    drawArrow (g, false);

    const auto face = QORGraphs::thumbFace (thumb);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (face);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (face, 1.0f);
}

void QORNoteScrollBar::drawArrow (juce::Graphics& g, bool up)
{
    g.setColour (juce::Colours::black);
    g.fillPath (QORGraphs::makeArrow (up ? upButton : downButton, up));
}
