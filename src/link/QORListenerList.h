#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/*  A list of listeners that one thread may walk while others add and remove.

    call() walks the listeners last added first, each once. It works from a copy
    of the list and skips a listener that has left in the meantime, so a
    listener that removes itself or another during a call causes no skip, no
    repeat and no call to one that has left. No lock is held while a listener
    runs.

    remove() waits until a call in progress on that listener, on another
    thread, has returned: once it returns, the listener is never called again
    and may be destroyed. From inside that listener's own call (the same
    thread) it returns at once. Whoever removes must hold no lock that a
    listener call may wait for.
*/
template <typename ListenerType>
class QORListenerList final
{
public:
    QORListenerList() = default;

    /** Adds a listener unless it is null or already there. Any thread. */
    void add (ListenerType* listener)
    {
        if (listener == nullptr)
            return;

        const std::lock_guard<std::mutex> lock (mutex);

        if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back (listener);
    }

    /** Removes a listener and waits for a call to it on another thread to end. Any thread. */
    void remove (ListenerType* listener)
    {
        std::unique_lock<std::mutex> lock (mutex);
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());

        const auto self = std::this_thread::get_id();
        callEnded.wait (lock, [this, listener, self]
                        {
                            for (auto& c : inCall)
                                if (c.listener == listener && c.thread != self)
                                    return false;

                            return true; });
    }

    /** Removes every listener (waiting for calls in progress on other threads). */
    void clear()
    {
        std::vector<ListenerType*> all;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            all = listeners;
        }

        for (auto* l : all)
            remove (l);
    }

    bool contains (ListenerType* listener) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    int size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) listeners.size();
    }

    /** Calls call (listener) on every listener, last added first. Any thread. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        std::vector<ListenerType*> walk;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            walk = listeners;
        }

        const auto self = std::this_thread::get_id();

        for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        {
            auto* listener = *it;

            {
                const std::lock_guard<std::mutex> lock (mutex);

                if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
                    continue;

                inCall.push_back ({ listener, self });
            }

            const EndOfCall end { *this, listener, self };
            callback (*listener);
        }
    }

private:
    struct Call
    {
        ListenerType* listener;
        std::thread::id thread;
    };

    /** Ends a call also when the listener throws. */
    struct EndOfCall
    {
        QORListenerList& list;
        ListenerType* listener;
        std::thread::id thread;

        ~EndOfCall()
        {
            {
                const std::lock_guard<std::mutex> lock (list.mutex);

                for (auto it = list.inCall.begin(); it != list.inCall.end(); ++it)
                {
                    if (it->listener == listener && it->thread == thread)
                    {
                        list.inCall.erase (it);
                        break;
                    }
                }
            }

            list.callEnded.notify_all();
        }
    };

    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<ListenerType*> listeners;
    std::vector<Call> inCall;

    JUCE_DECLARE_NON_COPYABLE (QORListenerList)
};
