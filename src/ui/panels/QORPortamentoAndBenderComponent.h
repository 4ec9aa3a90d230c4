#pragma once

#include "QORPanelModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  The selected slot's portamento time (0..127), bend range (0..24 semitones)
    and portamento mode ("Norm" or "Auto"). Every change is stored through the
    editor core and sent at once as a new patch header; a value typed into a
    slider's box is held to the slider's range and step before it is stored.

    update() is the one refresh: it follows the selected slot and its patch
    and mirrors the three settings without notifying anyone, so a refresh never
    sends. Message thread only.
*/
class QORPortamentoAndBenderComponent final : public juce::Component,
                                              private juce::Slider::Listener,
                                              private juce::Button::Listener
{
public:
    explicit QORPortamentoAndBenderComponent (QOREditor* editor);
    ~QORPortamentoAndBenderComponent() override;

    /** The owner's polled refresh. */
    void update();

    const QORShownPatch& getShown() const noexcept { return shown; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getPortamentoSlider() noexcept { return *portamentoSlider; }
    juce::Slider& getBendSlider() noexcept { return *bendSlider; }
    juce::TextButton& getModeButton() noexcept { return *modeButton; }
    juce::Label& getPortamentoLabel() noexcept { return *portamentoLabel; }
    juce::Label& getBendLabel() noexcept { return *bendLabel; }

private:
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void showMode (bool isAuto);

    QOREditor* editor;
    std::unique_ptr<juce::Label> portamentoLabel, bendLabel;
    std::unique_ptr<juce::Slider> portamentoSlider, bendSlider;
    std::unique_ptr<juce::TextButton> modeButton;

    QORShownPatch shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPortamentoAndBenderComponent)
};
