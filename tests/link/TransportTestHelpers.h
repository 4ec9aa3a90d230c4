#pragma once

#include <juce_core/juce_core.h>

#include "helpers/MessagePump.h"
#include "link/QORMIDI.h"
#include "link/QORVirtualMidiDevice.h"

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

/** Log lines from any thread. */
struct LogLines
{
    void add (const juce::String& line)
    {
        const std::lock_guard<std::mutex> g (mutex);
        lines.add (line);
    }

    std::function<void (const juce::String&)> sink()
    {
        return [this] (const juce::String& line)
        { add (line); };
    }

    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return lines;
    }

    juce::String joined() const { return get().joinIntoString ("\n"); }

    mutable std::mutex mutex;
    juce::StringArray lines;
};

/** Feeds the device's input a SysEx message that never ends, piece by piece,
    until `stop` holds or maxBytes have gone: each piece once the one before has
    been handed to the input and the message thread has run what that posted.
    `send` queues bytes for the input. The first piece begins the message; with
    beginAgain, so does every piece sent while the input holds no unfinished
    message (a frame that came between ended it). Returns false when maxBytes
    went before `stop` held.
*/
inline bool streamEndlessSysEx (QORVirtualMidiDevice& device, const std::function<void (const std::vector<juce::uint8>&)>& send,
                                const std::function<bool()>& stop, int maxBytes, bool beginAgain, int pieceSize = 1024)
{
    const std::vector<juce::uint8> head { 0xF0, 0x33, 0x58, 0x06 };
    const std::vector<juce::uint8> data ((size_t) pieceSize, 0x11);

    for (int sent = 0; sent < maxBytes; sent += pieceSize)
    {
        send (sent == 0 || (beginAgain && device.getPartialSysExSize() == 0) ? head : data);

        if (! waitUntil ([&]
                         { return device.getNumPendingMessages() == 0; }))
            return false;

        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (stop())
            return true;
    }

    return false;
}
} // namespace linktest
