#include "QORConstantTables.h"

#include "model/QORConnectionManager.h"

namespace
{
std::array<juce::String, 132> makeNoteNames()
{
    // Four of the raised pitch classes are written as sharps and the tenth as a
    // flat, as the instrument's own display writes them.
    static const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

    std::array<juce::String, 132> names;

    for (int i = 0; i < (int) names.size(); ++i)
        names[(size_t) i] = juce::String (pitchClasses[i % 12]) + juce::String (i / 12 - 1);

    return names;
}
} // namespace

const std::array<juce::String, 132> noteNames = makeNoteNames();

const std::array<juce::String, 4> synthModelNames { "KEYBOARD", "RACK", "MICRO", "UNKNOWN" };

const std::array<juce::Colour, 7> cableColours {
    juce::Colour (0xffff6464), // audio
    juce::Colour (0xff8080ff), // control
    juce::Colour (0xffffff00), // logic
    juce::Colour (0xffb4b4b4), // slave
    juce::Colour (0xffff8080), // user 1
    juce::Colour (0xffff80ff), // user 2
    juce::Colour (0xffffffff), // white
};

static_assert (QORCableColour::count == 7, "one colour per cable colour");

const juce::String& getSynthModelName (int model) noexcept
{
    if (juce::isPositiveAndBelow (model, (int) synthModelNames.size()))
        return synthModelNames[(size_t) model];

    return synthModelNames.back();
}

juce::Colour getCableColour (int colour) noexcept
{
    if (juce::isPositiveAndBelow (colour, (int) cableColours.size()))
        return cableColours[(size_t) colour];

    return cableColours[QORCableColour::white];
}
