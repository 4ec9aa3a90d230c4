#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/*  Names and colours of the small numbers that the model and the instrument
    carry. The tables are filled during static initialisation, before main and
    before any window, thread or model object exists, and never change after:
    any thread may read them without a lock.
*/

/** The name of each note number: the pitch class ("C", "C#", "D", "D#", "E", "F",
    "F#", "G", "G#", "A", "Bb", "B") followed by the octave number / 12 - 1, so
    0 is "C-1", 60 "C4" and 131 "B9". The table runs four notes past 127 so that
    the cutoff read-out, which shows note value + 4, stays within it.
*/
extern const std::array<juce::String, 132> noteNames;

/** The instrument models by QORSynth::model: "KEYBOARD", "RACK", "MICRO", "UNKNOWN". */
extern const std::array<juce::String, 4> synthModelNames;

/** The cable colours by QORCableColour. Entries 0 to 3 are also the colours of
    the four signal kinds of connectors (audio, control, logic, slave).
*/
extern const std::array<juce::Colour, 7> cableColours;

/** The vowels of the vocal filter, by value 0..8. Plain constant data. */
inline constexpr std::array<const char*, 9> vowelNames { "A", "E", "I", "O", "U", "Y", "AA", "AE", "OE" };

/** The name of an instrument model; a number the instrument should never report
    (outside 0..3) reads "UNKNOWN", like an instrument that was not identified.
*/
const juce::String& getSynthModelName (int model) noexcept;

/** The colour of a cable; a colour number outside the table draws white, the
    colour that a new user cable gets.
*/
juce::Colour getCableColour (int colour) noexcept;
