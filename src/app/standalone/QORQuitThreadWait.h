#pragma once

#include "view/QORLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  The last step of a quit: the link's thread is asked to end and waited for
    on the message loop, not inside the window's end, so that the window
    keeps answering while the thread finishes a write that stands (a loaded
    machine, a slow interface, an instrument that holds the write back). It
    ends within milliseconds as a rule, and nothing shows; a wait past a
    moment says in a box what the program waits for, and that closing the
    window again ends it at once.

    onEnded is called once the thread has ended, onOverrun once the while a
    thread is given to end (QORThreadStop::boundMs) passed without it; each
    at most once, never after the wait has gone. Message thread.
*/
class QORQuitThreadWait final : private juce::Timer
{
public:
    struct Thread
    {
        /** Asks the thread to end and returns at once. */
        std::function<void()> ask;
        /** True once it has ended. */
        std::function<bool()> hasEnded;
    };

    QORQuitThreadWait (Thread thread, std::function<void()> onEnded, std::function<void()> onOverrun);
    ~QORQuitThreadWait() override;

    /** True once onEnded or onOverrun was called. */
    bool isOver() const noexcept { return over; }

    /** The box that says what the quit waits for (null until it shows). */
    juce::AlertWindow* getBox() const noexcept { return box.get(); }

    /** How long the wait goes on before its box shows. */
    static constexpr int quietMs = 300;

    /** The title of the box and what it says. */
    static constexpr const char* boxTitle = "Quit";
    static constexpr const char* waitingText = "Waiting for the link to the instrument to end...";

private:
    void timerCallback() override;
    void showBox();

    Thread thread;
    std::function<void()> ended, overrun;
    double asked = 0.0;
    bool over = false;
    QORLookAndFeel lookAndFeel; // the main window's, so that its boxes look alike
    std::unique_ptr<juce::AlertWindow> box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORQuitThreadWait)
};
