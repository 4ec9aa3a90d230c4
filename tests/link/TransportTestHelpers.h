#pragma once

#include <juce_core/juce_core.h>

#include "link/QORMIDI.h"

#include <functional>
#include <mutex>
#include <vector>

namespace linktest
{
/** Polls the condition every millisecond until it holds or the time is up. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

/** The frames a QORMIDI listener received, with the threads they came on. */
struct RecordingListener final : QORMIDI::Listener
{
    void sysExReceived (const juce::uint8* data, int numBytes) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        frames.emplace_back (data, data + numBytes);
        threads.push_back (juce::Thread::getCurrentThreadId());
    }

    std::vector<std::vector<juce::uint8>> get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return frames;
    }

    std::mutex mutex;
    std::vector<std::vector<juce::uint8>> frames;
    std::vector<juce::Thread::ThreadID> threads;
};

inline std::vector<juce::uint8> bytesOf (std::initializer_list<int> values)
{
    return { values.begin(), values.end() };
}
} // namespace linktest
