#include "QORChooserBoxes.h"

#include "QORFindInside.h"

namespace QORChooserBoxes
{
namespace
{
// Whatever the framework opens while the New Folder box's answer is taken
// (its "Couldn't create the folder!" box, when the folder cannot be made)
// takes the look that is the default then, the kind of its window with it,
// and stands as the New Folder box did. The framework calls the callbacks of
// a box that goes latest attached first, then lets them all go together:
// this one, attached after the framework's own, makes the look the default
// before the framework's answer runs and puts the old default back after it.
struct DrawFollowUpsWith final : juce::ModalComponentManager::Callback
{
    DrawFollowUpsWith (juce::LookAndFeel& lookAndFeel, juce::Component& newFolderBox)
        : look (&lookAndFeel), answered (&newFolderBox)
    {
    }

    ~DrawFollowUpsWith() override
    {
        if (before == nullptr)
            return;

        if (auto* followUp = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            followUp != nullptr && followUp != answered.getComponent() && look != nullptr)
            followUp->setLookAndFeel (look.get());

        juce::LookAndFeel::setDefaultLookAndFeel (before);
    }

    void modalStateFinished (int) override
    {
        if (look == nullptr || before != nullptr)
            return;

        before = &juce::LookAndFeel::getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    }

    juce::WeakReference<juce::LookAndFeel> look;
    juce::Component::SafePointer<juce::Component> answered;
    juce::LookAndFeel* before = nullptr;
};

// The framework shows the New Folder button for the folder shown only when
// the name typed or the file picked changes: a chooser opened on a folder
// since gone (the last one saved to, removed meanwhile) kept it hidden in
// every folder the musician went to next. It follows the folder shown here.
struct NewFolderFollowsTheFolder final : juce::FileBrowserListener
{
    NewFolderFollowsTheFolder (juce::FileBrowserComponent& b, juce::Button& newFolder)
        : browser (&b), button (&newFolder)
    {
        b.addListener (this);
    }

    ~NewFolderFollowsTheFolder() override
    {
        if (browser != nullptr)
            browser->removeListener (this);
    }

    void browserRootChanged (const juce::File& newRoot) override
    {
        if (browser != nullptr && button != nullptr)
            button->setVisible (browser->isSaveMode() && newRoot.isDirectory());
    }

    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}

    juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    juce::Component::SafePointer<juce::Button> button;
};
} // namespace

void drawNewFolderBoxWith (juce::FileChooserDialogBox& chooser, juce::LookAndFeel& lookAndFeel)
{
    auto* newFolder = findInside<juce::Button> (chooser, [] (const juce::Button& b)
                                                { return b.getButtonText() == TRANS ("New Folder"); });

    if (newFolder == nullptr)
        return;

    // Owned by the button's answer, which goes with the chooser's box before
    // the browser the box shows.
    std::shared_ptr<NewFolderFollowsTheFolder> follows;

    if (auto* browser = findInside<juce::FileBrowserComponent> (chooser))
    {
        follows = std::make_shared<NewFolderFollowsTheFolder> (*browser, *newFolder);
        follows->browserRootChanged (browser->getRoot());
    }

    // The box takes the kind of its window from the look it is made with,
    // which for a box of the framework is the default one: it is this look
    // while the box is made, and the box keeps it.
    newFolder->onClick = [safeChooser = juce::Component::SafePointer<juce::FileChooserDialogBox> (&chooser),
                          safeLook = juce::WeakReference<juce::LookAndFeel> (&lookAndFeel),
                          framework = std::move (newFolder->onClick),
                          follows]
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
        {
            box->setLookAndFeel (safeLook.get());
            juce::ModalComponentManager::getInstance()->attachCallback (box, new DrawFollowUpsWith (*safeLook, *box));
        }

        juce::LookAndFeel::setDefaultLookAndFeel (before);
    };
}
} // namespace QORChooserBoxes
