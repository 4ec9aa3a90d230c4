#pragma once

#include "link/QORMIDI.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The content of the "Midi" dialog: the MIDI inputs on the left, the outputs
    on the right, the open devices selected. Every 500 ms it asks the transport
    for the system's lists and refills a box whose list changed. It opens
    nothing itself; the main controller reads the chosen devices' identifiers
    when the dialog is confirmed.
*/
class QORMidiComponent final : public juce::Component,
                               private juce::Timer
{
public:
    explicit QORMidiComponent (QORMIDI* midiToUse);
    ~QORMidiComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The identifier of the device chosen in a box (input or output); empty when none is chosen. */
    juce::String getChosenIdentifier (bool isInput) const;

    /** Its name, for messages. */
    juce::String getChosenName (bool isInput) const;

    /** Item id = position in the transport's list + 1. */
    std::unique_ptr<juce::ComboBox> inputBox, outputBox;

private:
    void timerCallback() override;
    void fill (bool isInput);

    QORMIDI* midi;

    // The devices each box lists, as they were when it was filled.
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputs, outputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMidiComponent)
};
