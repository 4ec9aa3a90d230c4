#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  The program's popup menus. A menu window that goes (the menu and its
    submenus once a choice is made, a submenu left for another) uncovers the
    program's own windows; the display may keep what the menu drew there until
    the next pointer move, since the framework never asks those windows to draw
    again. A menu belongs to the component that opened it: one whose opener has
    gone (its window closed by a host while the menu stood) is closed unchosen,
    and its choice never reaches the callback. Message thread, or a thread
    that holds the message manager's lock (a host closing a plug-in window).
*/
namespace QORMenus
{
/** Shows the menu for the opener; once it has gone, the program's windows are
    drawn anew and then, while the opener stands, the callback gets the chosen
    id (0: none).
*/
void showAsync (juce::Component& opener, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                std::function<void (int)> callback);

/** Closes, unchosen, each menu shown by showAsync whose opener has gone. */
void dismissOrphans();

/** Closes, unchosen, each menu shown by showAsync whose opener is this
    component or inside it (a window the host hides), or shows nowhere, or
    has gone.
*/
void dismissMenusOpenedIn (const juce::Component& window);

/** Closes, unchosen, each open menu drawn with this look and feel (the menus a
    window's menu bar opens with the window's own), and no other.
*/
void dismissMenusDrawnWith (const juce::LookAndFeel& lookAndFeel);
} // namespace QORMenus
