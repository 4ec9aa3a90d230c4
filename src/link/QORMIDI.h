#pragma once

#include "QORLogLimiter.h"
#include "QORMidiPorts.h"

#include <memory>
#include <utility>
#include <vector>

//==============================================================================
/** One MIDI device as QORMIDI lists it, with the port it holds open (if any).

    Shared between QORMIDI and the copies of the lists it hands out, so a caller
    can read the name and identifier and see whether the device is open.
    Destroying an entry closes whatever port it still holds, its output first.
*/
class MidiDeviceListEntry final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    MidiDeviceListEntry (const juce::MidiDeviceInfo& deviceInfo, std::shared_ptr<QORMidiDeviceSource> from)
        : info (deviceInfo), source (std::move (from))
    {
    }

    ~MidiDeviceListEntry() override
    {
        output.reset();
        input.reset();
    }

    /** The device's name and identifier, exactly as its source listed them. */
    const juce::MidiDeviceInfo info;

    /** The source that listed the device and opens it. Declared before the ports,
        so that it outlives them.
    */
    const std::shared_ptr<QORMidiDeviceSource> source;

    /** The open input (input entries only); null when closed. */
    std::unique_ptr<QORMidiInputPort> input;

    /** The open output (output entries only); null when closed. */
    std::unique_ptr<QORMidiOutputPort> output;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceListEntry)
};

//==============================================================================
/** The MIDI transport: the lists of MIDI inputs and outputs, at most one open
    input and one open output, incoming SysEx handed to the listeners and SysEx
    frames written to the open output.

    It knows nothing of the protocol. Devices come from device sources: the
    system's MIDI devices by default, and any other source given to the
    constructor (the simulated instrument's virtual pair). It lives as long as
    the editor core and survives every reconnect.

    A device that fails to open, or that disappears while open, leaves the
    transport running with that direction closed; DeviceListeners are told, and
    the line is written to the log.

    A SysEx message on the input that grows past maxIncomingSysExLength without
    its end (a broken device, noise) is never handed on. The framework's input
    would collect it for as long as it lasts, so the transport closes its devices
    and opens them again on the message thread, which throws away what was
    collected; the bytes that follow belong to no message and are lost. What the
    link was waiting for meanwhile times out as any lost reply does.
*/
class QORMIDI final : public juce::MidiInputCallback,
                      private juce::AsyncUpdater
{
public:
    /** Far above the longest frame the instrument sends (a section dump of about 1 KB). */
    static constexpr int maxIncomingSysExLength = 16 * 1024;

    //==============================================================================
    /** A consumer of incoming SysEx (the frame parser). */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** One complete SysEx message, 0xF0 first and 0xF7 last. Called on the MIDI
            input thread with QORMIDI::lock held; the bytes are valid only during the call.
        */
        virtual void sysExReceived (const juce::uint8* data, int numBytes) = 0;
    };

    /** Told when a chosen device could not be opened or has disappeared. */
    class DeviceListener
    {
    public:
        virtual ~DeviceListener() = default;

        /** Called on the message thread, with no lock held. */
        virtual void midiDeviceProblem (QORMIDI& midi, const juce::String& description) = 0;
    };

    //==============================================================================
    /** Lists the system's MIDI devices (outputs, then inputs); opens nothing. */
    QORMIDI();

    /** Lists the devices of these sources, in this order (outputs, then inputs); opens nothing. */
    explicit QORMIDI (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources);

    /** Closes the open input and output.

        Stopping an input waits for a delivery in progress, and a delivery takes
        QORMIDI::lock and then the editor's model lock: this and every call below
        that may close an input (updateDeviceList, refreshDevices, openDevice,
        closeDevice) must be made holding none of those locks.
    */
    ~QORMIDI() override;

    //==============================================================================
    /** Refreshes one list from the sources; true when it changed. An open device
        that is no longer listed is closed and reported. Message thread.
    */
    bool updateDeviceList (bool isInput);

    /** Refreshes both lists (outputs, then inputs); true when either changed. Message thread. */
    bool refreshDevices();

    /** Closes the open device of that direction, then opens the entry at index.
        Returns true when it opened. A failure is reported; an output that failed
        stays the chosen output, an input that failed leaves no open input.
        Message thread.
    */
    bool openDevice (bool isInput, int index);

    /** Closes the device of the entry at index; the open index of that direction
        becomes -1. Must not be called with QORMIDI::lock held. Message thread.
    */
    void closeDevice (bool isInput, int index);

    /** Copies of the lists, sharing the entries. Any thread; holds only outputLock. */
    juce::ReferenceCountedArray<MidiDeviceListEntry> getInputDevices() const;
    juce::ReferenceCountedArray<MidiDeviceListEntry> getOutputDevices() const;

    /** Position of the open input (-1 when none) and of the chosen output (-1 when none). Message thread. */
    int getOpenInputIndex() const noexcept { return openInputIndex; }
    int getOpenOutputIndex() const noexcept { return openOutputIndex; }

    /** The identifiers of the open input and of the chosen output (empty when
        none), read together. Any thread (a host saves on its own); holds only
        outputLock.
    */
    std::pair<juce::String, juce::String> getOpenIdentifiers() const;

    /** True when the chosen output is actually open. */
    bool isOutputOpen() const;

    //==============================================================================
    /** Writes one frame to the open output at once, each int narrowed to its low
        8 bits. A frame that does not start with 0xF0, end with 0xF7, hold only
        data bytes below 0x80 between them and fit 256 bytes is refused and
        logged. Returns true when the frame was written to an open output.
        Any thread; holds only outputLock.
    */
    bool sendSysEx (const int* bytes, int length);

    /** Adds a SysEx listener unless present. Takes QORMIDI::lock. */
    void addListener (Listener* listener);

    /** Removes it; once this returns it receives nothing more. Takes QORMIDI::lock. */
    void removeListener (Listener* listener);

    void addDeviceListener (DeviceListener* listener) { deviceListeners.add (listener); }
    void removeDeviceListener (DeviceListener* listener) { deviceListeners.remove (listener); }

    //==============================================================================
    /** MIDI input thread: hands a SysEx message to every listener, last added first.
        Other messages are dropped, and so are a frame identical to the last frame
        written (an echo of our own output) and a message longer than
        maxIncomingSysExLength (logged).
    */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Pieces of long SysEx messages arrive whole above; here only their length
        is watched, to drop a message that passes maxIncomingSysExLength.
    */
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int numBytesSoFar, double) override;

    /** Where the lines about dropped input go, at most a burst a second
        (juce::Logger by default). Any thread.
    */
    void setLog (std::function<void (const juce::String&)> newLog);

    /** Held for the whole delivery of one incoming SysEx message. */
    juce::CriticalSection lock;

    /** Held while bytes are written and while a list, an open index or an output port changes.
        The last lock in the system's order: nothing else is taken while it is held.
    */
    juce::CriticalSection outputLock;

private:
    using List = juce::ReferenceCountedArray<MidiDeviceListEntry>;

    List& listFor (bool isInput) noexcept { return isInput ? inputDevices : outputDevices; }
    void reportProblem (const juce::String& description);
    bool isEcho (const juce::MidiMessage& message) const;

    /** Message thread: closes and reopens the open devices after an overlong message. */
    void handleAsyncUpdate() override;

    std::vector<std::shared_ptr<QORMidiDeviceSource>> sources;

    int openInputIndex = -1;
    int openOutputIndex = -1;

    List inputDevices;
    List outputDevices;

    juce::Array<Listener*> listeners;
    juce::ListenerList<DeviceListener> deviceListeners;

    // The last frame written, for the echo filter; guarded by outputLock.
    std::vector<juce::uint8> lastWritten;

    // A frame was refused for want of an open output and that was logged: the
    // handshake would repeat it every 2 s for as long as none is open. Cleared
    // by the next frame written. Guarded by outputLock.
    bool toldNoOutput = false;

    // Set once the message on the input has passed the bound, until a new one
    // begins: one message reopens the devices once.
    std::atomic<bool> overlongInput { false };
    QORLogLimiter inputLog { [] (const juce::String& line)
                             { juce::Logger::writeToLog (line); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMIDI)
};
