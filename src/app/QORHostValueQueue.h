#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

#include <semaphore.h>

/*  Values a host sets on its own threads (its audio thread among them), handed
    to a thread of the queue's own that sends them on.

    post() takes no lock, allocates nothing, logs nothing and writes nothing:
    it stores the value in its place, marks the place and wakes the sending
    thread through a semaphore, whose post never waits (a mutex, as an event
    holds one, would make the caller wait whenever the sending thread is
    descheduled while it holds it). Of values posted to one place faster than they
    are sent, the last is sent; each place is sent in turn, on the queue's
    thread, which the destructor stops (waiting for a send in progress).
*/
class QORHostValueQueue final
{
public:
    using Sender = std::function<void (int index, int value)>;

    QORHostValueQueue (int numPlaces, Sender sender);
    ~QORHostValueQueue();

    /** Any thread: the value of place 0..numPlaces-1 (others are ignored). */
    void post (int index, int value) noexcept;

    /** True when nothing waits to be sent and nothing is being sent. */
    bool isIdle() const noexcept;

private:
    class SendingThread;

    const int numPlaces;
    std::unique_ptr<std::atomic<int>[]> values;
    std::unique_ptr<std::atomic<bool>[]> waiting;
    std::atomic<int> unsent { 0 };
    sem_t wake;
    std::unique_ptr<SendingThread> thread;

    JUCE_DECLARE_NON_COPYABLE (QORHostValueQueue)
};
