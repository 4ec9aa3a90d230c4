#pragma once

#include "model/QORSynth.h"

/** The instrument's global settings as one value: what the settings panel
    edits and what one settings message carries. The master tune is signed
    (-100..100) here as in the model; only the frame holds its 8-bit form.
*/
struct QORSynthSettings : public QORGlobalSettings
{
    static constexpr int maxNameLength = 16;

    /** Settings the instrument could hold: a clock of 120 and a maximum velocity scale of 127. */
    QORSynthSettings()
    {
        midiClockBpm = 120;
        maxVelocityScale = 127;
    }

    std::array<int, QORSynth::numSlots> midiChannels {}; // 0..15

    /** The settings the model holds; read it under the editor's lock. */
    static QORSynthSettings from (const QORSynth& synth);

    /** Writes every field into the model; under the editor's lock. */
    void applyTo (QORSynth& synth) const;

    /** Why the instrument could not hold these settings; empty when it can. */
    juce::String findProblem() const;

    bool operator== (const QORSynthSettings& other) const;
    bool operator!= (const QORSynthSettings& other) const { return ! operator== (other); }
};
