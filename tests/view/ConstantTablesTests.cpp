/*
 * Pins the fixed lookup tables of the view: note names, instrument model names, cable colours and
 * vowel names. Table sizes are checked next to the entries, and where a lookup function stands in
 * front of a table, its answer for an index outside the table is checked too.
 */
#include "view/QORConstantTables.h"

#include "model/QORConnectionManager.h"

#include <gtest/gtest.h>

// The octave is index / 12 - 1 and the pitch class index % 12: 61 gives octave 4 and class 1,
// "C#4".
TEST (ConstantTables, NoteNamesRunFromCMinusOneToB9)
{
    // Eleven octaves of twelve notes. A shorter table stops the test here, before index 131 is
    // read.
    ASSERT_EQ (noteNames.size(), 132u);

    // clang-format off
    const std::pair<int, const char*> cases[] = {
        { 0, "C-1" }, { 1, "C#-1" }, { 10, "Bb-1" }, { 11, "B-1" }, { 12, "C0" }, { 60, "C4" }, { 61, "C#4" },
        { 63, "D#4" }, { 66, "F#4" }, { 68, "G#4" }, { 69, "A4" }, { 70, "Bb4" }, { 127, "G9" }, { 128, "G#9" },
        { 131, "B9" },
    };
    // clang-format on

    for (auto& [index, name] : cases)
        EXPECT_EQ (noteNames[(size_t) index], name) << index;

    // One name per note, each pitch class once per octave.
    juce::StringArray all;

    // Repeated names are not added, so the count below reaches 132 just when all names differ.
    for (auto& name : noteNames)
        all.addIfNotAlreadyThere (name);

    EXPECT_EQ (all.size(), 132);
}

TEST (ConstantTables, InstrumentModelNames)
{
    EXPECT_EQ (synthModelNames[0], "KEYBOARD");
    EXPECT_EQ (synthModelNames[1], "RACK");
    EXPECT_EQ (synthModelNames[2], "MICRO");
    EXPECT_EQ (synthModelNames[3], "UNKNOWN");

    for (int model : { 0, 1, 2, 3 })
        EXPECT_EQ (getSynthModelName (model), synthModelNames[(size_t) model]);

    // Numbers outside the table, negative ones included, get the same name as model 3.
    for (int model : { -1, 4, 255 })
        EXPECT_EQ (getSynthModelName (model), "UNKNOWN") << model;
}

TEST (ConstantTables, CableColoursByCableColour)
{
    const std::pair<int, juce::uint32> cases[] = {
        { QORCableColour::audio, 0xffff6464 },
        { QORCableColour::control, 0xff8080ff },
        { QORCableColour::logic, 0xffffff00 },
        { QORCableColour::slave, 0xffb4b4b4 },
        { QORCableColour::user1, 0xffff8080 },
        { QORCableColour::user2, 0xffff80ff },
        { QORCableColour::white, 0xffffffff },
    };

    ASSERT_EQ ((int) cableColours.size(), QORCableColour::count);

    for (auto& [colour, argb] : cases)
    {
        EXPECT_EQ (cableColours[(size_t) colour].getARGB(), argb) << colour;
        EXPECT_EQ (getCableColour (colour).getARGB(), argb) << colour;
    }

    // A colour index outside the table falls back to white.
    for (int colour : { -1, 7, 100 })
        EXPECT_EQ (getCableColour (colour), cableColours[QORCableColour::white]) << colour;
}

TEST (ConstantTables, VowelNames)
{
    const char* const expected[] = { "A", "E", "I", "O", "U", "Y", "AA", "AE", "OE" };
    ASSERT_EQ (vowelNames.size(), 9u);

    // The entries are C strings, so EXPECT_STREQ compares their characters; EXPECT_EQ would
    // compare addresses.
    for (size_t i = 0; i < vowelNames.size(); ++i)
        EXPECT_STREQ (vowelNames[i], expected[i]) << i;
}
