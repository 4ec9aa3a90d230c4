#include "QORProtocolMessageSender.h"

#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"

namespace
{
// Replies whose frame names no slot: they cannot be told apart by slot.
bool replyNamesNoSlot (int replyType)
{
    return replyType == QORMessageType::iAm || replyType == QORMessageType::parameterSelectAck;
}

juce::String bytesOf (const QORSendMessage& m)
{
    return juce::String (m.getLength()) + " bytes";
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
    listeners.add (listener);
}

void QORProtocolMessageSender::removeListener (Listener* listener)
{
    listeners.remove (listener);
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

    {
        const juce::ScopedLock sl (queueLock);
        sendQueue.push_back (std::move (message));
    }

    notify();
}

void QORProtocolMessageSender::enqueue (const std::vector<QORSendMessage::Ptr>& messages)
{
    {
        const juce::ScopedLock sl (queueLock);

        for (auto& m : messages)
            if (m != nullptr)
                sendQueue.push_back (m);
    }

    notify();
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
    while (! threadShouldExit())
    {
        wait (getMillisecondsToNextPass());

        if (! threadShouldExit())
            processPass();
    }
}

int QORProtocolMessageSender::getMillisecondsToNextPass() const
{
    const juce::ScopedLock sl (queueLock);

    if (startTime < 0)
        return timing.passInterval;

    // Asleep until the next thing a pass would do falls due, not polling: what
    // can make it due sooner (a message queued, a reply, a refusal) wakes the
    // thread. Each time is one past its interval, as the pass tests "more than".
    const auto sinceWriteOrReply = juce::jmax (lastWrite, lastReply);
    const auto paced = sinceWriteOrReply + timing.pacing + 1;
    juce::int64 due = 0;

    if (! connected)
        due = sinceWriteOrReply + timing.handshakeInterval + 1;
    else if (! sendQueue.empty())
        due = ! sendQueue.front()->isSent()          ? paced
              : sendQueue.front()->isAwaitingReply() ? sentTime + timing.replyTimeout + 1
                                                     : 0;
    else if (patchListComplete && ! readyNotified)
        due = paced;
    else
        due = juce::jmax (paced, juce::jmax (lastTraffic, lastWrite) + timing.keepAlive + 1);

    const auto longest = juce::jmax (timing.passInterval, timing.keepAlive, timing.handshakeInterval, timing.replyTimeout);
    return (int) juce::jlimit<juce::int64> (1, longest, due - clock());
}

void QORProtocolMessageSender::processPass()
{
    std::vector<int> frame;
    QORSendMessage::Ptr written;
    auto linkLost = false;
    auto becameReady = false;
    Reports reports;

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

        if (! connected)
        {
            if (sinceWriteOrReply > timing.handshakeInterval)
            {
                // Whatever was queued for an instrument that does not answer is dropped.
                dropQueue ("at a handshake while the instrument does not answer");
                sendQueue.push_back (new QORIAmRequestMessage());
                toWrite = sendQueue.front();
            }
        }
        else if (! sendQueue.empty() && sendQueue.front()->isSent())
        {
            if (! sendQueue.front()->isAwaitingReply())
            {
                popFront (reports);
            }
            else if (now - sentTime > timing.replyTimeout)
            {
                giveUpFront ("no reply within " + juce::String (timing.replyTimeout) + " ms", reports);

                if (++timeoutsInARow >= timing.timeoutsForLinkLoss)
                {
                    log ("the instrument stopped answering; the link is lost");
                    loseLink();
                    linkLost = true;
                }
            }
        }
        else if (sinceWriteOrReply > timing.pacing)
        {
            if (! sendQueue.empty())
                toWrite = sendQueue.front();
            else if (patchListComplete && ! readyNotified)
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
            written = toWrite;

            if (! toWrite->isAwaitingReply())
                popFront (reports);
        }
    }

    if (! frame.empty())
    {
        // Written outside the queue lock.
        const auto accepted = midi.sendSysEx (frame.data(), (int) frame.size());

        const juce::ScopedLock sl (queueLock);

        // The pacing counts from the attempt, so that a refused handshake is
        // not tried again at every pass.
        lastWrite = clock();

        if (! accepted)
        {
            log ("the transport refused to write " + describeMessage (*written) + " (" + bytesOf (*written) + ")");

            // Not sent: its reply cannot come, so it is given up now rather than
            // after the time-out, and counts towards link loss as one.
            if (! sendQueue.empty() && sendQueue.front() == written && written->isSent())
            {
                giveUpFront ("the transport refused to write it", reports);

                if (connected && ++timeoutsInARow >= timing.timeoutsForLinkLoss)
                {
                    log ("the transport refuses every write; the link is lost");
                    loseLink();
                    linkLost = true;
                }
            }
        }
    }

    report (reports);

    if (linkLost)
        listeners.call ([] (Listener& l)
                        { l.connectionStateChanged (false); });

    if (becameReady)
        listeners.call ([] (Listener& l)
                        { l.protocolReady(); });
}

void QORProtocolMessageSender::giveUpFront (const juce::String& why, Reports& reports)
{
    if (sendQueue.empty())
        return;

    auto front = sendQueue.front();
    const bool isPage = front->getType() == QORMessageType::patchListRequest;

    if (isPage && pageRetries < maxPageRetries)
    {
        // A page of names lost on the way is asked for again: without it
        // the list never ends and the link is never ready.
        ++pageRetries;
        front->markUnsent();
        log ("gave up waiting for a page of patch names (" + why + "); asked again");
        return;
    }

    log ("gave up " + describeMessage (*front) + " (" + why + "); dropped");
    slotReads.noteMissing (*front, why);
    popFront (reports);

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

void QORProtocolMessageSender::dropQueue (const juce::String& when)
{
    std::vector<QORSendMessage::Ptr> dropped (sendQueue.begin(), sendQueue.end());
    const auto lost = describeMessages (dropped);

    if (lost.isNotEmpty())
        log ("dropped " + when + ": " + lost);

    sendQueue.clear();
    slotReads.reset();
}

void QORProtocolMessageSender::loseLink()
{
    connected = false;
    patchListComplete = false;
    pageRetries = 0;
    readyNotified = false;
    timeoutsInARow = 0;
    dropQueue ("when the link was lost");
}

void QORProtocolMessageSender::report (const Reports& reports)
{
    for (auto& r : reports)
    {
        log ("the read of slot " + juce::String (r.slot) + " is incomplete: " + r.what);
        listeners.call ([&r] (Listener& l)
                        { l.slotReadIncomplete (r.slot, r.what); });
    }
}

//==============================================================================
bool QORProtocolMessageSender::frontAwaits (int replyType, int slot) const
{
    if (sendQueue.empty())
        return false;

    // A reply for another slot (a report crossing a request) releases nothing.
    const auto& front = sendQueue.front();
    return front->isSent() && front->isAwaitingReply() && front->getReplyType() == replyType
           && (concernsNoSlot (front->getType()) || replyNamesNoSlot (replyType) || front->getSlot() == slot);
}

void QORProtocolMessageSender::popFront (Reports& reports)
{
    if (sendQueue.empty())
        return;

    const auto front = sendQueue.front();
    sendQueue.pop_front();
    slotReads.retire (*front, reports);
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
    Reports reports;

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

                    if (! connected)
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
                    handlePage (*message);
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
            popFront (reports);
            timeoutsInARow = 0;
        }
        else if (type != QORMessageType::iAm && type != QORMessageType::newPatchInSlot)
        {
            log ("a reply of type " + juce::String (type) + " that no sent message awaits; ignored");
        }
    }

    report (reports);

    if (connectModel >= 0)
        connect (connectModel);

    // The next message may leave as soon as the pacing allows, not at the next
    // whole pass: the thread works out its wait again.
    notify();
}

void QORProtocolMessageSender::handleRefusedReply (int replyType, int slot, const juce::String& reason)
{
    Reports reports;

    {
        const juce::ScopedLock sl (queueLock);
        lastReply = lastTraffic = clock();

        // The instrument did answer: the refusal ends the wait but is no time-out.
        if (! frontAwaits (replyType, slot))
            return;

        giveUpFront ("its reply was refused: " + reason, reports);
    }

    report (reports);
    notify();
}
