#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QORCustomView;

/*  The scroll strip at the right edge of the note-sequencer graph: an up
    button, a down button and a thumb between them whose position shows the
    offset within the current zoom's range.

    It is no component of its own: its rectangles are in the view's
    coordinates, laid out by the view's resized and hit-tested by the view's
    mouse handling, and it draws into the view's graphics context.
*/
class QORNoteScrollBar final
{
public:
    explicit QORNoteScrollBar (QORCustomView* owner);

    /** Lays the buttons and the thumb out for a view of this size. */
    void layout (int viewWidth, int viewHeight);

    /** Moves the thumb to show an offset at a zoom (1..6) whose largest offset is limit. */
    void setPosition (int offset, int limit);

    /** Draws the frame, both arrows and the thumb. */
    void paint (juce::Graphics& g, int viewWidth, int viewHeight);

    /** Draws the up or the down arrow into its button. */
    void drawArrow (juce::Graphics& g, bool up);

    QORCustomView* view;
    float thumbTop = 32.0f;
    juce::Rectangle<int> upButton;
    juce::Rectangle<int> downButton;
    juce::Rectangle<float> thumb;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORNoteScrollBar)
};
