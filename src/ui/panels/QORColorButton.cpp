/*
 * Paints a toggle button as a thin grey frame around a filled square whose size shows the state.
 */
#include "QORColorButton.h"

QORColorButton::QORColorButton (const juce::String& name, juce::Colour colourToUse)
    : juce::Button (name), colour (colourToUse)
{
    setClickingTogglesState (true);
}

void QORColorButton::paintButton (juce::Graphics& g, bool, bool)
{
    const juce::Graphics::ScopedSaveState saved (g);
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawRect (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 1.0f);

    // A button 20 pixels wide is filled 14 wide while on and 8 while off.
    const auto inset = getToggleState() ? 3.0f : 6.0f;
    g.setColour (colour);
    g.fillRect (inset, inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset));
}
