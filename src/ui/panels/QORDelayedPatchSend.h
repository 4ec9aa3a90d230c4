#pragma once

#include "editor/QOREditor.h"

#include <juce_events/juce_events.h>

#include <functional>

/*  The delayed send of a panel's header edits: each edit restarts the delay,
    and when the delay is over the header of the patch the edits were made on
    goes to the slot they were made in, once.

    The pending send belongs to that slot and patch, never to what the panel
    shows by then: scheduling for another slot or patch, or destroying this
    object (the panel goes away, the program quits), sends what waits at once.
    The editor core refuses the send when the slot holds another patch by then
    (a file loaded, a reconnect); it is then logged and dropped, since the
    patch it belonged to is gone from the instrument.

    The clock is a seam: tests set one they move by hand and call poll();
    otherwise it is the system's millisecond counter and a timer polls.
    Message thread only.
*/
class QORDelayedPatchSend final : private juce::Timer
{
public:
    using Clock = std::function<double()>;

    QORDelayedPatchSend (QOREditor* editor, int delayMs);

    /** Sends what is still waiting. */
    ~QORDelayedPatchSend() override;

    /** Replaces the clock (milliseconds, never going back). */
    void setClock (Clock newClock);

    /** An edit was made on this patch of this slot: the send waits the whole
        delay again. What waited for another slot or patch is sent first.
    */
    void restart (int slot, const QORPatch::Ptr& patch);

    /** Sends at once what waits; nothing when nothing waits. */
    void flush();

    /** Sends what waits when its delay is over. */
    void poll();

    bool isPending() const noexcept { return pending; }
    int getPendingSlot() const noexcept { return slotIndex; }

private:
    void timerCallback() override;
    void scheduleTimer();

    QOREditor* editor;
    const int delayMs;
    Clock clock;

    bool pending = false;
    int slotIndex = -1;
    QORPatch::Ptr patch;
    double due = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORDelayedPatchSend)
};
