#include "QORDelayedPatchSend.h"

QORDelayedPatchSend::QORDelayedPatchSend (QOREditor* editorToUse, int delay)
    : editor (editorToUse), delayMs (delay), clock ([]
                                                    { return juce::Time::getMillisecondCounterHiRes(); })
{
}

QORDelayedPatchSend::~QORDelayedPatchSend()
{
    stopTimer();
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

    pending = false;
    stopTimer();
    const auto sentPatch = std::move (patch);
    patch = nullptr;

    if (editor != nullptr)
        editor->sendPatchSettings (slotIndex, sentPatch);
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
    startTimer (juce::jmax (1, (int) std::ceil (due - clock())));
}
