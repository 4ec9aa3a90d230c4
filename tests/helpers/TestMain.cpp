#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// One JUCE initialiser for the whole test process.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
