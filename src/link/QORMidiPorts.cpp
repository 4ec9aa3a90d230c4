/*
 * Adapts JUCE's MIDI inputs and outputs to the port interface. Each port owns its JUCE device, so
 * destroying the port closes the device. Ports are created only around a device that opened, which
 * is why their methods use the pointer without a null test.
 */
#include "QORMidiPorts.h"

namespace
{
class SystemInputPort final : public QORMidiInputPort
{
public:
    explicit SystemInputPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemOutputPort final : public QORMidiOutputPort
{
public:
    explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> QORSystemMidiDevices::getInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> QORSystemMidiDevices::getOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<QORMidiInputPort> QORSystemMidiDevices::openInput (const juce::String& identifier,
                                                                   juce::MidiInputCallback& callback)
{
    // JUCE keeps the callback's address, so the callback must outlive the returned port. Nothing
    // is delivered until start() is called on it.
    if (auto in = juce::MidiInput::openDevice (identifier, &callback))
        return std::make_unique<SystemInputPort> (std::move (in));

    return {};
}

std::unique_ptr<QORMidiOutputPort> QORSystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto out = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutputPort> (std::move (out));

    // A null result is how the caller learns that the device did not open.
    return {};
}
