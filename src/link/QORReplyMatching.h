#pragma once

#include "QORMessage.h"
#include "QORSendQueueRecord.h"

#include <array>
#include <deque>
#include <limits>

/*  Which queued message a reply releases, and when the replies came.

    The sender keeps one request awaiting its reply at the front of its queue;
    a reply releases it only when it is exactly the answer to it: of the type
    it awaits, for its slot (unless one of the two names no slot; a frame that
    concerns no slot is acknowledged as slot A's), for the area it asked for,
    and for a page request no page that answers an earlier one. The decisions
    are pure: they read the queue the sender hands in.

    The times of the replies are kept for the pacing: every reply spaces the
    next write, a late one too, but replies that answer nothing hold a write
    back only so far past the first of them. A frame written at once that the
    instrument answers (a store or delete in memory) counts as a write: the
    answer to it is not one of a flood of strays.

    Owned by QORProtocolMessageSender, which calls every member with its
    queueLock held (on the sender thread or the MIDI input thread).
*/
class QORReplyMatching final
{
public:
    using Queue = std::deque<QORSendMessage::Ptr>;

    /** What a reply does to the message at the front of the queue. */
    enum class Match
    {
        none,       ///< it answers nothing that is waiting
        front,      ///< it answers the front, which leaves the queue
        earlierPage ///< a page that answers a page request given up and asked again
    };

    //==============================================================================
    /** True when the front of the queue has been written and awaits a reply of
        this type for this slot (and, for the dump of one area, for this area;
        location -1 names none).
    */
    static bool frontAwaits (const Queue& queue, int replyType, int slot, int location = -1);

    /** What the reply does to the front of the queue. */
    static Match match (const Queue& queue, const QORReceiveMessage& reply);

    /** The answer to the front sets the patch id of its slot: the patch
        acknowledgement of a read's first request or of an upload packet.
    */
    static bool setsPatchId (const QORSendMessage& front, const QORReceiveMessage& reply);

    //==============================================================================
    /** A patch frame (an upload packet, or the patch's name or settings) was
        written to the slot whose patch id held here is heldPatchId: the first
        packet of an upload starts a transfer that replaces that patch.
    */
    void notePatchFrameWritten (const QORSendMessage& frame, int heldPatchId) noexcept;

    /** Whether a patch acknowledgement that matches the patch frame at the
        front may be its answer, by the id it carries, given the id held here
        for the slot: a frame stamped with the slot's id is answered with that
        id; an upload packet, once a packet of its transfer was answered, with
        the id held since, or with that of the patch it replaces (see
        bringsPatchId). A copy of an earlier acknowledgement (a merger, a loop,
        a late one) taken for it would leave the slot's id at one the
        instrument no longer holds.
    */
    bool answersPatchFrame (const QORSendMessage& front, const QORReceiveMessage& reply, int heldPatchId) const noexcept;

    /** Whether the answer to the front gives the slot its patch id. The answer
        to an upload packet that carries the id of the patch the upload
        replaces does not: it is most likely a copy of an earlier one, and an
        instrument that gave the new patch that very id needs no change.
    */
    bool bringsPatchId (const QORSendMessage& front, const QORReceiveMessage& reply) const noexcept;

    /** The front, an upload packet, was answered with the id of the patch it
        brings, now held for the slot: it answers the rest of the transfer.
    */
    void notePatchFrameAnswered (const QORSendMessage& front) noexcept;

    //==============================================================================
    /** A refused reply of this type for this slot answers a store or delete
        in memory, not the front: a delete response, or a page no page request
        at the front awaits.
    */
    static bool refusalAnswersMemoryWrite (const Queue& queue, int replyType, int slot);

    /** True for the dumps of a slot read, which carry the patch id of the
        patch they come from.
    */
    static bool carriesReadPatchId (int type);

    /** True for the acknowledgements that open a slot read (or an upload) and
        close its dumps and the read itself. One that answers no request (late,
        after its request was given up and asked again, or a copy) would start
        or end a read in the listeners' bookkeeping that the link does not
        count: it is not handed on.
    */
    static bool marksReadBounds (int type);

    /** True for the replies that tell what the instrument held when it was
        asked: the dumps of a slot read and the global settings, and the
        acknowledgements that bound a read (marksReadBounds). One that no
        request awaits is a late answer or a copy of one, and taken as news it
        would put old values back over later edits: the link leaves it out
        (the settings given up excepted: QORConnectSequence::takeLateSettings).
        The instrument tells of a change made on its panel in a report of its
        own (a settings update, a new patch in a slot), never in such a dump.
    */
    static bool isStaleUnlessAwaited (int type);

    /** A dump that released a request of a slot read came for another patch
        id than the one held for its slot: the read notes it as missing.
    */
    static void checkReadPatchId (const QORSendMessage& front, const QORReceiveMessage& reply, int heldPatchId, QORSlotReads& reads);

    //==============================================================================
    /** The first pass: every time counts from now. */
    void start (juce::int64 now) noexcept;

    /** A reply (or a refusal of one) arrived at now. */
    void noteReply (juce::int64 now, juce::int64 lastWrite) noexcept;

    /** A frame the instrument answers was written at once, past the queue, at
        now: like a queued write it spaces the next one, and the replies after
        it start a run of their own (its answer is one of them).
    */
    void noteAnsweredWrite (juce::int64 now) noexcept { lastAnsweredWrite = now; }

    /** The last reply answered the front of the queue: the next reply that
        answers nothing starts a run of its own, however long after it comes.
    */
    void noteAnswer() noexcept
    {
        lastAnswer = lastReply;
        firstReplySince = std::numeric_limits<juce::int64>::min();
    }

    /** The time the pacing of the next write counts from, given the last write. */
    juce::int64 pacingStart (juce::int64 lastWrite) const noexcept;

    /** How long replies that answer nothing may hold a write back, in ms. */
    static constexpr juce::int64 strayReplyAllowance = 80;

private:
    // Per slot, the last upload begun: the id of the patch it replaces, and
    // whether a packet of it was answered.
    struct Transfer
    {
        int replaced = -1;
        bool answered = false;
    };

    std::array<Transfer, 4> transfers;

    juce::int64 lastReply = 0;                                               // the last reply received
    juce::int64 lastAnswer = 0;                                              // the last reply that answered the front
    juce::int64 firstReplySince = 0;                                         // the first reply since the last write or answer
    juce::int64 lastAnsweredWrite = std::numeric_limits<juce::int64>::min(); // written at once, answered
};
