#include "QORProtocolMessageSender.h"

#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"

#include <algorithm>

/*  The sender's requests that read the instrument: the connect sequence, the
    reads of a slot, the pages of patch-memory names, and what a new patch in a
    slot drops from the queue. Every function here runs with queueLock held,
    except connect, which calls the listeners first.
*/
namespace
{
// The identify reply's model number of the instrument that has only slot A.
constexpr int singleSlotModel = 2;

// The page reply's codes: more pages follow, or the list is complete.
constexpr int moreCodeMorePages = 5;
constexpr int moreCodeComplete = 4;

constexpr int banks = 9, positions = 99;
} // namespace

void QORProtocolMessageSender::handlePage (const QORReceiveMessage& message)
{
    const auto& page = static_cast<const QORPatchListMessage&> (message);
    const auto& request = static_cast<const QORPatchListRequestMessage&> (*sendQueue.front());

    pageRetries = 0;

    if (page.moreCode == moreCodeMorePages)
    {
        // The next page must start after the one asked for; a page that points
        // back at or before its own start would be asked for again for ever.
        const auto asked = request.getBank() * positions + request.getPosition();
        const auto next = page.nextBank * positions + page.nextPosition;

        if (next > asked)
        {
            patchListReadUpTo = juce::jmin (next, banks * positions);
            appendPageRequest (page.nextBank, page.nextPosition);
            return;
        }

        log ("a page of patch names asked for at bank " + juce::String (request.getBank()) + " position "
             + juce::String (request.getPosition()) + " says more follow but names bank " + juce::String (page.nextBank)
             + " position " + juce::String (page.nextPosition) + " next; the list ends there");
    }
    else if (page.moreCode != moreCodeComplete)
    {
        log ("a page of patch names with more-code " + juce::String (page.moreCode) + " ends the list");
    }
    else if (! page.endsListEarly)
    {
        patchListReadUpTo = banks * positions;
    }

    patchListComplete = true;
}

bool QORProtocolMessageSender::answersFrontPageRequest (const QORReceiveMessage& message) const
{
    const auto& page = static_cast<const QORPatchListMessage&> (message);
    const auto& request = static_cast<const QORPatchListRequestMessage&> (*sendQueue.front());
    const auto asked = request.getBank() * positions + request.getPosition();

    return std::none_of (page.entries.begin(), page.entries.end(), [asked] (const QORPatchListMessageEntry& e)
                         { return e.bank * positions + e.position < asked; });
}

void QORProtocolMessageSender::noteMemoryWrite (const QORSendMessage::Ptr& message)
{
    if (message->getType() != QORMessageType::saveInSynth && message->getType() != QORMessageType::deletePatchFromMemory)
        return;

    // Bounded, for an instrument that answers none.
    if (memoryAnswersDue.size() >= maxUnconfirmed)
        memoryAnswersDue.pop_front();

    memoryAnswersDue.push_back (message);
}

QORSendMessage::Ptr QORProtocolMessageSender::takeMemoryAnswerDue (int replyType)
{
    // The instrument answers its memory frames in the order they came.
    const auto type = replyType == QORMessageType::patchList ? QORMessageType::saveInSynth : QORMessageType::deletePatchFromMemory;
    const auto due = std::find_if (memoryAnswersDue.begin(), memoryAnswersDue.end(), [type] (const QORSendMessage::Ptr& m)
                                   { return m->getType() == type; });

    if (due == memoryAnswersDue.end())
        return nullptr;

    auto message = *due;
    memoryAnswersDue.erase (due);
    return message;
}

bool QORProtocolMessageSender::askPlaceAgain (int replyType, const juce::String& reason, Reports& reports)
{
    // The instrument answered the oldest store (or delete): it took it, but
    // the answer that names the place was damaged. Without it the browser
    // would show the place as before, free or with the old patch, and a store
    // might go over a patch it does not show.
    const auto written = takeMemoryAnswerDue (replyType);

    if (written == nullptr)
        return false;

    forgetUnconfirmed (written);

    if (! sendQueue.empty() && sendQueue.front() == written)
    {
        lastAnswer = lastReply;
        popFront (reports);
    }

    const auto& memory = static_cast<const QORPatchMemoryMessage&> (*written);
    appendPageRequest (memory.getBank(), memory.getPosition());
    placeRequests.push_back (sendQueue.back());
    log ("the answer to " + describeMessage (*written) + " at bank " + juce::String (memory.getBank()) + " position "
         + juce::String (memory.getPosition()) + " was refused (" + reason + "); the place is asked for again");
    return true;
}

void QORProtocolMessageSender::notePageStart (QORReceiveMessage& message) const
{
    const auto& request = static_cast<const QORPatchListRequestMessage&> (*sendQueue.front());
    static_cast<QORPatchListMessage&> (message).askedFrom = request.getBank() * positions + request.getPosition();
}

void QORProtocolMessageSender::connect (int model)
{
    listeners.call ([] (Listener& l)
                    { l.connectionStateChanged (true); });

    const juce::ScopedLock sl (queueLock);

    // An upload cut off by the loss is finished first; the slots are read after it.
    finishingUpload = ! uploadToFinish.empty();
    sendQueue.insert (sendQueue.end(), uploadToFinish.begin(), uploadToFinish.end());
    uploadToFinish.clear();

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

    std::vector<QORSendMessage::Ptr> dropped, edits;
    std::copy_if (keepFrom, sendQueue.end(), std::back_inserter (dropped), isStale);
    sendQueue.erase (std::remove_if (keepFrom, sendQueue.end(), isStale), sendQueue.end());

    if (const auto lost = describeMessages (dropped); lost.isNotEmpty())
        log ("dropped when slot " + juce::String (slot) + " got a new patch: " + lost);

    // The musician made them for the patch the slot held: they hear that
    // those edits never reached the new one.
    std::copy_if (dropped.begin(), dropped.end(), std::back_inserter (edits), [this] (const QORSendMessage::Ptr& m)
                  { return ! isLinkRequest (*m); });

    if (const auto named = ::describeEdits (edits); named.isNotEmpty())
        supersededEdits << (supersededEdits.isEmpty() ? "" : ", ") << named;
}

void QORProtocolMessageSender::requestPatch (int slot, int patchId)
{
    std::vector<QORSendMessage::Ptr> read;

    auto add = [&read, slot, patchId] (QORSendMessage* request, int location, bool stampPatchId)
    {
        QORSendMessage::Ptr owner (request);
        request->setSlot (slot);

        if (location >= 0)
            request->setLocation (location);

        if (stampPatchId)
            request->setPatchId (patchId);

        read.push_back (owner);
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

    for (auto& request : read)
        request->markReadsSlot();

    sendQueue.insert (sendQueue.end(), read.begin(), read.end());
    slotReads.begin (slot, read);
}
