#include "QORMainController.h"
#include "QORChooserBoxes.h"
#include "QORFindInside.h"

#include "view/QORMenus.h"

/*  A plug-in's window hidden by its host. Some hosts close a plug-in's window
    by hiding it, or by taking it off the display (iconified, on another
    desktop, the host minimized), and keep the editor for when the window is
    opened again: nothing of the window is deleted then. What the window
    opened would stand on the display on its own (a dialog, a chooser, a
    list, a menu), and a dialog confirmed there would act for a window the
    musician does not see. So it hides with the window; but what the musician
    began (a dialog with devices picked, a chooser in its folder with a name
    typed) is theirs, and comes back as they left it when the window shows
    again. Only menus and lists, which any click elsewhere closes too, go.
*/

void QORMainController::followHostWindow (std::function<bool()> hostShows)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (windowWatcher == nullptr)
        windowWatcher = std::make_unique<WindowWatcher> (*this);

    askHostShows = std::move (hostShows);

    windowShowingChanged();
}

void QORMainController::setShownByHost (bool shown)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    shownByHost = shown;
    followWindowShowing();
}

bool QORMainController::isHiddenNow()
{
    // The window's last look may be older than the host's showing it again.
    if (isWindowHidden() && askHostShows)
        setShownByHost (askHostShows());

    return isWindowHidden();
}

void QORMainController::windowShowingChanged()
{
    if (windowWatcher == nullptr)
        return;

    // The framework takes a window mapped into its host's for one on the
    // display: the host's may not be there yet (a first open with no window
    // manager), and a box shown before it stands undrawn and takes no click.
    // The display may also not have heard yet of a window just mapped: the
    // editor's next look finds it shown.
    if (askHostShows && isShowing())
        shownByHost = askHostShows();

    followWindowShowing();
}

void QORMainController::followWindowShowing()
{
    if (windowWatcher == nullptr)
        return;

    const auto framework = isShowing();
    const auto shows = shownByHost && framework;

    if (framework)
        windowHasShown = true;

    if (shows == windowShows)
    {
        // Shown by the framework before the display said so, and gone from
        // it since: what it opened meanwhile goes all the same.
        if (! framework && shownUnseen)
            setAsideWhatTheWindowOpened();

        shownUnseen = framework && ! shows;
        return;
    }

    windowShows = shows;
    shownUnseen = false;

    if (shows)
        bringBackWhatTheWindowOpened();
    else
        setAsideWhatTheWindowOpened();
}

void QORMainController::setAsideWhatTheWindowOpened()
{
    // Menus first, unchosen: the menu bar's and the dialogs' lists, drawn with
    // this window's look and feel, and those its panels and slot windows opened.
    QORMenus::dismissMenusDrawnWith (lookAndFeel);
    QORMenus::dismissMenusOpenedIn (*this);

    setChooserAside();

    if (mainComponent != nullptr)
    {
        if (auto& floater = mainComponent->getKnobFloater(); floater.isVisible())
        {
            floaterToShowAgain = true;
            floater.setVisible (false);
        }

        if (auto* tips = mainComponent->getTooltipWindow())
            tips->hideTip();
    }

    // The box standing is taken down unanswered and waits first in line.
    setStandingBoxAside();
}

void QORMainController::bringBackWhatTheWindowOpened()
{
    if (mainComponent != nullptr && floaterToShowAgain)
        mainComponent->showKnobFloater();

    floaterToShowAgain = false;

    // The chooser comes first: it stood in front of every box that waits,
    // and they wait for it to go, whatever answers it.
    if (openChooser != nullptr && fileChooser == nullptr)
    {
        auto chooser = std::move (*openChooser);
        launchChooser (std::move (chooser));
        showNextBox();
        return;
    }

    // A patch set aside is offered whenever the window shows, once; while a
    // chooser stands it is being saved, and the chooser's answer offers it.
    if (openChooser == nullptr)
        for (const auto& d : editor->getDisplacedPatches())
            tellDisplacedPatches (d.slot);

    showNextBox();
}

//==============================================================================
namespace
{
// The name typed: the framework's browser tells the file it makes of it, not the text.
juce::TextEditor* typedNameBox (juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box;

    return nullptr;
}
} // namespace

void QORMainController::launchChooser (Chooser chooser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto folder = chooser.start.isDirectory() ? chooser.start : chooser.start.getParentDirectory();
    const auto bounds = chooser.bounds;
    const auto typed = chooser.typed;
    const auto flags = chooser.flags;

    fileChooser = std::make_unique<juce::FileChooser> (chooser.title, chooser.start, chooser.filters, false, false, this);
    openChooser = std::make_unique<Chooser> (std::move (chooser));

    // A chooser cancelled from here (set aside, or gone with the window) never calls back.
    fileChooser->launchAsync (flags, [safeThis = juce::Component::SafePointer<QORMainController> (this)] (const juce::FileChooser& answered)
                              {
                                  if (safeThis == nullptr || safeThis->openChooser == nullptr)
                                      return;

                                  const auto done = std::move (safeThis->openChooser);

                                  if (done->onAnswer)
                                      done->onAnswer (answered.getResult());

                                  // What waited behind the chooser comes next,
                                  // whatever answered it: nothing else may tell
                                  // that it has gone (one brought back after a
                                  // hide started no look for it).
                                  if (safeThis != nullptr)
                                      safeThis->showNextBox(); });

    // Set aside before: where it stood, what it showed.
    auto* box = findInside<juce::FileChooserDialogBox> (*this);
    auto* browser = box != nullptr ? findInside<juce::FileBrowserComponent> (*box) : nullptr;

    if (box != nullptr)
        QORChooserBoxes::drawNewFolderBoxWith (*box, lookAndFeel);

    if (box == nullptr || browser == nullptr || bounds.isEmpty())
        return;

    box->setBounds (bounds);
    browser->setRoot (folder);
    browser->setFileName (typed);
}

void QORMainController::setChooserAside()
{
    if (openChooser == nullptr || fileChooser == nullptr)
        return;

    if (auto* box = findInside<juce::FileChooserDialogBox> (*this))
    {
        openChooser->bounds = box->getBounds();

        if (auto* browser = findInside<juce::FileBrowserComponent> (*box))
        {
            openChooser->start = browser->getRoot();

            // The name typed for a save, or the file picked in the list to open.
            if (auto* name = typedNameBox (*browser); name != nullptr && ! name->isReadOnly())
                openChooser->typed = name->getText();
            else if (const auto picked = browser->getHighlightedFile(); picked != juce::File())
                openChooser->typed = picked.getFileName();
            else
                openChooser->typed = {};
        }
    }

    // Its callback never comes: the chooser launched again answers for it.
    fileChooser.reset();
}
