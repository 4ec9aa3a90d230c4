#pragma once

#include "editor/QOREditor.h"
#include "ui/panels/QORPanelModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The strip that stands for the connected instrument: the place of the four
    slot buttons, under it a meter of the patch memory in use, and to the right
    the instrument's name, serial number, model and operating-system version.

    It has no timer and listens to no model: the owner's poll calls update(),
    which writes only what changed. Message thread only.
*/
class QORSynthComponent final : public juce::Component
{
public:
    /** The meter of the patch memory in use: eight segments of 112 each. */
    class MemoryVuMeter final : public juce::Component
    {
    public:
        static constexpr int perSegment = 112;
        static constexpr int numSegments = 8;

        /** Shows a use; what is above the capacity fills the meter and no more. */
        void setUsed (int newUsed);
        int getUsed() const noexcept { return used; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        int used = 0;
        std::array<juce::Rectangle<int>, numSegments> segments;
        juce::Rectangle<int> textArea;
    };

    QORSynthComponent (QORSynth::Ptr synth, QOREditor& editor);

    /** Writes the name, serial number, model, OS version and memory use where
        they differ from what is shown. Takes the editor's lock to copy them.
    */
    void update();

    /** Where the slot buttons stand, in the panel's coordinates. */
    static juce::Rectangle<int> getSlotButtonsArea() { return { 8, 4, 198, 40 }; }

    /** Takes the slot buttons and puts them in their place. */
    void setSlotButtons (std::unique_ptr<juce::Component> buttons);

    /** What a slot button's click asks of the editor core: select the slot, or
        switch it on or off.
    */
    void slotSelected (int slotIndex);
    void slotActiveChanged (int slotIndex, bool isActive);

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getSerialLabel() noexcept { return serialLabel; }
    juce::Label& getTypeLabel() noexcept { return typeLabel; }

    /** Null on the one-slot instrument. */
    MemoryVuMeter* getMemoryMeter() noexcept { return memoryMeter.get(); }

    /** The serial number as the label shows it: "xxxx" and at least four digits. */
    static juce::String serialText (int serialNumber);

private:
    QORSynth::Ptr synth;
    QOREditor& editor;
    std::unique_ptr<juce::Component> slotButtons;
    juce::Label nameLabel { "synthName", "Modular" };
    juce::Label serialLabel { "synthSerial", "xxxx0000" };
    juce::Label typeLabel;
    std::unique_ptr<MemoryVuMeter> memoryMeter;

    std::optional<int> shownSerial;
    std::optional<std::array<int, 3>> shownType; // model, OS version major and minor
    std::optional<juce::String> shownName;
    QORPanelPass pass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSynthComponent)
};
