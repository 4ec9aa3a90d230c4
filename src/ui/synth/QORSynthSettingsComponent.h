#pragma once

#include "QORDeadline.h"
#include "editor/QOREditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The instrument's global settings: its name, each slot's MIDI channel and
    active state, the clock, knob mode, pedal, program change, keyboard mode,
    velocity scale, master tune, local control and LEDs.

    An edit reaches the model at once through the editor core; the settings go
    to the instrument one second after the last edit, in one message. A slot's
    active state goes at once. A send still waiting when the panel goes is made
    then, unless the instrument model was replaced meanwhile.

    Message thread, except synthChanged, which only marks the panel: the
    owner's poll calls update(), which reloads the controls when marked.
*/
class QORSynthSettingsComponent final : public juce::Component,
                                        private QORSynth::Listener,
                                        private juce::Button::Listener,
                                        private juce::Slider::Listener,
                                        private juce::Label::Listener,
                                        private juce::Timer
{
public:
    static constexpr double sendDelayMs = 1000.0;

    QORSynthSettingsComponent (QOREditor& editor, QORSynth::Ptr synth);
    ~QORSynthSettingsComponent() override;

    /** Reloads every control from the model when the model changed elsewhere,
        and sends the settings once their delay has run out.
    */
    void update();

    /** Reloads every control from the model, notifying nothing. */
    void reload();

    bool isSendPending() const noexcept { return pendingSend.isRunning(); }

    /** Sends at once the settings an edit still holds back for its delay.
        @returns true when a send was waiting
    */
    bool flushPendingSend();

    /** The clock of the delay before sending. */
    void setClock (QORDeadline::Clock clock) { pendingSend.setClock (std::move (clock)); }

    /** Controls by their text (labels, toggles, group boxes) or "tune"; for the owner's tests. */
    juce::Component* findControl (const juce::String& name) const;

    juce::Slider& getChannelSlider (int slot) { return *channelSliders[(size_t) slot]; }
    juce::Slider& getRateSlider() { return *rateSlider; }
    juce::Slider& getSyncSlider() { return *syncSlider; }
    juce::Slider& getMinSlider() { return *minSlider; }
    juce::Slider& getMaxSlider() { return *maxSlider; }
    juce::Slider& getTuneSlider() { return *tuneSlider; }
    juce::Label& getNameField() { return *nameField; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void synthChanged (QORSynth* changed) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void labelTextChanged (juce::Label* label) override;
    void timerCallback() override;

    /** Changes the model's settings through the editor core and restarts the delay. */
    void edit (const std::function<void (QORSynthSettings&)>& change);
    void sendIfDue();
    /** Sends the edits held back; a refused send is told. */
    void sendHeldBack();

    /** Lays out the two toggles of a choice inside their group. */
    static void placePair (juce::GroupComponent& group, juce::Component& first, juce::Component& second);

    juce::Label* addLabel (juce::Component& parent, std::unique_ptr<juce::Label>& label, const juce::String& text);
    juce::ToggleButton* addToggle (juce::Component& parent, std::unique_ptr<juce::ToggleButton>& toggle, const juce::String& text);
    juce::Slider* addSlider (juce::Component& parent, std::unique_ptr<juce::Slider>& slider, int minimum, int maximum);
    juce::GroupComponent* addGroup (std::unique_ptr<juce::GroupComponent>& group, const juce::String& text);

    QOREditor& editor;
    QORSynth::Ptr synth;

    std::unique_ptr<juce::Label> nameTitle, nameField;
    std::unique_ptr<juce::GroupComponent> channelGroup;
    std::array<std::unique_ptr<juce::Label>, 4> slotLabels;
    std::array<std::unique_ptr<juce::Slider>, 4> channelSliders;
    std::array<std::unique_ptr<juce::ToggleButton>, 4> activeToggles;
    std::unique_ptr<juce::GroupComponent> clockGroup;
    std::unique_ptr<juce::ToggleButton> internalToggle, externalToggle;
    std::unique_ptr<juce::Label> rateLabel, syncLabel;
    std::unique_ptr<juce::Slider> rateSlider, syncSlider;
    std::unique_ptr<juce::GroupComponent> knobModeGroup;
    std::unique_ptr<juce::ToggleButton> immediateToggle, hookToggle;
    std::unique_ptr<juce::GroupComponent> pedalGroup;
    std::unique_ptr<juce::ToggleButton> normalToggle, invertedToggle;
    std::unique_ptr<juce::GroupComponent> programChangeGroup;
    std::unique_ptr<juce::ToggleButton> receiveToggle, sendToggle;
    std::unique_ptr<juce::GroupComponent> keyboardModeGroup;
    std::unique_ptr<juce::ToggleButton> activeSlotToggle, selectedSlotsToggle;
    std::unique_ptr<juce::GroupComponent> velocityGroup;
    std::unique_ptr<juce::Label> maxLabel, minLabel;
    std::unique_ptr<juce::Slider> maxSlider, minSlider;
    std::unique_ptr<juce::GroupComponent> tuneGroup;
    std::unique_ptr<juce::Label> tuneLabel;
    std::unique_ptr<juce::Slider> tuneSlider;
    std::unique_ptr<juce::ToggleButton> localToggle, ledsToggle;

    std::atomic<bool> needsUpdate { false };
    QORDeadline pendingSend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSynthSettingsComponent)
};
