#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The side panel's "File" tab: the framework's file browser of patch files,
    made the first time the tab is shown. Most sessions never show it, and the
    browser's file name editor, like every editor of the framework, has the
    desktop poll the pointer ten times a second from when it is made: the idle
    program would carry that for a tab nobody opened. Message thread only.
*/
class QORFileTab final : public juce::Component
{
public:
    /** The listener hears the browser's clicks once it is made. */
    explicit QORFileTab (juce::FileBrowserListener& listener);
    ~QORFileTab() override;

    /** Null until the tab has been shown. */
    juce::FileBrowserComponent* getBrowser() const noexcept { return browser.get(); }

    void visibilityChanged() override;
    void resized() override;

private:
    juce::FileBrowserListener& listener;
    juce::WildcardFileFilter filter { "*.pch;*.PCH", juce::String(), "Patch File" };
    std::unique_ptr<juce::FileBrowserComponent> browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORFileTab)
};
