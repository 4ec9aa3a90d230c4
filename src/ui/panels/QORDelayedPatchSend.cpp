/*
 * Holds one pending send and its due time. restart() sets both and arms a one-off wait, poll()
 * sends or waits again, and flush() does the sending for every path, the destructor included.
 */
#include "QORDelayedPatchSend.h"

QORDelayedPatchSend::QORDelayedPatchSend (QOREditor* editorToUse, int delay)
    : editor (editorToUse), delayMs (delay), clock ([]
                                                    { return juce::Time::getMillisecondCounterHiRes(); })
{
}

QORDelayedPatchSend::~QORDelayedPatchSend()
{
    stopTimer();
    // This still uses the editor, so a non-null editor must outlive this object.
    flush();
}

void QORDelayedPatchSend::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

void QORDelayedPatchSend::restart (int slot, const QORPatch::Ptr& editedPatch)
{
    if (pending && (slot != slotIndex || editedPatch != patch))
        flush();

    pending = true;
    slotIndex = slot;
    patch = editedPatch;
    due = clock() + delayMs;
    scheduleTimer();
}

void QORDelayedPatchSend::flush()
{
    if (! pending)
        return;

    // Cleared and the patch moved out before the editor is called, so a nested flush() finds
    // nothing to send twice.
    pending = false;
    stopTimer();
    const auto sentPatch = std::move (patch);
    patch = nullptr;

    if (editor == nullptr || editor->sendPatchSettings (slotIndex, sentPatch))
        return;

    // Held back for a patch the slot no longer holds, or refused by a link that
    // is down: either way the musician's change did not arrive, and is told.
    const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex));
    const auto why = ! editor->slotHolds (slotIndex, sentPatch.get())
                         ? juce::String ("the slot holds another patch now")
                         : juce::String ("the instrument did not take them");
    editor->reportProblem ("The patch settings changed in slot " + slotName + " were not sent: " + why + ".");
}

void QORDelayedPatchSend::poll()
{
    if (! pending)
        return;

    if (clock() >= due)
        flush();
    else
        scheduleTimer();
}

void QORDelayedPatchSend::timerCallback()
{
    poll();
}

void QORDelayedPatchSend::scheduleTimer()
{
    // Rounded up, so 0.3 ms left waits 1 ms; a timer that still fires early is armed again by
    // poll().
    startTimer (juce::jmax (1, (int) std::ceil (due - clock())));
}
