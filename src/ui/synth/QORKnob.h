#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  One of the instrument's 18 front-panel knobs on screen: the name of the
    parameter the patch assigns to it, a rotary control over that parameter's
    range, the knob's number and a light that is green when a parameter is
    assigned and brown when none is. It keeps a copy of what it shows, never a
    pointer into the model. Message thread only.
*/
class QORKnob final : public juce::Component,
                      private juce::Slider::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The musician turned the knob to a new value (getShownValue). */
        virtual void knobMoved (QORKnob* knob) = 0;
    };

    /** The parameter a knob is bound to, as the knob shows it. */
    struct Binding
    {
        int location = -1, moduleIndex = -1, parameterNumber = -1;
        juce::String name;
        int minimum = 0, maximum = 127;

        bool operator== (const Binding& o) const
        {
            return location == o.location && moduleIndex == o.moduleIndex && parameterNumber == o.parameterNumber && name == o.name
                   && minimum == o.minimum && maximum == o.maximum;
        }
        bool operator!= (const Binding& o) const { return ! operator== (o); }
    };

    /** knobIndex: the knob's number, 1 to 18. */
    explicit QORKnob (int knobIndex);
    ~QORKnob() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Binds the knob (showing value), or with nullptr unbinds it. */
    void setBinding (const Binding* binding, int value);

    /** Shows a value that changed elsewhere, notifying nobody. */
    void showValue (int value);

    int getKnobIndex() const noexcept { return knobIndex; }
    bool isAssigned() const noexcept { return assigned; }
    const Binding& getBinding() const noexcept { return binding; }
    int getShownValue() const noexcept { return shownValue; }
    juce::Slider& getSlider() noexcept { return knobSlider; }
    juce::Label& getLabel() noexcept { return parameterLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider* slider) override;

    const int knobIndex;
    juce::Label parameterLabel;
    juce::Slider knobSlider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Rectangle<float> ledArea;
    Binding binding;
    bool assigned = false;
    int shownValue = 0;
    juce::Array<Listener*> listeners;
    juce::Rectangle<int> numberBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORKnob)
};
