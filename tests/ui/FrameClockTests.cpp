/*  The pacing of the main window's refresh: on the display's frames while
    they come, by the timer when they stop. The clock is the test's own.
*/
#include "ui/QORFrameClock.h"

#include <gtest/gtest.h>

namespace
{
struct Paced : ::testing::Test
{
    struct Owner : juce::Component, juce::Timer
    {
        void timerCallback() override {}
    };

    Owner owner;
    double now = 1000.0;
    int passes = 0;
    QORFrameClock clock { owner, owner, [this]
                          { ++passes; },
                          33, [this]
                          { return now; } };

    // A number of frames (or timer calls) step ms apart; the passes they ran.
    int over (int count, double step, bool frames)
    {
        const auto before = passes;

        for (int i = 0; i < count; ++i)
        {
            now += step;
            frames ? clock.frameArrived() : clock.timerFired();
        }

        return passes - before;
    }
};

TEST_F (Paced, FramesRunAPassAboutEveryPeriodAndTheTimerOnlyWatches)
{
    owner.startTimer (33);

    // 100 frames a second: every third frame; 60 a second: every second one.
    EXPECT_EQ (over (30, 10, true), 10);
    EXPECT_EQ (owner.getTimerInterval(), QORFrameClock::watchMs);
    EXPECT_EQ (over (60, 1000.0 / 60, true), 30);

    // The timer's checks while frames come run nothing.
    now += 100;
    clock.timerFired();
    EXPECT_EQ (passes, 40);
    EXPECT_EQ (owner.getTimerInterval(), QORFrameClock::watchMs);
}

TEST_F (Paced, WithoutFramesTheTimerRunsThePassAtThePeriod)
{
    // Never shown: the owner's 33 ms timer runs every pass.
    owner.startTimer (33);
    EXPECT_EQ (over (10, 33, false), 10);
    EXPECT_EQ (owner.getTimerInterval(), 33);

    // Shown, then taken off the screen: once frames have stopped for the
    // watch's time the timer takes over again at the period.
    over (10, 10, true);
    EXPECT_EQ (owner.getTimerInterval(), QORFrameClock::watchMs);
    now += QORFrameClock::watchMs;
    const auto before = passes;
    clock.timerFired();
    EXPECT_EQ (passes, before + 1);
    EXPECT_EQ (owner.getTimerInterval(), 33);
}
} // namespace
