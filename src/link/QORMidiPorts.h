#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/*  The device interface under QORMIDI.

    A source lists MIDI inputs and outputs and opens them by identifier. The
    system's own devices (JUCE's MidiInput and MidiOutput) are one source; the
    simulated instrument's virtual pair is another. QORMIDI treats them alike,
    so everything above the transport runs the same against either.
*/

//==============================================================================
/** An open MIDI input. Messages reach the callback given when it was opened,
    on the source's own input thread, between start() and stop().
*/
class QORMidiInputPort
{
public:
    virtual ~QORMidiInputPort() = default;

    /** Starts delivering incoming messages to the callback. */
    virtual void start() = 0;

    /** Stops delivering. Returns only after a delivery in progress has
        finished; the caller must not hold a lock that the callback takes.
    */
    virtual void stop() = 0;
};

//==============================================================================
/** An open MIDI output. */
class QORMidiOutputPort
{
public:
    virtual ~QORMidiOutputPort() = default;

    /** Writes one message at once, on the calling thread. Never blocks on the far end. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

//==============================================================================
/** A family of MIDI devices that can be listed and opened. */
class QORMidiDeviceSource
{
public:
    virtual ~QORMidiDeviceSource() = default;

    /** The inputs this source offers now, in its own order. Message thread. */
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() = 0;

    /** The outputs this source offers now, in its own order. Message thread. */
    virtual juce::Array<juce::MidiDeviceInfo> getOutputs() = 0;

    /** Opens the input with this identifier, not yet started.
        Returns an empty pointer when the device cannot be opened.
    */
    virtual std::unique_ptr<QORMidiInputPort> openInput (const juce::String& identifier,
                                                         juce::MidiInputCallback& callback) = 0;

    /** Opens the output with this identifier; an empty pointer when it cannot be opened. */
    virtual std::unique_ptr<QORMidiOutputPort> openOutput (const juce::String& identifier) = 0;
};

//==============================================================================
/** The operating system's MIDI devices, through JUCE. On a machine without
    MIDI devices (or without a MIDI subsystem) both lists are empty.
*/
class QORSystemMidiDevices final : public QORMidiDeviceSource
{
public:
    QORSystemMidiDevices() = default;

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<QORMidiInputPort> openInput (const juce::String& identifier,
                                                 juce::MidiInputCallback& callback) override;
    std::unique_ptr<QORMidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSystemMidiDevices)
};
