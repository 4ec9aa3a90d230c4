/*
 * Shows the MIDI inputs and outputs in two combo boxes and keeps one chosen device per direction.
 * The constructor seeds the choices; fill then copies a device list from the transport, rebuilds
 * the box and selects the choice by its identifier. A pick in a box reaches the choice through
 * boxChanged, and the timer calls fill again when a list changes. The getters answer from the
 * choices, not from what the boxes show.
 */
#include "QORMidiComponent.h"

#include "QORDialogFrame.h"

namespace
{
// Gives -1 for an empty identifier, so a direction without a choice matches no device.
int indexOf (const juce::ReferenceCountedArray<MidiDeviceListEntry>& devices, const juce::String& identifier)
{
    for (int i = 0; i < devices.size(); ++i)
        if (identifier.isNotEmpty() && devices[i]->info.identifier == identifier)
            return i;

    return -1;
}
} // namespace

QORMidiComponent::QORMidiComponent (QORMIDI* midiToUse, const Choice& chosenBefore)
    : midi (midiToUse)
{
    inputBox = std::make_unique<juce::ComboBox>();
    outputBox = std::make_unique<juce::ComboBox>();
    addAndMakeVisible (*inputBox);
    addAndMakeVisible (*outputBox);

    // The open devices first: they are what the link uses now.
    const auto openInputs = midi->getInputDevices();
    const auto openOutputs = midi->getOutputDevices();
    const auto in = midi->getOpenInputIndex();
    const auto out = midi->getOpenOutputIndex();
    chosenInput = juce::isPositiveAndBelow (in, openInputs.size()) ? openInputs[in]->info : chosenBefore.first;
    chosenOutput = juce::isPositiveAndBelow (out, openOutputs.size()) ? openOutputs[out]->info : chosenBefore.second;

    fill (true);
    fill (false);

    inputBox->onChange = [this]
    { boxChanged (true); };
    outputBox->onChange = [this]
    { boxChanged (false); };

    // Both boxes must exist by now: the change of size calls resized, which dereferences them.
    setSize (632, 32);
    startTimer (500);
}

QORMidiComponent::~QORMidiComponent()
{
    stopTimer();
    outputBox.reset();
    inputBox.reset();
}

void QORMidiComponent::fill (bool isInput)
{
    auto& box = isInput ? *inputBox : *outputBox;
    auto& devices = isInput ? inputs : outputs;
    const auto& chosen = isInput ? chosenInput : chosenOutput;
    devices = isInput ? midi->getInputDevices() : midi->getOutputDevices();

    box.clear (juce::dontSendNotification);

    for (int i = 0; i < devices.size(); ++i)
        box.addItem (devices[i]->info.name, i + 1);

    // Looked up anew by identifier because rows move: a device going from row 2 to row 0 changes
    // its item id from 3 to 1.
    const auto index = indexOf (devices, chosen.identifier);

    if (index >= 0)
        box.setSelectedId (index + 1, juce::dontSendNotification);

    // A device chosen and away stays the choice, and the box says where it is.
    box.setTextWhenNothingSelected (index < 0 && chosen.identifier.isNotEmpty() ? awayText (chosen.name) : juce::String());
}

void QORMidiComponent::boxChanged (bool isInput)
{
    const auto& devices = isInput ? inputs : outputs;
    const auto id = (isInput ? inputBox : outputBox)->getSelectedId();

    // With nothing selected the id is 0, and row -1 gives a null pointer, so the choice stays as
    // it was.
    if (auto* device = devices[id - 1].get())
        (isInput ? chosenInput : chosenOutput) = device->info;
}

juce::String QORMidiComponent::getChosenIdentifier (bool isInput) const
{
    return (isInput ? chosenInput : chosenOutput).identifier;
}

juce::String QORMidiComponent::getChosenName (bool isInput) const
{
    return (isInput ? chosenInput : chosenOutput).name;
}

bool QORMidiComponent::isChosenListed (bool isInput) const
{
    return indexOf (isInput ? midi->getInputDevices() : midi->getOutputDevices(), getChosenIdentifier (isInput)) >= 0;
}

void QORMidiComponent::timerCallback()
{
    if (midi->updateDeviceList (false))
        fill (false);

    if (midi->updateDeviceList (true))
        fill (true);
}

void QORMidiComponent::paint (juce::Graphics& g)
{
    paintDialogFrame (*this, g);
}

void QORMidiComponent::resized()
{
    // At 632 wide, iw is 624, a is 310 and gap is 4, so the output box starts at 318 and is 310
    // wide. At 200 wide the input box takes all 192 and the output box gets no width.
    const auto iw = juce::jmax (getWidth() - 8, 0);
    const auto ih = juce::jmax (getHeight() - 8, 0);
    const auto rh = juce::jmin (ih, 24);
    const auto a = juce::jmin (iw, 310);
    const auto gap = juce::jmin (iw - a, 4);

    inputBox->setBounds (4, 4, a, rh);
    outputBox->setBounds (4 + a + gap, 4, juce::jmin (iw - a - gap, 310), rh);
}
