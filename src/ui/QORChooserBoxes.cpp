#include "QORChooserBoxes.h"

namespace QORChooserBoxes
{
void drawNewFolderBoxWith (juce::FileChooserDialogBox& chooser, juce::LookAndFeel& lookAndFeel)
{
    juce::Button* newFolder = nullptr;
    std::function<void (juce::Component&)> look = [&] (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == TRANS ("New Folder"))
            newFolder = b;

        for (auto* child : c.getChildren())
            look (*child);
    };
    look (chooser);

    if (newFolder == nullptr)
        return;

    // The box takes the kind of its window from the look it is made with,
    // which for a box of the framework is the default one: it is this look
    // while the box is made, and the box keeps it.
    newFolder->onClick = [safeChooser = juce::Component::SafePointer<juce::FileChooserDialogBox> (&chooser),
                          safeLook = juce::WeakReference<juce::LookAndFeel> (&lookAndFeel),
                          framework = std::move (newFolder->onClick)]
    {
        if (safeLook == nullptr || safeChooser == nullptr)
        {
            if (framework)
                framework();

            return;
        }

        auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (safeLook.get());

        if (framework)
            framework();

        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            box->setLookAndFeel (safeLook.get());

        juce::LookAndFeel::setDefaultLookAndFeel (before);
    };
}
} // namespace QORChooserBoxes
