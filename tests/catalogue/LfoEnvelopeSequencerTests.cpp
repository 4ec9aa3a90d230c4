/*
 * Compares catalogue entries for the LFO, envelope and sequencer types with values written out by
 * hand. The fixture builds the catalogue once, and the tests then only read moduleDefinitions,
 * most of them by looping over a local table of cases with the module type in the trace. Two tests
 * go further: they assemble a complete expected record with the set helpers and pass it to
 * expectSameRecord. Several tables describe the same module types from different sides, so a
 * change to one catalogue entry can call for new numbers in more than one test.
 */
#include "catalogue/QORModuleCatalogue.h"

#include "helpers/ExpectSameRecord.h"

#include <gtest/gtest.h>

#include <set>

/*  Spot checks of the LFO, envelope and sequencer types: the places where a slip
    in transcription would go unnoticed by the general invariants (the width of a
    module's values in the patch data, texts that differ by a trailing blank,
    captions stored with a string count of 0, capacity extremes, custom values
    and format slots), plus two whole records compared field by field.
*/
namespace
{
using F = QORValueFormat;
using K = QORPanelElementKind;
using Sub = QORPanelElementSubKind;

struct LfoEnvelopeSequencer : ::testing::Test
{
    // Runs once before the suite's first test, so the tests can be run in any order or singly and
    // still find the tables filled.
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};

// Adds up the used parameters only; slots from parameterCount on are left out. Type 84, for
// example, has widths of 7, 7 and 1 and gives 15.
int totalBits (const QORModuleDefinition& d)
{
    int bits = 0;

    for (int i = 0; i < d.parameterCount; ++i)
        bits += d.parameters[(size_t) i].bits;

    return bits;
}

// Replaces the whole parameter entry, with a minimum of 0. The braces assign by position, so their
// order has to follow the order in which the record declares its fields. The caller passes all
// four format slots because the filler behind the used ones differs between types.
void setParameter (QORModuleDefinition& d, int n, const char* name, int bits, int maximum, int def, std::array<int, 4> formats, int count = 1)
{
    auto& p = d.parameters[(size_t) n];
    p = { bits, maximum, 0, n, name, def, count, formats };
}

// The values are matched to the connector's fields by position, so a field added or moved in that
// type has to be followed here.
void setConnector (QORModuleDefinition& d, int position, bool isOutput, int signal, int index, int x, int y, const char* name)
{
    d.connectors[(size_t) position] = { isOutput, signal, index, x, y, name };
}

// A negative count, the default, means that the count is the number of texts given. An explicit 0
// stores a caption without counting it, as for the Gate toggle of type 84. Returns the slot so
// that the caller can add a sub-kind or further parameters.
QORPanelElement& setElement (QORModuleDefinition& d, int position, int kind, int x, int y, int w, int h, int parameter,
                             std::initializer_list<const char*> texts = {}, int count = -1)
{
    auto& e = d.elements[(size_t) position];
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    e.parameter = parameter;

    size_t i = 0;
    // Fills the strings from slot 0 without checking the size of the array, so a caller must not
    // pass more texts than an element has slots.
    for (auto* t : texts)
        e.strings[i++] = t;

    e.stringCount = count < 0 ? (int) texts.size() : count;
    return e;
}
} // namespace

//==============================================================================
TEST_F (LfoEnvelopeSequencer, EveryTypeOfTheThreeFamiliesIsDefined)
{
    // Families are picked by exact name; one that is renamed in the catalogue would be skipped by
    // the loop and show up only in the final count.
    const std::set<juce::String> families { "LFO", "Envelope", "Sequencer" };
    int listed = 0;

    for (auto& f : moduleFamilies)
    {
        if (families.count (f.name) == 0)
            continue;

        for (int i = 0; i < f.count; ++i)
        {
            // An id of 0 marks an empty place in a family's list, so it is passed over and not
            // counted.
            if (auto id = f.typeIds[(size_t) i]; id != 0)
            {
                SCOPED_TRACE (id);
                ++listed;
                EXPECT_TRUE (moduleDefinitions.isDefined (id));
            }
        }
    }

    // Without this total the test would pass even if no family matched. The table of widths below
    // has the same number of rows, so a type added to these families needs both updated.
    EXPECT_EQ (listed, 24);
}

// The width of a module's values in the patch data is the sum of its parameter
// widths; a wrong width shifts every module that follows it in a dump.
TEST_F (LfoEnvelopeSequencer, ParameterDataTakesTheDocumentedWidth)
{
    // Laid out by hand (tables laid out by hand).
    // clang-format off
    struct Case { int type; int parameters; int bits; };
    // Each row gives the type, its number of parameters and the sum of their widths. Type 17 fits
    // 36 parameters into 42 bits, while type 90 needs 127 bits for 21.
    const Case cases[] = {
        { 15, 21, 127 }, { 17, 36, 42 }, { 90, 21, 127 }, { 91, 19, 121 },
        { 20, 6, 31 }, { 23, 9, 57 }, { 46, 6, 42 }, { 52, 11, 68 }, { 84, 3, 15 }, { 71, 2, 14 },
        { 24, 8, 35 }, { 25, 8, 45 }, { 26, 6, 21 }, { 80, 5, 19 }, { 110, 1, 7 },
        { 68, 2, 8 }, { 99, 5, 23 }, { 33, 2, 2 }, { 34, 1, 7 }, { 35, 1, 7 },
        { 27, 1, 7 }, { 28, 1, 7 }, { 29, 1, 7 }, { 30, 1, 7 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // The count is checked beside the sum because a missing parameter could be hidden by a
        // wider one.
        EXPECT_EQ (moduleDefinitions[c.type].parameterCount, c.parameters);
        EXPECT_EQ (totalBits (moduleDefinitions[c.type]), c.bits);
    }
}

TEST_F (LfoEnvelopeSequencer, EventSequencerFillsEveryParameterAndFurtherParameterSlot)
{
    const auto& d = moduleDefinitions[17];
    // All 36 slots are in use, so the last parameter is number 35; another one would need a larger
    // maxParameters.
    ASSERT_EQ (d.parameterCount, QORModuleDefinition::maxParameters);
    EXPECT_EQ (d.parameters[35].name, "step2:16");
    EXPECT_EQ (d.parameters[35].number, 35);

    const auto& clear = d.elements[60];
    EXPECT_EQ (clear.kind, K::extraButton);
    EXPECT_EQ (clear.subKind, Sub::clear);
    EXPECT_EQ (clear.parameter, 4);
    // The loop below reads every further slot, so the test stops here if not all of them are in
    // use.
    ASSERT_EQ (clear.extraParameterCount, QORPanelElement::maxExtraParameters);

    // The run goes on without a gap from the button's own parameter 4: slot 0 holds 5, slot 1
    // holds 6, and so on.
    for (int i = 0; i < QORPanelElement::maxExtraParameters; ++i)
        EXPECT_EQ (clear.extraParameters[(size_t) i], 5 + i);

    // The clear button read above, at position 60, is therefore the last element.
    EXPECT_EQ (d.elementCount, 61);

    // The ADSR with modulation uses all ten connector slots.
    EXPECT_EQ (moduleDefinitions[23].inputCount, 8);
    EXPECT_EQ (moduleDefinitions[23].outputCount, 2);
}

// Texts are data: a trailing blank, a caption kept with a string count of 0 and
// a text in a slot the count does not cover are all stored as written.
TEST_F (LfoEnvelopeSequencer, TextsAreStoredExactly)
{
    // The rows for types 20 and 24 set two names side by side that differ only in the final blank,
    // and those for types 25 and 26 differ only in the case of one letter.
    struct ConnectorCase { int type; int position; const char* name; };
    const ConnectorCase connectors[] = {
        { 20, 3, "---" }, { 20, 4, "--- " }, { 24, 1, "---" }, { 24, 2, "--- " },
        { 27, 1, "--- " }, { 71, 1, "--- " }, { 90, 0, "Clck" }, { 90, 5, "--- " },
        { 25, 0, "rate mod" }, { 26, 0, "Rate mod" },
    };

    for (auto& c : connectors)
    {
        SCOPED_TRACE (std::to_string (c.type) + "/" + std::to_string (c.position));
        EXPECT_EQ (moduleDefinitions[c.type].connectors[(size_t) c.position].name, juce::String (c.name));
    }

    struct ElementCase { int type; int position; const char* first; int count; };
    // A count of 0 goes with captions that are stored but not counted, 1 with a single text, and 2
    // with a caption for each of two states.
    const ElementCase elements[] = {
        { 15, 46, "Clr", 0 }, { 15, 23, " 0", 1 }, { 17, 9, "G", 0 }, { 17, 59, "16", 0 },
        { 52, 32, "--", 0 }, { 99, 12, "High", 2 }, { 91, 21, "16", 1 }, { 90, 32, "Rnd", 0 },
        { 33, 2, "White", 0 },
    };

    for (auto& c : elements)
    {
        SCOPED_TRACE (std::to_string (c.type) + "/" + std::to_string (c.position));
        const auto& e = moduleDefinitions[c.type].elements[(size_t) c.position];
        EXPECT_EQ (e.strings[0], juce::String (c.first));
        EXPECT_EQ (e.stringCount, c.count);
    }

    // The table compares only the first string, so the second state's text is checked here.
    EXPECT_EQ (moduleDefinitions[99].elements[12].strings[1], "Low");
}

TEST_F (LfoEnvelopeSequencer, CustomValuesFollowEachTypesOwnTable)
{
    // Both arrays list number, maximum, minimum and default, with the maximum before the minimum.
    // The second value of type 90, { 1, 117, 0, 52 }, is number 1 with a range of 0 to 117 and a
    // default of 52.
    struct Case { int type; int count; std::array<int, 4> first; std::array<int, 4> second; };
    const Case cases[] = {
        { 90, 2, { 0, 6, 1, 3 }, { 1, 117, 0, 52 } },  // zoom and offset of the note graph
        { 27, 1, { 0, 1, 0, 0 }, { 0, 0, 0, 0 } },
        { 30, 1, { 0, 1, 0, 0 }, { 0, 0, 0, 0 } },
        { 34, 1, { 0, 1, 0, 0 }, { 0, 0, 0, 0 } },
        { 80, 1, { 0, 1, 0, 0 }, { 0, 0, 0, 0 } },
        { 110, 1, { 0, 1, 0, 0 }, { 0, 0, 0, 0 } },
        { 15, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { 24, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    // Copies the four fields into an array in the order used by the table, so that one comparison
    // covers them all.
    auto asArray = [] (const QORCustomValueDefinition& c)
    { return std::array<int, 4> { c.number, c.maximum, c.minimum, c.defaultValue }; };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto& d = moduleDefinitions[c.type];
        EXPECT_EQ (d.customValueCount, c.count);
        EXPECT_EQ (asArray (d.customValues[0]), c.first);
        // Slot 1 is compared even where the count is 0 or 1; it must then hold four zeros.
        EXPECT_EQ (asArray (d.customValues[1]), c.second);
    }
}

// Format slots behind the used ones: the older types keep 0 there for every
// parameter that is not plain, the newer ones keep the record's plainValue.
TEST_F (LfoEnvelopeSequencer, UnusedFormatSlotsKeepTheirTypesFiller)
{
    // Types 27 and 80 show the difference: both use the same two formats, but behind them type 27
    // holds zeros and type 80 holds plainValue.
    struct Case { int type; int parameter; std::array<int, 4> formats; int count; };
    const Case cases[] = {
        { 27, 0, { F::frequencyRatio, F::lfoRate, 0, 0 }, 2 },
        { 34, 0, { F::frequencyRatio, F::lfoRate, 0, 0 }, 2 },
        { 80, 0, { F::frequencyRatio, F::lfoRate, F::plainValue, F::plainValue }, 2 },
        { 110, 0, { F::frequencyRatio, F::lfoRate, F::plainValue, F::plainValue }, 2 },
        { 15, 16, { F::valuePlusOne, 0, 0, 0 }, 1 },
        { 15, 17, { F::plainValue, F::plainValue, F::plainValue, F::plainValue }, 1 },
        { 20, 3, { F::envelopeLevel, 0, 0, 0 }, 1 },
        { 24, 6, { F::phaseDegrees, 0, 0, 0 }, 1 },
        { 52, 9, { F::sustainSegment, F::plainValue, F::plainValue, F::plainValue }, 1 },
        { 71, 1, { F::releaseTime, F::plainValue, F::plainValue, F::plainValue }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + "/" + std::to_string (c.parameter));
        const auto& p = moduleDefinitions[c.type].parameters[(size_t) c.parameter];
        EXPECT_EQ (p.formats, c.formats);
        EXPECT_EQ (p.formatCount, c.count);
    }
}

// Ranges that do not match their control, kept as the instrument defines them.
TEST_F (LfoEnvelopeSequencer, DeliberateRangeOddities)
{
    // A maximum of 3 allows four values, 0 to 3, while the selector has only three captions.
    const auto& lfoB = moduleDefinitions[25];
    EXPECT_EQ (lfoB.parameters[1].maximum, 3);
    EXPECT_EQ (lfoB.elements[16].kind, K::selector);
    EXPECT_EQ (lfoB.elements[16].stringCount, 3);

    const auto& lfoC = moduleDefinitions[26];
    EXPECT_EQ (lfoC.parameters[3].name, "rateMod");
    // Seven bits could carry values up to 127. The width has to stay 7 although the range ends at
    // 4, since it is part of the 21 bits that type 26 takes in the width table.
    EXPECT_EQ (lfoC.parameters[3].bits, 7);
    EXPECT_EQ (lfoC.parameters[3].maximum, 4);

    // The rate read-outs of the master LFOs pass "range" to the format.
    for (auto [type, position] : { std::pair { 24, 6 }, std::pair { 25, 7 }, std::pair { 26, 3 } })
    {
        SCOPED_TRACE (type);
        const auto& e = moduleDefinitions[type].elements[(size_t) position];
        EXPECT_EQ (e.kind, K::valueDisplay);
        EXPECT_EQ (e.parameter, 0);
        // These are the same three read-outs that the next test lists with one used slot; there
        // the slots from 1 on are expected to hold 0.
        ASSERT_EQ (e.extraParameterCount, 1);
        EXPECT_EQ (e.extraParameters[0], 1);
    }
}

// Further-parameter slots behind the used ones: 0 in the older types' graphs,
// read-outs and buttons, -1 in the newer types'.
TEST_F (LfoEnvelopeSequencer, UnusedFurtherParameterSlotsKeepTheirTypesFiller)
{
    // The filler can differ within one type: in type 24, element 17 has one used slot and zeros
    // behind it, while element 9 uses none and holds -1 throughout.
    struct Case { int type; int position; int used; int filler; };
    const Case cases[] = {
        { 15, 46, 15, 0 }, { 20, 19, 4, 0 }, { 23, 22, 4, 0 }, { 46, 16, 2, 0 },
        { 24, 6, 1, 0 }, { 24, 17, 1, 0 }, { 25, 7, 1, 0 }, { 26, 3, 1, 0 },
        { 25, 18, 0, -1 }, { 24, 9, 0, -1 },
        { 52, 35, 10, -1 }, { 84, 9, 1, -1 }, { 80, 12, 1, -1 }, { 90, 11, 15, -1 }, { 91, 43, 15, -1 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + "/" + std::to_string (c.position));
        const auto& e = moduleDefinitions[c.type].elements[(size_t) c.position];
        EXPECT_EQ (e.extraParameterCount, c.used);

        // Starts at the first unused slot, so with 4 used slots it checks from slot 4 to the end,
        // and with none used it checks them all.
        for (int i = c.used; i < QORPanelElement::maxExtraParameters; ++i)
            EXPECT_EQ (e.extraParameters[(size_t) i], c.filler);
    }
}

//==============================================================================
TEST_F (LfoEnvelopeSequencer, AttackDecayEnvelopeIsTheWholeRecord)
{
    // Fields left out below are expected to have the defaults of a new record.
    QORModuleDefinition expected;
    expected.resources = { 1.4375, 0.875, 0.75, 0.21875, 1.75, 0.375 };
    expected.height = 3;
    expected.shortName = "AD-Env";
    expected.longName = "Attack decay envelope";
    expected.hasLeds = true;

    expected.parameterCount = 3;
    // Only the first format slot is in use; the three behind it hold plainValue, the filler of the
    // newer types.
    setParameter (expected, 0, "Attack", 7, 127, 0, { F::envelopeTime, F::plainValue, F::plainValue, F::plainValue });
    setParameter (expected, 1, "Decay", 7, 127, 77, { F::envelopeTime, F::plainValue, F::plainValue, F::plainValue });
    setParameter (expected, 2, "Gate", 1, 1, 0, { F::plainValue, F::plainValue, F::plainValue, F::plainValue });

    expected.inputCount = 3;
    expected.outputCount = 2;
    setConnector (expected, 0, false, QORSignalKind::logic, 0, 8, 28, "Trig");
    setConnector (expected, 1, false, QORSignalKind::audio, 1, 200, 28, "in");
    setConnector (expected, 2, false, QORSignalKind::control, 2, 41, 28, "Amp");
    // Outputs follow the three inputs in the table, but their index starts again at 0, so position
    // 3 has index 0.
    setConnector (expected, 3, true, QORSignalKind::control, 0, 238, 10, "Env out");
    setConnector (expected, 4, true, QORSignalKind::audio, 1, 238, 28, "out");

    expected.elementCount = 10;
    setElement (expected, 0, K::label, 38, 18, 20, 9, -1, { "Amp" });
    setElement (expected, 1, K::label, 68, 28, 30, 9, -1, { "Attack" });
    setElement (expected, 2, K::label, 134, 28, 16, 9, -1, { "Dcy" });
    setElement (expected, 3, K::valueDisplay, 93, 3, 35, 15, 0, { " 0" });
    setElement (expected, 4, K::valueDisplay, 146, 3, 35, 15, 1, { " 0" });
    setElement (expected, 5, K::knob, 101, 19, 21, 21, 0);
    setElement (expected, 6, K::knob, 153, 19, 21, 21, 1);
    // The explicit 0 keeps the caption out of the count, which would otherwise be 1 for the one
    // text given.
    setElement (expected, 7, K::toggle, 6, 13, 25, 15, 2, { "Gate" }, 0);
    setElement (expected, 8, K::led, 23, 31, 7, 7, -1);
    // The graph is bound to Attack, parameter 0, and takes Decay, parameter 1, as its only further
    // parameter. The slots behind it are not set here and keep the record's -1.
    auto& graph = setElement (expected, 9, K::customView, 194, 2, 41, 25, 0);
    graph.subKind = Sub::ad;
    graph.extraParameterCount = 1;
    graph.extraParameters[0] = 1;

    expectSameRecord (moduleDefinitions[84], expected);
}

TEST_F (LfoEnvelopeSequencer, SlaveLfoIsTheWholeRecord)
{
    QORModuleDefinition expected;
    expected.resources = { 0.78125, 0.6875, 0.34375, 0.15625, 0.875, 0.28125 };
    expected.height = 2;
    expected.shortName = "LFOSlvC";
    expected.longName = "LFO Slave C";
    expected.hasLeds = true;

    expected.parameterCount = 1;
    // Two formats are in use, so the count is passed as 2. The zeros behind them must be written
    // out, because this older type does not keep plainValue there.
    setParameter (expected, 0, "rate", 7, 127, 64, { F::frequencyRatio, F::lfoRate, 0, 0 }, 2);

    expected.customValueCount = 1;
    // In the order number, maximum, minimum, default this is value 0 with a range of 0 to 1,
    // starting at 0.
    expected.customValues[0] = { 0, 1, 0, 0 };

    expected.inputCount = 1;
    expected.outputCount = 1;
    // The input carries the slave signal kind, not control like the output. Each is the first of
    // its direction, so both have index 0.
    setConnector (expected, 0, false, QORSignalKind::slave, 0, 112, 8, "---");
    setConnector (expected, 1, true, QORSignalKind::control, 0, 238, 12, "--- ");

    expected.elementCount = 4;
    setElement (expected, 0, K::label, 92, 11, 16, 14, -1, { "Mst" });
    setElement (expected, 1, K::valueDisplay, 131, 7, 47, 15, 0, { " 0" });
    setElement (expected, 2, K::knob, 182, 5, 19, 19, 0);
    // The LED has no parameter, hence -1; it goes together with the hasLeds flag set above.
    setElement (expected, 3, K::led, 241, 3, 7, 7, -1);

    expectSameRecord (moduleDefinitions[28], expected);
}
