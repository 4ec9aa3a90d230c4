#include "CatalogueCommand.h"
#include "CommandRun.h"
#include "model/QORModuleDefinition.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

#include <set>

/*  `patchtool catalogue` run in-process: its output must parse back as JSON and
    carry the record's fields faithfully, texts and counts included.
*/
namespace
{
CommandOutput runCatalogue (const juce::StringArray& args = {})
{
    return runCommand (runCatalogueCommand, args);
}

struct PatchtoolCatalogue : ::testing::Test
{
    static void SetUpTestSuite()
    {
        output = runCatalogue();
        parsed = output.json();
    }

    static juce::var type (int id) { return parsed[id]; }

    static juce::var row (int id, const char* table, int index) { return parsed[id][table][index]; }

    static inline CommandOutput output;
    static inline juce::var parsed;
};
} // namespace

TEST_F (PatchtoolCatalogue, PrintsOneObjectPerTypeIdAndExitsZero)
{
    EXPECT_EQ (output.status, 0);
    EXPECT_TRUE (output.err.empty());
    ASSERT_TRUE (parsed.isArray());
    EXPECT_EQ (parsed.size(), 128);

    // Every object has every field, in the record's order.
    const juce::StringArray fields { "shortName", "longName", "height", "resources", "hasLeds", "hasMeters",
                                     "parameters", "customValues", "connectors", "elements" };

    for (int id = 0; id < parsed.size(); ++id)
    {
        SCOPED_TRACE (id);
        auto* object = type (id).getDynamicObject();
        ASSERT_NE (object, nullptr);
        juce::StringArray names;

        for (auto& p : object->getProperties())
            names.add (p.name.toString());

        EXPECT_EQ (names, fields);
        EXPECT_EQ (type (id)["resources"].size(), 6);
    }
}

TEST_F (PatchtoolCatalogue, MorphModuleIsTypeZero)
{
    EXPECT_EQ (type (0)["shortName"].toString(), "MORPH");
    EXPECT_EQ (type (0)["parameters"].size(), 4);
    EXPECT_EQ (type (0)["elements"].size(), 8);
    EXPECT_EQ (row (0, "parameters", 3)["name"].toString(), "Morph 4");

    // Only the used format slot is printed; enumerations are their ids.
    const auto formats = row (0, "parameters", 0)["formats"];
    ASSERT_EQ (formats.size(), 1);
    EXPECT_EQ ((int) formats[0], QORValueFormat::morphValue);
    EXPECT_EQ ((int) row (0, "elements", 0)["kind"], QORPanelElementKind::valueDisplay);
    EXPECT_EQ ((int) row (0, "elements", 0)["meterKind"], -1);
    EXPECT_TRUE (type (0)["resources"][4].isDouble());
    EXPECT_EQ ((double) type (0)["resources"][4], 3.0);
}

TEST_F (PatchtoolCatalogue, UnassignedIdsPrintEmptyTables)
{
    for (int id : { 6, 41, 126 })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (type (id)["shortName"].toString(), "");
        EXPECT_EQ ((int) type (id)["height"], 0);

        for (auto* table : { "parameters", "customValues", "connectors", "elements" })
        {
            EXPECT_TRUE (type (id)[table].isArray()) << table;
            EXPECT_EQ (type (id)[table].size(), 0) << table;
        }
    }
}

TEST_F (PatchtoolCatalogue, TextsAndNumbersSurviveExactly)
{
    // Trailing blanks, line breaks and carriage returns are data.
    EXPECT_EQ (row (1, "connectors", 0)["name"].toString(), "--- ");
    EXPECT_EQ (row (63, "elements", 2)["strings"][0].toString(), "Latest\nvel on");
    EXPECT_EQ (row (58, "elements", 14)["strings"][0].toString(), "B\re\rn\rd");

    // Figures with many binary digits print so that they read back unchanged.
    EXPECT_EQ ((double) type (3)["resources"][0], 2.0328125);
    EXPECT_EQ ((double) type (97)["resources"][0], 0.762);

    // Booleans print as booleans, flags and directions included.
    EXPECT_TRUE (type (2)["hasMeters"].isBool());
    EXPECT_TRUE ((bool) type (2)["hasMeters"]);
    EXPECT_TRUE ((bool) row (2, "connectors", 1)["isOutput"]);
}

TEST_F (PatchtoolCatalogue, CaptionsStoredBeyondTheStringCountAreShown)
{
    // The "M" toggle of "1 Output" keeps its caption with a string count of 0.
    const auto toggle = row (5, "elements", 5);
    EXPECT_EQ ((int) toggle["kind"], QORPanelElementKind::toggle);
    EXPECT_EQ ((int) toggle["stringCount"], 0);
    ASSERT_EQ (toggle["strings"].size(), 1);
    EXPECT_EQ (toggle["strings"][0].toString(), "M");

    // A knob with no texts prints none; a selector prints all its cells.
    EXPECT_EQ (row (5, "elements", 3)["strings"].size(), 0);
    EXPECT_EQ (row (5, "elements", 4)["strings"].size(), 6);
}

TEST_F (PatchtoolCatalogue, OutputIsStable)
{
    EXPECT_EQ (runCatalogue().out, output.out);
}

TEST_F (PatchtoolCatalogue, RefusesArguments)
{
    const auto refused = runCatalogue ({ "extra" });
    EXPECT_EQ (refused.status, 1);
    EXPECT_TRUE (refused.out.empty());
    EXPECT_NE (refused.err.find ("extra"), std::string::npos);
}

// The build draws the palette's pictures from these rows, so they must be the
// add-module menu's own, each id a defined type filed once.
TEST (CatalogueFamilies, AreTheMenusRowsWithEveryIdADefinedTypeFiledOnce)
{
    const auto output = runCommand (runFamiliesCommand, {});
    ASSERT_EQ (output.status, 0);
    const auto parsed = output.json();
    ASSERT_EQ (parsed.size(), (int) moduleFamilies.size());
    std::set<int> filed;

    for (size_t f = 0; f < moduleFamilies.size(); ++f)
    {
        const auto& family = moduleFamilies[f];
        const auto row = parsed[(int) f];
        SCOPED_TRACE (family.name);
        EXPECT_EQ (row["name"].toString(), family.name);
        ASSERT_EQ (row["typeIds"].size(), family.count);

        for (int i = 0; i < family.count; ++i)
        {
            const int id = row["typeIds"][i];
            EXPECT_EQ (id, family.typeIds[(size_t) i]);

            if (id != 0) // a separator
            {
                EXPECT_TRUE (moduleDefinitions.isDefined (id)) << id;
                EXPECT_TRUE (filed.insert (id).second) << id << " filed twice";
            }
        }
    }

    EXPECT_FALSE (filed.empty());
    const auto refused = runCommand (runFamiliesCommand, { "extra" });
    EXPECT_EQ (refused.status, 1);
    EXPECT_TRUE (refused.out.empty());
}
