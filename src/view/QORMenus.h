#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  The program's popup menus. A menu window that goes (the menu and its
    submenus once a choice is made, a submenu left for another) uncovers the
    program's own windows; the display may keep what the menu drew there until
    the next pointer move, since the framework never asks those windows to draw
    again. Message thread.
*/
namespace QORMenus
{
/** Shows the menu; once it has gone, the program's windows are drawn anew and
    then the callback gets the chosen id (0: none).
*/
void showAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback);
} // namespace QORMenus
