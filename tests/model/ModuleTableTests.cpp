/*
 * Checks the shared module definition table and the menu families that list its type ids. The
 * table is a global that outlives a test, so the fixture resets it before each one and no test
 * sees what another left in it. The tests read type 0 in full, the default values held by ids and
 * slots that nothing fills, and the lookups at and past the ends of the id range. The last test
 * then ties the families to the number of catalogue types.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

namespace
{
struct ModuleTable : ::testing::Test
{
    void SetUp() override { resetModuleTable(); }
};
} // namespace

TEST_F (ModuleTable, UnassignedIdsHoldTheDefaultRecord)
{
    for (int type : { 6, 41, 126 })
    {
        // The trace names the id, since the checks below read the same for all three.
        SCOPED_TRACE (type);
        const auto& d = moduleDefinitions[type];
        EXPECT_FALSE (moduleDefinitions.isDefined (type));
        EXPECT_EQ (d.parameterCount, 0);
        EXPECT_EQ (d.elementCount, 0);
        EXPECT_TRUE (d.shortName.isEmpty());

        for (auto& p : d.parameters)
        {
            EXPECT_EQ (p.name, "noname");
            EXPECT_EQ (p.formatCount, 1);
            // Slot 3 lies past the one format in use, so this checks that the unused slots are
            // filled too.
            EXPECT_EQ (p.formats[3], QORValueFormat::plainValue);
        }

        for (auto& e : d.elements)
        {
            EXPECT_EQ (e.kind, QORPanelElementKind::none);
            EXPECT_EQ (e.subKind, QORPanelElementSubKind::none);
            EXPECT_EQ (e.parameter, -1);
            EXPECT_EQ (e.extraParameters[30], -1);
        }
    }
}

TEST_F (ModuleTable, MorphModuleIsTypeZero)
{
    const auto& d = moduleDefinitions[0];
    EXPECT_TRUE (moduleDefinitions.isDefined (0));
    EXPECT_EQ (d.shortName, "MORPH");
    EXPECT_EQ (d.height, 4);
    EXPECT_EQ (d.parameterCount, 4);
    EXPECT_EQ (d.getConnectorCount(), 0);
    EXPECT_EQ (d.elementCount, 8);
    EXPECT_DOUBLE_EQ (d.resources[4], 3.0);
    EXPECT_DOUBLE_EQ (d.resources[5], 1.0);

    // The elements come in two runs: 0 to 3 are the displays, 4 to 7 the knobs, and knob i + 4
    // sits under the same index as display i. Both runs step by 52, so for i = 2 the display is at
    // x = 110 and the knob at 112.
    for (int i = 0; i < 4; ++i)
    {
        const auto& p = d.parameters[(size_t) i];
        EXPECT_EQ (p.name, "Morph " + juce::String (i + 1));
        EXPECT_EQ (p.bits, 7);
        EXPECT_EQ (p.maximum, 127);
        EXPECT_EQ (p.number, i);
        EXPECT_EQ (p.formats[0], QORValueFormat::morphValue);
        EXPECT_EQ (p.formats[1], 0);

        const auto& display = d.elements[(size_t) i];
        EXPECT_EQ (display.kind, QORPanelElementKind::valueDisplay);
        EXPECT_EQ (display.x, 6 + 52 * i);
        EXPECT_EQ (display.strings[0], " 0");

        const auto& knob = d.elements[(size_t) i + 4];
        EXPECT_EQ (knob.kind, QORPanelElementKind::knob);
        EXPECT_EQ (knob.x, 8 + 52 * i);
        EXPECT_EQ (knob.width, 35);
        EXPECT_EQ (knob.parameter, i);
    }

    // The first element past elementCount still holds the default.
    EXPECT_EQ (d.elements[8].kind, QORPanelElementKind::none);
}

TEST_F (ModuleTable, CopiesAreIndependentOfTheTable)
{
    {
        QORModuleDefinition copy = moduleDefinitions[0];
        copy.shortName = "changed";
        copy.parameters[0].name = "changed";
    }

    EXPECT_EQ (moduleDefinitions[0].shortName, "MORPH");
    EXPECT_EQ (moduleDefinitions[0].parameters[0].name, "Morph 1");
}

TEST_F (ModuleTable, OutOfRangeIdsAreRefused)
{
    EXPECT_FALSE (QORModuleDefinitionTable::isValidType (-1));
    EXPECT_FALSE (QORModuleDefinitionTable::isValidType (128));
    // An id past the end gets an answer instead of being used as an index.
    EXPECT_FALSE (moduleDefinitions.isDefined (200));
}

TEST_F (ModuleTable, FamiliesListTheMenuInOrder)
{
    struct Row
    {
        int family;
        const char* name;
        int count;
        int separators;
    };

    for (auto& r : { Row { 0, "In | Out", 13, 3 }, Row { 1, "Oscillators", 19, 3 }, Row { 5, "Mixer", 19, 6 },
                     Row { 6, "Audio", 19, 4 }, Row { 9, "Sequencer", 6, 2 } })
    {
        SCOPED_TRACE (r.name);
        const auto& f = moduleFamilies[(size_t) r.family];
        EXPECT_EQ (f.name, r.name);
        EXPECT_EQ (f.count, r.count);
        // A type id of 0 marks a separator and is included in the family's count: 13 entries with
        // 3 separators leave 10 modules.
        EXPECT_EQ (std::count (f.typeIds.begin(), f.typeIds.begin() + f.count, 0), r.separators);
    }

    // All 109 catalogue types appear once each; the morph module in none.
    std::set<int> seen;
    // Counts every listing while the set keeps distinct ids, so a type listed twice would make the
    // two numbers differ.
    int listed = 0;

    for (auto& f : moduleFamilies)
        for (int i = 0; i < f.count; ++i)
            if (auto id = f.typeIds[(size_t) i]; id != 0)
            {
                seen.insert (id);
                ++listed;
            }

    EXPECT_EQ (listed, 109);
    EXPECT_EQ (seen.size(), 109u);
}
