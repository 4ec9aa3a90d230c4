#include "QORChooserBoxes.h"

#include "QORFindInside.h"

namespace QORChooserBoxes
{
void drawNewFolderBoxWith (juce::FileChooserDialogBox& chooser, juce::LookAndFeel& lookAndFeel)
{
    auto* newFolder = findInside<juce::Button> (chooser, [] (const juce::Button& b)
                                                { return b.getButtonText() == TRANS ("New Folder"); });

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
