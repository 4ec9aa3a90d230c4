#include "QORQuitThreadWait.h"

#include "link/QORThreadStop.h"

#include <iostream>

QORQuitThreadWait::QORQuitThreadWait (Thread threadToEnd, std::function<void()> onEnded, std::function<void()> onOverrun)
    : thread (std::move (threadToEnd)), ended (std::move (onEnded)), overrun (std::move (onOverrun))
{
    JUCE_ASSERT_MESSAGE_THREAD

    asked = juce::Time::getMillisecondCounterHiRes();

    if (thread.ask)
        thread.ask();

    // Looked at often only while a quit ends: the thread is usually gone
    // before the first look.
    startTimer (10);
}

QORQuitThreadWait::~QORQuitThreadWait()
{
    stopTimer();

    if (box != nullptr)
        box->exitModalState (0);
}

void QORQuitThreadWait::timerCallback()
{
    if (! thread.hasEnded || thread.hasEnded())
    {
        stopTimer();
        over = true;

        if (ended)
            ended();

        return;
    }

    const auto waited = juce::Time::getMillisecondCounterHiRes() - asked;

    if (waited > QORThreadStop::boundMs)
    {
        stopTimer();
        over = true;

        if (overrun)
            overrun();

        return;
    }

    // Asked again at each look: a link made anew meanwhile is asked too.
    if (thread.ask)
        thread.ask();

    if (box == nullptr && waited > quietMs)
        showBox();
}

void QORQuitThreadWait::showBox()
{
    // No button and no key answers it: only the window's close, or a signal,
    // ends the wait early, and the program says so.
    box = std::make_unique<juce::AlertWindow> (boxTitle,
                                               juce::String (waitingText) + "\n\nIts last write to the instrument still stands; the program ends once it is done, at most "
                                                   + juce::String (QORThreadStop::boundMs / 1000)
                                                   + " seconds after the quit. Close the window again to end at once: what the program keeps at its end is kept already.",
                                               juce::MessageBoxIconType::InfoIcon);
    box->setLookAndFeel (&lookAndFeel);
    box->setEscapeKeyCancels (false);
    box->enterModalState (true, nullptr, false);
    std::cout << "Quit: waits for the link's thread to end" << std::endl;
}
