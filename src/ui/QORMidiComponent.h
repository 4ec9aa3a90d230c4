#pragma once

#include "link/QORMIDI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/*  The content of the "Midi" dialog: the MIDI inputs on the left, the outputs
    on the right. Each box holds the musician's choice: at first the device
    open in that direction (or, when none is, the one chosen last), then what
    the musician picks. Every 500 ms it asks the transport for the system's
    lists and refills a box whose list changed; the choice stays the musician's
    while its device is away (the box names it as not found) and is selected
    again when the device comes back. It opens nothing itself; the main
    controller reads the chosen devices when the dialog is confirmed.
    Message thread only.
*/
class QORMidiComponent final : public juce::Component,
                               private juce::Timer
{
public:
    /** The input and the output chosen, by name and identifier; empty when none. */
    using Choice = std::pair<juce::MidiDeviceInfo, juce::MidiDeviceInfo>;

    /** Lists the transport's devices. `chosenBefore` is the choice to start from
        in a direction where no device is open (the devices chosen last, which
        may be away now).
    */
    explicit QORMidiComponent (QORMIDI* midiToUse, const Choice& chosenBefore = {});
    ~QORMidiComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The identifier of the device chosen in a box (input or output), listed
        or not; empty when none is chosen.
    */
    juce::String getChosenIdentifier (bool isInput) const;

    /** Its name, for messages. */
    juce::String getChosenName (bool isInput) const;

    /** Both choices. */
    Choice getChoice() const { return { chosenInput, chosenOutput }; }

    /** True when the device chosen in that box is in the transport's list now. */
    bool isChosenListed (bool isInput) const;

    /** What a box shows for a chosen device that is not listed. */
    static juce::String awayText (const juce::String& name) { return name + " (not found)"; }

    /** Item id = position in the transport's list + 1. */
    std::unique_ptr<juce::ComboBox> inputBox, outputBox;

private:
    void timerCallback() override;
    void fill (bool isInput);
    void boxChanged (bool isInput);

    QORMIDI* midi;

    // The devices each box lists, as they were when it was filled.
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputs, outputs;

    // The musician's choice in each box, kept while its device is away.
    juce::MidiDeviceInfo chosenInput, chosenOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMidiComponent)
};
