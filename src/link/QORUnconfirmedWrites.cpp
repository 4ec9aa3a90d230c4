#include "QORUnconfirmedWrites.h"

#include "QOREditMessages.h"
#include "QORSendQueueRecord.h"

namespace
{
// The edit may have taken away what the value or morph range addresses: the
// slot's patch (a load, an upload), a module (a patch modification deletes
// modules), the parameter's morph assignment.
bool mayRemoveTarget (const QORSendMessage& edit, const QORSendMessage& frame)
{
    if (edit.getSlot() != frame.getSlot())
        return false;

    switch (edit.getType())
    {
        case QORMessageType::loadPatch:
        case QORMessageType::patch:
        case QORMessageType::patchModification:
            return true;

        case QORMessageType::removeMorphAssignment:
        case QORMessageType::morphAssignmentChange:
        {
            const auto* e = dynamic_cast<const QOREditMessage*> (&edit);
            const auto* f = dynamic_cast<const QOREditMessage*> (&frame);
            return frame.getType() == QORMessageType::sendMorphRangeChange && e != nullptr && f != nullptr
                   && e->getLocation() == f->getLocation() && e->getModule() == f->getModule()
                   && e->getParameter() == f->getParameter();
        }

        default:
            return false;
    }
}
} // namespace

bool QORUnconfirmedWrites::isReplyLess (const QORSendMessage& m) noexcept
{
    return m.getType() == QORMessageType::setParameterValue || m.getType() == QORMessageType::sendMorphRangeChange;
}

QORUnconfirmedWrites::QORUnconfirmedWrites (std::function<void (const juce::String&)> logTo)
    : log (std::move (logTo))
{
}

void QORUnconfirmedWrites::note (const QORSendMessage::Ptr& message, juce::int64 stamp)
{
    if (unconfirmed.size() >= maxUnconfirmed)
    {
        log ("too many frames without a reply to follow; forgot " + describeMessage (*unconfirmed.front().message));
        unconfirmed.pop_front();
    }

    unconfirmed.push_back ({ message, stamp });
}

void QORUnconfirmedWrites::forget (const QORSendMessage::Ptr& message)
{
    for (auto it = unconfirmed.begin(); it != unconfirmed.end(); ++it)
        if (it->message == message)
        {
            unconfirmed.erase (it);
            return;
        }
}

void QORUnconfirmedWrites::confirmBefore (juce::int64 stamp)
{
    while (! unconfirmed.empty() && unconfirmed.front().stamp < stamp)
        unconfirmed.pop_front();
}

juce::String QORUnconfirmedWrites::writeAgain (Queue& queue, const PatchIds& patchIds, const QORSendMessage* givenUp,
                                               juce::int64 givenUpStamp)
{
    // No reply came: the instrument may have missed what was written without
    // one since its last reply. Values and morph ranges for the patch each
    // slot still holds go again, ahead of everything not yet written, so that
    // the musician's later word still comes after them; the rest is named.
    auto at = queue.begin();

    if (at != queue.end() && (*at)->isSent())
        ++at;

    auto again = 0;
    juce::String dropped;

    for (auto& u : unconfirmed)
    {
        const auto& m = u.message;
        const auto slot = m->getSlot();

        // Written again after the edit given up, a frame written before it
        // would change what that edit may have taken away (its module, its
        // assignment, the slot's old patch): the instrument would refuse it.
        const auto overtaken = givenUp != nullptr && u.stamp < givenUpStamp && mayRemoveTarget (*givenUp, *m);

        if (isReplyLess (*m) && juce::isPositiveAndBelow (slot, 4) && m->getPatchId() == patchIds[(size_t) slot] && ! overtaken)
        {
            m->markUnsent();
            at = std::next (queue.insert (at, m));
            ++again;
        }
        else if (! m->isFailureToldByAsker())
        {
            addNamed (dropped, describeEdit (*m));
        }
    }

    if (again > 0)
        log (juce::String (again) + " values written since the last reply are written again");

    unconfirmed.clear();
    return dropped;
}

void QORUnconfirmedWrites::keepUnheard (Queue& queue, const PatchIds& patchIds)
{
    // What the instrument may not have heard, and the values it was still to
    // get: no reply of the next link may confirm them, and the editor sets
    // them again once the slots have been read anew.
    for (auto& u : unconfirmed)
        lostWrites.push_back (u.message);

    unconfirmed.clear();

    for (auto it = queue.begin(); it != queue.end();)
    {
        if (const auto slot = (*it)->getSlot(); ! (*it)->isSent() && isReplyLess (**it) && juce::isPositiveAndBelow (slot, 4))
        {
            (*it)->setPatchId (patchIds[(size_t) slot]);
            lostWrites.push_back (*it);
            it = queue.erase (it);
        }
        else
        {
            ++it;
        }
    }

    if (lostWrites.size() > maxUnconfirmed)
        lostWrites.erase (lostWrites.begin(), lostWrites.end() - (std::ptrdiff_t) maxUnconfirmed);
}

std::vector<QORSendMessage::Ptr> QORUnconfirmedWrites::take()
{
    auto taken = std::exchange (lostWrites, {});

    for (auto& u : unconfirmed)
        taken.push_back (u.message);

    unconfirmed.clear();
    return taken;
}

std::vector<QORSendMessage::Ptr> QORUnconfirmedWrites::peek() const
{
    auto kept = lostWrites;

    for (auto& u : unconfirmed)
        kept.push_back (u.message);

    return kept;
}
