#pragma once

#include "model/QORSynth.h"

/** The instrument's global settings as one value: what the settings panel
    edits and what one settings message carries. The master tune is signed
    (-100..100) here as in the model; only the frame holds its 8-bit form.
*/
struct QORSynthSettings
{
    static constexpr int maxNameLength = 16;

    bool midiClockSource = false; // true: internal clock
    int midiClockBpm = 120;       // 20..240
    int globalSync = 0;           // 0..31 (shown 1..32)
    bool knobMode = false;        // true: hook
    bool pedalPolarity = false;   // true: inverted
    bool programChangeReceive = false;
    bool programChangeSend = false;
    bool keyboardMode = false;  // true: selected slots
    int minVelocityScale = 0;   // 0..126
    int maxVelocityScale = 127; // 1..127
    int masterTune = 0;         // -100..100 cents
    bool localOn = false;
    bool ledsActive = false;
    juce::String name;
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
