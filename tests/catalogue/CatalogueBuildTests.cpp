#include "catalogue/QORModuleCatalogue.h"
#include "helpers/TestModuleTypes.h"
#include "model/QORModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

/*  The module-type table is built once per process and then only read: a second
    build, from the same or another thread (two plug-in instances in one host),
    writes nothing. Under ThreadSanitizer the concurrent test below shows any
    write that races with modules being built from the table.
*/
namespace
{
struct CatalogueBuild : ::testing::Test
{
    void SetUp() override { buildModuleCatalogue(); }
};

int installerCalls = 0;

void countingInstaller (QORModuleDefinitionTable&)
{
    ++installerCalls;
}
} // namespace

TEST_F (CatalogueBuild, ASecondBuildWritesNothing)
{
    ASSERT_TRUE (isModuleTablePublished());
    installerCalls = 0;

    EXPECT_FALSE (publishModuleTable (countingInstaller));
    buildModuleCatalogue();

    EXPECT_EQ (installerCalls, 0);
    EXPECT_TRUE (moduleDefinitions.isDefined (7));
    EXPECT_FALSE (moduleDefinitions.isDefined (QORModuleDefinitionTable::unassignedType));
}

TEST_F (CatalogueBuild, TheTestPathTakesTheTableBackAndTheCatalogueReturns)
{
    QORModuleTableTestAccess::reset();
    EXPECT_FALSE (isModuleTablePublished());
    EXPECT_FALSE (moduleDefinitions.isDefined (7));

    buildModuleCatalogue();
    EXPECT_TRUE (isModuleTablePublished());
    EXPECT_TRUE (moduleDefinitions.isDefined (7));
    EXPECT_EQ (moduleDefinitions[7].shortName, moduleDefinitions[7].shortName.trim());
    EXPECT_EQ (moduleFamilies[1].name, "Oscillators");
}

TEST_F (CatalogueBuild, ModulesBuiltWhileAnotherThreadBuildsTheCatalogue)
{
    const auto types = getCatalogueTypeIds();
    std::atomic<bool> done { false };

    // The other thread stands for a second plug-in instance starting up.
    std::thread other ([&done]
                       {
                           while (! done.load())
                           {
                               buildModuleCatalogue();
                               std::this_thread::yield();
                           } });

    juce::int64 parameters = 0;

    for (int round = 0; round < 20; ++round)
    {
        for (auto type : types)
        {
            QORModule module (1, type, 0, 0, 1);
            parameters += module.parameters.size();
            EXPECT_EQ (module.definition.shortName, moduleDefinitions[type].shortName);
        }
    }

    done = true;
    other.join();

    EXPECT_GT (parameters, 0);
}
