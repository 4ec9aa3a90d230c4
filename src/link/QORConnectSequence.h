#pragma once

#include "QORMessage.h"
#include "QORSendQueueRecord.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

/*  The requests that read the instrument once it answers: the connect
    sequence (the global settings, the read of each slot, the pages of
    patch-memory names), the read of a slot, and the answers due to the
    stores and deletes written to its memory.

    It owns what only these requests use: how far the list of names has been
    read and whether it is complete, the requests of the connect asked for
    again, the memory answers still due and the pages that ask again for a
    place whose answer was refused. The queue and the slot reads stay the
    sender's; it hands them in where a request is queued.

    Owned by QORProtocolMessageSender, which calls every member with its
    queueLock held: on the sender thread and the MIDI input thread, and for a
    frame written at once or a question of the sender's, on the caller's.
*/
class QORConnectSequence final
{
public:
    using Queue = std::deque<QORSendMessage::Ptr>;

    /** Writes its log lines (a page that ends the list, a place asked for
        again, a request of the connect asked for again) to log.
    */
    explicit QORConnectSequence (std::function<void (const juce::String&)> log);

    //==============================================================================
    /** Queues the connect for the model the identify reply names: the global
        settings, the read of each slot (slot A only on the one-slot model) and
        the first page of names.
    */
    void queueConnect (int model, Queue& queue, QORSlotReads& reads);

    /** Queues the requests that read a slot's patch, the first asking for its
        patch id and the others stamped with patchId, and begins them as a read.
        Between the patch id's answer and the parse-finished one come
        dumpsPerSlotRead dumps; the read ends with the selected parameter's answer.
    */
    static void queueSlotRead (Queue& queue, QORSlotReads& reads, int slot, int patchId);

    /** The dumps a slot read asks for: the header, the notes and two of each
        area's modules, cables, values, custom values and names, the morph,
        knob and controller maps.
    */
    static constexpr int dumpsPerSlotRead = 15;

    //==============================================================================
    /** False for a page that lists a location before the one the page request
        asked for: the late answer to an earlier request.
    */
    static bool answersPageRequest (const QORSendMessage& request, const QORReceiveMessage& page);

    /** A page answered the message at the front of the queue, which awaited
        it. A page request's page learns where it starts and pages the list on
        (queueing the next page request), unless it answers a place asked for
        again, which pages nothing on.
    */
    void takePage (Queue& queue, QORReceiveMessage& page);

    /** True once the last page of names came, or could not be read. */
    bool isListComplete() const noexcept { return listComplete; }

    /** See QORProtocolMessageSender::getPatchListReadUpTo. */
    int getListReadUpTo() const noexcept { return listReadUpTo; }

    //==============================================================================
    /** The request at the front, a request of the connect or a slot read's
        first, was given up (why): a page, the settings or a read's patch id is
        asked for once more (marked unsent, logged) and true is returned.
        Settings given up for good are noted for the musician.
    */
    bool askAgain (QORSendMessage& front, bool readsPatchId, const juce::String& why);

    /** A request given up for good: a page request that asked again for a
        place is forgotten; the last page request given up ends the list.
    */
    void giveUp (const QORSendMessage::Ptr& request);

    /** A reply answered the front request of this type: it is no longer asked again. */
    void noteAnswered (int requestType);

    /** Why the settings could not be read, not yet told (emptied). */
    juce::String takeSettingsNotRead() { return std::exchange (settingsNotRead, {}); }

    /** What a settings dump that no request awaits is. After the request was
        given up, the late answer to it: no settings of the instrument's are
        in the model then (the slots the musician chose since go over it in
        the editor). Once the instrument reported its settings changed on its
        panel, the answer's settings are old, but which slots are switched on
        and selected, which that report does not carry, is still only in it.
        Emptied.
    */
    enum class LateSettings
    {
        none,
        whole,
        slotsOnly
    };

    LateSettings takeLateSettings() noexcept
    {
        if (! std::exchange (settingsGivenUp, false))
            return LateSettings::none;

        return std::exchange (settingsReportedSince, false) ? LateSettings::slotsOnly : LateSettings::whole;
    }

    /** The instrument reported settings changed on its panel: the model holds
        them, and the musician may change them since.
    */
    void noteSettingsReported() noexcept { settingsReportedSince = settingsGivenUp; }

    //==============================================================================
    /** A store or a delete in memory was written: its answer is due. */
    void noteMemoryWrite (const QORSendMessage::Ptr& message);

    /** A store or delete was not written after all: no answer is due. */
    void forgetMemoryWrite (const QORSendMessage::Ptr& message);

    /** Takes the oldest store (for a page) or delete (for a delete response)
        whose answer is due; nullptr when none.
    */
    QORSendMessage::Ptr takeMemoryAnswerDue (int replyType);

    /** A page that reads as a store's answer (one place, the list complete)
        naming the place of a store whose answer is due: that store (the
        oldest there), taken; nullptr for any other page. Only for a page
        that no page request awaiting it could have asked for.
    */
    QORSendMessage::Ptr takeStoreAnswer (const QORReceiveMessage& page);

    /** Whether a page that came while the page request at the front awaited
        it may be a store's answer rather than that page: it reads as one and
        names a place at or after where the page was asked to start, of a
        store whose answer is due or came already (a copy). Both read alike;
        taken for the page, a store's answer would free every place from
        there to the end of the memory. The request is then marked to be
        asked once more and true is returned; a request asked again for this
        is not doubted twice. See settleDoubt.
    */
    bool doubtsPage (const QORSendMessage::Ptr& front, const QORReceiveMessage& page);

    /** The page request at the front, asked again for a doubt, got its page:
        when that page lists the store's place and does not read as the
        doubtful one did, that one was the store's answer, and the store is
        taken as answered (answersStoreAt on the page names its place). When
        it reads the same, the store's answer is still due.
    */
    void settleDoubt (const QORSendMessage::Ptr& front, QORReceiveMessage& page);

    /** The answer to a store or delete written was refused (reason): a page
        request that asks for its place again is queued.
    */
    void askPlaceAgain (Queue& queue, const QORSendMessage& written, const juce::String& reason);

    /** Queues a page request that asks what a place of the memory holds:
        its page shows the place and pages nothing on.
    */
    void askPlace (Queue& queue, int bank, int position);

    /** Forgets everything of the link that was lost. */
    void reset();

private:
    // A store due at a place (the oldest there), or nullptr; one answered.
    QORSendMessage::Ptr findStoreDue (int place) const;
    void takeStoreAnswered (const QORSendMessage::Ptr& store, int place);

    // See takePage: a page request's page.
    void pageOn (Queue& queue, const QORSendMessage& request, const QORReceiveMessage& page);

    std::function<void (const juce::String&)> log;

    bool listComplete = false;
    int listReadUpTo = 0;
    int pageRetries = 0;
    int settingsRetries = 0;
    int patchRequestRetries = 0;
    static constexpr int maxRetries = 1; // a second time-out in a row; a third would lose the link
    juce::String settingsNotRead;        // why the settings could not be read, not yet told
    bool settingsGivenUp = false;        // and no settings came since
    bool settingsReportedSince = false;  // the panel changed them since they were given up

    // Stores and deletes written whose answer (a page of names, a delete
    // response) has not come yet, oldest first, and the page requests that
    // ask again for the place of one whose answer was refused: their answer
    // pages nothing on.
    std::deque<QORSendMessage::Ptr> memoryAnswersDue;
    std::vector<QORSendMessage::Ptr> placeRequests;

    // The places of the stores answered, newest last (bounded), and the page
    // request last asked again because its page may have been one's answer.
    std::deque<int> storedPlaces;
    static constexpr size_t maxStoredPlaces = 64;
    QORSendMessage::Ptr doubtedPage, doubtedStore;
    int doubtedPlace = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORConnectSequence)
};
