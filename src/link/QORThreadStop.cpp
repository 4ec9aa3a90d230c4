#include "QORThreadStop.h"

#include <atomic>

namespace
{
thread_local int stopsHere = 0;

std::atomic<QORThreadStop::OverrunHandler> overrunHandler { nullptr };
} // namespace

void QORThreadStop::setOverrunHandler (OverrunHandler handler) noexcept
{
    overrunHandler = handler;
}

void QORThreadStop::ask (juce::Thread& thread, const std::function<void()>& wake)
{
    thread.signalThreadShouldExit();

    if (wake)
        wake();
}

void QORThreadStop::stop (juce::Thread& thread, const std::function<void()>& wake)
{
    const Scope scope;
    ask (thread, wake);

    const auto asked = juce::Time::getMillisecondCounterHiRes();
    auto overran = false;

    // In slices, so that the overrun is seen when it comes; never past the
    // thread's own end, which the framework's bounded stop would turn into a kill.
    while (! thread.waitForThreadToExit (100))
    {
        if (overran || juce::Time::getMillisecondCounterHiRes() - asked <= boundMs)
            continue;

        overran = true;

        if (auto handler = overrunHandler.load())
            handler (thread.getThreadName());

        juce::Logger::writeToLog ("Thread \"" + thread.getThreadName() + "\" still runs " + juce::String (boundMs / 1000)
                                  + " s after it was asked to end: it is waited for, never killed");
    }
}

QORThreadStop::Scope::Scope() noexcept
{
    ++stopsHere;
}

QORThreadStop::Scope::~Scope()
{
    --stopsHere;
}

bool QORThreadStop::isStoppingHere() noexcept
{
    return stopsHere > 0;
}
