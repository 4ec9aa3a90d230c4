/*
 * Shows patch files in a browser that is built once, on the first showing, and then kept through
 * every hide and show until the tab goes.
 */
#include "QORFileTab.h"

QORFileTab::QORFileTab (juce::FileBrowserListener& listenerToUse)
    : listener (listenerToUse)
{
}

QORFileTab::~QORFileTab()
{
    if (browser != nullptr)
        browser->removeListener (&listener);
}

void QORFileTab::visibilityChanged()
{
    if (browser != nullptr || ! isVisible())
        return;

    browser = std::make_unique<juce::FileBrowserComponent> (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                                            juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                            &filter, nullptr);
    browser->addListener (&listener);
    addAndMakeVisible (*browser);
    // A size set before the browser existed reached no child, so the layout runs again.
    resized();
}

void QORFileTab::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds());
}
