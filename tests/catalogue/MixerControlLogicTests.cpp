/*
 * Each test looks module types up by number in the global tables moduleDefinitions and
 * moduleFamilies and compares what it finds with values written here by hand. The shared fixture
 * has buildModuleCatalogue() fill those tables before the first test, and the tests only read
 * them, so their order does not matter. One table of menu places drives both the placement test
 * and the test of the common form, while the spot checks walk small tables of their own. The last
 * two tests build an expected record from a default-constructed one and leave the comparison to
 * expectSameRecord.
 */
#include "catalogue/QORModuleCatalogue.h"

#include "helpers/ExpectSameRecord.h"

#include <gtest/gtest.h>

/*  Spot checks of the mixer, control and logic types: the oddities that are
    easy to "correct" by mistake (captions kept with a string count of 0, names
    with a trailing blank or an odd spelling, outputs numbered right to left),
    the types with nothing to set, and two whole records compared field by
    field, including everything behind their counts.
*/
namespace
{
using F = QORValueFormat;
using K = QORPanelElementKind;

struct MixerControlLogic : ::testing::Test
{
    // Runs once, before the first test of the suite. A test that reads the tables has to use this
    // fixture, because nothing else here builds them.
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};

// The index is 0-based and is not compared with elementCount, so callers must name an element the
// type has. The result refers to the global table itself, not to a copy.
const QORPanelElement& elementOf (int type, int index)
{
    return moduleDefinitions[type].elements[(size_t) index];
}

struct FamilyPlace
{
    // Serves twice: as the index into moduleDefinitions and as the number expected in the family's
    // typeIds.
    int type;
    const char* family;
    // The Mixer rows go from 2 to 4 because place 3 is a separator. Rows hold module types only,
    // so a gap in the numbers is intended, and a separator added to the menu shifts every later
    // position of its family.
    int position; // 1-based, separators counted
};

// Where each type stands in the add-module menu.
// Laid out by hand (a table laid out by hand).
// clang-format off
const FamilyPlace familyPlaces[] = {
    { 19, "Mixer", 1 }, { 40, "Mixer", 2 }, { 44, "Mixer", 4 }, { 18, "Mixer", 6 }, { 47, "Mixer", 7 },
    { 113, "Mixer", 9 }, { 114, "Mixer", 10 }, { 111, "Mixer", 11 }, { 112, "Mixer", 12 }, { 76, "Mixer", 14 },
    { 79, "Mixer", 16 }, { 88, "Mixer", 17 }, { 81, "Mixer", 19 },
    { 43, "Control", 1 }, { 39, "Control", 3 }, { 48, "Control", 4 }, { 16, "Control", 5 }, { 72, "Control", 7 },
    { 75, "Control", 8 }, { 98, "Control", 9 }, { 22, "Control", 10 }, { 66, "Control", 12 }, { 115, "Control", 13 },
    { 36, "Logic", 1 }, { 64, "Logic", 2 }, { 38, "Logic", 3 }, { 37, "Logic", 4 }, { 70, "Logic", 6 },
    { 73, "Logic", 8 }, { 59, "Logic", 10 }, { 89, "Logic", 11 }, { 69, "Logic", 13 }, { 77, "Logic", 14 },
};
// clang-format on

} // namespace

TEST_F (MixerControlLogic, EachTypeStandsAtItsPlaceInItsFamily)
{
    for (auto& place : familyPlaces)
    {
        SCOPED_TRACE (place.type);
        EXPECT_TRUE (moduleDefinitions.isDefined (place.type));

        const QORModuleFamily* family = nullptr;

        // Taken by reference so that the pointer kept in family refers to the table's own entry. A
        // copy would be gone after its pass of the loop.
        for (auto& f : moduleFamilies)
            if (f.name == place.family)
                family = &f;

        // An assertion rather than an expectation: the next lines dereference the pointer, so an
        // unknown family name has to end the test here.
        ASSERT_NE (family, nullptr);
        // Keeps the index below inside the used part of typeIds. The count has to include
        // separators, since the position does.
        ASSERT_LE (place.position, family->count);
        // The place is 1-based and the array 0-based: type 44 at place 4 is looked for in
        // typeIds[3].
        EXPECT_EQ (family->typeIds[(size_t) (place.position - 1)], place.type);
    }
}

// What every type of these families shares: one display format per parameter
// with plain filler behind it, no custom values, no meters, and a panel whose
// elements and jacks all lie inside the module.
TEST_F (MixerControlLogic, CommonFormOfEveryType)
{
    for (auto& place : familyPlaces)
    {
        const auto& d = moduleDefinitions[place.type];
        SCOPED_TRACE ("type " + std::to_string (place.type) + " " + d.shortName.toStdString());
        // Panel height is 15 per unit of height, so a module of height 2 is 30 high. Its jacks at
        // y 8 end at 8 + 13 = 21 and fit.
        const int panelHeight = d.height * 15;

        EXPECT_EQ (d.customValueCount, 0);
        EXPECT_FALSE (d.hasMeters);
        // Type 40 is the one type in the table expected to have LEDs; the comparison demands true
        // for it and false for the others.
        EXPECT_EQ (d.hasLeds, place.type == 40);

        for (int i = 0; i < d.parameterCount; ++i)
        {
            const auto& p = d.parameters[(size_t) i];
            // Only formats[0] is in use, and it differs from parameter to parameter, so it is left
            // to the tests of single types. The entries behind the count must still hold the plain
            // filler.
            EXPECT_EQ (p.formatCount, 1);
            EXPECT_EQ (p.formats[1], F::plainValue);
            EXPECT_EQ (p.formats[2], F::plainValue);
            EXPECT_EQ (p.formats[3], F::plainValue);
        }

        for (int i = 0; i < d.getConnectorCount(); ++i)
        {
            const auto& c = d.connectors[(size_t) i];
            // 13 is the room a jack takes from its x and y, and 256 the panel width. The rightmost
            // jacks checked below, at x 238, end at 251.
            EXPECT_LE (c.x + 13, 256) << "connector " << i;
            EXPECT_LE (c.y + 13, panelHeight) << "connector " << i;
        }

        for (int i = 0; i < d.elementCount; ++i)
        {
            const auto& e = d.elements[(size_t) i];
            EXPECT_EQ (e.meterKind, 0) << "element " << i;
            // Touching the edge is allowed: an element that ends exactly at 256 passes. A type
            // without elements, such as 70, skips this loop.
            EXPECT_LE (e.x + e.width, 256) << "element " << i;
            EXPECT_LE (e.y + e.height, panelHeight) << "element " << i;
        }
    }
}

// Toggles keep their caption in the first text with a string count below 2,
// so the caption reads the same at both values.
TEST_F (MixerControlLogic, ToggleCaptionsKeepTheirStoredCount)
{
    struct Row
    {
        int type, element;
        const char* caption;
        // The count as stored, not the number of texts present. It is 0 in every row but type 44's
        // although strings[0] is filled, so a count of 0 does not mean that there is no caption.
        int stringCount;
        bool usesImages;
        int parameter;
        const char* parameterName;
    };

    // Caption and parameter name are compared separately because they may differ: type 98 shows
    // "Bb" on a toggle whose parameter is called "A#".
    const Row rows[] = {
        { 40, 16, "-6dB", 0, false, 8, "-6dB" },
        { 44, 1, "lev_shift_up", 1, true, 0, "shift" },
        { 76, 0, "On", 0, false, 0, "on/off" },
        { 79, 10, "M", 0, false, 5, "mute" },
        { 111, 2, "Uni", 0, false, 1, "unipolar" },
        { 43, 2, "Uni", 0, false, 1, "unipolar" },
        { 98, 3, "Cont", 0, false, 1, "cont" },
        { 98, 10, "Bb", 0, false, 8, "A#" },
        { 66, 4, "Lin", 0, false, 4, "mode" },
    };

    for (auto& r : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (r.type) + " element " + std::to_string (r.element));
        const auto& e = elementOf (r.type, r.element);
        EXPECT_EQ (e.kind, K::toggle);
        EXPECT_EQ (e.strings[0], r.caption);
        EXPECT_TRUE (e.strings[1].isEmpty());
        EXPECT_EQ (e.stringCount, r.stringCount);
        EXPECT_EQ (e.usesImages, r.usesImages);
        // The name compared next is that of the row's parameter, so it says something about this
        // toggle only once the toggle is known to control that parameter.
        ASSERT_EQ (e.parameter, r.parameter);
        EXPECT_EQ (moduleDefinitions[r.type].parameters[(size_t) r.parameter].name, r.parameterName);
    }
}

TEST_F (MixerControlLogic, TextsAreKeptAsWritten)
{
    struct Row
    {
        const char* what;
        // Held as a juce::String, so the comparison with the expected literal is one of
        // characters, not of pointers.
        juce::String actual;
        const char* expected;
    };

    // Filled inside the test because the rows copy texts out of the catalogue, which is built only
    // when the suite starts. At namespace scope they would be read too early.
    const Row rows[] = {
        { "shared short name", moduleDefinitions[19].shortName, "Mixer" },
        { "shared short name", moduleDefinitions[40].shortName, "Mixer" },
        { "3-input long name", moduleDefinitions[19].longName, "3 inputs mixer" },
        { "8-input long name", moduleDefinitions[40].longName, "8 inputs mixer" },
        { "long name with a bar", moduleDefinitions[76].longName, "on|off switch" },
        { "fader long name", moduleDefinitions[113].longName, "1 in to 2 out fader" },
        { "mirrored fader long name", moduleDefinitions[114].longName, "2 in to 1 out fader" },
        { "short name with capital F", moduleDefinitions[18].shortName, "X-Fade" },
        { "label with lower-case f", elementOf (18, 0).strings[0], "X-fade" },
        { "misspelt gain name", moduleDefinitions[115].parameters[3].name, "righhtGain" },
        { "selector label", elementOf (88, 0).strings[0], "Output" },
        { "selector parameter", moduleDefinitions[88].parameters[0].name, "switch in" },
        { "named input", moduleDefinitions[19].connectors[0].name, "in:1" },
        { "plain input", moduleDefinitions[40].connectors[7].name, "---" },
        { "output with trailing blank", moduleDefinitions[40].connectors[8].name, "--- " },
        { "named output", moduleDefinitions[111].connectors[1].name, "out" },
        { "fader output with trailing blank", moduleDefinitions[113].connectors[2].name, "--- " },
        { "read-out text", elementOf (81, 0).strings[0], " 0" },
    };

    // The match is exact, blanks included: "---" and "--- " are different names here, and trimming
    // either in the catalogue fails a row.
    for (auto& r : rows)
        EXPECT_EQ (r.actual, r.expected) << r.what;
}

// Types with nothing to set, and the connector extremes of the group.
TEST_F (MixerControlLogic, ConnectorsAndEmptyPanels)
{
    struct Row
    {
        int type, parameters, inputs, outputs, elements;
    };

    const Row rows[] = {
        { 70, 0, 1, 1, 0 }, // inverter: jacks only
        { 89, 0, 2, 1, 3 }, // comparator: labels only
        { 77, 0, 2, 3, 5 },
        { 43, 2, 0, 1, 3 }, // constant: an output and no input
        { 40, 9, 8, 1, 18 },
        { 88, 3, 1, 4, 4 },
    };

    for (auto& r : rows)
    {
        SCOPED_TRACE (r.type);
        const auto& d = moduleDefinitions[r.type];
        EXPECT_EQ (d.parameterCount, r.parameters);
        EXPECT_EQ (d.inputCount, r.inputs);
        EXPECT_EQ (d.outputCount, r.outputs);
        EXPECT_EQ (d.elementCount, r.elements);
    }

    // The fixed clock divider numbers its outputs from the right edge leftwards.
    const auto& clock = moduleDefinitions[77];
    // Inputs come first in connectors. Type 77 has two of them, so its three outputs are entries 2
    // to 4, and x falls from 238 to 182 as the index rises.
    EXPECT_EQ (clock.connectors[2].x, 238);
    EXPECT_EQ (clock.connectors[3].x, 211);
    EXPECT_EQ (clock.connectors[4].x, 182);

    // Portamento: the control input comes before the logic input.
    for (int type : { 48, 16 })
    {
        EXPECT_EQ (moduleDefinitions[type].connectors[0].signalKind, QORSignalKind::control);
        EXPECT_EQ (moduleDefinitions[type].connectors[1].signalKind, QORSignalKind::logic);
    }

    // Comparators take control signals and give a logic one.
    for (int type : { 59, 89 })
    {
        const auto& d = moduleDefinitions[type];
        EXPECT_EQ (d.connectors[0].signalKind, QORSignalKind::control);
        // inputCount is also the index of the first output: with the two inputs of type 89 this
        // reads connectors[2].
        EXPECT_EQ (d.connectors[(size_t) d.inputCount].signalKind, QORSignalKind::logic);
    }
}

// The 2-bit mode could carry 3, but the selector offers three cells only.
TEST_F (MixerControlLogic, LogicProcessorModeStopsBelowItsBits)
{
    const auto& p = moduleDefinitions[73].parameters[0];
    EXPECT_EQ (p.bits, 2);
    EXPECT_EQ (p.maximum, 2);

    const auto& selector = elementOf (73, 0);
    EXPECT_EQ (selector.kind, K::selector);
    EXPECT_TRUE (selector.horizontal);
    // One cell for each value from 0 to the maximum of 2, which makes strings[2] the text of the
    // highest value.
    EXPECT_EQ (selector.stringCount, 3);
    EXPECT_EQ (selector.strings[2], "XOR");
}

TEST_F (MixerControlLogic, NoteVelocityScalerGraph)
{
    const auto& d = moduleDefinitions[115];

    for (int gain : { 1, 3 })
    {
        const auto& p = d.parameters[(size_t) gain];
        EXPECT_EQ (p.bits, 6);
        // Six bits could carry 63, but the range ends at 48, which puts the default of 24 exactly
        // in the middle.
        EXPECT_EQ (p.maximum, 48);
        EXPECT_EQ (p.defaultValue, 24);
        EXPECT_EQ (p.formats[0], F::velocityGain);
    }

    const auto& graph = elementOf (115, 13);
    EXPECT_EQ (graph.kind, K::customView);
    EXPECT_EQ (graph.subKind, QORPanelElementSubKind::noteVelocityScale);
    EXPECT_EQ (graph.stringCount, 0);
    // The graph depends on three parameters: the first is held in parameter and the other two, 2
    // and 3, in extraParameters. The gains checked above are 1 and 3.
    EXPECT_EQ (graph.parameter, 1);
    ASSERT_EQ (graph.extraParameterCount, 2);
    EXPECT_EQ (graph.extraParameters[0], 2);
    EXPECT_EQ (graph.extraParameters[1], 3);
    // The entry behind the count of 2 must hold -1, which cannot be mistaken for a parameter index
    // as 0 could.
    EXPECT_EQ (graph.extraParameters[2], -1);
}

TEST_F (MixerControlLogic, LevelMultiplierWholeRecord)
{
    // Whatever is not set below keeps its default and is expected to have that value in the
    // catalogue too. A changed default in QORModuleDefinition can therefore fail this test.
    QORModuleDefinition expected;
    expected.resources = { 0.53125, 0.15625, 0.09375, 0, 0.875, 0.34375 };
    expected.height = 2;
    expected.shortName = "LevMult";
    expected.longName = "Adjustable Gain Control";

    expected.parameterCount = 2;
    auto& multiplier = expected.parameters[0];
    multiplier.bits = 7;
    multiplier.maximum = 127;
    multiplier.name = "multiplier";
    multiplier.defaultValue = 64;
    multiplier.formats[0] = F::levelMultiplier;
    auto& unipolar = expected.parameters[1];
    unipolar.bits = 1;
    unipolar.maximum = 1;
    // Equals the parameter's index. The first parameter sets no number and relies on the default.
    unipolar.number = 1;
    unipolar.name = "unipolar";
    unipolar.defaultValue = 1;

    expected.inputCount = 1;
    expected.outputCount = 1;
    // The leading flag is false for an input and true for an output, and the input has to come
    // first.
    expected.connectors[0] = { false, QORSignalKind::audio, 0, 200, 8, "in" };
    expected.connectors[1] = { true, QORSignalKind::audio, 0, 238, 8, "out" };

    expected.elementCount = 3;
    auto& display = expected.elements[0];
    display.kind = K::valueDisplay;
    display.x = 161, display.y = 8, display.width = 30, display.height = 15;
    display.strings[0] = " 0";
    display.stringCount = 1;
    display.parameter = 0;
    display.extraParameterCount = 1;
    // The read-out belongs to the multiplier but also names parameter 1, the unipolar switch, as
    // one it depends on.
    display.extraParameters[0] = 1;
    auto& knob = expected.elements[1];
    knob.kind = K::knob;
    knob.x = 137, knob.y = 5, knob.width = 19, knob.height = 19;
    knob.parameter = 0;
    auto& toggle = expected.elements[2];
    toggle.kind = K::toggle;
    toggle.x = 101, toggle.y = 7, toggle.width = 25, toggle.height = 15;
    // No stringCount is set beside the caption: the stored count is 0, as the toggle test also
    // expects for this element.
    toggle.strings[0] = "Uni";
    toggle.parameter = 1;

    expectSameRecord (moduleDefinitions[111], expected);
}

TEST_F (MixerControlLogic, LogicInverterWholeRecord)
{
    // The inverter has no parameters and no elements, so neither count is set and the entries
    // behind them must all be at their defaults.
    QORModuleDefinition expected;
    expected.resources = { 0.1875, 0.1875, 0.09375, 0, 0.875, 0.25 };
    expected.height = 2;
    expected.shortName = "LogicInv";
    expected.longName = "Logic inverter";
    expected.inputCount = 1;
    expected.outputCount = 1;
    expected.connectors[0] = { false, QORSignalKind::logic, 0, 200, 8, "---" };
    expected.connectors[1] = { true, QORSignalKind::logic, 0, 238, 8, "--- " };

    expectSameRecord (moduleDefinitions[70], expected);
}
