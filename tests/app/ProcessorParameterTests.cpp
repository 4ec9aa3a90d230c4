/*  The processor as a host sees it: its name, programs, buses, the audio it
    passes, and the 72 knob parameters, named and ranged.
*/
#include "AppTestHelpers.h"

namespace
{
using apptest::ScopedWrapperType;

struct Processor : ::testing::Test
{
    ScopedWrapperType wrapper { juce::AudioProcessor::wrapperType_VST3 };
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    LumivorPlugInAudioProcessor processor { { device } };
};

TEST_F (Processor, IdentifiesItselfToTheHost)
{
    EXPECT_EQ (processor.getName(), "Tamsel");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Hosts list the programs by name (the LV2 bundle exports them as presets):
    // none may be blank.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_TRUE (processor.getProgramName (i).trim().isNotEmpty()) << "program " << i;

    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_VST3);
}

TEST_F (Processor, HasOneStereoOutputAndNoInput)
{
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());

    struct Case
    {
        juce::AudioChannelSet set;
        bool supported;
    };

    for (const auto& c : { Case { juce::AudioChannelSet::mono(), true }, Case { juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::quadraphonic(), false }, Case { juce::AudioChannelSet::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
}

TEST_F (Processor, ClearsEveryOutputAndIgnoresMidi)
{
    juce::AudioBuffer<float> buffer (2, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.5f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (ProcessorAudio, UnderTheLv2WrapperItsBufferNeverGrowsAgain)
{
    // The framework's LV2 wrapper cuts its own buffer, prepared at the
    // largest block, to each block's length keeping the content (and so
    // allocates anew for a block longer than the one before), then copies the
    // block's length out after processBlock. Other wrappers pass buffers of
    // the host's, whose length the plug-in leaves alone.
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool keepsPreparedLength;
    };

    constexpr int largest = 512;

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_LV2, true }, Case { juce::AudioProcessor::wrapperType_VST3, false } })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));
        const ScopedWrapperType wrapper (c.wrapper);
        LumivorPlugInAudioProcessor processor { { std::make_shared<QORVirtualMidiDevice>() } };
        processor.setRateAndBufferSizeDetails (48000.0, largest);
        processor.prepareToPlay (48000.0, largest);

        // As the wrapper prepares its buffer.
        juce::AudioBuffer<float> audio;
        audio.setSize (2, largest);
        audio.clear();
        const auto* memory = audio.getReadPointer (0);
        juce::MidiBuffer midi;

        for (const auto length : { 64, largest, 1, 300, 300, largest - 1, largest, 17 })
        {
            audio.setSize (2, length, true, false, true);

            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, length);

            processor.processBlock (audio, midi);

            EXPECT_EQ (audio.getNumSamples(), c.keepsPreparedLength ? largest : length) << length;

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (juce::FloatVectorOperations::findMaximum (audio.getReadPointer (ch), length), 0.0f) << length;

            if (c.keepsPreparedLength)
                EXPECT_EQ (audio.getReadPointer (0), memory) << length;
        }
    }
}

TEST_F (Processor, HasTheSeventyTwoKnobParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 72);

    for (int slot = 0; slot < 4; ++slot)
    {
        for (int knob = 0; knob < 18; ++knob)
        {
            const auto index = slot * 18 + knob;
            const auto expected = juce::String ("slot") + "ABCD"[slot] + "knob" + juce::String (knob + 1);
            auto* p = dynamic_cast<ModularPluginParameter*> (parameters[index]);
            ASSERT_NE (p, nullptr) << index;

            EXPECT_EQ (p, processor.getKnobParameter (slot, knob));
            EXPECT_EQ (p->getParameterIndex(), index);
            EXPECT_EQ (p->getParameterID(), expected);
            EXPECT_EQ (p->getName (64), expected);
            EXPECT_TRUE (p->getLabel().isEmpty());
            EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
            EXPECT_TRUE (p->isAutomatable());

            const auto& range = p->getNormalisableRange();
            EXPECT_EQ (range.start, 0.0f);
            EXPECT_EQ (range.end, 127.0f);
            EXPECT_EQ (range.interval, 1.0f);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
            EXPECT_EQ (parameters[index]->getDefaultValue(), 0.0f);
            EXPECT_EQ (p->get(), 0.0f);
        }
    }

    EXPECT_EQ (processor.getKnobParameter (4, 0), nullptr);
    EXPECT_EQ (processor.getKnobParameter (0, 18), nullptr);
    EXPECT_EQ (processor.getKnobParameter (-1, 0), nullptr);
}

TEST (HostParameters, ValuesComeBackWhole)
{
    // Every knob value survives the trip through the host's normalised value,
    // and the text a host shows is the whole number.
    for (int value = 0; value <= 127; ++value)
        EXPECT_EQ (QORHostParameters::knobValueOf ((float) value / 127.0f), value);

    EXPECT_EQ (QORHostParameters::knobValueOf (0.5f), 64);
    EXPECT_EQ (QORHostParameters::knobValueOf (-0.2f), 0);
    EXPECT_EQ (QORHostParameters::knobValueOf (1.5f), 127);

    ModularPluginParameter p (1, 2);
    static_cast<juce::AudioProcessorParameter&> (p).setValue (100.0f / 127.0f);
    EXPECT_EQ (p.getCurrentValueAsText(), "100");
    EXPECT_EQ (p.getParameterID(), "slotBknob3");

    // Between two steps (an automation curve), the value sent is the one the
    // parameter snaps to and the host shows.
    for (const auto normalised : { 0.25f, 0.5f, 0.3333f, 0.0039f, 0.9961f, 0.996f })
    {
        static_cast<juce::AudioProcessorParameter&> (p).setValue (normalised);
        EXPECT_EQ (QORHostParameters::knobValueOf (normalised), (int) p.get()) << normalised;
        EXPECT_EQ (juce::String (QORHostParameters::knobValueOf (normalised)), p.getCurrentValueAsText()) << normalised;
    }
}
} // namespace
