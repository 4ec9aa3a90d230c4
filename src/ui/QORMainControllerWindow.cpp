#include "QORMainController.h"

#include "view/QORMenus.h"

/*  A plug-in's window hidden by its host. Some hosts close a plug-in's window
    by hiding it, or by taking it off the display, and keep the editor for when
    the window is opened again: nothing of the window is deleted then. What the
    window opened stands on the display on its own (a dialog, a list, a menu),
    and a dialog confirmed there would act for a window the musician closed.
    So it goes as it goes with a deleted window; what the boxes tell waits.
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
    windowShowingChanged();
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

    const auto shows = shownByHost && isShowing();

    if (shows == windowShows)
        return;

    windowShows = shows;

    if (shows)
    {
        windowHasShown = true;
        showNextBox();
        return;
    }

    if (windowHasShown)
        takeDownWhatTheWindowOpened();
}

void QORMainController::takeDownWhatTheWindowOpened()
{
    // Menus first, unchosen: the menu bar's and the dialogs' lists, drawn with
    // this window's look and feel, and those its panels and slot windows opened.
    QORMenus::dismissMenusDrawnWith (lookAndFeel);
    QORMenus::dismissMenusOpenedIn (*this);

    // A chooser is cancelled: its callback never comes.
    fileChooser.reset();

    if (mainComponent != nullptr)
    {
        mainComponent->getKnobFloater().setVisible (false);

        if (auto* tips = mainComponent->getTooltipWindow())
            tips->hideTip();
    }

    // The musician's dialogs are cancelled: New, Open, Save, Midi and the
    // questions of the panels. A question waiting its turn is cancelled too.
    dropWaitingQuestions();

    if (dialog == nullptr)
        return;

    if (standing.kind == BoxKind::question)
    {
        boxClosed (0);
        return;
    }

    // A box that tells of something is taken down unanswered, and waits first
    // in line; its late callback finds it gone.
    auto box = std::move (standing);
    standing = {};
    ++boxesShown;
    closeDialogWindow();

    if (box.kind == BoxKind::problems)
        shownProblems.clear();

    waitingBoxes.push_front (std::move (box));
}
