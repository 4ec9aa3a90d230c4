#include "QORHostParameters.h"

namespace QORHostParameters
{
juce::String parameterName (int slot, int knob)
{
    return "slot" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "knob" + juce::String (knob + 1);
}

int knobValueOf (float normalisedValue) noexcept
{
    // value / 127 * 127 may come out just below value in float arithmetic.
    const auto scaled = (double) normalisedValue * maximumValue + 1.0e-3;
    return juce::jlimit (0, maximumValue, (int) scaled);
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
