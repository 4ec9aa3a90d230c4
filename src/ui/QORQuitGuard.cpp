#include "QORQuitGuard.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Every window's holders of typed names, whichever editor core they type for.
std::vector<QORQuitGuard::NameSource*>& nameSources()
{
    static std::vector<QORQuitGuard::NameSource*> sources;
    return sources;
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

juce::String QORQuitGuard::slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

//==============================================================================
// A plug-in host may make and delete the window on a thread of its own,
// holding the message manager's lock: the sources are kept under that lock.
QORQuitGuard::NameSource::NameSource (QOREditor& editorCore)
    : editor (editorCore)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    nameSources().push_back (this);
}

QORQuitGuard::NameSource::~NameSource()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto& sources = nameSources();
    sources.erase (std::remove (sources.begin(), sources.end(), this), sources.end());
}

std::optional<juce::String> QORQuitGuard::nameWaitingFor (QOREditor& editor, int slot)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (auto* source : nameSources())
        if (&source->editor == &editor)
            if (const auto typed = source->getNameWaiting())
                // A name typed for a patch the slot no longer holds is not this patch's.
                if (typed->slot == slot && typed->patch != nullptr && editor.slotHolds (slot, typed->patch.get()))
                    return typed->name;

    return std::nullopt;
}

QORQuitGuard::QORQuitGuard (QOREditor& editorCore)
    : editor (editorCore)
{
}

QORQuitGuard::~QORQuitGuard()
{
    listen (false);
    stopTimer();
    closeBox();
}

//==============================================================================
void QORQuitGuard::begin (std::function<void()> onQuit, bool mayAsk)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (underWay)
        return;

    underWay = true;
    quitCallback = std::move (onQuit);
    mayAskMusician = mayAsk;
    waitingFor = describeUnconfirmed();

    if (waitingFor.isEmpty())
    {
        finish (true);
        return;
    }

    // Nothing more comes over a link that is down: the question comes at once.
    if (! linkUp())
    {
        if (mayAskMusician)
            ask();
        else
            finish (true);

        return;
    }

    startWaiting();
}

void QORQuitGuard::stopAsking()
{
    JUCE_ASSERT_MESSAGE_THREAD

    mayAskMusician = false;

    // A question that stepped aside for a held slot's counts as standing.
    if (underWay && (mode == Mode::asking || mode == Mode::choosingFolder || askAgain))
        finish (true);
}

juce::String QORQuitGuard::describeUnconfirmed() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray parts;
    parts.add (describeQueue());
    parts.add (describeHeldSlots());

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (const auto name = nameWaitingFor (editor, slot))
            parts.add ("the name " + quoted (*name) + " typed for slot " + slotLetter (slot) + ", which waits until the slot has been read");

    parts.removeEmptyStrings();
    return parts.joinIntoString ("; ");
}

juce::String QORQuitGuard::describeQueue() const
{
    // The protocol front is replaced only on this thread.
    if (editor.protocol == nullptr)
        return {};

    return editor.protocol->getSender().describeUnconfirmedEdits();
}

juce::String QORQuitGuard::describeHeldSlots() const
{
    juce::StringArray slots;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        if (! editor.isSlotHoldingUnconfirmedEdits (slot))
            continue;

        juce::String name;

        if (const auto patch = editor.getSlotPatch (slot))
        {
            const juce::ScopedLock sl (editor.lock);
            name = " (\"" + patch->name + "\")";
        }

        slots.add ("slot " + slotLetter (slot) + name);
    }

    if (slots.isEmpty())
        return {};

    return "the edits made in " + slots.joinIntoString (", ") + " before the link was lost";
}

juce::Array<int> QORQuitGuard::slotsWithUnconfirmedWork (QOREditor& editor)
{
    juce::Array<int> slots;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (editor.isSlotHoldingUnconfirmedEdits (slot) || editor.isSlotEditUnconfirmed (slot) || nameWaitingFor (editor, slot).has_value())
            slots.add (slot);

    return slots;
}

bool QORQuitGuard::linkUp() const
{
    return editor.protocol != nullptr && editor.connected.load();
}

bool QORQuitGuard::anySlotAwaitingChoice() const
{
    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (editor.isSlotAwaitingChoice (slot))
            return true;

    return false;
}

bool QORQuitGuard::otherBoxStands() const
{
    return aModalBoxShows (box.get());
}

bool QORQuitGuard::aModalBoxShows (const juce::Component* except)
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* c = modals.getModalComponent (i); c != nullptr && c != except && isModalBoxShowing (*c))
            return true;

    return false;
}

bool QORQuitGuard::isModalBoxShowing (const juce::Component& c)
{
    return c.isShowing() && dynamic_cast<const juce::Label*> (&c) == nullptr;
}

void QORQuitGuard::listen (bool shouldListen)
{
    // Only while a quit waits: a guard left over from a quit the musician
    // stayed from may outlive its editor core ("Reset to default state").
    if (shouldListen == listening)
        return;

    listening = shouldListen;

    if (listening)
        editor.addListener (this);
    else
        editor.removeListener (this);
}

void QORQuitGuard::problemReported (const juce::String& message)
{
    const juce::ScopedLock sl (problemLock);
    problems.addIfNotAlreadyThere (message);
}

juce::String QORQuitGuard::takeProblems()
{
    const juce::ScopedLock sl (problemLock);
    return std::exchange (problems, {}).joinIntoString ("\n");
}

//==============================================================================
void QORQuitGuard::startWaiting()
{
    lastTick = juce::Time::getMillisecondCounterHiRes();
    waited = 0.0;
    progress = 0.0;
    toldWhileWaiting.clear();
    takeProblems();
    listen (true);
    showWait();
    startTimer (50);
}

void QORQuitGuard::timerCallback()
{
    if (mode == Mode::choosingFolder)
        return;

    if (mode == Mode::asking || askAgain)
    {
        followWhileAsking();
        return;
    }

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto up = linkUp();
    const auto queue = describeQueue();

    // A name waiting for its slot's read is waited for as the queue is.
    juce::String held = describeHeldSlots(), namesWaiting;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (nameWaitingFor (editor, slot).has_value())
            namesWaiting << slotLetter (slot);

    // An edit the link gave up leaves its queue as surely as one confirmed:
    // only a word from the link tells them apart.
    if (const auto told = takeProblems(); told.isNotEmpty())
        toldWhileWaiting << (toldWhileWaiting.isEmpty() ? "" : "\n") << told;

    // Nobody answers the question of a held slot for a quit that may not ask:
    // the caller keeps those patches.
    // Nor one typed for such a slot: it is kept with the patch.
    if (toldWhileWaiting.isEmpty() && up && queue.isEmpty() && ((held + namesWaiting).isEmpty() || ! mayAskMusician))
    {
        finish (true);
        return;
    }

    // A lost link drops its queue: what was named last is what may not have arrived.
    if (const auto still = describeUnconfirmed(); still.isNotEmpty() && still != waitingFor)
    {
        waitingFor = still;

        if (isWaiting())
        {
            boxMessage = waitMessage();
            box->setMessage (boxMessage);
        }
    }

    // The question of a held slot comes in front: the wait's box steps aside
    // for it, and comes back once it is answered.
    const auto choiceAwaited = mayAskMusician && up && anySlotAwaitingChoice();

    if (choiceAwaited && isWaiting())
        closeBox();
    else if (! choiceAwaited && box == nullptr && ! otherBoxStands())
        showWait();

    // While the musician reads or answers a box, the wait's clock stands, and
    // the question is not put over it; a quit nobody answers does not wait for boxes.
    const auto elapsed = now - std::exchange (lastTick, now);

    if (mayAskMusician && otherBoxStands())
        return;

    waited += elapsed;
    progress = juce::jlimit (0.0, 1.0, waited / juce::jmax (1, waitMs));

    if (toldWhileWaiting.isEmpty() && up && waited < waitMs)
        return;

    listen (false);

    if (mayAskMusician)
    {
        ask (std::exchange (toldWhileWaiting, {}));
    }
    else
    {
        stopTimer();
        finish (true);
    }
}

void QORQuitGuard::showWait()
{
    closeBox();
    mode = Mode::waiting;

    boxMessage = waitMessage();
    box = std::make_unique<juce::AlertWindow> (boxTitle, boxMessage, juce::MessageBoxIconType::InfoIcon);
    box->setLookAndFeel (&lookAndFeel);
    box->addProgressBarComponent (progress);
    box->addButton ("Stop Waiting", 1, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto serial = ++boxSerial;
    box->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (aliveToken), serial] (int result)
                                                                     {
                                                                         // Only the musician's button ends the wait from here.
                                                                         if (! alive.expired() && serial == boxSerial && result == 1)
                                                                         {
                                                                             listen (false);
                                                                             ask (std::exchange (toldWhileWaiting, {}) + takeProblems());
                                                                         } }),
                          false);
}

juce::String QORQuitGuard::waitMessage() const
{
    return juce::String (waitingText) + "\n\nThe instrument has not yet confirmed: " + waitingFor + ".";
}

void QORQuitGuard::ask (const juce::String& before)
{
    closeBox();
    mode = Mode::asking;
    askAgain = false;
    toldBeforeAsking = before;
    waitingFor = describeUnconfirmed().isNotEmpty() ? describeUnconfirmed() : waitingFor;

    boxMessage = askMessage();
    box = std::make_unique<juce::AlertWindow> (boxTitle, boxMessage, juce::MessageBoxIconType::WarningIcon);
    box->setLookAndFeel (&lookAndFeel);
    box->addButton ("Quit Anyway", quitAnyway);
    box->addButton ("Save Patches...", savePatches);
    box->addButton ("Stay", stay, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));

    // The box's first button would take the keyboard, and a Return (one meant
    // for another window, even) would drop the work it names: only "Stay" does.
    for (auto* c : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() != "Stay")
            b->setWantsKeyboardFocus (false);

    const auto serial = ++boxSerial;
    box->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (aliveToken), serial] (int result)
                                                                     {
                                                                         if (! alive.expired() && serial == boxSerial)
                                                                             answer (result); }),
                          false);

    // The question follows the link as it comes and goes.
    startTimer (50);
}

juce::String QORQuitGuard::askMessage() const
{
    auto message = toldBeforeAsking.isNotEmpty() ? toldBeforeAsking + "\n\n" : juce::String();

    if (! linkUp())
        message << "The instrument is not connected. ";

    // What the link told in its own words (an edit it gave up) is said once.
    juce::StringArray parts;

    for (auto rest = waitingFor; rest.isNotEmpty();)
    {
        const auto end = rest.indexOf ("; ");
        parts.add (end < 0 ? rest : rest.substring (0, end));
        rest = end < 0 ? juce::String() : rest.substring (end + 2);
    }

    for (int i = parts.size(); --i >= 0;)
        if (toldBeforeAsking.contains (parts[i]))
            parts.remove (i);

    // Edits the link gave up stay lost whatever it confirms since.
    if (waitingFor.isEmpty() && toldBeforeAsking.isEmpty())
        message << "The instrument now holds everything sent to it.\n\n";
    else if (! parts.isEmpty())
        message << "The instrument has not confirmed everything sent to it; it may not hold: " << parts.joinIntoString ("; ") << ".\n\n";

    return message << "Quit anyway, save the patches the editor holds to files first, or stay?";
}

void QORQuitGuard::followWhileAsking()
{
    if (! mayAskMusician)
    {
        finish (true);
        return;
    }

    const auto up = linkUp();

    // The link back brings the question of a held slot: the box steps aside
    // for it, and asks again once it is answered.
    if (up && anySlotAwaitingChoice())
    {
        if (isAsking())
        {
            closeBox();
            askAgain = true;
        }

        return;
    }

    if (askAgain)
    {
        if (! otherBoxStands())
            ask (toldBeforeAsking);

        return;
    }

    const auto still = describeUnconfirmed();

    // What is confirmed since leaves the question; while the link is down what
    // was named last is what may not have arrived.
    if (still.isNotEmpty() || up)
        waitingFor = still;

    if (const auto now = askMessage(); now != boxMessage && isAsking())
    {
        boxMessage = now;
        box->setMessage (boxMessage);
    }
}

void QORQuitGuard::answer (int result, const juce::File& saveFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! underWay)
        return;

    if (result == quitAnyway)
    {
        finish (true);
    }
    else if (result == savePatches)
    {
        if (saveFolder == juce::File())
        {
            chooseFolderAndSave();
            return;
        }

        if (const auto problem = savePatchesTo (saveFolder); problem.isNotEmpty())
            ask ("Not every patch was saved, so the program did not quit.\n" + problem);
        else
            finish (true);
    }
    else
    {
        finish (false);
    }
}

void QORQuitGuard::finish (bool quitting)
{
    stopTimer();
    listen (false);
    closeBox();
    underWay = false;
    auto callback = std::exchange (quitCallback, nullptr);

    if (quitting && callback != nullptr)
        callback();
}

void QORQuitGuard::closeBox()
{
    // A box closed here calls back no more.
    ++boxSerial;
    mode = Mode::none;
    askAgain = false;
    box.reset();
    folderWatch.reset();
    folderBrowser.reset();
}
