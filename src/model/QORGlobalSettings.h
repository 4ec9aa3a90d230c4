#pragma once

#include <juce_core/juce_core.h>

/** The instrument's global settings and its name, by the names the model, the
    settings messages and the settings panel all use: each of them carries this
    one value, so a copy between them is one assignment.

    Every field is zero (false, empty) when made. The master tune is signed
    (-100..100 cents); only the frames hold its 8-bit form. The slots' MIDI
    channels are not here: the model keeps each in its slot.
*/
struct QORGlobalSettings
{
    bool midiClockSource = false; // true: internal clock
    int minVelocityScale = 0;     // 0..126
    bool ledsActive = false;
    int maxVelocityScale = 0; // 1..127
    int midiClockBpm = 0;     // 20..240
    bool localOn = false;
    bool keyboardMode = false;  // true: selected slots
    bool pedalPolarity = false; // true: inverted
    int globalSync = 0;         // 0..31 (shown 1..32)
    int masterTune = 0;         // -100..100 cents
    bool programChangeReceive = false;
    bool programChangeSend = false;
    bool knobMode = false; // true: hook
    juce::String name;

    /** Calls function (field of target, same field of source) for every field,
        in the order the settings frames carry them: for copies that must act
        after each field (a listener told of every change).
    */
    template <typename Target, typename Source, typename Function>
    static void forEachField (Target& target, Source& source, Function&& function)
    {
        function (target.midiClockSource, source.midiClockSource);
        function (target.minVelocityScale, source.minVelocityScale);
        function (target.ledsActive, source.ledsActive);
        function (target.maxVelocityScale, source.maxVelocityScale);
        function (target.midiClockBpm, source.midiClockBpm);
        function (target.localOn, source.localOn);
        function (target.keyboardMode, source.keyboardMode);
        function (target.pedalPolarity, source.pedalPolarity);
        function (target.globalSync, source.globalSync);
        function (target.masterTune, source.masterTune);
        function (target.programChangeReceive, source.programChangeReceive);
        function (target.programChangeSend, source.programChangeSend);
        function (target.knobMode, source.knobMode);
        function (target.name, source.name);
    }

    /** Why the instrument could not hold these settings; empty when it can. */
    juce::String findProblem() const;

    /** "the WHAT VALUE is outside LOW..HIGH", or empty when the value is inside. */
    static juce::String findOutside (const char* what, int value, int low, int high);

    bool operator== (const QORGlobalSettings& other) const;
    bool operator!= (const QORGlobalSettings& other) const { return ! operator== (other); }
};
