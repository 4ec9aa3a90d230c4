#include "QORQuitGuard.h"

#include "model/QORFileSaving.h"
#include "model/QORPatchFile.h"

#include <utility>

namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}
} // namespace

QORQuitGuard::QORQuitGuard (QOREditor& editorCore)
    : editor (editorCore)
{
}

QORQuitGuard::~QORQuitGuard()
{
    listen (false);
    stopTimer();
    ++boxSerial;
    box.reset();
    chooser.reset();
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

    waitStart = juce::Time::getMillisecondCounterHiRes();
    progress = 0.0;
    takeProblems();
    listen (true);
    showWait();
    startTimer (50);
}

void QORQuitGuard::stopAsking()
{
    JUCE_ASSERT_MESSAGE_THREAD

    mayAskMusician = false;

    if (underWay && (asking || chooser != nullptr))
        finish (true);
}

juce::String QORQuitGuard::describeUnconfirmed() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The protocol front is replaced only on this thread.
    if (editor.protocol == nullptr)
        return {};

    return editor.protocol->getSender().describeUnconfirmedEdits();
}

bool QORQuitGuard::linkUp() const
{
    return editor.protocol != nullptr && editor.connected.load();
}

bool QORQuitGuard::anySlotHeld() const
{
    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (editor.isSlotHeld (slot))
            return true;

    return false;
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
void QORQuitGuard::timerCallback()
{
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - waitStart;
    const auto still = describeUnconfirmed();
    const auto up = linkUp();

    // An edit the link gave up leaves its queue as surely as one confirmed:
    // only a word from the link tells them apart.
    const auto told = takeProblems();

    if (told.isEmpty() && up && still.isEmpty() && ! anySlotHeld())
    {
        finish (true);
        return;
    }

    // A lost link drops its queue: what was named last is what may not have arrived.
    if (still.isNotEmpty() && still != waitingFor)
    {
        waitingFor = still;

        if (box != nullptr && ! asking)
        {
            boxMessage = waitMessage();
            box->setMessage (boxMessage);
        }
    }

    progress = juce::jlimit (0.0, 1.0, elapsed / juce::jmax (1, waitMs));

    if (told.isEmpty() && up && elapsed < waitMs)
        return;

    stopTimer();
    listen (false);

    if (mayAskMusician)
        ask (told);
    else
        finish (true);
}

void QORQuitGuard::showWait()
{
    closeBox();
    asking = false;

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
                                                                             stopTimer();
                                                                             listen (false);
                                                                             ask (takeProblems());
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
    asking = true;

    auto message = before.isNotEmpty() ? before + "\n\n" : juce::String();
    message << "The instrument has not confirmed everything sent to it; it may not hold: " << waitingFor << ".\n\n"
            << "Quit anyway, save the patches the editor holds to files first, or stay?";

    boxMessage = message;
    box = std::make_unique<juce::AlertWindow> (boxTitle, message, juce::MessageBoxIconType::WarningIcon);
    box->setLookAndFeel (&lookAndFeel);
    box->addButton ("Quit Anyway", quitAnyway);
    box->addButton ("Save Patches...", savePatches);
    box->addButton ("Stay", stay, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto serial = ++boxSerial;
    box->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (aliveToken), serial] (int result)
                                                                     {
                                                                         if (! alive.expired() && serial == boxSerial)
                                                                             answer (result); }),
                          false);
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
            ask ("Not every patch was saved: " + problem);
        else
            finish (true);
    }
    else
    {
        finish (false);
    }
}

void QORQuitGuard::chooseFolderAndSave()
{
    closeBox();

    chooser = std::make_unique<juce::FileChooser> ("Save the patches the editor holds into a folder",
                                                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, alive = std::weak_ptr<bool> (aliveToken)] (const juce::FileChooser& fc)
                          {
                              const auto folder = fc.getResult();

                              if (alive.expired() || ! underWay)
                                  return;

                              // A chooser closed without a folder: the question again.
                              if (folder == juce::File())
                                  ask();
                              else
                                  answer (savePatches, folder);
                          });
}

void QORQuitGuard::finish (bool quitting)
{
    stopTimer();
    listen (false);
    closeBox();
    asking = false;
    underWay = false;
    auto callback = std::exchange (quitCallback, nullptr);

    // The chooser may be the caller: it is let go once its callback is over.
    if (chooser != nullptr)
        juce::MessageManager::callAsync ([old = std::shared_ptr<juce::FileChooser> (std::move (chooser))] {});

    if (quitting && callback != nullptr)
        callback();
}

void QORQuitGuard::closeBox()
{
    // A box closed here calls back no more.
    ++boxSerial;
    box.reset();
}

//==============================================================================
juce::String QORQuitGuard::savePatchesTo (const juce::File& folder) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray notSaved;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return folder.getFullPathName() + " could not be made";

    int slots = QORSynth::numSlots;

    {
        const juce::ScopedLock sl (editor.lock);

        if (editor.synth != nullptr && editor.synth->model == 2)
            slots = 1;
    }

    for (int slot = 0; slot < slots; ++slot)
    {
        const auto patch = editor.getSlotPatch (slot);

        if (patch == nullptr)
            continue;

        if (editor.isSlotIncomplete (slot))
        {
            notSaved.add ("slot " + slotLetter (slot) + " holds only part of its patch");
            continue;
        }

        juce::String text, name;

        {
            const juce::ScopedLock sl (editor.lock);
            text = toCrLf (writePatchText (*patch));
            name = patch->name;
        }

        const auto file = folder.getChildFile (juce::File::createLegalFileName ("Slot " + slotLetter (slot) + " - " + name) + ".pch")
                              .getNonexistentSibling (false);

        if (const auto error = replaceFileSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8()); error.isNotEmpty())
            notSaved.add (error);
    }

    return notSaved.joinIntoString ("; ");
}
