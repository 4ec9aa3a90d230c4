#pragma once

#include "QORMidiPorts.h"

#include <deque>
#include <memory>

/*  A virtual MIDI input and output pair with something of the program's own
    plugged into the far end (the simulated instrument).

    Seen from QORMIDI it is one more device source: it lists one input and one
    output under its name and opens them by identifier. What the system writes
    to the output is handed to the far end's Endpoint at once, on the writing
    thread. What the far end sends goes through a queue and is delivered to the
    open input on the device's own thread ("Virtual MIDI input"), in order, like
    a real MIDI input; a message may be given a delay before it is delivered.
    As on a real input, what arrives is a stream of bytes: each open input joins
    them into messages with the framework's own concatenator, so a SysEx message
    sent in pieces reaches the callback piece by piece (handlePartialSysexMessage)
    and whole once its F7 has come, and bytes that belong to no message are lost.
    The input holds an unfinished SysEx message until it ends or the input is
    closed.

    The device can be made to vanish (it is no longer listed and its open ports
    go dead: nothing is delivered, writes are lost) and to refuse to open, so the
    transport's handling of a lost or broken device can be exercised.

    Create it with std::make_shared: its ports keep it alive.
*/
class QORVirtualMidiDevice final : public QORMidiDeviceSource,
                                   public std::enable_shared_from_this<QORVirtualMidiDevice>,
                                   private juce::Thread
{
public:
    //==============================================================================
    /** The far end of the pair. */
    class Endpoint
    {
    public:
        virtual ~Endpoint() = default;

        /** A message the system wrote to the virtual output. Called on the writing
            thread while the device holds its output lock: it must only take the
            message and return, and must not call back into the system.
        */
        virtual void messageFromSystem (const juce::MidiMessage& message) = 0;

        /** A message sendToSystem queued has been taken in by the open input;
            its delivery began at startMs (the millisecond counter), before the
            system could see it. Called on the device's input thread once the
            system's input callback has returned, while the device holds its
            output lock: it must only take note and return.
        */
        virtual void messageDeliveredToSystem (const juce::MidiMessage&, double /*startMs*/) {}
    };

    //==============================================================================
    explicit QORVirtualMidiDevice (const juce::String& deviceName = "Simulated instrument");
    ~QORVirtualMidiDevice() override;

    /** Plugs the far end in (nullptr unplugs it). Returns when no write is being
        handed to the previous endpoint. Any thread.
    */
    void setEndpoint (Endpoint* endpoint);

    /** Queues a message for the open input, delivered after delayMs on the
        device's input thread; messages with equal due times keep their order.
        Its bytes are any bytes: a piece of a SysEx message, or several messages.
        Dropped at delivery time when no input is open and started. Any thread.
    */
    void sendToSystem (const juce::MidiMessage& message, double delayMs = 0.0);

    /** Makes the device vanish (false) or come back (true). While absent it is
        not listed, nothing is delivered to its open input and writes to its open
        output are lost. Any thread.
    */
    void setPresent (bool shouldBePresent);
    bool isPresent() const noexcept { return present.load(); }

    /** While set, every attempt to open the input or the output fails. */
    void setOpenFails (bool shouldFail) noexcept { openFails = shouldFail; }

    /** True while an input port of this device is open and started. */
    bool isInputStarted() const;

    /** Messages queued for the input and not yet delivered, counting one that is
        being handed to the open input right now.
    */
    int getNumPendingMessages() const;

    /** The bytes of an unfinished SysEx message the open input holds (0 when
        none, or when no input is open). Any thread.
    */
    int getPartialSysExSize() const;

    /** The most bytes of an unfinished SysEx message any input of this device
        has held. Any thread.
    */
    int getLargestPartialSysExSize() const noexcept { return largestPartialSysEx.load(); }

    const juce::String& getName() const noexcept { return name; }
    juce::String getInputIdentifier() const { return "virtual:" + name + ":in"; }
    juce::String getOutputIdentifier() const { return "virtual:" + name + ":out"; }

    //==============================================================================
    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<QORMidiInputPort> openInput (const juce::String& identifier,
                                                 juce::MidiInputCallback& callback) override;
    std::unique_ptr<QORMidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    class InputPort;
    class OutputPort;

    struct Pending
    {
        double due;
        juce::MidiMessage message;
    };

    void run() override;
    bool deliver (const juce::MidiMessage& message);
    void writeFromSystem (const juce::MidiMessage& message);

    const juce::String name;
    std::atomic<bool> present { true };
    std::atomic<bool> openFails { false };
    std::atomic<int> largestPartialSysEx { 0 };

    // Guards the open input port and its started flag; held for each delivery.
    juce::CriticalSection inputLock;
    InputPort* openInputPort = nullptr;
    bool inputStarted = false;

    // Guards the endpoint and the open output port; held while a write is handed over.
    juce::CriticalSection outputLock;
    Endpoint* endpoint = nullptr;
    OutputPort* openOutputPort = nullptr;

    // The messages on their way to the input, ordered by due time.
    juce::CriticalSection queueLock;
    std::deque<Pending> queue;
    int beingDelivered = 0; // guarded by queueLock
    juce::WaitableEvent queueChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORVirtualMidiDevice)
};
