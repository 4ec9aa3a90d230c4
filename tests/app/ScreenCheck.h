#pragma once

#include <juce_core/juce_core.h>

/*  What the display (of $DISPLAY) shows of a window: whether it is mapped
    and viewable, and the mean colours of an 8 x 8 grid over its pixels, to be
    held against the grid of what the program draws there (the control
    folder's "windows" command): a window mapped but never drawn shows what
    lay under it, or nothing. X errors (a window gone meanwhile) are ignored
    while it stands.
*/
class ScreenCheck final
{
public:
    ScreenCheck();
    ~ScreenCheck();

    bool isOpen() const noexcept { return display != nullptr; }

    /** Mapped, with every window above it mapped: on the screen. */
    bool isViewable (unsigned long window);

    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    /** The title the window gives the display (its _NET_WM_NAME, else its WM_NAME): what a window manager shows. */
    juce::String nameOf (unsigned long window);

    /** Where the window is on the screen (empty when it is not mapped). */
    Area areaOf (unsigned long window);

    /** "RRGGBB" x64, row by row, as the control folder writes them; empty when it cannot be read. */
    juce::String colourGrid (unsigned long window);

    /** The same of what the screen shows in an area, whatever window it is. */
    juce::String colourGrid (const Area& area);

    /** Most cells alike: the display shows what the program drew (a
        button under the pointer or a caret may differ a little).
    */
    static bool gridsMatch (const juce::String& shown, const juce::String& drawn);

    /** How many cells of the two grids are alike. */
    static int cellsAlike (const juce::String& shown, const juce::String& drawn);

    static constexpr int cells = 8;

private:
    juce::String colourGrid (unsigned long drawable, const Area& area);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScreenCheck)
};
