#include "QORFrameClock.h"

namespace
{
// A frame this close to the period runs the pass: at 100 frames a second that
// is every third frame (30 ms), at 60 every second one (33 ms).
constexpr double earlyMs = 5.0;
} // namespace

QORFrameClock::QORFrameClock (juce::Component& owner, juce::Timer& timerToUse, std::function<void()> refreshToRun,
                              int period, std::function<double()> clockToUse)
    : timer (timerToUse),
      refresh (std::move (refreshToRun)),
      periodMs (period),
      clock (std::move (clockToUse)),
      frames (&owner, [this]
              { frameArrived(); })
{
}

void QORFrameClock::frameArrived()
{
    const auto now = clock();
    lastFrame = now;

    if (timer.getTimerInterval() != watchMs)
        timer.startTimer (watchMs);

    if (now - lastRun >= periodMs - earlyMs)
        run (now);
}

void QORFrameClock::timerFired()
{
    const auto now = clock();

    if (now - lastFrame < watchMs)
        return;

    if (timer.getTimerInterval() != periodMs)
        timer.startTimer (periodMs);

    run (now);
}

void QORFrameClock::run (double now)
{
    lastRun = now;
    refresh();
}
