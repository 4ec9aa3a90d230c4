#include "QORReplyMatching.h"

#include "QORConnectSequence.h"
#include "QOREditMessages.h"

namespace
{
// Replies whose frame names no slot: they cannot be told apart by slot.
bool replyNamesNoSlot (int replyType)
{
    return replyType == QORMessageType::iAm || replyType == QORMessageType::parameterSelectAck;
}

// Whether a reply for this slot may answer the front. The instrument
// acknowledges a frame in the slot the frame is written for, and the frames
// that concern no slot (the global settings, a slot selected or made active)
// are written as slot A's: another slot's acknowledgement, such as a late one
// to an edit given up, must not release them, nor confirm as heard the frames
// written before them to an instrument that may no longer listen.
bool answersInSlot (const QORSendMessage& front, int replyType, int slot)
{
    if (replyNamesNoSlot (replyType))
        return true;

    if (! concernsNoSlot (front.getType()))
        return front.getSlot() == slot;

    // A load from memory is written as slot A's, and its answer names the
    // slot it loaded: another slot's report (one crossing it, or a copy of an
    // earlier one) taken for it would leave the loaded slot never read.
    if (front.getType() == QORMessageType::loadPatch && replyType == QORMessageType::newPatchInSlot)
        return front.getSlot() == slot;

    return replyType != QORMessageType::parseIsFinishAck || slot == 0;
}

// An upload packet keeps the count of the sections that end in it where
// other frames carry the patch id; its command byte tells whether it opens
// its transfer.
bool isUploadPacket (const QORSendMessage& m)
{
    const auto* packet = dynamic_cast<const QORPatchMessage*> (&m);
    return packet != nullptr && ! packet->getWritesPatchId();
}

bool opensTransfer (const QORSendMessage& m)
{
    return m.getLength() > 2 && (m.getBytes()[2] & 4) != 0;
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
} // namespace

//==============================================================================
bool QORReplyMatching::frontAwaits (const Queue& queue, int replyType, int slot, int location)
{
    if (queue.empty())
        return false;

    // A reply for another slot (a report crossing a request) releases nothing,
    // nor does the dump of one area (a duplicate) the request for the other's.
    const auto& front = queue.front();
    return front->isSent() && front->isAwaitingReply() && front->getReplyType() == replyType
           && answersInSlot (*front, replyType, slot)
           && (location < 0 || ! asksForArea (front->getType()) || front->getLocation() == location);
}

QORReplyMatching::Match QORReplyMatching::match (const Queue& queue, const QORReceiveMessage& reply)
{
    const auto type = reply.getType();
    const auto location = carriesArea (type) ? reply.getLocation() : -1;

    if (! frontAwaits (queue, type, reply.getSlot(), location))
        return Match::none;

    const auto frontType = queue.front()->getType();

    switch (type)
    {
        case QORMessageType::iAm:
            return frontType == QORMessageType::iAmRequest ? Match::front : Match::none;

        // A page of names answers a page request or a store queued behind its
        // slot's edits; a page that came after its request was given up and
        // asked again must not be taken for the answer to the next one.
        case QORMessageType::patchList:
            if (frontType == QORMessageType::patchListRequest)
                return QORConnectSequence::answersPageRequest (*queue.front(), reply) ? Match::front : Match::earlierPage;

            return frontType == QORMessageType::saveInSynth ? Match::front : Match::none;

        default:
            return Match::front;
    }
}

bool QORReplyMatching::setsPatchId (const QORSendMessage& front, const QORReceiveMessage& reply)
{
    const auto frontType = front.getType();
    return reply.getType() == QORMessageType::patchAck
           && (frontType == QORMessageType::patchRequest || frontType == QORMessageType::patch)
           && front.getSlot() == reply.getSlot() && juce::isPositiveAndBelow (reply.getSlot(), 4);
}

void QORReplyMatching::notePatchFrameWritten (const QORSendMessage& frame, int heldPatchId) noexcept
{
    if (const auto slot = frame.getSlot(); juce::isPositiveAndBelow (slot, 4) && isUploadPacket (frame) && opensTransfer (frame))
        transfers[(size_t) slot] = { heldPatchId, false };
}

bool QORReplyMatching::answersPatchFrame (const QORSendMessage& front, const QORReceiveMessage& reply, int heldPatchId) const noexcept
{
    const auto slot = front.getSlot();

    if (front.getType() != QORMessageType::patch || reply.getType() != QORMessageType::patchAck || ! juce::isPositiveAndBelow (slot, 4))
        return true;

    // The id held may have moved since the frame left: a patch loaded on the
    // panel meanwhile, whose report came first.
    const auto id = reply.getPatchId();

    if (! isUploadPacket (front))
        return id == front.getPatchId() || id == heldPatchId;

    const auto& transfer = transfers[(size_t) slot];
    return id == transfer.replaced || ! transfer.answered || id == heldPatchId;
}

bool QORReplyMatching::bringsPatchId (const QORSendMessage& front, const QORReceiveMessage& reply) const noexcept
{
    const auto slot = front.getSlot();
    return ! (isUploadPacket (front) && juce::isPositiveAndBelow (slot, 4) && reply.getPatchId() == transfers[(size_t) slot].replaced);
}

void QORReplyMatching::notePatchFrameAnswered (const QORSendMessage& front) noexcept
{
    if (const auto slot = front.getSlot(); juce::isPositiveAndBelow (slot, 4) && isUploadPacket (front))
        transfers[(size_t) slot].answered = true;
}

bool QORReplyMatching::refusalAnswersMemoryWrite (const Queue& queue, int replyType, int slot)
{
    return replyType == QORMessageType::patchDeleteResponse
           || (replyType == QORMessageType::patchList
               && ! (frontAwaits (queue, replyType, slot) && queue.front()->getType() == QORMessageType::patchListRequest));
}

bool QORReplyMatching::marksReadBounds (int type)
{
    return type == QORMessageType::patchAck || type == QORMessageType::parseIsFinishAck
           || type == QORMessageType::parameterSelectAck;
}

bool QORReplyMatching::carriesReadPatchId (int type)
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

bool QORReplyMatching::isStaleUnlessAwaited (int type)
{
    return carriesReadPatchId (type) || marksReadBounds (type) || type == QORMessageType::synthSetting;
}

void QORReplyMatching::checkReadPatchId (const QORSendMessage& front, const QORReceiveMessage& reply, int heldPatchId, QORSlotReads& reads)
{
    // The dumps of a read come with the id the instrument holds for the slot;
    // another id means the one held here is not the instrument's (a stray
    // acknowledgement taken for the read's own), and the dump is not this
    // patch's: the read lacks it and the slot is read again.
    if (! carriesReadPatchId (reply.getType()) || reply.getPatchId() == heldPatchId || ! reads.isPartOfRead (front))
        return;

    reads.noteMissing (front, "it came for patch id " + juce::String (reply.getPatchId()) + ", not " + juce::String (heldPatchId));
}

//==============================================================================
void QORReplyMatching::start (juce::int64 now) noexcept
{
    lastReply = lastAnswer = firstReplySince = now;
}

void QORReplyMatching::noteReply (juce::int64 now, juce::int64 lastWrite) noexcept
{
    lastReply = now;

    if (firstReplySince < juce::jmax (lastWrite, lastAnsweredWrite, lastAnswer))
        firstReplySince = lastReply;
}

juce::int64 QORReplyMatching::pacingStart (juce::int64 lastWrite) const noexcept
{
    // Every reply spaces the next write, a late one too: the instrument has
    // just sent it. Replies that answer nothing hold a write back only so far
    // past the first of them, so that a flood cannot hold the queue back. The
    // answers to frames written at once answer nothing in the queue, yet they
    // are the instrument's own: each such write starts a run afresh, so that
    // the answer to a second one, however long after the first, still counts.
    const auto written = juce::jmax (lastWrite, lastAnsweredWrite);
    const auto strayFrom = juce::jmax (written, lastAnswer, firstReplySince);
    return juce::jmin (juce::jmax (written, lastReply), strayFrom + strayReplyAllowance);
}
