#include "QORSynthSettings.h"

QORSynthSettings QORSynthSettings::from (const QORSynth& synth)
{
    QORSynthSettings s;
    s.midiClockSource = synth.midiClockSource;
    s.midiClockBpm = synth.midiClockBpm;
    s.globalSync = synth.globalSync;
    s.knobMode = synth.knobMode;
    s.pedalPolarity = synth.pedalPolarity;
    s.programChangeReceive = synth.programChangeReceive;
    s.programChangeSend = synth.programChangeSend;
    s.keyboardMode = synth.keyboardMode;
    s.minVelocityScale = synth.minVelocityScale;
    s.maxVelocityScale = synth.maxVelocityScale;
    s.masterTune = synth.masterTune;
    s.localOn = synth.localOn;
    s.ledsActive = synth.ledsActive;
    s.name = synth.name;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        s.midiChannels[(size_t) i] = synth.getSlot (i)->midiChannel;

    return s;
}

void QORSynthSettings::applyTo (QORSynth& synth) const
{
    synth.midiClockSource = midiClockSource;
    synth.midiClockBpm = midiClockBpm;
    synth.globalSync = globalSync;
    synth.knobMode = knobMode;
    synth.pedalPolarity = pedalPolarity;
    synth.programChangeReceive = programChangeReceive;
    synth.programChangeSend = programChangeSend;
    synth.keyboardMode = keyboardMode;
    synth.minVelocityScale = minVelocityScale;
    synth.maxVelocityScale = maxVelocityScale;
    synth.masterTune = masterTune;
    synth.localOn = localOn;
    synth.ledsActive = ledsActive;
    synth.name = name;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        synth.getSlot (i)->midiChannel = midiChannels[(size_t) i];
}

juce::String QORSynthSettings::findProblem() const
{
    auto outside = [] (const char* what, int value, int low, int high) -> juce::String
    {
        if (value >= low && value <= high)
            return {};

        return juce::String (what) + " " + juce::String (value) + " is outside " + juce::String (low) + ".." + juce::String (high);
    };

    for (auto problem : { outside ("the clock rate", midiClockBpm, 20, 240), outside ("the global sync", globalSync, 0, 31),
                          outside ("the minimum velocity scale", minVelocityScale, 0, 126),
                          outside ("the maximum velocity scale", maxVelocityScale, 1, 127),
                          outside ("the master tune", masterTune, -100, 100) })
        if (problem.isNotEmpty())
            return problem;

    for (auto channel : midiChannels)
        if (auto problem = outside ("the MIDI channel", channel, 0, 15); problem.isNotEmpty())
            return problem;

    return {};
}

bool QORSynthSettings::operator== (const QORSynthSettings& o) const
{
    return midiClockSource == o.midiClockSource && midiClockBpm == o.midiClockBpm && globalSync == o.globalSync
           && knobMode == o.knobMode && pedalPolarity == o.pedalPolarity && programChangeReceive == o.programChangeReceive
           && programChangeSend == o.programChangeSend && keyboardMode == o.keyboardMode && minVelocityScale == o.minVelocityScale
           && maxVelocityScale == o.maxVelocityScale && masterTune == o.masterTune && localOn == o.localOn
           && ledsActive == o.ledsActive && name == o.name && midiChannels == o.midiChannels;
}
