#include "helpers/MessagePump.h"
#include "helpers/XErrors.h"

#include <gtest/gtest.h>

// The display connection's own queue is looked at through the framework's X11
// interface, declared only with the X headers (this file does without the
// precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/QORFrameClock.h"
#include "ui/QORQueuedInputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/*  A pointer move the display has sent while the program read its connection
    for something else (a paint's wait) stands in the client's queue; the
    framework reads such events only when the connection has data. With the
    program idle, the move must still reach the component under the pointer,
    at the window's next frame.
*/
namespace
{
/** A window whose refresh runs on the display's frames, as the main
    window's does, and wakes the reading of queued input as that one does.
*/
struct Target final : juce::Component,
                      private juce::Timer
{
    Target() { startTimer (33); }
    ~Target() override { stopTimer(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseEnter (const juce::MouseEvent&) override { ++moves; }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    void timerCallback() override { frames.timerFired(); }

    std::atomic<int> moves { 0 };
    QORFrameClock frames { *this, *this, []
                           { QORQueuedInputWake::wakeIfQueued(); },
                           33 };
};

bool xdotool (const juce::String& arguments)
{
    juce::ChildProcess tool;
    return tool.start ("xdotool " + arguments) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}

/** Reads what the display has sent into the client's queue, as the framework's
    wait for a finished paint does; the number of events standing there then.
*/
int readIntoTheClientsQueue()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    x->xSync (display, False);
    return x->xEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (QueuedInput, APointerMoveReadAlongWithAnotherCallReachesTheComponentWhileTheProgramIsIdle)
{
    ASSERT_TRUE (xerrors::keepXErrorsHarmless());

    Target target;
    target.setOpaque (true);
    target.setBounds (100, 100, 300, 300);
    target.addToDesktop (0);
    target.setVisible (true);
    ASSERT_TRUE (messagepump::pumpUntil ([&target]
                                         { return target.isShowing() && target.getPeer() != nullptr; }));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("move " + std::to_string (round));
        ASSERT_TRUE (xdotool ("mousemove 10 10"));
        messagepump::pumpUntil ([]
                                { return false; },
                                200);
        const auto before = target.moves.load();

        // The display has the move sent (xdotool waits for it) before the program reads it.
        ASSERT_TRUE (xdotool ("mousemove " + juce::String (200 + round * 20) + " 250"));
        juce::Thread::sleep (50);
        ASSERT_GT (readIntoTheClientsQueue(), 0);

        EXPECT_TRUE (messagepump::pumpUntil ([&target, before]
                                             { return target.moves.load() > before; },
                                             5000))
            << "the move waited in the client's queue";
    }

    target.removeFromDesktop();
}
