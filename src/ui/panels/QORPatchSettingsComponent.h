#pragma once

#include "QORDelayedPatchSend.h"

#include "view/QORSlotComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/*  The settings of one slot's patch that are not modules: requested voices,
    velocity and keyboard ranges, pedal mode, bend range, portamento, octave
    shift and voice retrigger, with the resources the patch's modules take in
    each sound area and a button that asks for the notes playing now.

    Each edit is stored at once through the editor core (limited to what the
    instrument holds) and the header goes out 500 ms after the last of them, to
    the slot and patch the panel was built for; destroying the panel sends what
    still waits. The slot window builds one panel per patch object.

    update() is the one refresh, run by the slot window's poll while the panel
    is visible: it mirrors the patch without notifying anyone, so it never sends.
    Message thread only.
*/
class QORPatchSettingsComponent final : public QORSlotPanel,
                                        private juce::Slider::Listener,
                                        private juce::Button::Listener
{
public:
    static constexpr int sendDelayMs = 500;

    QORPatchSettingsComponent (QOREditor* editor, QORSlot* slot, QORPatch* patch);
    ~QORPatchSettingsComponent() override;

    /** The owner's polled refresh. */
    void update() override;

    QORDelayedPatchSend& getDelayedSend() noexcept { return delayedSend; }

    void paint (juce::Graphics& g) override;
    void resized() override {}

    //==============================================================================
    // The controls, for tests that drive them.
    juce::Slider& getVoicesSlider() noexcept { return *voicesSlider; }
    juce::Slider& getVelocityMinSlider() noexcept { return *velocityMinSlider; }
    juce::Slider& getVelocityMaxSlider() noexcept { return *velocityMaxSlider; }
    juce::Slider& getKeyboardMinSlider() noexcept { return *keyboardMinSlider; }
    juce::Slider& getKeyboardMaxSlider() noexcept { return *keyboardMaxSlider; }
    juce::Slider& getBendSlider() noexcept { return *bendSlider; }
    juce::Slider& getPortamentoTimeSlider() noexcept { return *portamentoTimeSlider; }
    juce::ToggleButton& getSustainButton() noexcept { return *sustainButton; }
    juce::ToggleButton& getOnOffButton() noexcept { return *onOffButton; }
    juce::ToggleButton& getNormalButton() noexcept { return *normalButton; }
    juce::ToggleButton& getAutoButton() noexcept { return *autoButton; }
    juce::ToggleButton& getOctaveButton (int k) noexcept { return *octaveButtons[(size_t) k]; }
    juce::ToggleButton& getPolyButton() noexcept { return *polyButton; }
    juce::ToggleButton& getCommonButton() noexcept { return *commonButton; }
    juce::TextButton& getNotesButton() noexcept { return *getCurrentNotesButton; }
    juce::Label& getCurrentLabel() noexcept { return *currentLabel; }

    /** The six resource labels: cycles, X mem, zero page, program memory, Y mem, dynamic memory. */
    std::array<juce::Label*, 6> getResourceLabels() noexcept;

private:
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void updateResources();

    QOREditor* editor;
    int slotIndex;
    QORPatch::Ptr patch;

    std::unique_ptr<juce::GroupComponent> voicesGroup;
    std::unique_ptr<juce::Label> requestedLabel;
    std::unique_ptr<juce::Slider> voicesSlider;
    std::unique_ptr<juce::Label> currentLabel;
    std::unique_ptr<juce::TextButton> getCurrentNotesButton;
    std::unique_ptr<juce::GroupComponent> velocityGroup;
    std::unique_ptr<juce::Label> velocityMinLabel;
    std::unique_ptr<juce::Slider> velocityMinSlider;
    std::unique_ptr<juce::Label> velocityMaxLabel;
    std::unique_ptr<juce::Slider> velocityMaxSlider;
    std::unique_ptr<juce::GroupComponent> keyboardGroup;
    std::unique_ptr<juce::Label> keyboardMinLabel;
    std::unique_ptr<juce::Slider> keyboardMinSlider;
    std::unique_ptr<juce::Label> keyboardMaxLabel;
    std::unique_ptr<juce::Slider> keyboardMaxSlider;
    std::unique_ptr<juce::GroupComponent> pedalGroup;
    std::unique_ptr<juce::ToggleButton> sustainButton, onOffButton;
    std::unique_ptr<juce::GroupComponent> bendGroup;
    std::unique_ptr<juce::Label> semitonesLabel;
    std::unique_ptr<juce::Slider> bendSlider;
    std::unique_ptr<juce::GroupComponent> portamentoGroup;
    std::unique_ptr<juce::ToggleButton> normalButton, autoButton;
    std::unique_ptr<juce::Slider> portamentoTimeSlider;
    std::unique_ptr<juce::GroupComponent> octaveGroup;
    std::array<std::unique_ptr<juce::ToggleButton>, 5> octaveButtons;
    std::unique_ptr<juce::GroupComponent> retriggerGroup;
    std::unique_ptr<juce::ToggleButton> polyButton, commonButton;
    std::unique_ptr<juce::GroupComponent> resourcesGroup;
    std::unique_ptr<juce::Label> cyclesLabel, xmemLabel, zeropageLabel, progmemLabel, ymemLabel, dynmemLabel;

    int shownCurrentVoices = 0;
    bool resourcesShown = false;

    /** Each slider and toggle with the header setting it edits. */
    std::vector<std::pair<juce::Slider*, QORPatchSetting>> sliderSettings;
    std::vector<std::pair<juce::ToggleButton*, QORPatchSetting>> toggleSettings;

    QORDelayedPatchSend delayedSend { editor, sendDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPatchSettingsComponent)
};
