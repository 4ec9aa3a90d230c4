#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The face the dialogs' contents share: the window background with a grey
    one-pixel outline along the bounds.
*/
inline void paintDialogFrame (juce::Component& c, juce::Graphics& g)
{
    g.fillAll (c.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (c.getLocalBounds().toFloat(), 1.0f);
}
