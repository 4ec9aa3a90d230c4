#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The place of a panel of the main window that is not built yet: the window
    background with a thin outline, so the layout shows where it will stand.
*/
class QORPanelFrame final : public juce::Component
{
public:
    explicit QORPanelFrame (const juce::String& name) : juce::Component (name) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        g.setColour (findColour (juce::ComboBox::outlineColourId).withAlpha (0.5f));
        g.drawRect (getLocalBounds());
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPanelFrame)
};
