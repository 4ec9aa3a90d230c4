#include "LumivorPlugInAudioProcessorEditor.h"

LumivorPlugInAudioProcessorEditor::LumivorPlugInAudioProcessorEditor (LumivorPlugInAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      editorCore (&processorToUse.getEditorCore())
{
    mainController = std::make_unique<QORMainController> (editorCore);
    addAndMakeVisible (*mainController);

    menuBar = std::make_unique<juce::MenuBarComponent> (mainController.get());
    addAndMakeVisible (*menuBar);
    menuBar->setSize (640, 32);

    setSize (1400, 1100);

    // The main display's user area, or the first display's when none is main.
    auto limits = juce::Rectangle<int> (1400, 1100);
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getPrimaryDisplay())
        limits = display->userArea;
    else if (! displays.displays.isEmpty())
        limits = displays.displays.getReference (0).userArea;

    setResizable (true, true);
    setResizeLimits (800, 600, juce::jmax (800, limits.getWidth()), juce::jmax (600, limits.getHeight()));
}

LumivorPlugInAudioProcessorEditor::~LumivorPlugInAudioProcessorEditor()
{
    menuBar.reset();
    mainController.reset();
}

void LumivorPlugInAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = juce::jmin (h, 24);

    menuBar->setBounds (0, 0, w, m);
    mainController->setBounds (0, m, w, h - m);
}
