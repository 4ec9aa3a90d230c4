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

/*  A pointer move or a key the display has sent while the program read its
    connection for something else (a paint's wait) stands in the client's
    queue; the framework reads such events only when the connection has data.
    With the program idle, or reading its connection again on every frame,
    the event must still reach its component within a few frames.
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

    bool show()
    {
        if (! xerrors::keepXErrorsHarmless())
            return false;

        setOpaque (true);
        setWantsKeyboardFocus (true);
        setBounds (100, 100, 300, 300);
        addToDesktop (0);
        setVisible (true);
        return messagepump::pumpUntil ([this]
                                       { return isShowing() && getPeer() != nullptr; });
    }

    ~Target() override { stopTimer(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseEnter (const juce::MouseEvent&) override { ++moves; }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    void timerCallback() override { frames.timerFired(); }

    std::atomic<int> moves { 0 };
    std::atomic<int> keys { 0 };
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
    Target target;
    ASSERT_TRUE (target.show());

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

// A key read into the client's queue, and the connection read again after
// every frame (as a window whose paints wait for the display does): any
// event sent through the display to have the framework look at its queue
// is itself read into the queue before the framework looks, so the queue
// is read without the display.
TEST (QueuedInput, AKeyReadAlongWithAnotherCallReachesTheComponentWhateverReadsTheConnectionAfterEachFrame)
{
    Target target;
    ASSERT_TRUE (target.show());
    target.grabKeyboardFocus();
    const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle());
    ASSERT_TRUE (xdotool ("windowfocus --sync " + window));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("key " + std::to_string (round));
        messagepump::pumpUntil ([]
                                { return false; },
                                200);
        const auto before = target.keys.load();

        ASSERT_TRUE (xdotool ("key Return"));
        juce::Thread::sleep (50);
        ASSERT_GT (readIntoTheClientsQueue(), 0);

        EXPECT_TRUE (messagepump::pumpUntil ([&target, before]
                                             {
                                                 readIntoTheClientsQueue();
                                                 return target.keys.load() > before; },
                                             5000))
            << "the key waited in the client's queue";
    }

    target.removeFromDesktop();
}
