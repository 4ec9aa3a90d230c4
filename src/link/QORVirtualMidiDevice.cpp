/*
 * Carries MIDI between the system's ports and the plugged-in endpoint over two separate paths.
 * Messages for the system wait in a queue sorted by due time until run() takes them on the
 * device's thread; deliver() pushes them through the open port's concatenator under inputLock, and
 * the endpoint is then told under outputLock. Writes from the system skip the queue and reach the
 * endpoint on the writing thread. A port shares ownership of the device, which keeps only a raw
 * pointer back that the port's destructor clears.
 */
#include "QORVirtualMidiDevice.h"

#include "QORThreadStop.h"

#include <juce_audio_basics/midi/juce_MidiDataConcatenator.h>

//==============================================================================
class QORVirtualMidiDevice::InputPort final : public QORMidiInputPort
{
public:
    InputPort (std::shared_ptr<QORVirtualMidiDevice> d, juce::MidiInputCallback& cb)
        : device (std::move (d)), callback (cb)
    {
    }

    /** Joins the bytes into messages as a real input does and hands them on. Called with inputLock held. */
    void push (const juce::MidiMessage& bytes)
    {
        // The time is given in seconds, hence the factor. The cast gives the template a pointer
        // type to deduce, so the callback receives a null source.
        concatenator.pushMidiData (bytes.getRawData(), bytes.getRawDataSize(),
                                   juce::Time::getMillisecondCounterHiRes() * 0.001, (juce::MidiInput*) nullptr, *this);
    }

    // The concatenator's callbacks.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
    {
        // A real-time byte may come in the middle of a SysEx message without ending it.
        if (message.getRawDataSize() < 1 || message.getRawData()[0] < 0xF8)
            partialSysEx = 0;

        callback.handleIncomingMidiMessage (source, message);
    }

    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytesSoFar, double time)
    {
        // The concatenator passes the total held so far, not the size of the latest piece, so the
        // count is replaced rather than added to.
        partialSysEx = numBytesSoFar;

        // Raises the maximum without a lock: a failed exchange reloads largest, so the loop ends
        // once the stored value is large enough. With 40 stored, 64 replaces it and a later 20
        // changes nothing.
        for (auto largest = device->largestPartialSysEx.load();
             numBytesSoFar > largest && ! device->largestPartialSysEx.compare_exchange_weak (largest, numBytesSoFar);)
        {
        }

        callback.handlePartialSysexMessage (source, data, numBytesSoFar, time);
    }

    // Waits for a delivery in progress on another thread, then clears the pointer so that
    // deliver() no longer reaches this port. The lock is released before the device member gives
    // up its share, which may be the last.
    ~InputPort() override
    {
        const juce::ScopedLock sl (device->inputLock);
        device->inputStarted = false;
        device->openInputPort = nullptr;
    }

    void start() override
    {
        const juce::ScopedLock sl (device->inputLock);
        device->inputStarted = true;
    }

    // Deliveries hold inputLock, so taking it here waits for one in progress.
    void stop() override
    {
        const juce::ScopedLock sl (device->inputLock);
        device->inputStarted = false;
    }

    std::shared_ptr<QORVirtualMidiDevice> device;
    juce::MidiInputCallback& callback;

    // Guarded by the device's inputLock; they go with the port.
    juce::MidiDataConcatenator concatenator { 2048 };
    int partialSysEx = 0;
};

class QORVirtualMidiDevice::OutputPort final : public QORMidiOutputPort
{
public:
    explicit OutputPort (std::shared_ptr<QORVirtualMidiDevice> d) : device (std::move (d)) {}

    ~OutputPort() override
    {
        const juce::ScopedLock sl (device->outputLock);
        device->openOutputPort = nullptr;
    }

    void sendMessageNow (const juce::MidiMessage& message) override { device->writeFromSystem (message); }

    std::shared_ptr<QORVirtualMidiDevice> device;
};

//==============================================================================
QORVirtualMidiDevice::QORVirtualMidiDevice (const juce::String& deviceName)
    : juce::Thread ("Virtual MIDI input"), name (deviceName)
{
    startThread();
}

QORVirtualMidiDevice::~QORVirtualMidiDevice()
{
    // Woken, it ends after the message it may be delivering; a loaded machine
    // may keep it from running for seconds. It is never killed (see QORThreadStop).
    QORThreadStop::stop (*this, [this]
                         { queueChanged.signal(); });
}

void QORVirtualMidiDevice::setEndpoint (Endpoint* newEndpoint)
{
    const juce::ScopedLock sl (outputLock);
    endpoint = newEndpoint;
}

void QORVirtualMidiDevice::sendToSystem (const juce::MidiMessage& message, double delayMs)
{
    const auto due = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0.0, delayMs);

    {
        const juce::ScopedLock sl (queueLock);
        auto it = queue.end();

        // Walks back past strictly later messages only. With 100, 120 and 150 queued, a new 120
        // goes between the old 120 and 150.
        while (it != queue.begin() && std::prev (it)->due > due)
            --it;

        queue.insert (it, Pending { due, message });
    }

    // The thread may be asleep with no time limit, or until a message due later than this one, so
    // it must look at the queue again.
    queueChanged.signal();
}

void QORVirtualMidiDevice::setPresent (bool shouldBePresent)
{
    // Only the flag changes: open ports stay open and started, so delivery resumes when the device
    // returns. Messages that fall due meanwhile are taken from the queue and dropped.
    present = shouldBePresent;
}

bool QORVirtualMidiDevice::isInputStarted() const
{
    const juce::ScopedLock sl (inputLock);
    return openInputPort != nullptr && inputStarted;
}

int QORVirtualMidiDevice::getNumPendingMessages() const
{
    const juce::ScopedLock sl (queueLock);
    // run() moves a message from the queue to this count under one hold of the lock, so it is
    // neither missed nor counted twice.
    return (int) queue.size() + beingDelivered;
}

int QORVirtualMidiDevice::getPartialSysExSize() const
{
    const juce::ScopedLock sl (inputLock);
    return openInputPort != nullptr ? openInputPort->partialSysEx : 0;
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> QORVirtualMidiDevice::getInputs()
{
    if (! present)
        return {};

    return { juce::MidiDeviceInfo (name, getInputIdentifier()) };
}

juce::Array<juce::MidiDeviceInfo> QORVirtualMidiDevice::getOutputs()
{
    if (! present)
        return {};

    return { juce::MidiDeviceInfo (name, getOutputIdentifier()) };
}

std::unique_ptr<QORMidiInputPort> QORVirtualMidiDevice::openInput (const juce::String& identifier,
                                                                   juce::MidiInputCallback& callback)
{
    if (identifier != getInputIdentifier() || ! present || openFails)
        return {};

    const juce::ScopedLock sl (inputLock);

    if (openInputPort != nullptr)
        return {};

    auto port = std::make_unique<InputPort> (shared_from_this(), callback);
    openInputPort = port.get();
    // A new port receives nothing until start() is called.
    inputStarted = false;
    return port;
}

std::unique_ptr<QORMidiOutputPort> QORVirtualMidiDevice::openOutput (const juce::String& identifier)
{
    if (identifier != getOutputIdentifier() || ! present || openFails)
        return {};

    const juce::ScopedLock sl (outputLock);

    if (openOutputPort != nullptr)
        return {};

    auto port = std::make_unique<OutputPort> (shared_from_this());
    openOutputPort = port.get();
    return port;
}

//==============================================================================
void QORVirtualMidiDevice::writeFromSystem (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (outputLock);

    if (present && endpoint != nullptr)
        endpoint->messageFromSystem (message);
}

bool QORVirtualMidiDevice::deliver (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (inputLock);

    // False tells run() that the message was dropped, so the endpoint gets no notice of it.
    if (! (present && openInputPort != nullptr && inputStarted))
        return false;

    openInputPort->push (message);
    return true;
}

void QORVirtualMidiDevice::run()
{
    while (! threadShouldExit())
    {
        juce::MidiMessage next;
        int waitMs = -1;
        bool haveMessage = false;

        {
            const juce::ScopedLock sl (queueLock);

            if (! queue.empty())
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();

                if (queue.front().due <= now)
                {
                    next = queue.front().message;
                    queue.pop_front();
                    haveMessage = true;
                    ++beingDelivered;
                }
                else
                {
                    // Rounded up so the thread does not wake before the message is due: 2.4 ms
                    // left becomes a wait of 3.
                    waitMs = juce::jmax (1, (int) std::ceil (queue.front().due - now));
                }
            }
        }

        if (haveMessage)
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();

            if (deliver (next))
            {
                const juce::ScopedLock sl (outputLock);

                if (endpoint != nullptr)
                    endpoint->messageDeliveredToSystem (next, started);
            }

            // Lowered after the endpoint has been told, so a pending count of zero means that call
            // has returned too.
            const juce::ScopedLock sl (queueLock);
            --beingDelivered;
        }
        else
        {
            // With an empty queue waitMs is still -1, which waits until signalled. A signal given
            // since the queue was examined stays set, so it is not lost.
            queueChanged.wait (waitMs);
        }
    }
}
