#include "QORConnectSequence.h"

#include "QORInstrumentMessages.h"
#include "QORRequestMessages.h"
#include "QORUnconfirmedWrites.h"

#include <algorithm>

namespace
{
// The identify reply's model number of the instrument that has only slot A.
constexpr int singleSlotModel = 2;

// The page reply's codes: more pages follow, or the list is complete.
constexpr int moreCodeMorePages = 5;
constexpr int moreCodeComplete = 4;

constexpr int banks = 9, positions = 99;

void queuePageRequest (QORConnectSequence::Queue& queue, int bank, int position)
{
    auto* request = new QORPatchListRequestMessage();
    QORSendMessage::Ptr owner (request);
    request->setBank (bank);
    request->setPosition (position);
    queue.push_back (owner);
}

// The memory location a page request asks its page to start at.
int askedFrom (const QORSendMessage& request)
{
    const auto& pageRequest = static_cast<const QORPatchListRequestMessage&> (request);
    return pageRequest.getBank() * positions + pageRequest.getPosition();
}
} // namespace

QORConnectSequence::QORConnectSequence (std::function<void (const juce::String&)> logTo)
    : log (std::move (logTo))
{
}

//==============================================================================
void QORConnectSequence::queueConnect (int model, Queue& queue, QORSlotReads& reads)
{
    queue.push_back (new QORSynthSettingsRequestMessage());
    const auto slots = model == singleSlotModel ? 1 : 4;

    for (int slot = 0; slot < slots; ++slot)
        queueSlotRead (queue, reads, slot, 0);

    queuePageRequest (queue, 0, 0);
}

void QORConnectSequence::queueSlotRead (Queue& queue, QORSlotReads& reads, int slot, int patchId)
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

    // Each request between the patch id's and the parse-finished one asks for a dump.
    jassert ((int) read.size() == dumpsPerSlotRead + 3);

    for (auto& request : read)
        request->markReadsSlot();

    queue.insert (queue.end(), read.begin(), read.end());
    reads.begin (slot, read);
}

//==============================================================================
bool QORConnectSequence::answersPageRequest (const QORSendMessage& request, const QORReceiveMessage& message)
{
    const auto& page = static_cast<const QORPatchListMessage&> (message);
    const auto asked = askedFrom (request);

    return std::none_of (page.entries.begin(), page.entries.end(), [asked] (const QORPatchListMessageEntry& e)
                         { return e.bank * positions + e.position < asked; });
}

void QORConnectSequence::takePage (Queue& queue, QORReceiveMessage& page)
{
    const auto request = queue.front();

    if (request->getType() != QORMessageType::patchListRequest)
        return;

    static_cast<QORPatchListMessage&> (page).askedFrom = askedFrom (*request);

    if (const auto place = std::find (placeRequests.begin(), placeRequests.end(), request); place != placeRequests.end())
    {
        // A place asked for again: its page shows what the place holds, and pages nothing on.
        placeRequests.erase (place);
        pageRetries = 0;
    }
    else
    {
        pageOn (queue, *request, page);
    }
}

void QORConnectSequence::pageOn (Queue& queue, const QORSendMessage& request, const QORReceiveMessage& message)
{
    const auto& page = static_cast<const QORPatchListMessage&> (message);
    const auto& asked = static_cast<const QORPatchListRequestMessage&> (request);

    pageRetries = 0;

    if (page.moreCode == moreCodeMorePages)
    {
        // The next page must start after the one asked for; a page that points
        // back at or before its own start would be asked for again for ever.
        const auto next = page.nextBank * positions + page.nextPosition;

        if (next > askedFrom (request))
        {
            listReadUpTo = juce::jmin (next, banks * positions);
            queuePageRequest (queue, page.nextBank, page.nextPosition);
            return;
        }

        log ("a page of patch names asked for at bank " + juce::String (asked.getBank()) + " position "
             + juce::String (asked.getPosition()) + " says more follow but names bank " + juce::String (page.nextBank)
             + " position " + juce::String (page.nextPosition) + " next; the list ends there");
    }
    else if (page.moreCode != moreCodeComplete)
    {
        log ("a page of patch names with more-code " + juce::String (page.moreCode) + " ends the list");
    }
    else if (! page.endsListEarly)
    {
        listReadUpTo = banks * positions;
    }

    listComplete = true;
}

//==============================================================================
bool QORConnectSequence::askAgain (QORSendMessage& front, bool readsPatchId, const juce::String& why)
{
    if (front.getType() == QORMessageType::patchListRequest && pageRetries < maxRetries)
    {
        // A page of names lost on the way is asked for again: without it
        // the list never ends and the link is never ready.
        ++pageRetries;
        front.markUnsent();
        log ("gave up waiting for a page of patch names (" + why + "); asked again");
        return true;
    }

    // Without the settings the model holds none (no clock rate, no velocity
    // range), and the settings panel could send nothing but them back: they
    // are asked for again once, as a page is, and the musician hears if even
    // that fails.
    if (front.getType() == QORMessageType::synthSettingsRequest)
    {
        if (settingsRetries < maxRetries)
        {
            ++settingsRetries;
            front.markUnsent();
            log ("gave up waiting for the global settings (" + why + "); asked again");
            return true;
        }

        settingsRetries = 0;
        settingsNotRead = why;
        settingsGivenUp = true;
    }

    // The first request of a slot read gives the slot's patch id, which every
    // request after it carries: it is asked for again once before the read
    // is given up, as a page is.
    if (readsPatchId)
    {
        if (patchRequestRetries < maxRetries)
        {
            ++patchRequestRetries;
            front.markUnsent();
            log ("gave up waiting for the patch acknowledgement of slot " + juce::String (front.getSlot()) + " (" + why + "); asked again");
            return true;
        }

        patchRequestRetries = 0;
    }

    return false;
}

void QORConnectSequence::giveUp (const QORSendMessage::Ptr& request)
{
    if (request->getType() != QORMessageType::patchListRequest)
        return;

    if (const auto place = std::find (placeRequests.begin(), placeRequests.end(), request); place != placeRequests.end())
    {
        placeRequests.erase (place);
        return;
    }

    log ("the rest of the patch names could not be read");
    listComplete = true;
}

void QORConnectSequence::noteAnswered (int requestType)
{
    if (requestType == QORMessageType::patchRequest)
        patchRequestRetries = 0;

    if (requestType == QORMessageType::synthSettingsRequest)
    {
        settingsRetries = 0;
        settingsGivenUp = false;
        settingsReportedSince = false;
    }
}

//==============================================================================
void QORConnectSequence::noteMemoryWrite (const QORSendMessage::Ptr& message)
{
    if (message->getType() != QORMessageType::saveInSynth && message->getType() != QORMessageType::deletePatchFromMemory)
        return;

    // Bounded, for an instrument that answers none.
    if (memoryAnswersDue.size() >= QORUnconfirmedWrites::maxUnconfirmed)
        memoryAnswersDue.pop_front();

    memoryAnswersDue.push_back (message);
}

void QORConnectSequence::forgetMemoryWrite (const QORSendMessage::Ptr& message)
{
    if (auto it = std::find (memoryAnswersDue.begin(), memoryAnswersDue.end(), message); it != memoryAnswersDue.end())
        memoryAnswersDue.erase (it);
}

QORSendMessage::Ptr QORConnectSequence::takeMemoryAnswerDue (int replyType)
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

namespace
{
// A store's answer lists the one place stored and says the list is complete;
// the place it names, or -1 for a page that does not read as one.
int storeAnswerPlace (const QORReceiveMessage& message)
{
    const auto& page = static_cast<const QORPatchListMessage&> (message);

    if (page.entries.size() != 1 || page.moreCode != moreCodeComplete || page.endsListEarly)
        return -1;

    return page.entries.front().bank * positions + page.entries.front().position;
}

int placeOf (const QORSendMessage& written)
{
    const auto& memory = static_cast<const QORPatchMemoryMessage&> (written);
    return memory.getBank() * positions + memory.getPosition();
}
} // namespace

QORSendMessage::Ptr QORConnectSequence::findStoreDue (int place) const
{
    const auto due = std::find_if (memoryAnswersDue.begin(), memoryAnswersDue.end(), [place] (const QORSendMessage::Ptr& m)
                                   { return m->getType() == QORMessageType::saveInSynth && placeOf (*m) == place; });
    return due != memoryAnswersDue.end() ? *due : nullptr;
}

void QORConnectSequence::takeStoreAnswered (const QORSendMessage::Ptr& store, int place)
{
    memoryAnswersDue.erase (std::find (memoryAnswersDue.begin(), memoryAnswersDue.end(), store));

    if (storedPlaces.size() >= maxStoredPlaces)
        storedPlaces.pop_front();

    storedPlaces.push_back (place);
}

QORSendMessage::Ptr QORConnectSequence::takeStoreAnswer (const QORReceiveMessage& page)
{
    // Matched by the place it names, not by its turn: an answer delayed past
    // another's, or one lost, leaves every other store's answer its own.
    const auto place = storeAnswerPlace (page);
    auto store = place >= 0 ? findStoreDue (place) : nullptr;

    if (store != nullptr)
        takeStoreAnswered (store, place);

    return store;
}

bool QORConnectSequence::doubtsPage (const QORSendMessage::Ptr& front, const QORReceiveMessage& page)
{
    const auto place = storeAnswerPlace (page);

    if (place < 0 || place < askedFrom (*front) || front == doubtedPage)
        return false;

    auto store = findStoreDue (place);

    if (store == nullptr && std::find (storedPlaces.begin(), storedPlaces.end(), place) == storedPlaces.end())
        return false;

    // The request is asked again: in the instrument's order its own page
    // comes after every answer due before it.
    doubtedPage = front;
    doubtedStore = store;
    doubtedPlace = place;
    front->markUnsent();
    log ("a page of patch names that may be the answer to a store at bank " + juce::String (place / positions) + " position "
         + juce::String (place % positions) + " came while a page was awaited; the page is asked for again");
    return true;
}

void QORConnectSequence::settleDoubt (const QORSendMessage::Ptr& front, QORReceiveMessage& message)
{
    if (front != doubtedPage || doubtedStore == nullptr)
        return;

    const auto store = std::exchange (doubtedStore, nullptr);
    auto& page = static_cast<QORPatchListMessage&> (message);
    const auto place = doubtedPlace;
    const auto lists = std::any_of (page.entries.begin(), page.entries.end(), [place] (const QORPatchListMessageEntry& e)
                                    { return e.bank * positions + e.position == place; });

    // Taken meanwhile (a copy of its answer came), or the same again: the
    // doubtful page may have been this request's, and the store's answer
    // is still to come.
    if (! lists || storeAnswerPlace (page) == place
        || std::find (memoryAnswersDue.begin(), memoryAnswersDue.end(), store) == memoryAnswersDue.end())
        return;

    takeStoreAnswered (store, place);
    page.answersStoreAt = place;
    log ("the page asked for again shows the page before it was the answer to a store at bank " + juce::String (place / positions)
         + " position " + juce::String (place % positions));
}

void QORConnectSequence::askPlaceAgain (Queue& queue, const QORSendMessage& written, const juce::String& reason)
{
    const auto& memory = static_cast<const QORPatchMemoryMessage&> (written);
    askPlace (queue, memory.getBank(), memory.getPosition());
    log ("the answer to " + describeMessage (written) + " at bank " + juce::String (memory.getBank()) + " position "
         + juce::String (memory.getPosition()) + " was refused (" + reason + "); the place is asked for again");
}

void QORConnectSequence::askPlace (Queue& queue, int bank, int position)
{
    queuePageRequest (queue, bank, position);
    placeRequests.push_back (queue.back());
}

void QORConnectSequence::reset()
{
    listComplete = false;
    listReadUpTo = 0;
    pageRetries = 0;
    settingsRetries = 0;
    settingsGivenUp = false;
    settingsReportedSince = false;
    patchRequestRetries = 0;
    memoryAnswersDue.clear();
    placeRequests.clear();
    storedPlaces.clear();
    doubtedPage = nullptr;
    doubtedStore = nullptr;
    doubtedPlace = -1;
}
