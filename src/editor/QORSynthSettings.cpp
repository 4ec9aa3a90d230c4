/*
 * Copies the global settings and each slot's MIDI channel between the synth model and one value,
 * and checks and compares that value.
 */
#include "QORSynthSettings.h"

QORSynthSettings QORSynthSettings::from (const QORSynth& synth)
{
    QORSynthSettings s;
    // The cast selects the base part of s, so this copies the shared settings only; the channels
    // live in the slots and need the loop.
    static_cast<QORGlobalSettings&> (s) = synth;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        s.midiChannels[(size_t) i] = synth.getSlot (i)->midiChannel;

    return s;
}

void QORSynthSettings::applyTo (QORSynth& synth) const
{
    static_cast<QORGlobalSettings&> (synth) = *this;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        synth.getSlot (i)->midiChannel = midiChannels[(size_t) i];
}

juce::String QORSynthSettings::findProblem() const
{
    if (auto problem = QORGlobalSettings::findProblem(); problem.isNotEmpty())
        return problem;

    for (auto channel : midiChannels)
        if (auto problem = findOutside ("the MIDI channel", channel, 0, 15); problem.isNotEmpty())
            return problem;

    return {};
}

bool QORSynthSettings::operator== (const QORSynthSettings& o) const
{
    return QORGlobalSettings::operator== (o) && midiChannels == o.midiChannels;
}
