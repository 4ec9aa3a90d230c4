#include "QORProtocolMessageSender.h"

#include <algorithm>

#include "QOREditMessages.h"
#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"
#include "QORThreadStop.h"

namespace
{
// An upload packet's command byte says whether it ends its transfer.
bool isLastPacket (const QORSendMessage& m)
{
    return m.getLength() > 2 && (m.getBytes()[2] & 8) != 0;
}

// Upload packets keep their section count where other patch frames carry the patch id.
bool isUploadPacket (const QORSendMessage& m)
{
    const auto* packet = dynamic_cast<const QORPatchMessage*> (&m);
    return packet != nullptr && ! packet->getWritesPatchId();
}

juce::String bytesOf (const QORSendMessage& m)
{
    return juce::String (m.getLength()) + " bytes";
}

// What a value or a morph range of the slot must not overtake: anything for
// the slot's patch (an upload, an edit, a read, a store of it, a load into
// it). Requests for the instrument as a whole (names, settings, the
// handshake, a slot selection, a delete in memory) change nothing a value
// acts on.
bool holdsBack (const QORSendMessage& m, int slot)
{
    switch (m.getType())
    {
        case QORMessageType::iAmRequest:
        case QORMessageType::synthSettingsRequest:
        case QORMessageType::patchListRequest:
        case QORMessageType::changeSynthSettings:
        case QORMessageType::selectSlot:
        case QORMessageType::deletePatchFromMemory:
            return false;
        default:
            return m.getSlot() == slot;
    }
}

// A frame with no reply of its own (a value, a morph range) waits for no
// answer: it may leave between the queue's request and its reply.
bool mayPass (const QORSendMessage& m)
{
    return ! m.isSent() && ! m.isAwaitingReply();
}
} // namespace

//==============================================================================
QORProtocolMessageSender::QORProtocolMessageSender (QORMIDI& m, Timing t)
    : juce::Thread ("NORDMODULARMIDIPROTOCOL"), midi (m), timing (t),
      clock ([]
             { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }),
      logLimiter ([] (const juce::String& line)
                  { juce::Logger::writeToLog (line); }),
      connectSequence ([this] (const juce::String& line)
                       { log (line); }),
      unconfirmed ([this] (const juce::String& line)
                   { log (line); })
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

void QORProtocolMessageSender::askToStop()
{
    QORThreadStop::ask (*this, [this]
                        { notify(); });
}

bool QORProtocolMessageSender::isStopped() const
{
    return ! isThreadRunning();
}

void QORProtocolMessageSender::stop()
{
    // Woken, it ends after the pass it may be in, within milliseconds when it
    // can run; a loaded machine may keep it from running for seconds, and a
    // write may stand longer. It is never killed (see QORThreadStop).
    QORThreadStop::stop (*this, [this]
                         { notify(); });
}

void QORProtocolMessageSender::setClock (std::function<juce::int64()> newClock)
{
    clock = std::move (newClock);
}

void QORProtocolMessageSender::setHoldBeforeWrite (std::function<void (const QORSendMessage&)> hold)
{
    // The thread calls it under the write lock.
    const juce::ScopedLock wl (writeLock);
    holdBeforeWrite = std::move (hold);
}

void QORProtocolMessageSender::setHoldAtPass (std::function<void()> hold)
{
    const juce::ScopedLock wl (writeLock);
    holdAtPass = std::move (hold);
}

void QORProtocolMessageSender::setLog (std::function<void (const juce::String&)> newLog)
{
    logLimiter.setSink (std::move (newLog));
}

void QORProtocolMessageSender::log (const juce::String& line) const
{
    logLimiter.write ("Link: " + line);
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

void QORProtocolMessageSender::enqueueValue (QORSendMessage::Ptr message)
{
    auto* value = dynamic_cast<QORSetParameterValueMessage*> (message.get());

    if (value == nullptr)
        return enqueue (std::move (message));

    {
        const juce::ScopedLock sl (queueLock);

        // Only what the value may pass anyway (frames of other slots, values of
        // its own) stands between a waiting value and the back: a structural
        // edit between them (a module deleted and added again) keeps the order whole.
        for (auto it = sendQueue.rbegin(); it != sendQueue.rend() && ! (*it)->isSent(); ++it)
        {
            if (! holdsBack (**it, value->getSlot()))
                continue;

            auto* waiting = dynamic_cast<QORSetParameterValueMessage*> (it->get());

            if (waiting == nullptr)
                break;

            if (waiting->getLocation() == value->getLocation() && waiting->getModule() == value->getModule()
                && waiting->getParameter() == value->getParameter())
            {
                waiting->setValue (value->getValue());
                return;
            }
        }

        sendQueue.push_back (std::move (message));
    }

    // It leaves at the next pass, past what it may pass.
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

int QORProtocolMessageSender::getPatchListReadUpTo() const
{
    const juce::ScopedLock sl (queueLock);
    return connectSequence.getListReadUpTo();
}

int QORProtocolMessageSender::getNumQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) (sendQueue.size() + passing.size()) + (leftUnwritten != nullptr ? 1 : 0) + (passingBeingWritten != nullptr ? 1 : 0);
}

template <typename Picks>
bool QORProtocolMessageSender::anyPending (Picks picks) const
{
    const juce::ScopedLock sl (queueLock);
    auto picked = [&picks] (const QORSendMessage::Ptr& m)
    { return m != nullptr && picks (*m); };

    return picked (leftUnwritten) || picked (passingBeingWritten) || std::any_of (passing.begin(), passing.end(), picked)
           || std::any_of (sendQueue.begin(), sendQueue.end(), picked);
}

bool QORProtocolMessageSender::hasPendingFor (int slot) const
{
    return anyPending ([slot] (const QORSendMessage& m)
                       { return m.getSlot() == slot; });
}

bool QORProtocolMessageSender::hasEditAwaitingReplyFor (int slot) const
{
    // A frame's slot is A unless set: the link's own requests (the handshake,
    // the keep-alive, the settings, the pages of names) and the memory's carry
    // it without being an edit of slot A's patch, and the notes asked for
    // change nothing in it.
    return anyPending ([slot] (const QORSendMessage& m)
                       { return m.getSlot() == slot && ! concernsNoSlot (m.getType()) && m.getType() != QORMessageType::noteDumpRequest
                                && ! QORUnconfirmedWrites::isReplyLess (m); });
}

bool QORProtocolMessageSender::hasValueWaitingFor (int slot) const
{
    return anyPending ([slot] (const QORSendMessage& m)
                       { return m.getSlot() == slot && QORUnconfirmedWrites::isReplyLess (m) && ! m.isSent(); });
}

bool QORProtocolMessageSender::hasUploadPendingFor (int slot) const
{
    auto isUploadTo = [slot] (const QORSendMessage& m)
    { return isUploadPacket (m) && m.getSlot() == slot; };

    if (anyPending (isUploadTo))
        return true;

    const juce::ScopedLock sl (queueLock);
    return std::any_of (uploadToFinish.begin(), uploadToFinish.end(), [&isUploadTo] (const QORSendMessage::Ptr& m)
                        { return isUploadTo (*m); });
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
    // Replies nothing waited for hold a write back only up to an allowance.
    const auto sinceWriteOrReply = replies.pacingStart (lastWrite);
    const auto paced = sinceWriteOrReply + timing.pacing + 1;
    juce::int64 due = 0;

    if (! connected)
        due = sinceWriteOrReply + timing.handshakeInterval + 1;
    else if (! sendQueue.empty())
        due = ! sendQueue.front()->isSent()          ? paced
              : sendQueue.front()->isAwaitingReply() ? juce::jmax (sentTime + timing.replyTimeout + 1,
                                                                   replyMayBeHeldUp (clock()) ? clock() + timing.passInterval : 0)
                                                     : 0;
    else if (connectSequence.isListComplete() && ! readyNotified)
        due = paced;
    else
        due = juce::jmax (paced, juce::jmax (lastTraffic, lastWrite) + timing.keepAlive + 1);

    // A frame being handed on may be a reply the next write must leave its
    // pacing after: the thread is woken when it has been handed on.
    if (connected && receiving > 0)
        due = juce::jmax (due, clock() + timing.passInterval);

    // A value waits for nothing but the frame being written.
    if (connected && hasPassingDue())
        due = 0;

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

    // The decision to write and the write are one step for the instrument's
    // stream: no frame written at once comes between them, and its answer
    // cannot arrive between a pacing that allowed the write and the write.
    // Let go before the listeners are called: they may wait for a lock under
    // which a frame is written at once.
    {
        const juce::ScopedLock wl (writeLock);

        if (holdAtPass != nullptr)
            holdAtPass();

        {
            const juce::ScopedLock sl (queueLock);
            const auto now = clock();

            if (startTime < 0)
            {
                // The first handshake leaves one handshake interval after the start.
                startTime = now;
                lastWrite = lastTraffic = now;
                replies.start (now);
            }

            const auto sinceWriteOrReply = now - replies.pacingStart (lastWrite);
            const auto frontWritten = connected && ! sendQueue.empty() && sendQueue.front()->isSent();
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
            else if (frontWritten)
            {
                if (! sendQueue.front()->isAwaitingReply())
                {
                    popFront (reports);
                }
                else if (now - sentTime > timing.replyTimeout && ! replyMayBeHeldUp (now))
                {
                    const auto givenUp = sendQueue.front();
                    giveUpFront ("no reply within " + juce::String (timing.replyTimeout) + " ms", reports);

                    if (++timeoutsInARow >= timing.timeoutsForLinkLoss)
                    {
                        log ("the instrument stopped answering; the link is lost");
                        loseLink();
                        linkLost = true;
                    }
                    else
                    {
                        // What was written since the last reply goes again; the musician hears of the rest.
                        if (const auto notAgain = unconfirmed.writeAgain (sendQueue, patchIds, givenUp.get(), sentStamp); notAgain.isNotEmpty())
                            addNamed (droppedEdits, notAgain);
                    }
                }
            }

            // Taken only once a time-out has put back what the instrument may
            // have missed, ahead of everything not yet written: the values
            // turned since then leave after those, so that per parameter the
            // newest is the last the instrument gets.
            if (connected)
                takePassing();

            if (connected && ! frontWritten && sinceWriteOrReply > timing.pacing && receiving == 0)
            {
                if (! sendQueue.empty())
                    toWrite = sendQueue.front();
                else if (connectSequence.isListComplete() && ! readyNotified)
                    readyNotified = becameReady = true;
                else if (now - juce::jmax (lastTraffic, lastWrite) > timing.keepAlive)
                    sendQueue.push_back (new QORIAmRequestMessage());
            }

            if (toWrite != nullptr)
            {
                const auto slot = toWrite->getSlot();
                toWrite->setPatchId (juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0);
                replies.notePatchFrameWritten (*toWrite, toWrite->getPatchId());
                toWrite->markSent();
                sentTime = now;
                sentStamp = unconfirmed.countWrite();

                if (toWrite->getType() == QORMessageType::patch)
                {
                    // The first packet of a transfer opens it; the instrument has
                    // answered none of it yet.
                    uploadAnswered = uploadAnswered && openUpload >= 0;
                    openUpload = isLastPacket (*toWrite) ? -1 : slot;
                    finishingUpload = finishingUpload && openUpload >= 0;
                }

                if (! toWrite->isAwaitingReply())
                    unconfirmed.note (toWrite, sentStamp);

                connectSequence.noteMemoryWrite (toWrite);

                frame.assign (toWrite->getBytes(), toWrite->getBytes() + toWrite->getLength());
                written = toWrite;

                if (! toWrite->isAwaitingReply())
                {
                    popFront (reports);
                    leftUnwritten = toWrite;
                }
            }
        }

        writePassing();

        if (! frame.empty())
        {
            if (holdBeforeWrite != nullptr)
                holdBeforeWrite (*written);

            // Written outside the queue lock, once the pacing allows it now.
            waitForPacing();

            const auto accepted = midi.sendSysEx (frame.data(), (int) frame.size());

            const juce::ScopedLock sl (queueLock);
            leftUnwritten = nullptr;

            // The pacing counts from the attempt, so that a refused handshake is
            // not tried again at every pass; the reply time-out counts from the write.
            lastWrite = clock();

            if (! sendQueue.empty() && sendQueue.front() == written)
                sentTime = lastWrite;

            // A handshake refused while no instrument is linked is logged once, not
            // at every attempt: an instance opened with no instrument would
            // otherwise fill the log for as long as it is open.
            const auto quiet = ! accepted && ! connected && std::exchange (toldHandshakeRefused, true);
            toldHandshakeRefused = toldHandshakeRefused && ! accepted;

            if (! accepted)
            {
                if (! quiet)
                    log ("the transport refused to write " + describeMessage (*written) + " (" + bytesOf (*written) + ")");

                // A value or a morph range left the queue when it was written: it
                // did not arrive, and the musician hears of it like of an edit given up.
                if (! written->isAwaitingReply())
                {
                    unconfirmed.forget (written);
                    addNamed (droppedEdits, describeEdit (*written));
                }

                // Not sent: its reply cannot come, so it is given up now rather than
                // after the time-out, and counts towards link loss as one.
                if (! sendQueue.empty() && sendQueue.front() == written && written->isSent())
                {
                    if (quiet)
                        popFront (reports);
                    else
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
    }

    report (reports);

    if (linkLost)
        listeners.call ([] (Listener& l)
                        { l.connectionStateChanged (false); });

    tellMusician();

    if (becameReady)
        listeners.call ([] (Listener& l)
                        { l.protocolReady(); });
}

void QORProtocolMessageSender::giveUpFront (const juce::String& why, Reports& reports)
{
    if (sendQueue.empty())
        return;

    auto front = sendQueue.front();

    // A page, the settings and the first request of a slot read (it gives the
    // slot's patch id) are asked for again once before they are given up.
    const bool readsPatchId = front->getType() == QORMessageType::patchRequest && slotReads.isPartOfRead (*front);

    if (connectSequence.askAgain (*front, readsPatchId, why))
        return;

    log ("gave up " + describeMessage (*front) + " (" + why + "); dropped");

    slotReads.noteMissing (*front, why);

    // An edit whose acknowledgement never came may not have arrived: the
    // musician hears of it (a patch frame is read back instead, below).
    const auto isUpload = isUploadPacket (*front);
    const auto isEdit = ! isUpload && ! isLinkRequest (*front);

    if (isEdit && ! front->isFailureToldByAsker())
        addNamed (droppedEdits, describeEdit (*front));

    // Without the answer to a read's first request the slot's patch id is not
    // known (a load whose report was lost changed it): the rest of the read
    // would ask with an id the instrument may no longer hold. The read ends
    // here and starts again from its first request.
    if (readsPatchId)
        abandonRead (*front, reports);

    popFront (reports);

    // A load whose report was lost has most likely put another patch into the
    // slot: the edits queued behind it were made for the old one and would
    // change the new one, under the old patch id.
    if (isEdit && front->getType() == QORMessageType::loadPatch)
        dropUnsentForSlot (front->getSlot(), true);

    // It may or may not have reached the instrument: the slot is read back,
    // so that the model holds what the instrument holds. A load from memory
    // names the slot it loads into.
    if (const auto slot = front->getSlot(); isEdit && (! concernsNoSlot (front->getType()) || front->getType() == QORMessageType::loadPatch)
                                            && juce::isPositiveAndBelow (slot, 4))
    {
        if (! slotReads.isReading (slot))
            requestPatch (slot, patchIds[(size_t) slot]);

        reports.push_back ({ slot, why, false, true });
    }

    // A page of names given up for good ends the list, unless it only asked
    // again for a place.
    connectSequence.giveUp (front);

    // A patch frame not acknowledged may or may not have reached the
    // instrument: the rest of its transfer still goes (a transfer left open
    // would refuse the next one), and the slot is read back after it, so that
    // the model and the patch id follow what the instrument holds.
    if (isUpload && juce::isPositiveAndBelow (front->getSlot(), 4))
    {
        const auto slot = front->getSlot();

        if (! slotReads.isReading (slot))
            requestPatch (slot, patchIds[(size_t) slot]);

        reports.push_back ({ slot, why, true });
    }
}

void QORProtocolMessageSender::dropQueue (const juce::String& when)
{
    std::vector<QORSendMessage::Ptr> dropped (passing.begin(), passing.end());
    dropped.insert (dropped.end(), sendQueue.begin(), sendQueue.end());
    const auto lost = describeMessages (dropped);

    if (lost.isNotEmpty())
        log ("dropped " + when + ": " + lost);

    if (const auto edits = describeEdits(); edits.isNotEmpty())
        addNamed (droppedEdits, edits);

    sendQueue.clear();
    passing.clear();
    slotReads.reset();
}

void QORProtocolMessageSender::loseLink()
{
    // The rest of an upload the instrument has begun to take waits for the
    // link to come back, unless it is that rest that could not be finished.
    // An upload the instrument answered none of, since its first packet, went
    // to an instrument that had stopped answering: it did not take that
    // packet, and the rest would reach it as packets without their first.
    if (openUpload >= 0 && ! finishingUpload && ! uploadAnswered)
        log ("the instrument answered no packet of the upload to slot " + juce::String (openUpload) + "; its rest is dropped");

    if (openUpload >= 0 && ! finishingUpload && uploadAnswered)
    {
        auto end = sendQueue.begin();

        while (end != sendQueue.end() && (*end)->getType() == QORMessageType::patch && (*end)->getSlot() == openUpload
               && ! (*end)->isSent())
            if (isLastPacket (**end++))
                break;

        uploadToFinish.assign (sendQueue.begin(), end);
        sendQueue.erase (sendQueue.begin(), end);

        if (! uploadToFinish.empty())
            log ("the rest of the upload to slot " + juce::String (openUpload) + " (" + juce::String ((int) uploadToFinish.size())
                 + " packets) is sent once the instrument answers again");
    }

    openUpload = -1;
    finishingUpload = false;

    // Values taken to be written past the queue and not written yet are kept like the queue's.
    sendQueue.insert (sendQueue.begin(), passing.begin(), passing.end());
    passing.clear();

    unconfirmed.keepUnheard (sendQueue, patchIds);
    connectSequence.reset();

    connected = false;
    readyNotified = false;
    timeoutsInARow = 0;
    rereads = {};
    dropQueue ("when the link was lost");
}

void QORProtocolMessageSender::report (const Reports& reports)
{
    for (auto& r : reports)
    {
        if (r.readBack)
        {
            log ("an edit of slot " + juce::String (r.slot) + " was not acknowledged (" + r.what + "); the slot is read back");
            listeners.call ([&r] (Listener& l)
                            { l.slotReadBack (r.slot); });
            continue;
        }

        if (r.upload)
        {
            log ("a patch frame for slot " + juce::String (r.slot) + " was not acknowledged (" + r.what
                 + "); the slot is read back");
            listeners.call ([&r] (Listener& l)
                            { l.uploadAbandoned (r.slot, r.what); });
            continue;
        }

        log ("the read of slot " + juce::String (r.slot) + " is incomplete: " + r.what);
        listeners.call ([&r] (Listener& l)
                        { l.slotReadIncomplete (r.slot, r.what); });
    }
}

//==============================================================================
void QORProtocolMessageSender::popFront (Reports& reports)
{
    if (sendQueue.empty())
        return;

    const auto front = sendQueue.front();
    sendQueue.pop_front();

    const auto firstNew = reports.size();
    const auto whole = slotReads.retire (*front, reports);

    if (whole >= 0)
        rereads[(size_t) whole] = 0;

    for (auto i = firstNew; i < reports.size(); ++i)
        readAgain (reports[i]);
}

void QORProtocolMessageSender::abandonRead (const QORSendMessage& request, Reports& reports)
{
    const auto firstNew = reports.size();
    const auto requests = slotReads.abandon (request, reports);

    if (requests.empty())
        return;

    sendQueue.erase (std::remove_if (sendQueue.begin(), sendQueue.end(),
                                     [&requests] (const QORSendMessage::Ptr& m)
                                     { return ! m->isSent() && std::find (requests.begin(), requests.end(), m) != requests.end(); }),
                     sendQueue.end());

    for (auto i = firstNew; i < reports.size(); ++i)
        readAgain (reports[i]);
}

void QORProtocolMessageSender::readAgain (QORSlotReads::Incomplete& incomplete)
{
    // A part missing from a read would leave the model short of the
    // instrument's patch, and an edit of it would then change what the model
    // does not show: the slot is read again, a bounded number of times.
    auto& tries = rereads[(size_t) incomplete.slot];

    if (connected && tries < maxRereads)
    {
        ++tries;
        requestPatch (incomplete.slot, patchIds[(size_t) incomplete.slot]);
        incomplete.what << "; it is read again";
    }
    else
    {
        tries = 0;
        incomplete.what << "; it was not read again after " << maxRereads << " tries";
    }
}

bool QORProtocolMessageSender::isLinkRequest (const QORSendMessage& m) const
{
    // The link's own requests, which it makes again: not what the musician did.
    const auto type = m.getType();
    return type == QORMessageType::iAmRequest || type == QORMessageType::synthSettingsRequest
           || type == QORMessageType::patchListRequest || m.readsSlot() || slotReads.isPartOfRead (m);
}

juce::String QORProtocolMessageSender::describeEdits() const
{
    std::vector<QORSendMessage::Ptr> edits (passing.begin(), passing.end());

    for (auto& m : sendQueue)
        if (! isLinkRequest (*m))
            edits.push_back (m);

    return ::describeEdits (edits);
}

juce::String QORProtocolMessageSender::describeUndeliveredEdits() const
{
    const juce::ScopedLock sl (queueLock);
    return describeEdits();
}

juce::String QORProtocolMessageSender::describeUnconfirmedEdits() const
{
    const juce::ScopedLock sl (queueLock);
    auto named = describeEdits();

    if (const auto rest = ::describeEdits (uploadToFinish); rest.isNotEmpty())
        addNamed (named, rest);

    if (const auto written = ::describeEdits (unconfirmed.peek()); written.isNotEmpty())
        addNamed (named, written);

    // An edit given up is unconfirmed until the musician has been told of it:
    // one that left the queue but is not told yet must not pass for confirmed.
    for (const auto* dropped : { &droppedEdits, &droppedEditsBeingTold })
        if (dropped->isNotEmpty())
            addNamed (named, *dropped);

    return named;
}

juce::String QORProtocolMessageSender::takeDroppedEdits()
{
    const juce::ScopedLock sl (queueLock);
    droppedEditsBeingTold = droppedEdits;
    return std::exchange (droppedEdits, {});
}

void QORProtocolMessageSender::tellMusician()
{
    juce::String superseded, settings;

    {
        const juce::ScopedLock sl (queueLock);
        superseded = std::exchange (supersededEdits, {});
        settings = connectSequence.takeSettingsNotRead();
    }

    if (const auto edits = takeDroppedEdits(); edits.isNotEmpty())
    {
        listeners.call ([&edits] (Listener& l)
                        { l.editsDropped (edits); });

        const juce::ScopedLock sl (queueLock);
        droppedEditsBeingTold.clear();
    }

    if (superseded.isNotEmpty())
        listeners.call ([&superseded] (Listener& l)
                        { l.editsSuperseded (superseded); });

    if (settings.isNotEmpty())
        listeners.call ([&settings] (Listener& l)
                        { l.settingsUnread (settings); });
}

bool QORProtocolMessageSender::hasSelectionQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return std::any_of (sendQueue.begin(), sendQueue.end(), [] (const QORSendMessage::Ptr& m)
                        { return dynamic_cast<const QORSelectSlotMessage*> (m.get()) != nullptr; });
}

bool QORProtocolMessageSender::hasActivationQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return std::any_of (sendQueue.begin(), sendQueue.end(), [] (const QORSendMessage::Ptr& m)
                        { return dynamic_cast<const QORActivateSlotMessage*> (m.get()) != nullptr; });
}

bool QORProtocolMessageSender::isReadingSlot (int slot) const
{
    const juce::ScopedLock sl (queueLock);
    return slotReads.isReading (slot);
}

bool QORProtocolMessageSender::readSlotAgain (int slot)
{
    if (! juce::isPositiveAndBelow (slot, (int) patchIds.size()))
        return false;

    {
        const juce::ScopedLock sl (queueLock);

        if (! connected)
            return false;

        rereads[(size_t) slot] = 0;
        requestPatch (slot, patchIds[(size_t) slot]);
    }

    notify();
    return true;
}

bool QORProtocolMessageSender::askMemoryPlace (int bank, int position)
{
    {
        const juce::ScopedLock sl (queueLock);

        if (! connected)
            return false;

        connectSequence.askPlace (sendQueue, bank, position);
        log ("bank " + juce::String (bank) + " position " + juce::String (position) + " of the memory is asked for again");
    }

    notify();
    return true;
}

void QORProtocolMessageSender::noteReport (int type)
{
    const juce::ScopedLock sl (queueLock);
    lastTraffic = clock();

    if (type == QORMessageType::synthSettingsUpdate)
        connectSequence.noteSettingsReported();
}

void QORProtocolMessageSender::receiveBegins()
{
    const juce::ScopedLock sl (queueLock);
    ++receiving;
    receiveBegan = clock();
}

void QORProtocolMessageSender::receiveEnds()
{
    const juce::ScopedLock sl (queueLock);
    --receiving;
    receiveEnded = clock();
    notify();
}

void QORProtocolMessageSender::waitForPacing()
{
    // The pass allowed the write, but a reply may have come since (a late
    // one, or one the receiving side was still handing on): the frame leaves
    // its pacing after it. Replies that answer nothing hold a write back only
    // up to their allowance, so the wait ends; it is bounded all the same, for
    // a clock that stands still.
    for (int round = 0; round < 8; ++round)
    {
        juce::int64 wait = 0;

        {
            const juce::ScopedLock sl (queueLock);

            if (! connected)
                return;

            wait = replies.pacingStart (lastWrite) + timing.pacing + 1 - clock();
        }

        if (wait <= 0)
            return;

        juce::Thread::sleep ((int) juce::jmin<juce::int64> (wait, timing.pacing + 1));
    }
}

bool QORProtocolMessageSender::replyMayBeHeldUp (juce::int64 now) const
{
    // A frame that has held the receiving side up past the time-out gives the
    // frames behind it one pass to be handed on. Frames handed on quickly (a
    // stream of light reports) rarely stand at a pass, and never defer a
    // time-out for longer than that.
    const auto deadline = sentTime + timing.replyTimeout;
    return receiving > 0 || (receiveBegan <= deadline && receiveEnded > deadline && now - receiveEnded <= timing.passInterval);
}

void QORProtocolMessageSender::noteReply()
{
    lastTraffic = clock();
    replies.noteReply (lastTraffic, lastWrite);
}

bool QORProtocolMessageSender::handleReply (QORReceiveMessage* message)
{
    if (message == nullptr)
        return false;

    auto connectModel = -1;
    auto awaited = true;
    Reports reports;

    {
        const juce::ScopedLock sl (queueLock);
        noteReply();

        const auto type = message->getType();
        const auto slot = message->getSlot();
        const auto match = QORReplyMatching::match (sendQueue, *message);
        auto released = match == QORReplyMatching::Match::front
                        && replies.answersPatchFrame (*sendQueue.front(), *message, juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0);
        QORSendMessage::Ptr answeredWrite; // a store or delete in memory this reply answers
        auto pageLeftOut = false;          // a page that answers nothing the link can name

        switch (type)
        {
            case QORMessageType::iAm:
                if (released && ! connected)
                {
                    connected = true;
                    connectModel = static_cast<QORIAmMessage*> (message)->model;
                }
                break;

            case QORMessageType::patchAck:
                if (released && QORReplyMatching::setsPatchId (*sendQueue.front(), *message) && replies.bringsPatchId (*sendQueue.front(), *message))
                {
                    patchIds[(size_t) slot] = message->getPatchId();
                    replies.notePatchFrameAnswered (*sendQueue.front());
                }
                break;

            case QORMessageType::patchList:
                released = takePageOrStoreAnswer (*message, match, released, answeredWrite);
                pageLeftOut = ! released && answeredWrite == nullptr;
                break;

            case QORMessageType::newPatchInSlot:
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

            default:
                if (type == QORMessageType::patchDeleteResponse)
                    answeredWrite = connectSequence.takeMemoryAnswerDue (type);

                if (released && juce::isPositiveAndBelow (slot, 4))
                    QORReplyMatching::checkReadPatchId (*sendQueue.front(), *message, patchIds[(size_t) slot], slotReads);

                break;
        }

        if (released)
        {
            connectSequence.noteAnswered (sendQueue.front()->getType());
            uploadAnswered = uploadAnswered || (openUpload >= 0 && sendQueue.front()->getType() == QORMessageType::patch);

            // The instrument heard the front message, and every frame written before it.
            unconfirmed.confirmBefore (sentStamp);

            replies.noteAnswer();
            popFront (reports);
            timeoutsInARow = 0;
        }
        else if (const auto late = type == QORMessageType::synthSetting ? connectSequence.takeLateSettings() : QORConnectSequence::LateSettings::none;
                 late != QORConnectSequence::LateSettings::none)
        {
            if (late == QORConnectSequence::LateSettings::slotsOnly)
            {
                if (auto* settings = dynamic_cast<QORSynthSettingMessage*> (message))
                    settings->settingsOld = true;

                log ("the global settings given up came late, after the panel changed them; the slots switched on and selected taken");
            }
            else
            {
                log ("the global settings given up came late; taken");
            }
        }
        else if (answeredWrite != nullptr)
        {
            // A store or delete is written past the queue, so no queued
            // message awaits its answer: it is handed on all the same.
            log ("the instrument answered " + describeMessage (*answeredWrite));
        }
        else if (pageLeftOut)
        {
            // Taken as news, a page whose request was given up, or a copy,
            // would show an old or a partial memory; the link reads again
            // what it may have missed.
            awaited = false;
        }
        else if (type != QORMessageType::iAm && type != QORMessageType::newPatchInSlot)
        {
            awaited = ! QORReplyMatching::isStaleUnlessAwaited (type);
            log ("a reply of type " + juce::String (type) + " that no sent message awaits; ignored");
        }
    }

    report (reports);
    tellMusician();

    if (connectModel >= 0)
        connect (connectModel);

    // The next message may leave as soon as the pacing allows, not at the next
    // whole pass: the thread works out its wait again.
    notify();

    return awaited;
}

bool QORProtocolMessageSender::takePageOrStoreAnswer (QORReceiveMessage& page, QORReplyMatching::Match match, bool released,
                                                      QORSendMessage::Ptr& answeredWrite)
{
    // Only the answer to our own page request moves the paging on; one that
    // may be a store's answer has its request asked again.
    if (released && sendQueue.front()->getType() == QORMessageType::patchListRequest)
    {
        if (connectSequence.doubtsPage (sendQueue.front(), page))
            return false;

        connectSequence.settleDoubt (sendQueue.front(), page);
        connectSequence.takePage (sendQueue, page);
        return true;
    }

    // A store's answer is matched by the place it names. It releases only
    // the store it answers, when that one waits at the front (queued behind
    // its slot's edits).
    if (answeredWrite = connectSequence.takeStoreAnswer (page); answeredWrite != nullptr)
        return released && sendQueue.front() == answeredWrite;

    if (match == QORReplyMatching::Match::earlierPage)
        log ("a page of patch names that answers an earlier request; ignored");
    else
        log ("a page of patch names that answers no page request nor a store awaited; ignored");

    return false;
}

void QORProtocolMessageSender::handleRefusedReply (int replyType, int slot, const juce::String& reason)
{
    Reports reports;

    {
        const juce::ScopedLock sl (queueLock);
        noteReply();

        // The instrument did answer: the refusal ends the wait but is no time-out.
        const auto awaited = QORReplyMatching::frontAwaits (sendQueue, replyType, slot);

        if (! (QORReplyMatching::refusalAnswersMemoryWrite (sendQueue, replyType, slot) && askPlaceAgain (replyType, reason, reports)))
        {
            if (! awaited)
                return;

            // A refused answer is an answer: the instrument heard the packet.
            uploadAnswered = uploadAnswered || (openUpload >= 0 && sendQueue.front()->getType() == QORMessageType::patch);
            replies.noteAnswer();
            giveUpFront ("its reply was refused: " + reason, reports);
        }
    }

    report (reports);
    tellMusician();
    notify();
}

bool QORProtocolMessageSender::askPlaceAgain (int replyType, const juce::String& reason, Reports& reports)
{
    // The instrument answered the oldest store (or delete): it took it, but
    // the answer that names the place was damaged. Without it the browser
    // would show the place as before, free or with the old patch, and a store
    // might go over a patch it does not show.
    const auto written = connectSequence.takeMemoryAnswerDue (replyType);

    if (written == nullptr)
        return false;

    unconfirmed.forget (written);

    if (! sendQueue.empty() && sendQueue.front() == written)
    {
        replies.noteAnswer();
        popFront (reports);
    }

    connectSequence.askPlaceAgain (sendQueue, *written, reason);
    return true;
}

//==============================================================================
void QORProtocolMessageSender::connect (int model)
{
    listeners.call ([] (Listener& l)
                    { l.connectionStateChanged (true); });

    const juce::ScopedLock sl (queueLock);

    // An upload cut off by the loss is finished first; the slots are read after it.
    finishingUpload = ! uploadToFinish.empty();
    sendQueue.insert (sendQueue.end(), uploadToFinish.begin(), uploadToFinish.end());
    uploadToFinish.clear();

    connectSequence.queueConnect (model, sendQueue, slotReads);
}

void QORProtocolMessageSender::requestPatch (int slot, int patchId)
{
    QORConnectSequence::queueSlotRead (sendQueue, slotReads, slot, patchId);
}

void QORProtocolMessageSender::dropUnsentForSlot (int slot, bool keepReads)
{
    // An upload whose first packet is out is finished, not cut apart: the
    // instrument would otherwise be left inside an unfinished transfer.
    auto keepFrom = sendQueue.begin();

    if (! sendQueue.empty() && sendQueue.front()->isSent() && sendQueue.front()->getType() == QORMessageType::patch)
        while (keepFrom != sendQueue.end() && (*keepFrom)->getType() == QORMessageType::patch && (*keepFrom)->getSlot() == slot)
            ++keepFrom;

    auto isStale = [this, slot, keepReads] (const QORSendMessage::Ptr& m)
    { return ! m->isSent() && ! concernsNoSlot (m->getType()) && m->getSlot() == slot && ! (keepReads && isLinkRequest (*m)); };

    // Values taken to pass the queue left it earlier than what stays in it.
    std::vector<QORSendMessage::Ptr> dropped, edits;
    std::copy_if (passing.begin(), passing.end(), std::back_inserter (dropped), isStale);
    passing.erase (std::remove_if (passing.begin(), passing.end(), isStale), passing.end());
    std::copy_if (keepFrom, sendQueue.end(), std::back_inserter (dropped), isStale);
    sendQueue.erase (std::remove_if (keepFrom, sendQueue.end(), isStale), sendQueue.end());

    if (const auto lost = describeMessages (dropped); lost.isNotEmpty())
        log ("dropped when slot " + juce::String (slot) + " got a new patch: " + lost);

    // The musician made them for the patch the slot held: they hear that
    // those edits never reached the new one.
    std::copy_if (dropped.begin(), dropped.end(), std::back_inserter (edits), [this] (const QORSendMessage::Ptr& m)
                  { return ! isLinkRequest (*m); });

    if (const auto named = ::describeEdits (edits); named.isNotEmpty())
        addNamed (supersededEdits, named);
}

//==============================================================================
bool QORProtocolMessageSender::hasPassingDue() const
{
    std::array<bool, 4> held {};

    for (auto& m : sendQueue)
    {
        const auto slot = m->getSlot();
        const auto inSlot = juce::isPositiveAndBelow (slot, 4);

        if (mayPass (*m) && ! (inSlot && held[(size_t) slot]))
            return true;

        if (inSlot && holdsBack (*m, slot))
            held[(size_t) slot] = true;
    }

    return false;
}

void QORProtocolMessageSender::takePassing()
{
    // Values and morph ranges leave as the frames written at once do, past
    // every queued frame of the other slots and past the request awaiting its
    // reply, but never past a frame their own slot's patch is still waiting
    // for: a value for a module whose add is queued, or for a patch whose
    // upload is. In their order per slot.
    std::array<bool, 4> held {};

    for (auto it = sendQueue.begin(); it != sendQueue.end();)
    {
        const auto slot = (*it)->getSlot();
        const auto inSlot = juce::isPositiveAndBelow (slot, 4);

        if (mayPass (**it) && ! (inSlot && held[(size_t) slot]))
        {
            passing.push_back (*it);
            it = sendQueue.erase (it);
            continue;
        }

        if (inSlot && holdsBack (**it, slot))
            held[(size_t) slot] = true;

        ++it;
    }
}

void QORProtocolMessageSender::writePassing()
{
    // Written as frames at once are (not paced, as the instrument takes a
    // value between any two frames, and spacing nothing queued). Each is
    // stamped with the patch id held for its slot when it leaves passing, under
    // the lock a new patch's report drops it under.
    for (;;)
    {
        QORSendMessage::Ptr message;

        {
            const juce::ScopedLock sl (queueLock);

            if (passing.empty())
                return;

            message = passing.front();
        }

        if (holdBeforeWrite != nullptr)
            holdBeforeWrite (*message);

        std::vector<int> frame;

        {
            const juce::ScopedLock sl (queueLock);

            // Dropped meanwhile: its slot got a new patch.
            if (passing.empty() || passing.front() != message)
                continue;

            passing.erase (passing.begin());
            passingBeingWritten = message;
            stampAtOnce (message, frame);
        }

        const auto accepted = sendAtOnce (message, frame);

        const juce::ScopedLock sl (queueLock);
        passingBeingWritten = nullptr;

        if (! accepted)
        {
            // It left the queue to be written: the musician hears of it like of an edit given up.
            log ("the transport refused to write " + describeMessage (*message) + " (" + bytesOf (*message) + ")");
            addNamed (droppedEdits, describeEdit (*message));
        }
    }
}

bool QORProtocolMessageSender::writeAtOnce (const QORSendMessage::Ptr& message)
{
    if (message == nullptr)
        return false;

    // One stream with the queue's writes: never between the sender's decision
    // to write and its write.
    const juce::ScopedLock wl (writeLock);
    return writeHoldingStream (message);
}

QORProtocolMessageSender::AtOnce QORProtocolMessageSender::writeAtOnceUnlessBusy (const QORSendMessage::Ptr& message)
{
    if (message == nullptr)
        return AtOnce::refused;

    const juce::ScopedTryLock wl (writeLock);

    if (! wl.isLocked())
        return AtOnce::busy;

    return writeHoldingStream (message) ? AtOnce::written : AtOnce::refused;
}

bool QORProtocolMessageSender::writeHoldingStream (const QORSendMessage::Ptr& message)
{
    std::vector<int> frame;

    {
        const juce::ScopedLock sl (queueLock);
        stampAtOnce (message, frame);
    }

    return sendAtOnce (message, frame);
}

void QORProtocolMessageSender::stampAtOnce (const QORSendMessage::Ptr& message, std::vector<int>& frame)
{
    const auto slot = message->getSlot();
    message->setPatchId (juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0);
    frame.assign (message->getBytes(), message->getBytes() + message->getLength());

    // Counted before it leaves: a reply to a frame the thread writes
    // meanwhile confirms this one only if that frame was counted later.
    unconfirmed.note (message, unconfirmed.countWrite());
    connectSequence.noteMemoryWrite (message);

    // The instrument answers a store or a delete: the next queued frame
    // leaves its pacing after this write and after that answer.
    if (message->getReplyType() != 0)
        replies.noteAnsweredWrite (clock());
}

bool QORProtocolMessageSender::sendAtOnce (const QORSendMessage::Ptr& message, const std::vector<int>& frame)
{
    if (midi.sendSysEx (frame.data(), (int) frame.size()))
        return true;

    const juce::ScopedLock sl (queueLock);
    unconfirmed.forget (message);
    connectSequence.forgetMemoryWrite (message);
    return false;
}

std::vector<QORSendMessage::Ptr> QORProtocolMessageSender::takeUnconfirmedWrites()
{
    const juce::ScopedLock sl (queueLock);
    return unconfirmed.take();
}
