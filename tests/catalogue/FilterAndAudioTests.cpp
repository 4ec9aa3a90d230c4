#include "catalogue/QORModuleCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

/*  Spot checks of the filter and audio module types: the data that decides how
    a patch's bytes are split (bit widths, defaults), the texts whose blanks and
    line breaks are data, the light and meter flags that place a module in the
    patch's light lists, and the few records that break a pattern on purpose.
*/
namespace
{
using K = QORPanelElementKind;
using Sub = QORPanelElementSubKind;
using F = QORValueFormat;

struct FilterAndAudio : ::testing::Test
{
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};

const QORPanelElement& element (int type, int index)
{
    return moduleDefinitions[type].elements[(size_t) index];
}
} // namespace

//==============================================================================
// A module's parameter values follow one another in the patch data, each in its
// own width; one wrong width shifts every later value of the section.
TEST_F (FilterAndAudio, ParameterRecordsHaveTheirWidthsAndDefaults)
{
    struct Row
    {
        int type;
        int totalBits;
        std::vector<int> defaults;
    };

    const Row rows[] = {
        { 86, 7, { 64 } },
        { 87, 7, { 64 } },
        { 50, 15, { 60, 0, 1 } },
        { 49, 28, { 60, 64, 0, 0 } },
        { 51, 47, { 0, 1, 0, 60, 64, 0, 0, 1, 0, 0 } },
        { 92, 38, { 60, 64, 0, 0, 0, 2, 0 } },
        { 45, 54, { 0, 1, 2, 100, 64, 0, 64, 0, 64 } },
        { 32, 99, { 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 0 } },
        { 103, 29, { 60, 64, 64, 0, 127 } },
        { 104, 23, { 60, 64, 0, 0, 127 } },
        { 108, 89, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 64, 0, 0 } },
        { 102, 61, { 60, 1, 0, 64, 0, 64, 2, 64, 0, 64, 127 } },
        { 21, 41, { 0, 20, 18, 20, 30, 12, 0, 0, 0 } },
        { 105, 45, { 0, 20, 24, 20, 0, 0, 0, 0, 0 } },
        { 61, 15, { 0, 0, 0 } },
        { 62, 14, { 0, 0 } },
        { 74, 14, { 0, 0 } },
        { 82, 2, { 0 } },
        { 83, 3, { 2 } },
        { 117, 14, { 0, 64 } },
        { 53, 0, {} },
        { 54, 4, { 12 } },
        { 57, 3, { 2, 0 } },
        { 118, 20, { 11, 64, 0, 0, 0 } },
        { 78, 14, { 0, 64 } },
        { 94, 15, { 64, 64, 0 } },
    };

    for (const auto& row : rows)
    {
        const auto& d = moduleDefinitions[row.type];
        SCOPED_TRACE ("type " + std::to_string (row.type));
        ASSERT_EQ (d.parameterCount, (int) row.defaults.size());

        int bits = 0;
        for (int i = 0; i < d.parameterCount; ++i)
        {
            bits += d.parameters[(size_t) i].bits;
            EXPECT_EQ (d.parameters[(size_t) i].defaultValue, row.defaults[(size_t) i]) << "parameter " << i;
        }

        EXPECT_EQ (bits, row.totalBits);
    }
}

//==============================================================================
// Every type with an LED or a meter element takes a place in the patch's light
// lists; the expander has both, like the compressor whose panel it shares.
TEST_F (FilterAndAudio, LightAndMeterFlagsAndTheirElements)
{
    struct Row
    {
        int type;
        bool hasLeds, hasMeters;
        int ledElement, meterElement;
    };

    const Row rows[] = {
        { 21, true, true, 29, 30 },
        { 105, true, true, 30, 29 }, // the meter comes before the LED here
        { 103, true, false, 12, -1 },
        { 104, true, false, 10, -1 },
        { 108, false, false, -1, -1 },
    };

    for (const auto& row : rows)
    {
        const auto& d = moduleDefinitions[row.type];
        SCOPED_TRACE ("type " + std::to_string (row.type));
        EXPECT_EQ (d.hasLeds, row.hasLeds);
        EXPECT_EQ (d.hasMeters, row.hasMeters);

        int firstLed = -1, firstMeter = -1;
        for (int i = d.elementCount; --i >= 0;)
        {
            const auto kind = d.elements[(size_t) i].kind;
            firstLed = kind == K::led ? i : firstLed;
            firstMeter = kind == K::meter ? i : firstMeter;
        }

        EXPECT_EQ (firstLed, row.ledElement);
        EXPECT_EQ (firstMeter, row.meterElement);

        if (firstMeter >= 0)
        {
            EXPECT_EQ (d.elements[(size_t) firstMeter].meterKind, QORMeterKind::stepIndicator);
        }
    }
}

//==============================================================================
// Texts are data: blanks, line breaks and spellings are kept as the instrument has them.
TEST_F (FilterAndAudio, ElementTextsKeepTheirBlanksBreaksAndCounts)
{
    struct Row
    {
        int type, element;
        const char* text0;
        int stringCount;
    };

    const Row rows[] = {
        { 108, 0, "Output\nGain", 1 },                // a label broken over two lines
        { 50, 2, "12db static multimode filter", 1 }, // "db", where filter D's label says "dB"
        { 49, 3, "12dB multimode filter", 1 },
        { 78, 1, "2.65 ms", 1 },
        { 102, 8, "0", 1 }, // the one read-out that stores "0" and not " 0"
        { 102, 7, " 0", 1 },
        { 32, 14, "B", 0 }, // toggle captions stored with a count of 0
        { 21, 26, "Act", 0 },
        { 57, 1, "Inv", 0 },
        { 32, 29, "Min", 0 }, // extra buttons too
        { 108, 41, "-2", 0 },
        { 118, 9, "Off", 2 }, // two-state captions
        { 108, 17, "vocoder_emp", 1 },
        { 83, 0, "shaper_log2", 5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type) + " element " + std::to_string (row.element));
        const auto& e = element (row.type, row.element);
        EXPECT_EQ (e.strings[0], juce::String (row.text0));
        EXPECT_EQ (e.stringCount, row.stringCount);
    }

    EXPECT_EQ (element (118, 9).strings[1], "On");
    EXPECT_TRUE (element (108, 17).usesImages);
    EXPECT_TRUE (element (83, 0).usesImages && element (83, 0).horizontal);
    EXPECT_EQ (moduleDefinitions[21].parameters[2].name, "treshold");
    EXPECT_EQ (moduleDefinitions[105].parameters[2].name, "treshold");
    EXPECT_EQ (moduleDefinitions[50].parameters[2].name, "gain control");
    EXPECT_EQ (moduleDefinitions[53].shortName, "Sample&Hold");
    EXPECT_EQ (moduleDefinitions[57].longName, "Level shifter / Inverter");
}

TEST_F (FilterAndAudio, ConnectorNamesAndOrders)
{
    struct Row
    {
        int type, connector;
        bool isOutput;
        int signalKind, index;
        const char* name;
    };

    const Row rows[] = {
        { 32, 0, false, QORSignalKind::audio, 0, "---" },
        { 32, 1, true, QORSignalKind::audio, 0, "--- " }, // unnamed outputs end in a blank
        { 21, 4, true, QORSignalKind::audio, 1, "--- " },
        { 105, 4, true, QORSignalKind::audio, 1, "out R" },
        { 50, 1, true, QORSignalKind::audio, 0, "LP out" }, // filter C lists its outputs low to high,
        { 49, 2, true, QORSignalKind::audio, 0, "HP out" }, // filter D high to low
        { 49, 0, false, QORSignalKind::control, 0, "---" },
        { 51, 2, false, QORSignalKind::audio, 2, "in" }, // after the two modulation inputs
        { 92, 1, false, QORSignalKind::control, 1, "Freq mod:2" },
        { 53, 0, false, QORSignalKind::logic, 0, "---" },
        { 62, 1, false, QORSignalKind::control, 1, "---" },
        { 61, 1, false, QORSignalKind::audio, 1, "---" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type) + " connector " + std::to_string (row.connector));
        const auto& c = moduleDefinitions[row.type].connectors[(size_t) row.connector];
        EXPECT_EQ (c.isOutput, row.isOutput);
        EXPECT_EQ (c.signalKind, row.signalKind);
        EXPECT_EQ (c.index, row.index);
        EXPECT_EQ (c.name, juce::String (row.name));
    }
}

//==============================================================================
// A frequency with two display formats holds "no format" in its two spare slots,
// so a display mode of 2 or 3 shows "--"; single-format parameters keep plainValue,
// except filters A and B, whose spare slots all hold 0.
TEST_F (FilterAndAudio, SpareFormatSlots)
{
    struct Row
    {
        int type, parameter;
        std::array<int, 4> formats;
        int formatCount;
    };

    const Row rows[] = {
        { 86, 0, { F::filterFrequency, 0, 0, 0 }, 1 },
        { 87, 0, { F::filterFrequency, 0, 0, 0 }, 1 },
        { 50, 0, { F::cutoffFrequency, F::cutoffNoteName, 0, 0 }, 2 },
        { 50, 1, { F::plainValue, F::plainValue, F::plainValue, F::plainValue }, 1 },
        { 49, 0, { F::cutoffFrequency, F::cutoffNoteName, 0, 0 }, 2 },
        { 51, 3, { F::cutoffFrequency, F::cutoffNoteName, 0, 0 }, 2 },
        { 51, 0, { F::plainValue, F::plainValue, F::plainValue, F::plainValue }, 1 },
        { 92, 0, { F::cutoffFrequency, F::cutoffNoteName, 0, 0 }, 2 },
        { 45, 0, { F::vowelName, F::plainValue, F::plainValue, F::plainValue }, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type) + " parameter " + std::to_string (row.parameter));
        const auto& p = moduleDefinitions[row.type].parameters[(size_t) row.parameter];
        EXPECT_EQ (p.formats, row.formats);
        EXPECT_EQ (p.formatCount, row.formatCount);
    }

    // Each of these types keeps its display mode in one custom value, 0 or 1.
    for (auto type : { 50, 49, 51, 92 })
    {
        const auto& d = moduleDefinitions[type];
        ASSERT_EQ (d.customValueCount, 1);
        EXPECT_EQ (d.customValues[0].maximum, 1);
        EXPECT_EQ (d.customValues[0].defaultValue, 0);
    }
}

//==============================================================================
// Extra buttons and graphs bind runs of further parameters; the counts decide
// how many bands a button sets.
TEST_F (FilterAndAudio, FurtherParameterRuns)
{
    struct Row
    {
        int type, element, kind, subKind, parameter;
        std::vector<int> further;
    };

    std::vector<int> bands15 (15), bands13 (13);
    std::iota (bands15.begin(), bands15.end(), 1);
    std::iota (bands13.begin(), bands13.end(), 1);

    const Row rows[] = {
        { 108, 35, K::extraButton, Sub::randomise, 0, bands15 },
        { 108, 41, K::extraButton, Sub::shiftDown2, 0, bands15 },
        { 108, 44, K::customView, Sub::vocoder, 0, bands15 },
        { 32, 29, K::extraButton, Sub::setMinimum, 0, bands13 },
        { 32, 30, K::extraButton, Sub::setMaximum, 0, bands13 },
        { 51, 15, K::customView, Sub::filterE, 7, { 3, 6, 0 } },
        { 92, 14, K::customView, Sub::filterF, 5, { 0, 2 } },
        { 102, 21, K::customView, Sub::phaser, 6, { 5, 7 } },
        { 104, 9, K::customView, Sub::eqShelving, 0, { 1, 2 } },
        { 61, 4, K::customView, Sub::clip, 1, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type) + " element " + std::to_string (row.element));
        const auto& e = element (row.type, row.element);
        EXPECT_EQ (e.kind, row.kind);
        EXPECT_EQ (e.subKind, row.subKind);
        EXPECT_EQ (e.parameter, row.parameter);
        ASSERT_EQ (e.extraParameterCount, (int) row.further.size());
        EXPECT_TRUE (std::equal (row.further.begin(), row.further.end(), e.extraParameters.begin()));
    }

    EXPECT_EQ (moduleDefinitions[108].elementCount, 45);
    EXPECT_EQ (moduleDefinitions[53].parameterCount, 0);
    EXPECT_EQ (moduleDefinitions[53].elementCount, 0);
    EXPECT_EQ (moduleDefinitions[53].getConnectorCount(), 3);
}

//==============================================================================
TEST_F (FilterAndAudio, WholeRecordOfFilterA)
{
    const auto& d = moduleDefinitions[86];
    EXPECT_EQ (d.shortName, "FilterA");
    EXPECT_EQ (d.longName, "Filter A, 6dB static LP filter");
    EXPECT_EQ (d.height, 2);
    EXPECT_EQ (d.resources, (std::array<double, 6> { 0.65625, 0.1875, 0.09375, 0.09375, 0.875, 0.28125 }));
    EXPECT_FALSE (d.hasLeds);
    EXPECT_FALSE (d.hasMeters);
    EXPECT_EQ (d.customValueCount, 0);

    ASSERT_EQ (d.parameterCount, 1);
    const auto& p = d.parameters[0];
    EXPECT_EQ (p.name, "frequency");
    EXPECT_EQ (p.bits, 7);
    EXPECT_EQ (p.minimum, 0);
    EXPECT_EQ (p.maximum, 127);

    ASSERT_EQ (d.inputCount, 1);
    ASSERT_EQ (d.outputCount, 1);
    EXPECT_EQ (d.connectors[0].x, 200);
    EXPECT_EQ (d.connectors[0].y, 8);
    EXPECT_EQ (d.connectors[1].x, 238);
    EXPECT_EQ (d.connectors[1].y, 8);

    struct Row
    {
        int kind, x, y, w, h, parameter;
        const char* text;
    };

    const Row rows[] = {
        { K::label, 218, 4, 15, 9, -1, "6dB" },
        { K::valueDisplay, 110, 7, 50, 15, 0, " 0" },
        { K::knob, 165, 5, 19, 19, 0, "" },
    };

    ASSERT_EQ (d.elementCount, 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE ("element " + std::to_string (i));
        const auto& e = d.elements[(size_t) i];
        const auto& row = rows[i];
        EXPECT_EQ (e.kind, row.kind);
        EXPECT_EQ (e.subKind, Sub::none);
        EXPECT_EQ (e.x, row.x);
        EXPECT_EQ (e.y, row.y);
        EXPECT_EQ (e.width, row.w);
        EXPECT_EQ (e.height, row.h);
        EXPECT_EQ (e.parameter, row.parameter);
        EXPECT_EQ (e.strings[0], juce::String (row.text));
        EXPECT_EQ (e.stringCount, *row.text == 0 ? 0 : 1);
        EXPECT_FALSE (e.usesImages);
        EXPECT_FALSE (e.horizontal);
        EXPECT_EQ (e.extraParameterCount, 0);
        EXPECT_EQ (e.meterKind, 0);
    }

    // Filter B differs only in its names and resource figures.
    const auto& b = moduleDefinitions[87];
    EXPECT_EQ (b.longName, "Filter B, 6dB static HP filter");
    EXPECT_EQ (b.resources, (std::array<double, 6> { 1.03125, 0.25, 0.09375, 0.15625, 0.875, 0.28125 }));
    EXPECT_EQ (b.elementCount, d.elementCount);
    EXPECT_EQ (b.elements[0].strings[0], "6dB");

    // The wave wrapper's last figure differs from the overdrive's on purpose.
    EXPECT_EQ (moduleDefinitions[74].resources[5], 0.34275);
    EXPECT_EQ (moduleDefinitions[62].resources[5], 0.34375);
}
