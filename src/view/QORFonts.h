#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The faces, cables and windows are laid out for Arial. Where Arial is not
    installed, Liberation Sans stands in: its letters take the same widths, so
    every caption keeps the room the layout gives it. Only where neither is
    installed does the system's sans-serif face take over.
*/
namespace QORFonts
{
/** "Arial", else "Liberation Sans", else the default sans-serif name; looked up once. */
const juce::String& getArialName();

/** An Arial (or metric-compatible) font of a height and juce::Font style flags. */
juce::Font arial (float height, int styleFlags = juce::Font::plain);
} // namespace QORFonts
