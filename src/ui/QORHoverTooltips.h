#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Tooltips for a component and everything inside it. The framework's tooltip
    window looks where the pointer is about eighteen times a second for as long
    as it exists (its own timer, and the desktop's watch over it as a global
    mouse listener), each look a round trip to the display server. This keeps
    one only while the pointer is over the component, so a program left alone
    is not woken for tooltips nobody can see. Message thread only.
*/
class QORHoverTooltips final : private juce::MouseListener,
                               private juce::AsyncUpdater
{
public:
    QORHoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~QORHoverTooltips() override;

    /** The tooltip window; null while the pointer is elsewhere. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // Looked at once the event is over: leaving one child for another is no
    // leaving, and the window may be the component being left.
    void handleAsyncUpdate() override;

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (QORHoverTooltips)
};
