/*
 * Reads entries of moduleDefinitions and compares them with values written out by hand in each
 * test. The fixture builds the catalogue once before the suite's first test, and from then on the
 * tests only read it, through two lookup helpers or directly. For the two whole-record tests, the
 * set helpers fill a local QORModuleDefinition that goes to expectSameRecord together with the
 * catalogue's entry. Most other tests walk a table of cases and name the current row in a trace,
 * so a failure can be matched to its module type.
 */
#include "catalogue/QORModuleCatalogue.h"

#include "helpers/ExpectSameRecord.h"

#include <gtest/gtest.h>

/*  Spot checks of the In | Out and Oscillators types: the places where a
    transcription slip would not break a general invariant (format filler
    slots, texts with blanks and breaks, deliberate oddities, the type that
    fills the record) and two whole records, filler slots included.
*/
namespace
{
using F = QORValueFormat;
using K = QORPanelElementKind;

struct InOutAndOscillators : ::testing::Test
{
    // GoogleTest calls this once, before the first test of the suite. A test that reads
    // moduleDefinitions has to use this fixture through TEST_F, or it may run before the tables
    // are filled.
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};

// Refers straight into the catalogue entry and does not compare the number with parameterCount, so
// an unused slot can be read as well as a used one.
const QORParameterDefinition& parameter (int type, int number)
{
    return moduleDefinitions[type].parameters[(size_t) number];
}

// The position is the element's place in the type's table, so inserting an element there moves all
// later positions used in these tests.
const QORPanelElement& element (int type, int position)
{
    return moduleDefinitions[type].elements[(size_t) position];
}

// Sets neither minimum, formats nor formatCount, so these keep the defaults of the record. A
// parameter with another minimum or another display format needs them set by the caller as well.
void setParameter (QORModuleDefinition& d, int n, const char* name, int bits, int maximum, int defaultValue)
{
    auto& p = d.parameters[(size_t) n];
    p.number = n;
    p.name = name;
    p.bits = bits;
    p.maximum = maximum;
    p.defaultValue = defaultValue;
}

// The position is the slot in the connector table, while index is a stored field of its own; both
// are given because they need not be equal.
void setConnector (QORModuleDefinition& d, int position, bool isOutput, int signalKind, int index, int x, int y, const char* name)
{
    auto& c = d.connectors[(size_t) position];
    c.isOutput = isOutput;
    c.signalKind = signalKind;
    c.index = index;
    c.x = x;
    c.y = y;
    c.name = name;
}

// Text and string count are separate because some captions are stored with a count of 0; a text
// passed without a count is therefore kept but not counted. Returns the slot itself, so the caller
// can go on to set fields that have no argument here, as the selector of type 4 does.
QORPanelElement& setElement (QORModuleDefinition& d, int position, int kind, int x, int y, int w, int h, int parameter,
                             const char* text = nullptr, int stringCount = 0)
{
    auto& e = d.elements[(size_t) position];
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    e.parameter = parameter;
    e.stringCount = stringCount;

    // Without a text, as for a knob, the first string stays as the default record has it.
    if (text != nullptr)
        e.strings[0] = text;

    return e;
}
} // namespace

//==============================================================================
TEST_F (InOutAndOscillators, KeyboardIsExactlyItsTable)
{
    // Starts from a default record, so a field that is not assigned below is expected to hold its
    // default in the catalogue too.
    QORModuleDefinition expected;
    expected.resources = { 0, 0, 0, 0, 3, 1 };
    expected.height = 2;
    expected.shortName = "Keyboard";
    expected.longName = "Keyboard voice";
    expected.outputCount = 4;
    // With no inputs the outputs start at position 0, so position and index agree for all four.
    setConnector (expected, 0, true, QORSignalKind::control, 0, 124, 8, "--- ");
    setConnector (expected, 1, true, QORSignalKind::logic, 1, 162, 8, "--- ");
    setConnector (expected, 2, true, QORSignalKind::control, 2, 200, 8, "--- ");
    setConnector (expected, 3, true, QORSignalKind::control, 3, 238, 8, "--- ");
    expected.elementCount = 5;
    setElement (expected, 0, K::label, 103, 10, 18, 9, -1, "Note", 1);
    setElement (expected, 1, K::label, 140, 10, 20, 9, -1, "Gate", 1);
    setElement (expected, 2, K::label, 186, 10, 12, 9, -1, "Vel", 1);
    // This caption is two labels stacked 9 pixels apart, at y 7 and y 16, and not one text with a
    // line break.
    setElement (expected, 3, K::label, 224, 7, 14, 9, -1, "Rel", 1);
    setElement (expected, 4, K::label, 224, 16, 14, 9, -1, "vel", 1);

    expectSameRecord (moduleDefinitions[1], expected);
}

TEST_F (InOutAndOscillators, TwoOutputIsExactlyItsTable)
{
    QORModuleDefinition expected;
    expected.resources = { 1.40625, 0.34375, 0.09375, 0.09375, 0, 0.375 };
    expected.height = 3;
    expected.shortName = "2 Output";
    expected.longName = "2 Output";
    expected.parameterCount = 3;
    setParameter (expected, 0, "volume", 7, 127, 115);
    // Two bits have room for 0 to 3, but the maximum is 2 because the selector below offers three
    // choices.
    setParameter (expected, 1, "out", 2, 2, 0);
    setParameter (expected, 2, "bypass", 1, 1, 0);
    expected.inputCount = 2;
    setConnector (expected, 0, false, QORSignalKind::audio, 0, 173, 22, "---");
    setConnector (expected, 1, false, QORSignalKind::audio, 1, 200, 22, "---");
    expected.elementCount = 8;
    setElement (expected, 0, K::label, 7, 25, 48, 9, -1, "Destination", 1);
    setElement (expected, 1, K::label, 175, 11, 32, 9, -1, "Mix Bus", 1);
    setElement (expected, 2, K::label, 166, 25, 8, 9, -1, "L", 1);
    setElement (expected, 3, K::label, 192, 25, 8, 9, -1, "R", 1);
    setElement (expected, 4, K::label, 223, 3, 24, 9, -1, "Level", 1);
    setElement (expected, 5, K::knob, 220, 12, 29, 29, 0);
    // The selector needs three strings, more than the helper takes, so it is created with a count
    // of 0 and then gets the whole string array, its empty rest included, and the count of 3.
    auto& selector = setElement (expected, 6, K::selector, 59, 21, 76, 15, 1);
    selector.strings = { "1/2", "3/4", "CVA", {}, {}, {} };
    selector.stringCount = 3;
    selector.horizontal = true;
    // The caption is stored although its count is 0; a count of 1 here would no longer match the
    // record.
    setElement (expected, 7, K::toggle, 140, 21, 15, 15, 2, "M", 0);

    expectSameRecord (moduleDefinitions[4], expected);
}

TEST_F (InOutAndOscillators, UnusedFormatSlotsHoldTheirFiller)
{
    // A parameter whose only format is plainValue keeps plainValue in every
    // slot; any other keeps 0 (no format) behind its formats.
    struct Case
    {
        // formatCount tells how many slots are in use, counted from the first. Type 14 has a count
        // of 3 and a single 0 behind it, type 67 a count of 1 and three zeros.
        int type, number, formatCount;
        std::array<int, 4> formats;
    };

    const Case cases[] = {
        { 5, 1, 1, { F::plainValue, F::plainValue, F::plainValue, F::plainValue } },
        { 7, 0, 2, { F::pitchFrequency, F::noteName, 0, 0 } },
        { 7, 1, 1, { F::plainValue, F::plainValue, F::plainValue, F::plainValue } },
        { 14, 0, 3, { F::frequencyRatio, F::semitoneOffset, F::pitchFrequency, 0 } },
        { 85, 0, 3, { F::frequencyRatio, F::semitoneOffset, F::pitchFrequency, 0 } },
        { 67, 0, 1, { F::noteName, 0, 0, 0 } },
        { 100, 1, 1, { F::noteName, 0, 0, 0 } },
        { 58, 0, 1, { F::drumMasterTune, 0, 0, 0 } },
        { 58, 1, 1, { F::drumSlaveRatio, 0, 0, 0 } },
        { 96, 4, 1, { F::timbre, 0, 0, 0 } },
        { 97, 0, 2, { F::pitchFrequency, F::noteName, 0, 0 } },
        { 106, 15, 1, { F::partialRatio, 0, 0, 0 } },
        { 106, 16, 1, { F::plainValue, F::plainValue, F::plainValue, F::plainValue } },
        { 127, 0, 1, { F::plainValue, F::plainValue, F::plainValue, F::plainValue } },
    };

    for (auto& c : cases)
    {
        // The checks go on after a mismatch, so the trace is what tells the rows apart when
        // several fail in one run.
        SCOPED_TRACE ("type " + std::to_string (c.type) + " parameter " + std::to_string (c.number));
        EXPECT_EQ (parameter (c.type, c.number).formatCount, c.formatCount);
        EXPECT_EQ (parameter (c.type, c.number).formats, c.formats);
    }
}

TEST_F (InOutAndOscillators, OddTextsAreKeptAsStored)
{
    struct Case
    {
        int type, position;
        const char* text;
        int stringCount;
    };

    // Line breaks, a carriage return after each letter of a vertical word, and
    // captions held with a string count of 0.
    const Case elementTexts[] = {
        { 63, 2, "Latest\nvel on", 1 },
        { 63, 3, "Latest\nrel vel", 1 },
        { 58, 14, "B\re\rn\rd", 1 },
        { 127, 14, "+6dB", 0 },
        { 85, 9, "-3 Oct", 0 },
        { 9, 9, "KBT", 0 },
        { 106, 57, "M", 0 },
        { 97, 5, " 0", 1 },
    };

    for (auto& c : elementTexts)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type) + " element " + std::to_string (c.position));
        EXPECT_EQ (element (c.type, c.position).strings[0], c.text);
        EXPECT_EQ (element (c.type, c.position).stringCount, c.stringCount);
    }

    // Four letters and three carriage returns make 7 bytes. Replacing each return by a return and
    // a newline would give 10.
    EXPECT_EQ (element (58, 14).strings[0].getNumBytesAsUTF8(), (size_t) 7);

    // Names differ from their captions or carry a trailing blank on purpose.
    EXPECT_EQ (parameter (127, 0).name, "+6db");
    // The spelling belongs to the expected data; correcting it in the catalogue alone makes this
    // check fail.
    EXPECT_EQ (parameter (7, 1).name, "pith fine");
    EXPECT_EQ (moduleDefinitions[7].connectors[6].name, "slave ");
    EXPECT_EQ (moduleDefinitions[9].connectors[4].name, "--- ");
    EXPECT_EQ (moduleDefinitions[58].connectors[3].name, "--- ");
    // This name ends without a blank, unlike the two before it.
    EXPECT_EQ (moduleDefinitions[10].connectors[0].name, "---");
}

TEST_F (InOutAndOscillators, DeliberateOdditiesAreTranscribedAsWritten)
{
    // MasterOsc's KBT: a toggle over 0..1 whose value travels in 7 bits and
    // starts at 64.
    EXPECT_EQ (parameter (97, 2).bits, 7);
    EXPECT_EQ (parameter (97, 2).maximum, 1);
    EXPECT_EQ (parameter (97, 2).defaultValue, 64);
    EXPECT_EQ (element (97, 9).kind, K::toggle);

    // OscSlvFM's "Mst" label stands below its 45-pixel panel.
    EXPECT_EQ (element (85, 0).strings[0], "Mst");
    EXPECT_EQ (element (85, 0).y, 193);
    // Height counts units of 15 pixels, so the 45 pixels are a height of 3 and the label starts
    // 148 pixels below the panel's lower edge.
    EXPECT_GT (element (85, 0).y, moduleDefinitions[85].height * 15);

    // The sine bank's last three mute toggles break the 41-pixel pitch.
    EXPECT_EQ (element (106, 54).x, 88);
    // Steps of 41 from 88 would give 129 here and 211 for element 57; both are stored 2 pixels
    // further left.
    EXPECT_EQ (element (106, 55).x, 127);
    EXPECT_EQ (element (106, 57).x, 209);

    // OscSlvC and OscSlvD differ in parameter 2's name and knob only (and cost).
    EXPECT_EQ (parameter (11, 2).name, "FMA");
    EXPECT_EQ (parameter (12, 2).name, "FMA mod");
    EXPECT_EQ (element (11, 8).y, 16);
    EXPECT_EQ (element (12, 8).y, 17);
}

TEST_F (InOutAndOscillators, DisplayModesAreOneCustomValue)
{
    struct Case
    {
        int type, maximum;
    };

    // The second number is stored as each type's table gives it: 1 for the
    // oscillators whose pitch has two formats, 2 for the slave oscillators
    // A to E, and 1 for OscSlvFM although its detune has three.
    const Case cases[] = { { 7, 1 }, { 8, 1 }, { 9, 1 }, { 14, 2 }, { 10, 2 }, { 11, 2 }, { 12, 2 }, { 13, 2 }, { 85, 1 }, { 95, 1 }, { 96, 1 }, { 97, 1 }, { 107, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto& d = moduleDefinitions[c.type];
        // A wrong count ends the whole test at this row, because the checks of slot 0 below assume
        // that exactly one custom value is in use.
        ASSERT_EQ (d.customValueCount, 1);
        EXPECT_EQ (d.customValues[0].number, 0);
        EXPECT_EQ (d.customValues[0].maximum, c.maximum);
        EXPECT_EQ (d.customValues[0].minimum, 0);
        EXPECT_EQ (d.customValues[0].defaultValue, 0);
        // Slot 1 lies behind the single used one, and its maximum of 0 shows that no second value
        // was put there.
        EXPECT_EQ (d.customValues[1].maximum, 0);
    }

    for (int type : { 1, 2, 3, 4, 5, 31, 58, 63, 65, 67, 100, 106, 127 })
        EXPECT_EQ (moduleDefinitions[type].customValueCount, 0) << type;
}

TEST_F (InOutAndOscillators, ParameterDataTakesTheStatedBits)
{
    // The widths decide where the next module's values begin in patch data.
    struct Case
    {
        int type, bits;
    };

    // Type 63 takes no bits at all, and the 35 bits of type 97 include the 7 of its 0..1 toggle.
    const Case cases[] = { { 58, 101 }, { 85, 23 }, { 96, 37 }, { 97, 35 }, { 107, 52 }, { 106, 132 }, { 63, 0 }, { 127, 1 } };

    for (auto& c : cases)
    {
        const auto& d = moduleDefinitions[c.type];
        // The sum stops at parameterCount, so whatever the unused slots hold does not enter it.
        int total = 0;

        for (int i = 0; i < d.parameterCount; ++i)
            total += d.parameters[(size_t) i].bits;

        EXPECT_EQ (total, c.bits) << c.type;
    }
}

TEST_F (InOutAndOscillators, SineBankFillsTheRecord)
{
    const auto& d = moduleDefinitions[106];
    // The last position is 69, so the 70 elements use up the array; one more would need a larger
    // maxElements.
    EXPECT_EQ (d.elementCount, QORModuleDefinition::maxElements);
    EXPECT_EQ (d.inputCount, 9);
    EXPECT_EQ (d.outputCount, 1);
    EXPECT_EQ (d.parameterCount, 24);

    // The last slot of each table holds the last row.
    EXPECT_EQ (element (106, 69).kind, K::defaultMarker);
    EXPECT_EQ (element (106, 69).x, 233);
    EXPECT_EQ (element (106, 69).parameter, 16);
    // Inputs take positions 0 to 8 and the only output follows them at 9.
    EXPECT_EQ (d.connectors[9].isOutput, true);
    EXPECT_EQ (d.connectors[9].name, "Out");
    EXPECT_EQ (d.connectors[8].name, "Osc6 am");
    EXPECT_EQ (parameter (106, 23).name, "osc 6 mute");
}

TEST_F (InOutAndOscillators, MetersAndLedsStandWhereFlagged)
{
    for (int type : { 2, 127 })
    {
        SCOPED_TRACE (type);
        const auto& d = moduleDefinitions[type];
        EXPECT_TRUE (d.hasMeters);
        EXPECT_EQ (element (type, 13).kind, K::meter);
        EXPECT_EQ (element (type, 13).meterKind, QORMeterKind::stereoLevel);
        // The neighbouring element must keep 0, which shows that the meter kind was set on the
        // meter and not one row too early.
        EXPECT_EQ (element (type, 12).meterKind, 0);
    }

    EXPECT_TRUE (moduleDefinitions[58].hasLeds);
    EXPECT_EQ (element (58, 37).kind, K::led);
    // The LED has no parameter behind it, which the record marks with -1.
    EXPECT_EQ (element (58, 37).parameter, -1);
}
