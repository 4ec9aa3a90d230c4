#include "QORMainController.h"

#include "QORAnswerBox.h"
#include "QORBoxPlacement.h"
#include "QORQuitGuard.h"

#include "view/QORMenus.h"

#include <algorithm>

namespace
{
struct CommandRow
{
    int id;
    const char* shortName;
    const char* description;
    const char* category;
    bool alwaysEnabled;
};

// clang-format off
const CommandRow commandRows[] = {
    { QORMainController::newPatchCommand,    "New ",             "New Patch",          "File",    false },
    { QORMainController::openPatchCommand,   "Open ",            "Open a Patch",       "File",    false },
    { QORMainController::savePatchCommand,   "Save",             "Save a Patch",       "File",    false },
    { QORMainController::midiSetupCommand,   "Midi",             "Midi Appllication",  "Setup",   true },
    { QORMainController::knobFloaterCommand, "Knob Floater",     "Knob Map",           "Tools",   false },
    { QORMainController::tileWindowsCommand, "TileHorizontally", "TileHorizontally",   "Windows", false },
};
// clang-format on

} // namespace

void QORMainController::closeDialogWindow()
{
    // The window under a box that goes is drawn again where the box stood: the
    // display may tell it so late, or not at all (a box closed as the next one
    // opens), and it would show the closed box until the pointer moved over it.
    const auto covered = dialog != nullptr && dialog->isOnDesktop() ? dialog->getScreenBounds() : juce::Rectangle<int>();
    dialog.reset();

    if (auto* top = getTopLevelComponent(); top != nullptr && ! covered.isEmpty())
        top->repaint (top->getLocalArea (nullptr, covered));
}

//==============================================================================
QORMainController::QORMainController (QOREditor* editorCore)
    : editor (editorCore)
{
    setOpaque (true);
    setLookAndFeel (&lookAndFeel);

    editor->addListener (this);
    connected = editor->connected.load();

    // A window opened while a slot waits (a plug-in's, or one closed unanswered) asks again.
    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (editor->isSlotAwaitingChoice (slot))
            heldPatchAwaitsChoice (slot);

    // So does one opened while a patch displaced from a slot waits to be saved.
    for (const auto& d : editor->getDisplacedPatches())
        heldPatchDisplaced (d.slot);

    replaceMainComponent();
    newDialog = std::make_unique<QORNewDialogComponent>();
    newDialog->setLookAndFeel (&lookAndFeel);

    setApplicationCommandManagerToWatch (&commandManager);
    commandManager.registerAllCommandsForTarget (this);

    // The menus and keys work whichever component inside has the focus, or none.
    commandManager.setFirstCommandTarget (this);
    addKeyListener (commandManager.getKeyMappings());

    setSize (1400, 1300);
}

void QORMainController::waitForQueuedSends (int timeoutMs) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The protocol front is replaced only on this thread. No lock is held while
    // waiting: the sender thread's calls into the editor core take the model lock.
    const auto until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (editor->connected.load() && editor->protocol != nullptr
           && editor->protocol->getSender().getNumQueued() > 0
           && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (5);
}

void QORMainController::sendHeldBackEdits()
{
    // What the panels still hold back goes out while the link runs, and the
    // link gets a bounded while to deliver it.
    if (mainComponent != nullptr && mainComponent->flushPendingEdits())
        waitForQueuedSends (sendOnCloseTimeoutMs);
}

QORMainController::~QORMainController()
{
    windowWatcher.reset();

    // A menu of this window's menu bar goes with it, unchosen: one left
    // standing would act on the window's command manager when clicked.
    QORMenus::dismissMenusDrawnWith (lookAndFeel);

    // Boxes still waiting are not shown; the callback of the one standing finds it gone.
    stopTimer();
    waitingBoxes.clear();
    ++boxesShown;
    dialog.reset();
    fileChooser.reset();

    // The editor core may go right after this window, and it sends nothing then.
    sendHeldBackEdits();

    removeChildComponent (mainComponent.get());
    mainComponent.reset();
    newDialog.reset();
    midiComponent.reset();

    // So do the menus its panels and slot windows opened.
    QORMenus::dismissOrphans();

    editor->removeListener (this);
    commandManager.setFirstCommandTarget (nullptr);
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager.getKeyMappings());
    setLookAndFeel (nullptr);
}

void QORMainController::replaceMainComponent()
{
    if (mainComponent != nullptr)
    {
        removeChildComponent (mainComponent.get());
        mainComponent.reset();
    }

    mainComponent = std::make_unique<MainComponent> (editor);
    mainComponent->onFailure = [this] (const juce::String& title, const juce::String& message)
    { showFailure (title, message); };
    mainComponent->onQuestion = [this] (const juce::String& title, const juce::String& question, std::function<void (bool)> answer)
    { ask (title, question, std::move (answer)); };
    mainComponent->onRefreshed = [this]
    { closeBoxNoLongerTrue(); };
    addAndMakeVisible (*mainComponent);

    // Laid out while it was made, before it stood under this look and feel.
    mainComponent->sendLookAndFeelChange();
    resized();
}

//==============================================================================
void QORMainController::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QORMainController::resized()
{
    if (mainComponent != nullptr)
        mainComponent->setBounds (4, 4, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 8, 0));
}

void QORMainController::connectionStateChanged (bool isConnected)
{
    // The link's threads: the flag is read when menus open and keys are pressed;
    // a loss is shown on the message thread, if the window still stands.
    const auto wasConnected = connected.exchange (isConnected);

    // Every loss the editor tells is of a link that was up, also one lost while
    // it was read again after a return, which this window was never told of: a
    // loss after a loss is told too. Only one of a link the musician has since
    // replaced in the MIDI setup is not.
    // When the instrument went: the window may tell it later.
    if (! isConnected && wasConnected)
        lostAtMs = juce::Time::currentTimeMillis();

    if (! isConnected)
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<QORMainController> (this),
                                          setup = linkSetups.load()]
                                         {
                                             if (safeThis != nullptr && safeThis->linkSetups.load() == setup)
                                                 safeThis->showConnectionLost(); });

    // Back: a "Communication Lost" box standing is no longer true.
    if (! wasConnected && isConnected)
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<QORMainController> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->linkCameBack(); });
}

namespace
{
/** A line of the program's log for each problem told to the musician and for
    what became of it (shown in a box, or dropped as no longer true), so that
    every problem the log names can be followed to the box that tells it.
*/
void logProblem (const juce::String& what, const juce::String& message)
{
    juce::Logger::writeToLog ("Problem " + what + ": " + message.replace ("\n", " / "));
}
} // namespace

void QORMainController::problemReported (const juce::String& message)
{
    addProblem ({ message });
}

void QORMainController::slotReadProblemReported (int slot, juce::uint32 wholeReads, const juce::String& message)
{
    addProblem ({ message, slot, wholeReads });
}

void QORMainController::addProblem (PendingProblem problem)
{
    logProblem ("told", problem.message);

    {
        const juce::ScopedLock sl (problemLock);
        pendingProblems.push_back (std::move (problem));

        // One post drains them all; a later one would find nothing to show.
        if (problemsPosted)
            return;

        problemsPosted = true;
    }

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<QORMainController> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showPendingProblems(); });
}

void QORMainController::showPendingProblems()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The box takes, when its turn comes, every message gathered by then; what
    // comes while it stands waits for it to close.
    if (isStandingOrWaiting (BoxKind::problems))
        return;

    Box box;
    box.kind = BoxKind::problems;
    box.title = "Problem";
    enqueueBox (std::move (box));
}

//==============================================================================
juce::StringArray QORMainController::getMenuBarNames()
{
    return { "File", "Setup", "Tools", "Windows" };
}

juce::PopupMenu QORMainController::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    switch (topLevelMenuIndex)
    {
        case 0:
            addCommandItem (menu, newPatchCommand);
            addCommandItem (menu, openPatchCommand);
            addCommandItem (menu, savePatchCommand);
            break;
        case 1: addCommandItem (menu, midiSetupCommand); break;
        case 2: addCommandItem (menu, knobFloaterCommand); break;
        case 3: addCommandItem (menu, tileWindowsCommand); break;
        default: break;
    }

    return menu;
}

void QORMainController::addCommandItem (juce::PopupMenu& menu, juce::CommandID commandID)
{
    // What the framework's command item shows, but the choice reaches the
    // command through this window while it stands: a menu chosen from after
    // the window went (closed by a host while it stood) does nothing, where
    // a command item would call into the window's command manager.
    juce::ApplicationCommandInfo info (commandID);
    getCommandInfo (commandID, info);

    juce::PopupMenu::Item item (info.shortName);
    item.itemID = (int) commandID;
    item.isEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;

    juce::StringArray keys;

    for (const auto& key : commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (commandID))
    {
        const auto text = key.getTextDescriptionWithIcons();
        keys.add (text.length() == 1 && text[0] < 128 ? "shortcut: '" + text + "'" : text);
    }

    item.shortcutKeyDescription = keys.joinIntoString (", ");
    item.action = [safeThis = juce::Component::SafePointer<QORMainController> (this), commandID]
    {
        if (safeThis == nullptr)
            return;

        juce::ApplicationCommandTarget::InvocationInfo invocation (commandID);
        invocation.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        safeThis->commandManager.invoke (invocation, false);
    };

    menu.addItem (std::move (item));
}

void QORMainController::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : commandRows)
        commands.add (row.id);
}

void QORMainController::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    for (const auto& row : commandRows)
    {
        if (row.id != commandID)
            continue;

        result.setInfo (row.shortName, row.description, row.category, 0);
        result.setTicked (false);
        result.setActive (row.alwaysEnabled || connected.load() || (commandID == savePatchCommand && maySaveWhileAway()));

        if (commandID == newPatchCommand)
            result.addDefaultKeypress ('n', juce::ModifierKeys::commandModifier);
        else if (commandID == openPatchCommand)
            result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
    }
}

bool QORMainController::dialogIsRunning() const
{
    // A box waiting for a menu that has just closed counts as standing: the
    // command chosen in that menu would otherwise come before it.
    return dialog != nullptr || ! waitingBoxes.empty() || modalInFront();
}

bool QORMainController::perform (const InvocationInfo& info)
{
    // A key that reaches the window while a dialog or chooser is up starts
    // nothing, nor does a command that comes while the window is hidden.
    if (isHiddenNow() || dialogIsRunning())
        return true;

    if (info.commandID != midiSetupCommand && ! connected.load() && ! (info.commandID == savePatchCommand && maySaveWhileAway()))
        return true;

    switch (info.commandID)
    {
        case newPatchCommand: newPatch(); return true;
        case openPatchCommand: openPatch(); return true;
        case savePatchCommand: savePatch(); return true;
        case midiSetupCommand: showMidiSetup(); return true;
        case knobFloaterCommand: mainComponent->showKnobFloater(); return true;
        case tileWindowsCommand: mainComponent->tileSlotWindows(); return true;
        default: return false;
    }
}

//==============================================================================
void QORMainController::runDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                   juce::Component* custom, std::function<void()> onOk, std::function<void()> onClose)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One question at a time: one asked before is closed as cancelled, its
    // window gone before its own callbacks run, so that they cannot touch this one.
    dropWaitingQuestions();

    if (dialog != nullptr && standing.kind == BoxKind::question)
    {
        const auto dropped = std::move (standing);
        standing = {};
        ++boxesShown;
        closeDialogWindow();

        if (dropped.onClose)
            dropped.onClose();
    }

    Box box;
    box.kind = BoxKind::question;
    box.title = title;
    box.message = message;
    box.icon = icon;
    box.custom = custom;
    box.onOk = std::move (onOk);
    box.onClose = std::move (onClose);
    enqueueBox (std::move (box));
}

void QORMainController::dropWaitingQuestions()
{
    for (auto it = waitingBoxes.begin(); it != waitingBoxes.end();)
    {
        if (it->kind != BoxKind::question)
        {
            ++it;
            continue;
        }

        const auto dropped = std::move (*it);
        it = waitingBoxes.erase (it);

        if (dropped.onClose)
            dropped.onClose();
    }
}

bool QORMainController::isStandingOrWaiting (BoxKind kind) const
{
    if (dialog != nullptr && standing.kind == kind)
        return true;

    return std::any_of (waitingBoxes.begin(), waitingBoxes.end(), [kind] (const Box& b)
                        { return b.kind == kind; });
}

void QORMainController::enqueueBox (Box box)
{
    waitingBoxes.push_back (std::move (box));
    showNextBox();
}

bool QORMainController::modalInFront() const
{
    // A host may hold the editor window itself in a modal state: that one never
    // goes while the window stands, and a box over it is in front of it. A
    // modal that shows nothing is in front of nothing either: the framework
    // keeps a component in its modal state when it was off the screen as it
    // entered it, or left it in a way it never noticed, and nobody can close
    // what nobody sees; waiting for it, no box would ever come again. Nor is
    // a value being typed in a field of the window (QORQuitGuard::isModalBoxShowing).
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* c = modals.getModalComponent (i); c != nullptr && c != this && ! c->isParentOf (this) && QORQuitGuard::isModalBoxShowing (*c))
            return true;

    return false;
}

void QORMainController::showNextBox()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (waitingBoxes.empty())
    {
        stopTimer();
        return;
    }

    // A followed window's boxes wait for it to be on the display, and none
    // stands over nothing of its own.
    if (dialog != nullptr || (windowWatcher != nullptr && ! windowShows))
        return;

    // A chooser or a menu stands in front: the box would stand beside it, and
    // a click on the one in front would only bring the other forward. It
    // waits for it to go; nothing tells of that, so it looks again. A lost
    // link is told at once, in front of them.
    if (waitingBoxes.front().kind != BoxKind::connectionLost && modalInFront())
    {
        if (! isTimerRunning())
            startTimer (100);

        return;
    }

    stopTimer();
    auto box = std::move (waitingBoxes.front());
    waitingBoxes.pop_front();

    // Only what is true now is shown.
    if (box.stillTrue != nullptr && ! box.stillTrue())
    {
        juce::Logger::writeToLog ("Box dropped, no longer true: " + box.title);

        // A loss over before its box could come is told as what it was.
        if (box.kind == BoxKind::connectionLost)
            tellLossOver();

        // A problem box set aside while the window was hidden held back what
        // was told meanwhile: that gets a box of its own.
        if (box.kind == BoxKind::problems)
            showPendingProblems();

        showNextBox();
        return;
    }

    // A problem box taken down while the window was hidden shows what it told.
    if (box.kind == BoxKind::problems && box.message.isNotEmpty())
        shownProblems = box.message;
    else if (box.kind == BoxKind::problems)
    {
        std::vector<PendingProblem> problems;

        {
            const juce::ScopedLock sl (problemLock);
            problems.swap (pendingProblems);
            problemsPosted = false;
        }

        // Only what is still so: a slot read whole since it could not be read
        // completely is told no more, and of a slot's reads the last one told says it.
        juce::StringArray messages;

        std::vector<PendingProblem> told;

        for (size_t i = 0; i < problems.size(); ++i)
        {
            const auto& p = problems[i];
            const auto toldLater = [&p] (const PendingProblem& later)
            { return later.slot == p.slot; };

            const auto slot = "slot " + juce::String::charToString ((juce::juce_wchar) ('A' + p.slot));

            if (p.slot >= 0 && editor->wasSlotReadWholeSince (p.slot, p.wholeReads))
                logProblem ("dropped (" + slot + " was read whole since)", p.message);
            else if (p.slot >= 0 && std::any_of (problems.begin() + (std::ptrdiff_t) i + 1, problems.end(), toldLater))
                logProblem ("dropped (a later read of " + slot + " tells it)", p.message);
            else
            {
                messages.add (p.message);
                told.push_back (p);
            }
        }

        if (messages.isEmpty())
        {
            showNextBox();
            return;
        }

        // A box of slot reads alone goes once every slot it names is read whole.
        if (std::all_of (told.begin(), told.end(), [] (const PendingProblem& p)
                         { return p.slot >= 0; }))
            box.stillTrue = [this, told]
            {
                return std::any_of (told.begin(), told.end(), [this] (const PendingProblem& p)
                                    { return ! editor->wasSlotReadWholeSince (p.slot, p.wholeReads); });
            };

        // A long burst keeps the box on the screen: the rest is counted.
        constexpr int maxLinesShown = 8;
        const auto more = messages.size() - maxLinesShown;

        for (int i = 0; i < messages.size(); ++i)
            logProblem (i < maxLinesShown ? "shown" : "counted", messages[i]);

        if (more > 0)
        {
            messages.removeRange (maxLinesShown, more);
            messages.add ("(and " + juce::String (more) + " more)");
        }

        shownProblems = messages.joinIntoString ("\n");
        box.message = shownProblems;
        ++problemBoxesOpened;
    }

    showBox (std::move (box));
}

void QORMainController::showBox (Box box)
{
    const auto asks = box.kind == BoxKind::question || box.kind == BoxKind::connectionLost;
    auto* associated = box.kind == BoxKind::question ? static_cast<juce::Component*> (mainComponent.get()) : this;

    // A box of answers of its own is a real choice: no key answers it for the
    // musician (see QORAnswerBox), and the keyboard works it once they Tab.
    if (! box.buttons.isEmpty())
        dialog = std::make_unique<QORAnswerBox> (box.title, box.message, box.icon, associated, box.buttons);
    else
        dialog = std::make_unique<juce::AlertWindow> (box.title, box.message, box.icon, associated);

    dialog->setLookAndFeel (&lookAndFeel);


    if (box.custom != nullptr)
        dialog->addCustomComponent (box.custom);

    if (box.buttons.isEmpty() && asks)
    {
        dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else if (box.buttons.isEmpty())
    {
        dialog->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }

    juce::Logger::writeToLog ("Box: " + box.title);

    if (box.kind == BoxKind::connectionLost)
        lossBoxShownAt = juce::Time::getMillisecondCounter();

    standing = std::move (box);
    const auto shown = ++boxesShown;

    const auto done = [safeThis = juce::Component::SafePointer<QORMainController> (this), shown] (int result)
    {
        // A box closed before (replaced, or gone with its window) does nothing here.
        if (safeThis != nullptr && safeThis->boxesShown == shown && safeThis->dialog != nullptr)
            safeThis->boxClosed (result);
    };

    QORBoxPlacement::placeOver (*dialog, *associated);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (done), false);
}

void QORMainController::boxClosed (int result)
{
    const auto box = std::move (standing);
    standing = {};

    // The window goes first; the custom component survives it.
    closeDialogWindow();
    giveKeysBackToTypedValue();

    if (box.kind == BoxKind::problems)
        shownProblems.clear();

    if (result == 1 && box.onOk)
        box.onOk();

    if (box.onResult)
        box.onResult (result);

    if (box.onClose)
        box.onClose();

    if (box.kind == BoxKind::problems)
        showPendingProblems();

    showNextBox();
}

void QORMainController::giveKeysBackToTypedValue()
{
    // A value being typed when the box came (the framework keeps its label
    // modal meanwhile) takes the keys again as the box goes: the framework
    // hands the focus back to the label, which takes no keys, and the value
    // would stand half typed, never committed.
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* label = dynamic_cast<juce::Label*> (modals.getModalComponent (i)))
            if (auto* typed = label->getCurrentTextEditor(); typed != nullptr && typed->isShowing())
            {
                typed->grabKeyboardFocus();
                return;
            }
}

void QORMainController::showFailure (const juce::String& title, const juce::String& message, std::function<bool()> stillTrue)
{
    lastFailure = title + ": " + message;

    Box box;
    box.kind = BoxKind::notice;
    box.title = title;
    box.message = message;
    box.stillTrue = std::move (stillTrue);
    enqueueBox (std::move (box));
}

void QORMainController::ask (const juce::String& title, const juce::String& question, std::function<void (bool)> answer)
{
    // Answered once: OK runs before the box's close.
    auto answered = std::make_shared<bool> (false);
    runDialog (
        title, question, juce::MessageBoxIconType::QuestionIcon, nullptr, [answer, answered]
        {
            *answered = true;
            answer (true); },
        [answer, answered]
        {
            if (! *answered)
                answer (false); });
}
