#include "QORHostValueQueue.h"

#include "link/QORThreadStop.h"

#include <cerrno>

class QORHostValueQueue::SendingThread final : public juce::Thread
{
public:
    SendingThread (QORHostValueQueue& q, Sender s) : juce::Thread ("Host values"), queue (q), sender (std::move (s)) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            while (::sem_wait (&queue.wake) != 0 && errno == EINTR)
            {
            }

            for (int i = 0; i < queue.numPlaces && ! threadShouldExit(); ++i)
            {
                if (queue.waiting[(size_t) i].exchange (false, std::memory_order_acq_rel))
                {
                    sender (i, queue.values[(size_t) i].load (std::memory_order_acquire));
                    queue.unsent.fetch_sub (1, std::memory_order_acq_rel);
                }
            }
        }
    }

private:
    QORHostValueQueue& queue;
    const Sender sender;
};

QORHostValueQueue::QORHostValueQueue (int places, Sender sender)
    : numPlaces (juce::jmax (0, places)),
      values (std::make_unique<std::atomic<int>[]> ((size_t) numPlaces)),
      waiting (std::make_unique<std::atomic<bool>[]> ((size_t) numPlaces))
{
    for (int i = 0; i < numPlaces; ++i)
    {
        values[(size_t) i] = 0;
        waiting[(size_t) i] = false;
    }

    ::sem_init (&wake, 0, 0);

    thread = std::make_unique<SendingThread> (*this, std::move (sender));
    thread->startThread();
}

QORHostValueQueue::~QORHostValueQueue()
{
    // Woken, it ends after the value it may be sending; a loaded machine may
    // keep it from running for seconds. It is never killed, which in a host
    // would take the host down (see QORThreadStop).
    QORThreadStop::stop (*thread, [this]
                         { ::sem_post (&wake); });
    ::sem_destroy (&wake);
}

void QORHostValueQueue::post (int index, int value) noexcept
{
    if (! juce::isPositiveAndBelow (index, numPlaces))
        return;

    // Counted before it is marked, so that the count never drops below what waits.
    values[(size_t) index].store (value, std::memory_order_release);
    unsent.fetch_add (1, std::memory_order_acq_rel);

    // Woken once for each place that starts to wait; a place already waiting
    // is sent with its newest value anyway.
    if (waiting[(size_t) index].exchange (true, std::memory_order_acq_rel))
        unsent.fetch_sub (1, std::memory_order_acq_rel);
    else
        ::sem_post (&wake);
}

bool QORHostValueQueue::isIdle() const noexcept
{
    return unsent.load (std::memory_order_acquire) == 0;
}
