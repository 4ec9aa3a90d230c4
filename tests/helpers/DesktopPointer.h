#pragma once

#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

/*  The display's own pointer, worked as a musician works it: xdotool moves and
    clicks on the (virtual) display while the message loop keeps running, and
    the framework's popup menu windows are found on the desktop.
*/
namespace desktoppointer
{
/** Runs xdotool with these arguments while the message loop keeps running. */
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    if (! tool.start (command, 0))
        return false;

    return messagepump::pumpUntil ([&tool]
                                   { return ! tool.isRunning(); })
           && tool.getExitCode() == 0;
}

inline bool clickAt (juce::Point<int> screen, int button = 1)
{
    return xdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y), "click", juce::String (button) });
}

inline bool moveTo (juce::Point<int> screen)
{
    return xdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y) });
}

/** The framework's popup menu windows on the desktop, the newest last; only
    those showing unless asked for all.
*/
inline juce::Array<juce::Component*> menuWindows (bool showingOnly = true)
{
    juce::Array<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && (c->isShowing() || ! showingOnly) && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            found.add (c);

    return found;
}

/** The screen centre of the n-th item of a menu window (its children, in order). */
inline juce::Point<int> itemCentre (juce::Component& menu, int n)
{
    auto* item = menu.getChildren()[n];
    return item != nullptr ? item->getScreenBounds().getCentre() : juce::Point<int>();
}
} // namespace desktoppointer
