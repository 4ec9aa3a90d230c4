#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
// The framework's own step of its message loop (Linux), for tests that must let
// the message thread run what other threads (or the framework) posted to it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace messagepump
{
/** Runs the message loop until the condition holds (false after the bound). */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

/** Runs the message loop until what was posted to it before this call has
    run: a marker posted now has come round (false after the bound). What that
    work posts in turn may still wait.
*/
inline bool pumpPosted (int timeoutMs = 10000)
{
    auto ran = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([ran]
                                     { *ran = true; });
    return pumpUntil ([&ran]
                      { return ran->load(); },
                      timeoutMs);
}
} // namespace messagepump
