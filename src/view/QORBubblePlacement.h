#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Where a bubble that points at a control stands: inside what its window
    shows, so that a text at a control near the window's edge is read whole.
    A bubble stands on a canvas larger than the window that shows it (a slot
    window scrolls over its patch), so the canvas's own bounds do not say
    where it is cut. Message thread.
*/
namespace QORBubblePlacement
{
/** The part of a component its window shows: its bounds cut by those of
    every component it stands in, in its own coordinates (empty when none).
*/
juce::Rectangle<int> visibleArea (const juce::Component& component);

/** Places a bubble already on its parent to point at target: below it where
    it stands whole in what the window shows, else above, to the right or to
    the left; where none fits, below it moved into what the window shows.
*/
void pointAt (juce::BubbleComponent& bubble, juce::Component& target, int distanceFromTarget, int arrowLength);

/** The same for an area of the bubble's parent. */
void pointAt (juce::BubbleComponent& bubble, juce::Rectangle<int> target, int distanceFromTarget, int arrowLength);
} // namespace QORBubblePlacement
