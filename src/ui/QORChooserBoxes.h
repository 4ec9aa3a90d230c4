#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The New Folder box a chooser of the window opens stands on a window of its
    own, over the chooser, which stands inside the program's window. A click
    on that window while the box stands has the framework bring the modal
    windows forward, the box first and the program's window behind it; but on
    X11 its "behind" puts the program's window over the box, which then stood
    there unseen and out of reach. A temporary window is never placed so: the
    program's own boxes stand on such windows, and the chooser's New Folder
    box is made one, drawn with the window's look like them. Message thread.
*/
namespace QORChooserBoxes
{
/** The chooser's New Folder box, and the box telling a folder could not be
    made, from now on open drawn with this look; its New Folder button
    follows the folder shown.
*/
void drawNewFolderBoxWith (juce::FileChooserDialogBox& chooser, juce::LookAndFeel& lookAndFeel);
} // namespace QORChooserBoxes
