#include "LumivorPlugInAudioProcessor.h"

// The entry point the framework's wrappers call (declared by the framework). In
// a file of its own: a program that builds its processor differently (on other
// MIDI devices) defines its own, and this one is then not linked in.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumivorPlugInAudioProcessor();
}
