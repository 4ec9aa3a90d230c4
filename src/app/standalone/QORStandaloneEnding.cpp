#include "QORStandaloneApplication.h"

#include "standalone/QORQuitThreadWait.h"
#include "standalone/QORThreadStopWatch.h"

#include <cstdlib>
#include <iostream>

/*  The program's last steps: the wait for the link's thread at the end of a
    quit, and the end when a thread does not stop (see QORStandaloneApplication.h).
*/
static_assert (QORStandaloneApplication::threadNotStoppedStatus == QORThreadStopWatch::threadNotStoppedStatus);

void QORStandaloneApplication::quitOnceTheLinkEnded()
{
    if (threadWait != nullptr)
        return;

    // Looked up at each look: nothing of the window is held across the wait.
    QORQuitThreadWait::Thread link;
    link.ask = [this]
    {
        if (auto* core = getEditorCore(); core != nullptr && core->protocol != nullptr)
            core->protocol->getSender().askToStop();
    };
    link.hasEnded = [this]
    {
        auto* core = getEditorCore();
        return core == nullptr || core->protocol == nullptr || core->protocol->getSender().isStopped();
    };

    threadWait = std::make_unique<QORQuitThreadWait> (
        std::move (link), []
        { juce::JUCEApplicationBase::quit(); },
        [this]
        { threadStopWatch->end ("the link's thread"); });
}

void QORStandaloneApplication::threadNotStopped (const juce::String& what)
{
    std::cerr << "Quit: " << what << " did not stop within the while it was given; the program ends without it" << std::endl;

    // Kept where everything else is, on the message thread, unless that is
    // the one that waits, or it does not come (it may wait for the very
    // thread, or for a lock that thread holds): then here.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating(); messages != nullptr && ! messages->isThisTheMessageThread())
    {
        auto kept = std::make_shared<juce::WaitableEvent> (true);
        juce::MessageManager::callAsync ([this, kept]
                                         {
                                             keepBeforeTheEnd();
                                             kept->signal(); });

        if (kept->wait (messageThreadKeepMs))
            return;
    }

    keepBeforeTheEnd();
}

void QORStandaloneApplication::keepBeforeTheEnd()
{
    // Once, whichever thread gets here first.
    if (keptBeforeTheEnd.exchange (true))
        return;

    // In a quit, everything was kept and saved before its threads were
    // stopped. Any other time what the instrument may lack is kept here,
    // unless the thread left standing holds the editor core.
    if (shuttingDown.load() || quitFinishing || mainWindow == nullptr)
        return;

    if (auto* core = getEditorCore(); core != nullptr && core->lock.tryEnter())
    {
        core->lock.exit();
        keepUnconfirmedPatches ("a thread that did not stop");
        saveState();
    }
}
