#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  The host parameters: one per front-panel knob (18) of each of the four
    slots, 72 in all, at host index slot * 18 + knob. A parameter's value is the
    knob value 0..127; its normalised value is that divided by 127.
*/
namespace QORHostParameters
{
constexpr int numSlots = 4;
constexpr int knobsPerSlot = 18;
constexpr int numParameters = numSlots * knobsPerSlot;
constexpr int maximumValue = 127;

/** "slotAknob1" .. "slotDknob18"; the name and the id are the same text. */
juce::String parameterName (int slot, int knob);

/** The knob value 0..127 of a normalised value, clamped. Truncates, with a
    little headroom so that value / 127 always comes back as value.
*/
int knobValueOf (float normalisedValue) noexcept;
} // namespace QORHostParameters

//==============================================================================
/** One knob's host parameter: 0 to 127 in whole steps, default 0. */
class ModularPluginParameter final : public juce::AudioParameterFloat
{
public:
    ModularPluginParameter (int slot, int knob);

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return ownRange; }

private:
    juce::NormalisableRange<float> ownRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModularPluginParameter)
};
