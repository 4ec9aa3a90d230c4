#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/*  Where a box of a window stands when it opens: centred over the part of the
    window the display shows, and wholly inside the work area of the monitor
    that part is on.

    The framework centres a box on where it last heard its window stood. A
    window of its own on the desktop hears of every move; a plug-in's window
    is embedded in its host's, and hears nothing when the host's window is
    moved, or taken off the display and shown again elsewhere by a window
    manager: a box placed from what it heard last can stand where the window
    stood before, half outside it or past the screen's edge. So the display is
    asked where the window stands, only as a box opens. Message thread only.
*/
namespace QORBoxPlacement
{
/** Where the display shows a component, in the desktop's logical coordinates. */
struct ShownArea
{
    juce::Rectangle<int> whole;   // the component's area, wherever its window stands
    juce::Rectangle<int> visible; // the part of it that its window and those around it leave on the screen (may be empty)
};

/** Asks the display where the component's window stands; nothing when it
    has no window or no display can be asked.
*/
std::optional<ShownArea> findShownArea (juce::Component& component);

/** A box of this size centred on a point, moved (and cut, when larger) to
    keep a margin inside the work area, as the framework places its boxes.
*/
juce::Rectangle<int> centredWithin (juce::Rectangle<int> box, juce::Point<int> centre, juce::Rectangle<int> workArea);

/** Places a box (a window of its own, sized, not shown yet) over the part of
    `over` the display shows. Where the display cannot be asked, the box stays
    where the framework placed it.
*/
void placeOver (juce::Component& box, juce::Component& over);
} // namespace QORBoxPlacement
