#pragma once

#include "LumivorPlugInAudioProcessor.h"

#include "ui/QORMainController.h"

/*  The editor window's content: a menu bar along the top (24 pixels, less when
    the window is lower) and the main controller, which is the menu bar's model,
    filling the rest. In a plug-in host the controller follows the window: a
    host may hide it without deleting the editor, and hiding the window that
    embeds it is seen only by asking the display, a few times a second.
*/
class LumivorPlugInAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                                private juce::Timer
{
public:
    explicit LumivorPlugInAudioProcessorEditor (LumivorPlugInAudioProcessor& processorToUse);
    ~LumivorPlugInAudioProcessorEditor() override;

    void resized() override;
    void parentSizeChanged() override;

    QORMainController& getMainController() noexcept { return *mainController; }
    juce::MenuBarComponent& getMenuBar() noexcept { return *menuBar; }

    /** Notes typed into the slot windows go to their patches. Message thread. */
    void storeTypedNotes() { mainController->getMainComponent().storeTypedNotes(); }

private:
    LumivorPlugInAudioProcessor& lumivorProcessor; // the base class keeps it as a plain AudioProcessor
    QOREditor* editorCore;
    std::unique_ptr<QORMainController> mainController;
    std::unique_ptr<juce::MenuBarComponent> menuBar;

    void askForShownSize();
    void timerCallback() override;
    bool hostShowsWindow();

    // The last size the window that holds the editor could show whole, and how
    // many more times a host that squeezes that window is asked for it.
    juce::Rectangle<int> shownSize;
    int sizeRequestsLeft = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumivorPlugInAudioProcessorEditor)
};
