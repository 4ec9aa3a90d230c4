#include "QORProtocolMessageSender.h"

#include <algorithm>

#include "QOREditMessages.h"
#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"

namespace
{
// Replies whose frame names no slot: they cannot be told apart by slot.
bool replyNamesNoSlot (int replyType)
{
    return replyType == QORMessageType::iAm || replyType == QORMessageType::parameterSelectAck;
}

// The dumps of a slot read, which carry the patch id of the patch they come from.
bool carriesReadPatchId (int type)
{
    switch (type)
    {
        case QORMessageType::headerAndName:
        case QORMessageType::moduleDump:
        case QORMessageType::cableDump:
        case QORMessageType::parameterDump:
        case QORMessageType::morphMapDump:
        case QORMessageType::knobMapDump:
        case QORMessageType::midiControlMapDump:
        case QORMessageType::customDump:
        case QORMessageType::nameDump:
        case QORMessageType::noteDump:
            return true;
        default:
            return false;
    }
}

// An upload packet's command byte says whether it ends its transfer.
bool isLastPacket (const QORSendMessage& m)
{
    return m.getLength() > 2 && (m.getBytes()[2] & 8) != 0;
}

// The requests that ask for the dump of one area, and the dumps that name it
// (the custom value dump names it in each entry only).
bool asksForArea (int type)
{
    return type == QORMessageType::moduleDumpRequest || type == QORMessageType::cableDumpRequest
           || type == QORMessageType::parameterDumpRequest || type == QORMessageType::customDumpRequest;
}

bool carriesArea (int type)
{
    return type == QORMessageType::moduleDump || type == QORMessageType::cableDump || type == QORMessageType::parameterDump
           || type == QORMessageType::nameDump;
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
      logLimiter ([] (const juce::String& line)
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

    const juce::ScopedLock sl (queueLock);

    // Only values stand between a waiting value and the back: a structural edit
    // between them (a module deleted and added again) keeps the order whole.
    for (auto it = sendQueue.rbegin(); it != sendQueue.rend() && ! (*it)->isSent(); ++it)
    {
        auto* waiting = dynamic_cast<QORSetParameterValueMessage*> (it->get());

        if (waiting == nullptr || waiting->getSlot() != value->getSlot())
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
    return patchListReadUpTo;
}

int QORProtocolMessageSender::getNumQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) sendQueue.size() + (leftUnwritten != nullptr ? 1 : 0);
}

bool QORProtocolMessageSender::hasPendingFor (int slot) const
{
    const juce::ScopedLock sl (queueLock);

    if (leftUnwritten != nullptr && leftUnwritten->getSlot() == slot)
        return true;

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
    // Replies nothing waited for hold a write back only up to an allowance.
    const auto sinceWriteOrReply = pacingStart();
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
            lastWrite = lastReply = lastAnswer = firstReplySince = lastTraffic = now;
        }

        const auto sinceWriteOrReply = now - pacingStart();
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
                else
                {
                    resendUnconfirmed();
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
            sentStamp = ++writeCount;

            if (toWrite->getType() == QORMessageType::patch)
            {
                openUpload = isLastPacket (*toWrite) ? -1 : slot;
                finishingUpload = finishingUpload && openUpload >= 0;
            }

            if (! toWrite->isAwaitingReply())
                noteUnconfirmed (toWrite, sentStamp);

            noteMemoryWrite (toWrite);

            frame.assign (toWrite->getBytes(), toWrite->getBytes() + toWrite->getLength());
            written = toWrite;

            if (! toWrite->isAwaitingReply())
            {
                popFront (reports);
                leftUnwritten = toWrite;
            }
        }
    }

    if (! frame.empty())
    {
        // Written outside the queue lock.
        const auto accepted = midi.sendSysEx (frame.data(), (int) frame.size());

        const juce::ScopedLock sl (queueLock);
        leftUnwritten = nullptr;

        // The pacing counts from the attempt, so that a refused handshake is
        // not tried again at every pass.
        lastWrite = clock();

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
                forgetUnconfirmed (written);
                droppedEdits << (droppedEdits.isEmpty() ? "" : ", ") << describeEdit (*written);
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

    // Without the settings the model holds none (no clock rate, no velocity
    // range), and the settings panel could send nothing but them back: they
    // are asked for again once, as a page is, and the musician hears if even
    // that fails.
    if (front->getType() == QORMessageType::synthSettingsRequest)
    {
        if (settingsRetries < maxPageRetries)
        {
            ++settingsRetries;
            front->markUnsent();
            log ("gave up waiting for the global settings (" + why + "); asked again");
            return;
        }

        settingsRetries = 0;
        settingsNotRead = why;
    }

    // The first request of a slot read gives the slot's patch id, which every
    // request after it carries: it is asked for again once before the read
    // is given up, as a page is.
    const bool readsPatchId = front->getType() == QORMessageType::patchRequest && slotReads.isPartOfRead (*front);

    if (readsPatchId && patchRequestRetries < maxPageRetries)
    {
        ++patchRequestRetries;
        front->markUnsent();
        log ("gave up waiting for the patch acknowledgement of slot " + juce::String (front->getSlot()) + " (" + why + "); asked again");
        return;
    }

    log ("gave up " + describeMessage (*front) + " (" + why + "); dropped");

    const auto place = std::find (placeRequests.begin(), placeRequests.end(), front);
    const auto placeAskedAgain = place != placeRequests.end();

    if (placeAskedAgain)
        placeRequests.erase (place);

    slotReads.noteMissing (*front, why);

    // An edit whose acknowledgement never came may not have arrived: the
    // musician hears of it (a patch frame is read back instead, below).
    const auto* packet = dynamic_cast<const QORPatchMessage*> (front.get());
    const auto isUploadPacket = packet != nullptr && ! packet->getWritesPatchId();
    const auto isEdit = ! isUploadPacket && ! isLinkRequest (*front);

    if (isEdit)
        droppedEdits << (droppedEdits.isEmpty() ? "" : ", ") << describeEdit (*front);

    // Without the answer to a read's first request the slot's patch id is not
    // known (a load whose report was lost changed it): the rest of the read
    // would ask with an id the instrument may no longer hold. The read ends
    // here and starts again from its first request.
    if (readsPatchId)
    {
        patchRequestRetries = 0;
        abandonRead (*front, reports);
    }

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

    if (isPage && ! placeAskedAgain)
    {
        log ("the rest of the patch names could not be read");
        patchListComplete = true;
    }

    // A patch frame not acknowledged may or may not have reached the
    // instrument: the rest of its transfer still goes (a transfer left open
    // would refuse the next one), and the slot is read back after it, so that
    // the model and the patch id follow what the instrument holds.
    if (isUploadPacket && juce::isPositiveAndBelow (front->getSlot(), 4))
    {
        const auto slot = front->getSlot();

        if (! slotReads.isReading (slot))
            requestPatch (slot, patchIds[(size_t) slot]);

        reports.push_back ({ slot, why, true });
    }
}

void QORProtocolMessageSender::dropQueue (const juce::String& when)
{
    std::vector<QORSendMessage::Ptr> dropped (sendQueue.begin(), sendQueue.end());
    const auto lost = describeMessages (dropped);

    if (lost.isNotEmpty())
        log ("dropped " + when + ": " + lost);

    if (const auto edits = describeEdits(); edits.isNotEmpty())
        droppedEdits << (droppedEdits.isEmpty() ? "" : ", ") << edits;

    sendQueue.clear();
    slotReads.reset();
}

void QORProtocolMessageSender::loseLink()
{
    // The rest of an upload the instrument has begun to take waits for the
    // link to come back, unless it is that rest that could not be finished.
    if (openUpload >= 0 && ! finishingUpload)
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

    keepUnheardWrites();

    connected = false;
    patchListComplete = false;
    pageRetries = 0;
    settingsRetries = 0;
    memoryAnswersDue.clear();
    placeRequests.clear();
    patchRequestRetries = 0;
    patchListReadUpTo = 0;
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
bool QORProtocolMessageSender::frontAwaits (int replyType, int slot, int location) const
{
    if (sendQueue.empty())
        return false;

    // A reply for another slot (a report crossing a request) releases nothing,
    // nor does the dump of one area (a duplicate) the request for the other's.
    const auto& front = sendQueue.front();
    return front->isSent() && front->isAwaitingReply() && front->getReplyType() == replyType
           && (concernsNoSlot (front->getType()) || replyNamesNoSlot (replyType) || front->getSlot() == slot)
           && (location < 0 || ! asksForArea (front->getType()) || front->getLocation() == location);
}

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
    std::vector<QORSendMessage::Ptr> edits;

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

juce::String QORProtocolMessageSender::takeDroppedEdits()
{
    const juce::ScopedLock sl (queueLock);
    return std::exchange (droppedEdits, {});
}

void QORProtocolMessageSender::tellMusician()
{
    juce::String superseded, settings;

    {
        const juce::ScopedLock sl (queueLock);
        superseded = std::exchange (supersededEdits, {});
        settings = std::exchange (settingsNotRead, {});
    }

    if (const auto edits = takeDroppedEdits(); edits.isNotEmpty())
        listeners.call ([&edits] (Listener& l)
                        { l.editsDropped (edits); });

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

bool QORProtocolMessageSender::isReadingSlot (int slot) const
{
    const juce::ScopedLock sl (queueLock);
    return slotReads.isReading (slot);
}

void QORProtocolMessageSender::checkReadPatchId (const QORReceiveMessage& reply)
{
    // The dumps of a read come with the id the instrument holds for the slot;
    // another id means the one held here is not the instrument's (a stray
    // acknowledgement taken for the read's own), and the dump is not this
    // patch's: the read lacks it and the slot is read again.
    const auto slot = reply.getSlot();
    const auto& front = *sendQueue.front();

    if (! carriesReadPatchId (reply.getType()) || ! juce::isPositiveAndBelow (slot, 4)
        || reply.getPatchId() == patchIds[(size_t) slot] || ! slotReads.isPartOfRead (front))
        return;

    slotReads.noteMissing (front, "it came for patch id " + juce::String (reply.getPatchId()) + ", not "
                                      + juce::String (patchIds[(size_t) slot]));
}

juce::int64 QORProtocolMessageSender::pacingStart() const
{
    // Every reply spaces the next write, a late one too: the instrument has
    // just sent it. Replies that answer nothing hold a write back only so far
    // past the first of them, so that a flood cannot hold the queue back.
    const auto strayFrom = juce::jmax (lastWrite, lastAnswer, firstReplySince);
    return juce::jmin (juce::jmax (lastWrite, lastReply), strayFrom + strayReplyAllowance);
}

void QORProtocolMessageSender::noteReply()
{
    lastReply = lastTraffic = clock();

    if (firstReplySince < juce::jmax (lastWrite, lastAnswer))
        firstReplySince = lastReply;
}

void QORProtocolMessageSender::noteReport()
{
    const juce::ScopedLock sl (queueLock);
    lastTraffic = clock();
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

                    if (frontType == QORMessageType::patchRequest)
                        patchRequestRetries = 0;

                    released = true;
                }
                break;

            case QORMessageType::patchList:
                // Only the answer to our own page request moves the paging on. A
                // store queued behind its slot's edits is answered by the same kind
                // of page: that answer releases it and pages nothing.
                if (frontAwaits (type, message->getSlot()))
                {
                    const auto frontType = sendQueue.front()->getType();

                    // A page that came after its request was given up and asked
                    // again must not be taken for the answer to the next one.
                    if (frontType == QORMessageType::patchListRequest && ! answersFrontPageRequest (*message))
                    {
                        log ("a page of patch names that answers an earlier request; ignored");
                        break;
                    }

                    const auto place = std::find (placeRequests.begin(), placeRequests.end(), sendQueue.front());

                    if (frontType == QORMessageType::patchListRequest)
                        notePageStart (*message);

                    if (place != placeRequests.end())
                    {
                        // A place asked for again: its page shows what the place holds, and pages nothing on.
                        placeRequests.erase (place);
                        pageRetries = 0;
                    }
                    else if (frontType == QORMessageType::patchListRequest)
                    {
                        handlePage (*message);
                    }

                    released = frontType == QORMessageType::patchListRequest || frontType == QORMessageType::saveInSynth;
                }

                // A page that no page request awaited answers the oldest store.
                if (! released || sendQueue.front()->getType() == QORMessageType::saveInSynth)
                    takeMemoryAnswerDue (type);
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
                released = frontAwaits (type, message->getSlot(), carriesArea (type) ? message->getLocation() : -1);

                if (type == QORMessageType::patchDeleteResponse)
                    takeMemoryAnswerDue (type);

                if (released)
                    checkReadPatchId (*message);

                break;
        }

        if (released)
        {
            if (type == QORMessageType::synthSetting)
                settingsRetries = 0;

            // The instrument heard the front message, and every frame written before it.
            while (! unconfirmed.empty() && unconfirmed.front().stamp < sentStamp)
                unconfirmed.pop_front();

            lastAnswer = lastReply;
            popFront (reports);
            timeoutsInARow = 0;
        }
        else if (type != QORMessageType::iAm && type != QORMessageType::newPatchInSlot)
        {
            awaited = ! carriesReadPatchId (type);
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

void QORProtocolMessageSender::handleRefusedReply (int replyType, int slot, const juce::String& reason)
{
    Reports reports;

    {
        const juce::ScopedLock sl (queueLock);
        noteReply();

        // The instrument did answer: the refusal ends the wait but is no time-out.
        const auto awaited = frontAwaits (replyType, slot);
        const auto answersMemoryWrite = replyType == QORMessageType::patchDeleteResponse
                                        || (replyType == QORMessageType::patchList
                                            && ! (awaited && sendQueue.front()->getType() == QORMessageType::patchListRequest));

        if (! (answersMemoryWrite && askPlaceAgain (replyType, reason, reports)))
        {
            if (! awaited)
                return;

            lastAnswer = lastReply;
            giveUpFront ("its reply was refused: " + reason, reports);
        }
    }

    report (reports);
    tellMusician();
    notify();
}
