#include "QORHostParameters.h"

namespace QORHostParameters
{
juce::String parameterName (int slot, int knob)
{
    return "slot" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "knob" + juce::String (knob + 1);
}

int knobValueOf (float normalisedValue) noexcept
{
    // The nearest whole value, as the parameter itself snaps to its steps and
    // shows it: a host's 0.5 is 64 on its screen and on the instrument alike.
    return juce::roundToInt (juce::jlimit (0.0, 1.0, (double) normalisedValue) * maximumValue);
}
} // namespace QORHostParameters

//==============================================================================
namespace
{
juce::NormalisableRange<float> knobRange()
{
    return { 0.0f, (float) QORHostParameters::maximumValue, 1.0f, 1.0f, false };
}
} // namespace

ModularPluginParameter::ModularPluginParameter (int slot, int knob)
    : juce::AudioParameterFloat (juce::ParameterID { QORHostParameters::parameterName (slot, knob), 1 },
                                 QORHostParameters::parameterName (slot, knob),
                                 knobRange(),
                                 0.0f,
                                 juce::AudioParameterFloatAttributes().withLabel ({}).withCategory (juce::AudioProcessorParameter::genericParameter)),
      ownRange (knobRange())
{
}
