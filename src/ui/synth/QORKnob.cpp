/*
 * Turns the drags of a rotary slider into whole parameter values for its listeners, and takes
 * values from outside without reporting them. Both directions meet in shownValue: setBinding() and
 * showValue() write it and move the slider silently, while sliderValueChanged() writes it and
 * calls the listeners only when the limited value differs. paint() uses the rectangles that
 * resized() worked out.
 */
#include "QORKnob.h"
#include "model/QORListenerWalk.h"

QORKnob::QORKnob (int knobIndexToUse) : knobIndex (knobIndexToUse)
{
    knobSlider.setRange (0.0, 127.0, 1.0);
    knobSlider.addListener (this);
    parameterLabel.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    addAndMakeVisible (knobSlider);
    addAndMakeVisible (parameterLabel);
    setSize (60, 80);
}

QORKnob::~QORKnob()
{
    setBinding (nullptr, 0);
    knobSlider.removeListener (this);
}

void QORKnob::addListener (Listener* listener)
{
    // Null is ignored and a second registration has no effect, so one turn calls a listener once.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void QORKnob::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void QORKnob::setBinding (const Binding* newBinding, int value)
{
    const auto nowAssigned = newBinding != nullptr;
    // A copy, so the caller's binding may be a local; null restores the defaults, with indices of
    // -1 and an empty name.
    binding = nowAssigned ? *newBinding : Binding();

    if (nowAssigned != assigned)
    {
        assigned = nowAssigned;
        repaint();
    }

    parameterLabel.setText (binding.name, juce::dontSendNotification);
    shownValue = nowAssigned ? value : 0;
    // A parameter whose range is a single value still turns over a range of one.
    knobSlider.setRange (binding.minimum, juce::jmax (binding.maximum, binding.minimum + 1), 1.0);
    // After setRange(), because the slider clips to its current range: going from 0..15 to 0..127
    // with value 100, the other order would leave it at 15.
    knobSlider.setValue (shownValue, juce::dontSendNotification);
    repaint();
}

void QORKnob::showValue (int value)
{
    if (value == shownValue)
        return;

    shownValue = value;
    knobSlider.setValue (value, juce::dontSendNotification);
    repaint();
}

void QORKnob::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &knobSlider || ! assigned)
        return;

    // For a binding of 5..5 the slider runs 5..6; its 6 is limited to 5 here, equals shownValue
    // and is not reported. The inner jmax keeps the upper limit from falling below the lower.
    const auto v = juce::jlimit (binding.minimum, juce::jmax (binding.minimum, binding.maximum), juce::roundToInt (slider->getValue()));

    if (v == shownValue)
        return;

    // Stored before the calls, as listeners read the new value through getShownValue().
    shownValue = v;

    callEachListener (listeners, [this] (Listener& l)
                      { l.knobMoved (this); });
}

void QORKnob::resized()
{
    // At 70 by 80, w is 54 and h is 64: the label takes the top 32, the slider 32 by 32 at (8,
    // 40), the number box 18 by 15 at (44, 40) and the light 7 by 7 at (51, 59). Each jmin caps a
    // size at the space left, so none turns negative.
    const auto w = juce::jmax (getWidth() - 16, 0);
    const auto h = juce::jmax (getHeight() - 16, 0);
    const auto half = h / 2;

    const auto lh = juce::jmin (half, h);
    parameterLabel.setBounds (8, 8, w, lh);
    const auto h2 = h - lh;

    const auto sw = juce::jmin (half, w), sh = juce::jmin (half, h2);
    knobSlider.setBounds (8, 8 + lh, sw, sh);

    auto r = w - sw;
    const auto gap = juce::jmin (r, 4);
    r -= gap;
    const auto nh = juce::jmin (sh, 15);
    numberBox = { 8 + sw + gap, 8 + lh, r, nh };

    const auto g = juce::jmin (sh - nh, 4);
    ledArea = { (float) (numberBox.getX() + juce::jmin (r, 7)), (float) (8 + lh + nh + g), (float) juce::jmin (r - juce::jmin (r, 7), 7),
                (float) juce::jmin (sh - nh - g, 7) };
}

void QORKnob::paint (juce::Graphics& g)
{
    g.setColour (assigned ? juce::Colour (0xff00ff7f) : juce::Colour (0xffa52a2a));
    g.fillRoundedRectangle (ledArea, 3.0f);
    g.setColour (juce::Colour (0xff555555));
    g.drawRoundedRectangle (ledArea, 3.0f, 1.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillRect (numberBox);
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (numberBox, 1);
    g.setFont (10.0f);
    g.drawText (juce::String (knobIndex), numberBox, juce::Justification::centred, true);
}
