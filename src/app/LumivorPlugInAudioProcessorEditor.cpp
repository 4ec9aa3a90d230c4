#include "LumivorPlugInAudioProcessorEditor.h"

#include "QORNativeWindow.h"

LumivorPlugInAudioProcessorEditor::LumivorPlugInAudioProcessorEditor (LumivorPlugInAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      lumivorProcessor (processorToUse),
      editorCore (&processorToUse.getEditorCore())
{
    mainController = std::make_unique<QORMainController> (editorCore);
    setLookAndFeel (&mainController->getWindowLookAndFeel()); // this window's alone, the menu bar's too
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

    if (lumivorProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
    {
        mainController->followHostWindow ([this]
                                          { return hostShowsWindow(); });
        startTimer (250);
    }
}

bool LumivorPlugInAudioProcessorEditor::hostShowsWindow()
{
    auto* peer = getPeer();
    return peer == nullptr || QORNativeWindow::isViewable (peer->getNativeHandle());
}

void LumivorPlugInAudioProcessorEditor::timerCallback()
{
    mainController->setShownByHost (hostShowsWindow());
}

LumivorPlugInAudioProcessorEditor::~LumivorPlugInAudioProcessorEditor()
{
    stopTimer();
    menuBar.reset();
    setLookAndFeel (nullptr);
    mainController.reset();
}

void LumivorPlugInAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = juce::jmin (h, 24);

    menuBar->setBounds (0, 0, w, m);
    mainController->setBounds (0, m, w, h - m);

    if (auto* parent = getParentComponent(); parent == nullptr || parent->getLocalBounds().contains (getBounds()))
        shownSize = getLocalBounds();
}

void LumivorPlugInAudioProcessorEditor::parentSizeChanged()
{
    // A host may size the window it embeds the editor in before it knows the
    // editor's size, below anything the editor can show (JUCE's LV2 host makes
    // a new plug-in window one pixel square). The editor keeps its own size
    // inside that window, and asks for it again once the host is done, the way
    // it asks when it is resized itself; a few times at most for each editor, so
    // a host that insists cannot make the two ask each other forever.
    auto* parent = getParentComponent();
    auto* limits = getConstrainer();

    if (parent == nullptr || limits == nullptr || sizeRequestsLeft <= 0)
        return;

    if (parent->getWidth() >= limits->getMinimumWidth() && parent->getHeight() >= limits->getMinimumHeight())
        return;

    --sizeRequestsLeft;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<LumivorPlugInAudioProcessorEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->askForShownSize(); });
}

void LumivorPlugInAudioProcessorEditor::askForShownSize()
{
    if (! shownSize.isEmpty() && shownSize != getLocalBounds())
        setSize (shownSize.getWidth(), shownSize.getHeight());
}
