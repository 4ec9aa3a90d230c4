/*
 * Chooses the font name on the first call and keeps it in a static, so a font installed later is
 * not noticed while the program runs.
 */
#include "QORFonts.h"

const juce::String& QORFonts::getArialName()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (auto* candidate : { "Arial", "Liberation Sans" })
            if (installed.contains (candidate))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}

juce::Font QORFonts::arial (float height, int styleFlags) { return { getArialName(), height, styleFlags }; }
