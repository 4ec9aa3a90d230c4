/*  emptywindow [X Y WIDTH HEIGHT]

    Shows an empty window of the framework (a DocumentWindow with a title bar
    and its minimise and close buttons, the kind of window the program stands
    in) at X, Y on the screen, WIDTH x HEIGHT (by default 400 x 300 at 20, 20),
    and does nothing more until it is closed or terminated. What it costs
    while it stands is the least a window of the framework costs on that
    screen; scripts/measure-idle.sh measures the program against it.
*/
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EmptyWindow final : public juce::DocumentWindow
{
public:
    explicit EmptyWindow (juce::Rectangle<int> area)
        : DocumentWindow ("Empty window",
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        auto* content = new juce::Component();
        content->setSize (area.getWidth(), area.getHeight());
        setContentOwned (content, true);
        setTopLeftPosition (area.getPosition());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class EmptyWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "emptywindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::Rectangle<int> area { 20, 20, 400, 300 };
        const auto args = getCommandLineParameterArray();

        if (args.size() == 4)
            area = { args[0].getIntValue(), args[1].getIntValue(), juce::jmax (1, args[2].getIntValue()), juce::jmax (1, args[3].getIntValue()) };

        // Nothing else runs: no timer, no signal handler (a termination
        // request ends the program at once).
        window = std::make_unique<EmptyWindow> (area);
    }

    void shutdown() override { window = nullptr; }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<EmptyWindow> window;
};
} // namespace

START_JUCE_APPLICATION (EmptyWindowApplication)
