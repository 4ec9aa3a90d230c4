#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  Paces a component's polled refresh, one pass about every period. While
    the component is on screen the display's frames drive it: the framework
    wakes the program for every frame anyway, so a refresh run on one costs no
    wake of its own. The owner's timer then only checks, once a second, that
    frames still come, and runs the refresh at the period again when they stop
    (the component left the screen). Message thread only.
*/
class QORFrameClock final
{
public:
    /** The timer is the owner's: its callback must call timerFired(). The
        clock (milliseconds) may be replaced by a test.
    */
    QORFrameClock (
        juce::Component& owner, juce::Timer& timer, std::function<void()> refresh, int periodMs,
        std::function<double()> clock = []
        { return juce::Time::getMillisecondCounterHiRes(); });

    /** What the owner's timer callback calls. */
    void timerFired();

    /** A frame of the display the component is shown on (the framework calls it). */
    void frameArrived();

    static constexpr int watchMs = 1000;

private:
    void run (double now);

    juce::Timer& timer;
    std::function<void()> refresh;
    const int periodMs;
    std::function<double()> clock;
    double lastRun = -1.0e9, lastFrame = -1.0e9;
    juce::VBlankAttachment frames;
};
