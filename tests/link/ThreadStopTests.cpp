#include "LinkRecorder.h"
#include "TransportTestHelpers.h"

#include "simulator/SimulatedInstrument.h"
#include "link/QORThreadStop.h"

#include <gtest/gtest.h>

#include <atomic>

/*  The link's thread, stopped while its write stands past the while a thread
    is given to end (a loaded machine, an instrument that holds the write
    back): it is waited for and ends by itself, never killed, which in a
    plug-in's host would take the host down. At the while, the program's
    handler is called on the waiting thread, inside the program's own stop.
*/
using linktest::waitUntil;

namespace
{
struct Overrun
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> insideTheStop { false };
    juce::String threadName;
    juce::WaitableEvent endTheWrite;
};

Overrun* overrun = nullptr;

void recordOverrun (const juce::String& threadName)
{
    overrun->threadName = threadName;
    overrun->insideTheStop = QORThreadStop::isStoppingHere();
    ++overrun->calls;
    overrun->endTheWrite.signal();
}

/** Every line logged while it lives. */
struct LogLines final : juce::Logger
{
    LogLines() { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::String all() const
    {
        const juce::ScopedLock sl (lock);
        return lines.joinIntoString ("\n");
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace

TEST (LinkThreadStop, AWriteHeldPastTheWhileIsWaitedForAndTheThreadEndsByItself)
{
    auto device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    QORMIDI midi { { device } };
    midi.openDevice (true, 0);
    midi.openDevice (false, 0);

    LogLines log;
    Overrun seen;
    overrun = &seen;
    QORThreadStop::setOverrunHandler (recordOverrun);

    QORProtocol protocol (midi);
    protocol.getSender().setLog ([] (const juce::String&) {});

    std::atomic<bool> held { false }, writeEnded { false };
    protocol.getSender().setHoldBeforeWrite ([&] (const QORSendMessage&)
                                             {
                                                 if (held.exchange (true))
                                                     return;

                                                 // Until the while passed (a bound of its own, should nothing come).
                                                 seen.endTheWrite.wait (3 * QORThreadStop::boundMs);
                                                 writeEnded = true; });
    protocol.start();
    ASSERT_TRUE (waitUntil ([&]
                            { return held.load(); },
                            30000));

    EXPECT_FALSE (QORThreadStop::isStoppingHere());
    protocol.stop();

    EXPECT_EQ (seen.calls.load(), 1);
    EXPECT_TRUE (seen.insideTheStop.load());
    EXPECT_EQ (seen.threadName, "NORDMODULARMIDIPROTOCOL");
    EXPECT_TRUE (writeEnded.load());
    EXPECT_TRUE (protocol.getSender().isStopped());
    EXPECT_FALSE (QORThreadStop::isStoppingHere());
    EXPECT_FALSE (log.all().contains ("by force")) << log.all();

    QORThreadStop::setOverrunHandler (nullptr);
    overrun = nullptr;
}

// A thread that ends on its flag is never waited past: no handler is called.
TEST (LinkThreadStop, AThreadThatEndsOnItsFlagStopsAtOnce)
{
    Overrun seen;
    overrun = &seen;
    QORThreadStop::setOverrunHandler (recordOverrun);

    struct Waiting final : juce::Thread
    {
        Waiting() : juce::Thread ("waiting") {}
        ~Waiting() override { stopThread (-1); }

        void run() override
        {
            while (! threadShouldExit())
                wait (-1);
        }
    } thread;

    thread.startThread();
    QORThreadStop::stop (thread, [&thread]
                         { thread.notify(); });

    EXPECT_FALSE (thread.isThreadRunning());
    EXPECT_EQ (seen.calls.load(), 0);

    QORThreadStop::setOverrunHandler (nullptr);
    overrun = nullptr;
}
