#include "QORProtocolMessageSender.h"

#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"

namespace
{
// The identify reply's model number of the instrument that has only slot A.
constexpr int singleSlotModel = 2;

// The page reply's codes: more pages follow, or the list is complete.
constexpr int moreCodeMorePages = 5;
constexpr int moreCodeComplete = 4;

// Frames of these kinds concern no slot's patch; every other queued kind does.
// Replies whose frame names no slot: they cannot be told apart by slot.
bool replyNamesNoSlot (int replyType)
{
    return replyType == QORMessageType::iAm || replyType == QORMessageType::parameterSelectAck;
}

bool isSlotIndependent (int type)
{
    switch (type)
    {
        case QORMessageType::iAmRequest:
        case QORMessageType::synthSettingsRequest:
        case QORMessageType::patchListRequest:
        case QORMessageType::changeSynthSettings:
        case QORMessageType::selectSlot:
        case QORMessageType::loadPatch:
        case QORMessageType::saveInSynth:
        case QORMessageType::deletePatchFromMemory:
            return true;
        default:
            return false;
    }
}

template <typename Listeners, typename Call>
void callListeners (const Listeners& listeners, Call&& call)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        i = juce::jmin (i, listeners.size());
    }
}
} // namespace

//==============================================================================
QORProtocolMessageSender::QORProtocolMessageSender (QORMIDI& m, Timing t)
    : juce::Thread ("NORDMODULARMIDIPROTOCOL"), midi (m), timing (t),
      clock ([]
             { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }),
      logOutput ([] (const juce::String& line)
                 { juce::Logger::writeToLog (line); })
{
}

QORProtocolMessageSender::~QORProtocolMessageSender()
{
    stop();
}

void QORProtocolMessageSender::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void QORProtocolMessageSender::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void QORProtocolMessageSender::start()
{
    // Not the background priority: on Linux that is the idle class, which a
    // busy machine may starve for far longer than the pacing.
    startThread (juce::Thread::Priority::low);
}

void QORProtocolMessageSender::stop()
{
    signalThreadShouldExit();
    notify();
    stopThread (2000);
}

void QORProtocolMessageSender::setClock (std::function<juce::int64()> newClock)
{
    clock = std::move (newClock);
}

void QORProtocolMessageSender::setLog (std::function<void (const juce::String&)> newLog)
{
    logOutput = std::move (newLog);
}

void QORProtocolMessageSender::log (const juce::String& line) const
{
    if (logOutput)
        logOutput ("Link: " + line);
}

//==============================================================================
void QORProtocolMessageSender::enqueue (QORSendMessage::Ptr message)
{
    if (message == nullptr)
        return;

    const juce::ScopedLock sl (queueLock);
    sendQueue.push_back (std::move (message));
}

void QORProtocolMessageSender::enqueue (const std::vector<QORSendMessage::Ptr>& messages)
{
    const juce::ScopedLock sl (queueLock);

    for (auto& m : messages)
        if (m != nullptr)
            sendQueue.push_back (m);
}

int QORProtocolMessageSender::getPatchId (int slot) const
{
    const juce::ScopedLock sl (queueLock);
    return juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0;
}

bool QORProtocolMessageSender::isConnected() const
{
    const juce::ScopedLock sl (queueLock);
    return connected;
}

bool QORProtocolMessageSender::isReady() const
{
    const juce::ScopedLock sl (queueLock);
    return readyNotified;
}

int QORProtocolMessageSender::getNumQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) sendQueue.size();
}

bool QORProtocolMessageSender::hasPendingFor (int slot) const
{
    const juce::ScopedLock sl (queueLock);

    for (auto& m : sendQueue)
        if (m->getSlot() == slot)
            return true;

    return false;
}

//==============================================================================
void QORProtocolMessageSender::run()
{
    while (!threadShouldExit())
    {
        wait (getMillisecondsToNextPass());

        if (!threadShouldExit())
            processPass();
    }
}

int QORProtocolMessageSender::getMillisecondsToNextPass() const
{
    const juce::ScopedLock sl (queueLock);

    if (! connected || sendQueue.empty() || sendQueue.front()->isSent())
        return timing.passInterval;

    // Wake when the front message may be written (pacing passed), but at least
    // once a pass interval; the pass itself still decides.
    const auto due = juce::jmax (lastWrite, lastReply) + timing.pacing + 1;
    return (int) juce::jlimit<juce::int64> (1, timing.passInterval, due - clock());
}

void QORProtocolMessageSender::processPass()
{
    std::vector<int> frame;
    auto linkLost = false;
    auto becameReady = false;

    {
        const juce::ScopedLock sl (queueLock);
        const auto now = clock();

        if (startTime < 0)
        {
            // The first handshake leaves one handshake interval after the start.
            startTime = now;
            lastWrite = lastReply = lastTraffic = now;
        }

        const auto sinceWriteOrReply = now - juce::jmax (lastWrite, lastReply);
        QORSendMessage::Ptr toWrite;

        if (!connected)
        {
            if (sinceWriteOrReply > timing.handshakeInterval)
            {
                // Whatever was queued for an instrument that does not answer is dropped.
                sendQueue.clear();
                sendQueue.push_back (new QORIAmRequestMessage());
                toWrite = sendQueue.front();
            }
        }
        else if (!sendQueue.empty() && sendQueue.front()->isSent())
        {
            auto front = sendQueue.front();

            if (!front->isAwaitingReply())
            {
                popFront();
            }
            else if (now - sentTime > timing.replyTimeout)
            {
                const bool isPage = front->getType() == QORMessageType::patchListRequest;

                if (isPage && pageRetries < maxPageRetries)
                {
                    // A page of names lost on the way is asked for again: without it
                    // the list never ends and the link is never ready.
                    ++pageRetries;
                    front->markUnsent();
                    log ("no page of patch names within " + juce::String (timing.replyTimeout) + " ms; asked again");
                }
                else
                {
                    log ("no reply to a message of type " + juce::String (front->getType()) + " within "
                         + juce::String (timing.replyTimeout) + " ms; dropped");
                    sendQueue.pop_front();

                    if (isPage)
                    {
                        log ("the rest of the patch names could not be read");
                        patchListComplete = true;
                    }

                    // The rest of an upload whose packet went astray would only
                    // continue a broken transfer.
                    if (front->getType() == QORMessageType::patch)
                        dropUploadPackets (front->getSlot());
                }

                if (++timeoutsInARow >= timing.timeoutsForLinkLoss)
                {
                    log ("the instrument stopped answering; the link is lost");
                    connected = false;
                    patchListComplete = false;
                    pageRetries = 0;
                    readyNotified = false;
                    timeoutsInARow = 0;
                    sendQueue.clear();
                    linkLost = true;
                }
            }
        }
        else if (sinceWriteOrReply > timing.pacing)
        {
            if (!sendQueue.empty())
                toWrite = sendQueue.front();
            else if (patchListComplete && !readyNotified)
                readyNotified = becameReady = true;
            else if (now - juce::jmax (lastTraffic, lastWrite) > timing.keepAlive)
                sendQueue.push_back (new QORIAmRequestMessage());
        }

        if (toWrite != nullptr)
        {
            const auto slot = toWrite->getSlot();
            toWrite->setPatchId (juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0);
            toWrite->markSent();
            sentTime = now;
            frame.assign (toWrite->getBytes(), toWrite->getBytes() + toWrite->getLength());

            if (!toWrite->isAwaitingReply())
                popFront();
        }
    }

    if (!frame.empty())
    {
        // Written outside the queue lock; a frame the transport refuses is logged there.
        midi.sendSysEx (frame.data(), (int) frame.size());

        const juce::ScopedLock sl (queueLock);
        lastWrite = clock();
    }

    if (linkLost)
        callListeners (listeners, [] (Listener& l)
                       { l.connectionStateChanged (false); });

    if (becameReady)
        callListeners (listeners, [] (Listener& l)
                       { l.protocolReady(); });
}

//==============================================================================
bool QORProtocolMessageSender::frontAwaits (int replyType, int slot) const
{
    if (sendQueue.empty())
        return false;

    // A reply for another slot (a report crossing a request) releases nothing.
    const auto& front = sendQueue.front();
    return front->isSent() && front->isAwaitingReply() && front->getReplyType() == replyType
        && (isSlotIndependent (front->getType()) || replyNamesNoSlot (replyType) || front->getSlot() == slot);
}

void QORProtocolMessageSender::popFront()
{
    if (!sendQueue.empty())
        sendQueue.pop_front();
}

void QORProtocolMessageSender::noteReport()
{
    const juce::ScopedLock sl (queueLock);
    lastTraffic = clock();
}

void QORProtocolMessageSender::handleReply (QORReceiveMessage* message)
{
    if (message == nullptr)
        return;

    auto connectModel = -1;

    {
        const juce::ScopedLock sl (queueLock);
        lastReply = lastTraffic = clock();

        const auto type = message->getType();
        auto released = false;

        switch (type)
        {
            case QORMessageType::iAm:
                if (frontAwaits (type, message->getSlot()) && sendQueue.front()->getType() == QORMessageType::iAmRequest)
                {
                    released = true;

                    if (!connected)
                    {
                        connected = true;
                        connectModel = static_cast<QORIAmMessage*> (message)->model;
                    }
                }
                break;

            case QORMessageType::patchAck:
                if (frontAwaits (type, message->getSlot()))
                {
                    const auto& front = sendQueue.front();
                    const auto frontType = front->getType();

                    if ((frontType == QORMessageType::patchRequest || frontType == QORMessageType::patch)
                        && front->getSlot() == message->getSlot() && juce::isPositiveAndBelow (message->getSlot(), 4))
                        patchIds[(size_t) message->getSlot()] = message->getPatchId();

                    released = true;
                }
                break;

            case QORMessageType::patchList:
                // Only the answer to our own page request moves the paging on: the
                // answer to a store, which is written outside the queue, does not.
                if (frontAwaits (type, message->getSlot()) && sendQueue.front()->getType() == QORMessageType::patchListRequest)
                {
                    const auto* page = static_cast<QORPatchListMessage*> (message);

                    pageRetries = 0;

                    if (page->moreCode == moreCodeMorePages)
                    {
                        appendPageRequest (page->nextBank, page->nextPosition);
                    }
                    else
                    {
                        if (page->moreCode != moreCodeComplete)
                            log ("a page of patch names with more-code " + juce::String (page->moreCode) + " ends the list");

                        patchListComplete = true;
                    }

                    released = true;
                }
                break;

            case QORMessageType::newPatchInSlot:
            {
                const auto slot = message->getSlot();
                released = frontAwaits (type, message->getSlot());

                if (juce::isPositiveAndBelow (slot, 4))
                {
                    // The slot holds another patch now: what was queued for the old one
                    // and not yet sent is dropped, and the new one is read.
                    patchIds[(size_t) slot] = message->getPatchId();
                    dropUnsentForSlot (slot);

                    if (connected)
                        requestPatch (slot, message->getPatchId());
                }
                break;
            }

            default:
                released = frontAwaits (type, message->getSlot());
                break;
        }

        if (released)
        {
            popFront();
            timeoutsInARow = 0;
        }
        else if (type != QORMessageType::iAm && type != QORMessageType::newPatchInSlot)
        {
            log ("a reply of type " + juce::String (type) + " that no sent message awaits; ignored");
        }
    }

    if (connectModel >= 0)
        connect (connectModel);

    // The next message may leave as soon as the pacing allows, not at the next
    // whole pass: the thread works out its wait again.
    notify();
}

void QORProtocolMessageSender::connect (int model)
{
    callListeners (listeners, [] (Listener& l)
                   { l.connectionStateChanged (true); });

    const juce::ScopedLock sl (queueLock);
    sendQueue.push_back (new QORSynthSettingsRequestMessage());
    const auto slots = model == singleSlotModel ? 1 : 4;

    for (int slot = 0; slot < slots; ++slot)
        requestPatch (slot, 0);

    appendPageRequest (0, 0);
}

void QORProtocolMessageSender::appendPageRequest (int bank, int position)
{
    auto* request = new QORPatchListRequestMessage();
    QORSendMessage::Ptr owner (request);
    request->setBank (bank);
    request->setPosition (position);
    sendQueue.push_back (owner);
}

void QORProtocolMessageSender::dropUnsentForSlot (int slot)
{
    // An upload whose first packet is out is finished, not cut apart: the
    // instrument would otherwise be left inside an unfinished transfer.
    auto keepFrom = sendQueue.begin();

    if (! sendQueue.empty() && sendQueue.front()->isSent() && sendQueue.front()->getType() == QORMessageType::patch)
        while (keepFrom != sendQueue.end() && (*keepFrom)->getType() == QORMessageType::patch && (*keepFrom)->getSlot() == slot)
            ++keepFrom;

    sendQueue.erase (std::remove_if (keepFrom, sendQueue.end(),
                                     [slot] (const QORSendMessage::Ptr& m)
                                     { return !m->isSent() && !isSlotIndependent (m->getType()) && m->getSlot() == slot; }),
                     sendQueue.end());
}

void QORProtocolMessageSender::dropUploadPackets (int slot)
{
    while (! sendQueue.empty() && ! sendQueue.front()->isSent()
           && sendQueue.front()->getType() == QORMessageType::patch && sendQueue.front()->getSlot() == slot)
        sendQueue.pop_front();
}

void QORProtocolMessageSender::requestPatch (int slot, int patchId)
{
    auto add = [this, slot, patchId] (QORSendMessage* request, int location, bool stampPatchId)
    {
        QORSendMessage::Ptr owner (request);
        request->setSlot (slot);

        if (location >= 0)
            request->setLocation (location);

        if (stampPatchId)
            request->setPatchId (patchId);

        sendQueue.push_back (owner);
    };

    constexpr int poly = 1, common = 0, none = -1;

    add (new QORPatchRequestMessage(), none, false);
    add (new QORHeaderRequestMessage(), none, true);
    add (new QORModuleDumpRequestMessage(), poly, true);
    add (new QORModuleDumpRequestMessage(), common, true);
    add (new QORCableDumpRequestMessage(), poly, true);
    add (new QORCableDumpRequestMessage(), common, true);
    add (new QORParameterDumpRequestMessage(), poly, true);
    add (new QORParameterDumpRequestMessage(), common, true);
    add (new QORMorphMapDumpRequestMessage(), none, true);
    add (new QORKnobMapDumpRequestMessage(), none, true);
    add (new QORControlMapDumpRequestMessage(), none, true);
    add (new QORCustomDumpRequestMessage(), poly, true);
    add (new QORCustomDumpRequestMessage(), common, true);
    add (new QORModuleNameDumpRequestMessage(), poly, true);
    add (new QORModuleNameDumpRequestMessage(), common, true);
    add (new QORNoteDumpRequestMessage(), none, true);
    add (new QORParseIsFinishRequestMessage(), none, true);
    add (new QORSelectedParameterRequestMessage(), none, true);
}
