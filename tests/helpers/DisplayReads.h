#pragma once

#include <juce_graphics/juce_graphics.h>

/*  What the display (of $DISPLAY) shows, asked of it directly on a connection
    of the tests' own: opened at the first question and kept, so that its
    replies read no events into the framework's queue, and so that no child
    program (a fork of the whole test process) is started for each look.
    X errors (a window gone meanwhile, an area off the screen) make the
    question fail and go nowhere else.
*/
namespace displayreads
{
/** The root window's pixels in an area of the screen, as opaque ARGB: what
    the display shows there, whatever window it is (there is no compositor:
    the root holds the windows' contents). Of an area partly off the screen,
    the part on it; invalid when none of it is on the screen or the display
    cannot be read.
*/
juce::Image screenPixels (juce::Rectangle<int> area);

/** Whether the display holds the window mapped, with every window above it
    mapped (false for a window it does not know).
*/
bool isViewable (unsigned long window);
} // namespace displayreads
