#include "QORProtocolMessageSender.h"

#include "QORRequestMessages.h"

#include <algorithm>

/*  The frames written with no reply of their own (values and morph ranges from
    the queue, and every frame written past it) and what becomes of them when
    no reply confirms them: written again at a time-out, kept for the editor
    when the link is lost. Every function here runs with queueLock held,
    except writeAtOnce and takeUnconfirmedWrites, which take it.
*/
namespace
{
// The edits written with no reply of their own.
bool isReplyLessEdit (const QORSendMessage& m)
{
    return m.getType() == QORMessageType::setParameterValue || m.getType() == QORMessageType::sendMorphRangeChange;
}
} // namespace

void QORProtocolMessageSender::resendUnconfirmed()
{
    // No reply came: the instrument may have missed what was written without
    // one since its last reply. Values and morph ranges for the patch each
    // slot still holds go again, ahead of everything not yet written, so that
    // the musician's later word still comes after them; the rest is named.
    auto at = sendQueue.begin();

    if (at != sendQueue.end() && (*at)->isSent())
        ++at;

    auto again = 0;

    for (auto& u : unconfirmed)
    {
        const auto& m = u.message;
        const auto slot = m->getSlot();

        if (isReplyLessEdit (*m) && juce::isPositiveAndBelow (slot, 4) && m->getPatchId() == patchIds[(size_t) slot])
        {
            m->markUnsent();
            at = std::next (sendQueue.insert (at, m));
            ++again;
        }
        else
        {
            droppedEdits << (droppedEdits.isEmpty() ? "" : ", ") << describeEdit (*m);
        }
    }

    if (again > 0)
        log (juce::String (again) + " values written since the last reply are written again");

    unconfirmed.clear();
}

void QORProtocolMessageSender::noteUnconfirmed (const QORSendMessage::Ptr& message, juce::int64 stamp)
{
    if (unconfirmed.size() >= maxUnconfirmed)
    {
        log ("too many frames without a reply to follow; forgot " + describeMessage (*unconfirmed.front().message));
        unconfirmed.pop_front();
    }

    unconfirmed.push_back ({ message, stamp });
}

void QORProtocolMessageSender::forgetUnconfirmed (const QORSendMessage::Ptr& message)
{
    for (auto it = unconfirmed.begin(); it != unconfirmed.end(); ++it)
        if (it->message == message)
        {
            unconfirmed.erase (it);
            return;
        }
}

bool QORProtocolMessageSender::writeAtOnce (const QORSendMessage::Ptr& message)
{
    if (message == nullptr)
        return false;

    std::vector<int> frame;

    {
        const juce::ScopedLock sl (queueLock);
        const auto slot = message->getSlot();
        message->setPatchId (juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0);
        frame.assign (message->getBytes(), message->getBytes() + message->getLength());

        // Counted before it leaves: a reply to a frame the thread writes
        // meanwhile confirms this one only if that frame was counted later.
        noteUnconfirmed (message, ++writeCount);
        noteMemoryWrite (message);
    }

    if (midi.sendSysEx (frame.data(), (int) frame.size()))
        return true;

    const juce::ScopedLock sl (queueLock);
    forgetUnconfirmed (message);

    if (auto it = std::find (memoryAnswersDue.begin(), memoryAnswersDue.end(), message); it != memoryAnswersDue.end())
        memoryAnswersDue.erase (it);

    return false;
}

std::vector<QORSendMessage::Ptr> QORProtocolMessageSender::takeUnconfirmedWrites()
{
    const juce::ScopedLock sl (queueLock);
    auto taken = std::exchange (lostWrites, {});

    for (auto& u : unconfirmed)
        taken.push_back (u.message);

    unconfirmed.clear();
    return taken;
}

void QORProtocolMessageSender::keepUnheardWrites()
{
    // What the instrument may not have heard, and the values it was still to
    // get: no reply of the next link may confirm them, and the editor sets
    // them again once the slots have been read anew.
    for (auto& u : unconfirmed)
        lostWrites.push_back (u.message);

    unconfirmed.clear();

    for (auto it = sendQueue.begin(); it != sendQueue.end();)
    {
        if (const auto slot = (*it)->getSlot(); ! (*it)->isSent() && isReplyLessEdit (**it) && juce::isPositiveAndBelow (slot, 4))
        {
            (*it)->setPatchId (patchIds[(size_t) slot]);
            lostWrites.push_back (*it);
            it = sendQueue.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Bounded, for a sender whose lost writes nobody takes.
    if (lostWrites.size() > maxUnconfirmed)
        lostWrites.erase (lostWrites.begin(), lostWrites.end() - (std::ptrdiff_t) maxUnconfirmed);
}
