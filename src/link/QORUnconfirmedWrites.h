#pragma once

#include "QORMessage.h"

#include <array>
#include <deque>
#include <functional>
#include <vector>

/*  The frames the sender writes with no reply of their own (values and morph
    ranges from the queue, every frame written at once past it) until a reply
    to something written later confirms them, and what becomes of them when
    none does: written again at a time-out, kept for the editor when the link
    is lost.

    Owned by QORProtocolMessageSender, which calls every member with its
    queueLock held, on whichever thread holds it (the sender thread, the MIDI
    input thread, or a caller of writeAtOnce or takeUnconfirmedWrites).
*/
class QORUnconfirmedWrites final
{
public:
    using Queue = std::deque<QORSendMessage::Ptr>;
    using PatchIds = std::array<int, 4>;

    /** The frames followed at most, and kept at most after a loss: bounded, for
        an instrument that answers nothing and a sender whose lost writes
        nobody takes.
    */
    static constexpr size_t maxUnconfirmed = 512;

    /** A value or a morph range: written with no reply of its own, and, should
        the link be lost before a reply confirms it, set again once the slot has
        been read anew (or named where it can not be).
    */
    static bool isReplyLess (const QORSendMessage& m) noexcept;

    /** Writes its log lines (the oldest frame forgotten, values written again) to log. */
    explicit QORUnconfirmedWrites (std::function<void (const juce::String&)> log);

    /** Counts a write, of the queue or at once, before it leaves: a reply to
        one confirms every frame counted before it. Returns its count.
    */
    juce::int64 countWrite() noexcept { return ++writeCount; }

    /** Follows a frame written with no reply of its own, counted at stamp. */
    void note (const QORSendMessage::Ptr& message, juce::int64 stamp);

    /** Stops following a frame: it was not written after all, or its own
        answer came.
    */
    void forget (const QORSendMessage::Ptr& message);

    /** The instrument answered the write counted at stamp, so it heard every
        frame counted before it.
    */
    void confirmBefore (juce::int64 stamp);

    /** No reply came in time: the values and morph ranges for the patch each
        slot still holds go into the queue again, behind a front already
        written and ahead of everything not yet written; the rest is no longer
        followed. Returns those others named as the musician knows them
        (empty when none). Of the frames written before the edit given up
        (counted before givenUpStamp), those whose target it may have taken
        away (its slot's patch, a module, a morph assignment) are not written
        again past it but named.
    */
    juce::String writeAgain (Queue& queue, const PatchIds& patchIds, const QORSendMessage* givenUp = nullptr,
                             juce::int64 givenUpStamp = 0);

    /** The link is lost: what was not confirmed is kept, and the values and
        morph ranges the queue still held leave it, stamped with the patch id
        of their slot, to be kept too.
    */
    void keepUnheard (Queue& queue, const PatchIds& patchIds);

    /** What keepUnheard kept, then the frames not confirmed, oldest first;
        both are emptied.
    */
    std::vector<QORSendMessage::Ptr> take();

    /** What take() would return, left in place. */
    std::vector<QORSendMessage::Ptr> peek() const;

private:
    // Writes in the order they were made: a reply to one confirms every frame
    // written before it. Frames that await no reply wait here for that.
    struct Unconfirmed
    {
        QORSendMessage::Ptr message;
        juce::int64 stamp;
    };

    std::function<void (const juce::String&)> log;
    std::deque<Unconfirmed> unconfirmed;
    std::vector<QORSendMessage::Ptr> lostWrites; // unconfirmed when the link was lost
    juce::int64 writeCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORUnconfirmedWrites)
};
