#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A square toggle in one colour: filled large while on, small while off.
    Its name is also its (undrawn) text. */
class QORColorButton final : public juce::Button
{
public:
    QORColorButton (const juce::String& name, juce::Colour colourToUse);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour colour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORColorButton)
};
