#include "QORMainController.h"

#include "view/QORMenus.h"

/*  A lost link told to the musician. The instrument gone is what matters
    most of all the window may say: its box does not wait behind another box,
    a chooser or a menu, it comes at once in front of them, and a box of this
    window that stood is set aside to come back as it was once the loss box
    closes. The window's menus close unchosen: they stand above every window,
    and one would cover the box. The loss box goes by itself once the instrument is back; but an
    outage that was over before the musician could see its box (the window
    hidden meanwhile, or the instrument back within moments) is not dropped:
    it is told as what it was, when it began, how long it lasted and what
    was read again.
*/

void QORMainController::showConnectionLost()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (lossBegan == juce::Time())
        lossBegan = lostAtMs.load() != 0 ? juce::Time (lostAtMs.load()) : juce::Time::getCurrentTime();

    // Told once, however often the link goes while the box stands or waits;
    // a box waiting is looked at again, should what it waited for be gone.
    if (isStandingOrWaiting (BoxKind::connectionLost))
    {
        showNextBox();
        return;
    }

    // A menu stands above every window, the box too, and a submenu opening
    // under the pointer would come over it: the window's menus go, unchosen.
    QORMenus::dismissMenusDrawnWith (lookAndFeel);
    QORMenus::dismissMenusOpenedIn (*this);

    Box box;
    box.kind = BoxKind::connectionLost;
    box.title = "Communication Lost";
    box.message = "please reset midi preferences and press OK";
    box.stillTrue = [this]
    { return ! linkIsUp(); };

    // In front of the box standing, which comes back after it.
    setStandingBoxAside();
    waitingBoxes.push_front (std::move (box));
    showNextBox();
}

void QORMainController::setStandingBoxAside()
{
    if (dialog == nullptr)
        return;

    // Taken down unanswered; its late callback finds it gone. What a dialog
    // holds (the devices picked, the slot chosen) is in its content, which
    // outlives the box's window.
    auto box = std::move (standing);
    standing = {};
    ++boxesShown;
    closeDialogWindow();

    if (box.kind == BoxKind::problems)
        shownProblems.clear();

    waitingBoxes.push_front (std::move (box));
}

void QORMainController::linkCameBack()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The link's threads tell a return and a loss each on their own: a
    // return can reach this window after the loss that ended it. The link
    // as it is now decides; the loss stands.
    if (! linkIsUp())
    {
        connected = false;
        return;
    }

    closeBoxNoLongerTrue();

    // A loss whose box the musician closed needs no word more; one whose box
    // still waits is told when its turn comes.
    if (! isStandingOrWaiting (BoxKind::connectionLost))
        lossBegan = {};
}

bool QORMainController::linkIsUp() const
{
    return connected.load() && editor->connected.load() && editor->ready.load();
}

void QORMainController::closeBoxNoLongerTrue()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (dialog == nullptr || standing.stillTrue == nullptr || standing.stillTrue())
        return;

    // A loss box that goes before it could be seen leaves its account in its place.
    if (standing.kind == BoxKind::connectionLost && juce::Time::getMillisecondCounter() - lossBoxShownAt < (juce::uint32) lossSeenAfterMs)
        tellLossOver();

    boxClosed (0);
}

void QORMainController::tellLossOver()
{
    if (lossBegan == juce::Time())
        return;

    const auto began = std::exchange (lossBegan, juce::Time());
    const auto seconds = juce::jmax (1, (int) std::ceil ((juce::Time::getCurrentTime() - began).inSeconds()));

    juce::StringArray whole, partly;
    const auto slots = mainComponent != nullptr ? mainComponent->getSlotCount() : QORSynth::numSlots;

    for (int slot = 0; slot < slots; ++slot)
        (editor->isSlotIncomplete (slot) ? partly : whole).add (juce::String::charToString ((juce::juce_wchar) ('A' + slot)));

    const auto list = [] (const juce::StringArray& names)
    {
        if (names.size() < 2)
            return names.joinIntoString ("");

        auto firsts = names;
        firsts.remove (names.size() - 1);
        return firsts.joinIntoString (", ") + " and " + names[names.size() - 1];
    };

    auto message = "The instrument did not answer from " + began.formatted ("%H:%M:%S") + " for "
                   + juce::String (seconds) + (seconds == 1 ? " second" : " seconds") + ". It answers again";

    if (! whole.isEmpty())
        message << "; " << (whole.size() == 1 ? "slot " : "slots ") << list (whole) << (whole.size() == 1 ? " was" : " were")
                << " read again from it";

    if (! partly.isEmpty())
        message << "; " << (partly.size() == 1 ? "slot " : "slots ") << list (partly)
                << " could not be read again completely";

    message << ".";

    Box box;
    box.kind = BoxKind::notice;
    box.title = "Communication Was Lost";
    box.message = message;
    juce::Logger::writeToLog ("Loss told after it: " + message);

    // Next, before what the loss box stood in front of.
    waitingBoxes.push_front (std::move (box));
}
