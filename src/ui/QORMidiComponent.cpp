#include "QORMidiComponent.h"

#include "QORDialogFrame.h"

QORMidiComponent::QORMidiComponent (QORMIDI* midiToUse)
    : midi (midiToUse)
{
    inputBox = std::make_unique<juce::ComboBox>();
    outputBox = std::make_unique<juce::ComboBox>();
    addAndMakeVisible (*inputBox);
    addAndMakeVisible (*outputBox);

    fill (true);
    fill (false);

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
    devices = isInput ? midi->getInputDevices() : midi->getOutputDevices();
    const auto openIndex = isInput ? midi->getOpenInputIndex() : midi->getOpenOutputIndex();

    box.clear (juce::dontSendNotification);

    for (int i = 0; i < devices.size(); ++i)
    {
        box.addItem (devices[i]->info.name, i + 1);

        if (i == openIndex)
            box.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

juce::String QORMidiComponent::getChosenIdentifier (bool isInput) const
{
    const auto& devices = isInput ? inputs : outputs;
    const auto* device = devices[(isInput ? inputBox : outputBox)->getSelectedId() - 1].get();
    return device != nullptr ? device->info.identifier : juce::String();
}

juce::String QORMidiComponent::getChosenName (bool isInput) const
{
    return (isInput ? inputBox : outputBox)->getText();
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
    const auto iw = juce::jmax (getWidth() - 8, 0);
    const auto ih = juce::jmax (getHeight() - 8, 0);
    const auto rh = juce::jmin (ih, 24);
    const auto a = juce::jmin (iw, 310);
    const auto gap = juce::jmin (iw - a, 4);

    inputBox->setBounds (4, 4, a, rh);
    outputBox->setBounds (4 + a + gap, 4, juce::jmin (iw - a - gap, 310), rh);
}
