#include "helpers/TestModuleTypes.h"
#include "model/QORPatch.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Mod = QORCableModification;

/*  A poly section with: an oscillator (1) whose output O is audio; a four-input
    output module (2) with inputs A, B, D, F; another (3) whose first input is E;
    a lights module (4) with a slave output; a keyboard (5).
*/
struct CableGraph : ::testing::Test
{
    void SetUp() override
    {
        testtypes::installTestModuleTypes();
        patch = new QORPatch();
        ASSERT_NE (patch->addModule (1, testtypes::oscillator, 0, 0, 1), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::output4, 1, 0, 2), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::output4, 1, 5, 3), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::lights, 2, 0, 4), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::keyboard, 2, 5, 5), nullptr);
    }

    void TearDown() override { expectConsistent(); }

    QORSection& section() { return patch->polySection; }
    QORConnector* in (int module, int index) { return section().findConnector (module, index, 0); }
    QORConnector* out (int module, int index) { return section().findConnector (module, index, 1); }

    QORConnector* O() { return out (1, 0); }
    QORConnector* A() { return in (2, 0); }
    QORConnector* B() { return in (2, 1); }
    QORConnector* D() { return in (2, 2); }
    QORConnector* F() { return in (2, 3); }
    QORConnector* E() { return in (3, 0); }

    QORCable* join (QORConnector* a, QORConnector* b, QORCableModifications* records = nullptr)
    {
        if (! section().connections.canConnect (a, b))
            return nullptr;

        auto* c = section().connections.connect (a, b, records);

        if (c != nullptr)
            ++section().cableCount;

        return c;
    }

    static Mod record (int kind, int colour, const QORConnector* from, const QORConnector* to)
    {
        return { kind, 1, colour, from->moduleIndex, from->index, from->direction, to->moduleIndex, to->index, to->direction };
    }

    /** The graph's invariants: nets are trees with at most one output, each
        connector in one net, colours follow the driver, counts agree.
    */
    void expectConsistent()
    {
        std::set<const QORConnector*> seen;
        int cables = 0;

        for (auto* net : section().connections.nets)
        {
            auto connectors = net->getConnectors();
            EXPECT_FALSE (net->cables.isEmpty());
            EXPECT_EQ (net->cables.size(), connectors.size() - 1) << "a net is a tree";

            for (auto* c : connectors)
                EXPECT_TRUE (seen.insert (c).second) << "connector in two nets";

            for (auto* i : net->inputs)
                EXPECT_FALSE (i->isOutput());

            for (auto* cable : net->cables)
            {
                EXPECT_TRUE (net->contains (cable->from));
                EXPECT_TRUE (net->contains (cable->to));

                if (net->output != nullptr)
                    EXPECT_EQ (cable->colour, net->output->signalKind);
                else
                    EXPECT_EQ (cable->colour, QORCableColour::white);
            }

            if (! net->cables.isEmpty())
            {
                auto* start = net->output != nullptr ? net->output : net->inputs.getFirst();
                EXPECT_EQ (net->collectCablesFrom (nullptr, start).size(), net->cables.size()) << "a net is in one piece";
            }

            cables += net->cables.size();
        }

        EXPECT_EQ (section().cableCount, cables);
    }

    QORCableModifications disconnectQuietly (QORConnector* c, std::string& printed)
    {
        ::testing::internal::CaptureStdout();
        auto records = section().disconnect (c);
        printed = ::testing::internal::GetCapturedStdout();
        return records;
    }

    QORPatch::Ptr patch;
};
} // namespace

TEST_F (CableGraph, TwoInputsMakeAWhiteNet)
{
    QORCableModifications records;
    auto* cable = join (A(), B(), &records);

    ASSERT_NE (cable, nullptr);
    ASSERT_EQ (section().connections.nets.size(), 1);
    auto* net = section().connections.nets[0];
    EXPECT_EQ (net->output, nullptr);
    EXPECT_EQ (net->inputs.size(), 2);
    EXPECT_EQ (cable->colour, QORCableColour::white);
    EXPECT_EQ (records, (QORCableModifications { record (80, 6, A(), B()) }));
}

TEST_F (CableGraph, AnOutputColoursTheWholeNet)
{
    join (A(), B());
    QORCableModifications records;
    auto* cable = join (A(), O(), &records);

    ASSERT_NE (cable, nullptr);
    EXPECT_EQ (cable->from, O()) << "the output end comes first";
    EXPECT_EQ (records, (QORCableModifications { record (80, 0, O(), A()), record (84, 0, A(), B()) }));
}

TEST_F (CableGraph, RefusesWhatBreaksTheRules)
{
    join (O(), A());
    join (A(), B());
    join (out (4, 0), D()); // a slave-driven net

    struct Case
    {
        const char* what;
        QORConnector* a;
        QORConnector* b;
    };

    for (auto& c : { Case { "a connector to itself", F(), F() },
                     Case { "two outputs", O(), out (5, 0) },
                     Case { "a second output on a driven net", B(), out (5, 1) },
                     Case { "a loop", O(), B() },
                     Case { "two driven nets", B(), D() } })
    {
        SCOPED_TRACE (c.what);
        const auto netsBefore = section().connections.nets.size();
        EXPECT_FALSE (section().connections.canConnect (c.a, c.b));
        EXPECT_EQ (join (c.a, c.b), nullptr);
        EXPECT_EQ (section().connections.nets.size(), netsBefore);
    }

    EXPECT_EQ (section().cableCount, 3);
}

TEST_F (CableGraph, JoiningTwoNetsMergesThemUnderTheDriver)
{
    join (O(), A());
    join (B(), D());
    join (D(), F());
    ASSERT_EQ (section().connections.nets.size(), 2);

    QORCableModifications records;
    ASSERT_NE (join (B(), A(), &records), nullptr);

    ASSERT_EQ (section().connections.nets.size(), 1);
    auto* net = section().connections.nets[0];
    EXPECT_EQ (net->output, O());
    EXPECT_EQ (net->cables.size(), 4);
    EXPECT_EQ (records.size(), 1u) << "the re-created cables are not reported again";

    for (auto* c : net->cables)
        EXPECT_EQ (c->colour, QORCableColour::audio);
}

TEST_F (CableGraph, DisconnectingTheDriverWhitensWhatIsLeft)
{
    join (O(), A());
    join (A(), B());
    join (A(), F());

    std::string printed;
    auto records = disconnectQuietly (O(), printed);

    EXPECT_EQ (records, (QORCableModifications { record (81, 0, O(), A()), record (84, 6, A(), B()), record (84, 6, A(), F()) }));
    EXPECT_EQ (printed, "*** graph integrity is OK *** !!!\n");
    EXPECT_EQ (section().cableCount, 2);
}

TEST_F (CableGraph, DisconnectingAJunctionSplitsTheNet)
{
    join (O(), A());
    join (A(), B());
    join (B(), D());
    join (A(), F());
    join (F(), E());

    std::string printed;
    auto records = disconnectQuietly (A(), printed);

    EXPECT_EQ (records, (QORCableModifications { record (81, 0, O(), A()), record (81, 0, A(), B()), record (81, 0, A(), F()),
                                                 record (84, 6, B(), D()), record (84, 6, F(), E()) }));
    EXPECT_TRUE (printed.empty());
    EXPECT_EQ (section().cableCount, 2);
    EXPECT_EQ (section().connections.nets.size(), 2);
    EXPECT_EQ (section().connections.findNet (A()), nullptr);
    EXPECT_NE (section().connections.findNet (B()), section().connections.findNet (E()));
}

TEST_F (CableGraph, DisconnectingAFreeConnectorChangesNothing)
{
    join (O(), A());
    std::string printed;
    EXPECT_TRUE (disconnectQuietly (F(), printed).empty());
    EXPECT_EQ (section().cableCount, 1);
}

TEST_F (CableGraph, AnOutputMovesBetweenNets)
{
    join (O(), A());
    join (B(), D());
    std::string printed;
    disconnectQuietly (O(), printed);

    QORCableModifications records;
    ASSERT_NE (join (O(), D(), &records), nullptr);
    EXPECT_EQ (records, (QORCableModifications { record (80, 0, O(), D()), record (84, 0, B(), D()) }));
    EXPECT_EQ (section().connections.findNet (A()), nullptr) << "A lost its only cable";
}

TEST_F (CableGraph, RemovingAModuleTakesItsCablesAlong)
{
    join (O(), A());
    join (A(), E());
    join (O(), in (4, 0));

    const auto expected = QORCableModifications { record (81, 0, O(), A()), record (81, 0, A(), E()) };

    ::testing::internal::CaptureStdout();
    auto records = patch->removeModule (1, 2);
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (section().findModule (2), nullptr);
    EXPECT_EQ (records, expected);
    EXPECT_EQ (section().cableCount, 1) << "only O to the lights module is left";

    for (auto* net : section().connections.nets)
        for (auto* c : net->getConnectors())
            EXPECT_NE (c->moduleIndex, 2);
}

TEST_F (CableGraph, LoadersSkipCablesThatBreakTheRules)
{
    EXPECT_TRUE (section().addCable (1, 0, 1, 2, 0, 0));
    EXPECT_FALSE (section().addCable (1, 0, 1, 5, 0, 1)) << "two outputs";
    EXPECT_FALSE (section().addCable (9, 0, 1, 2, 1, 0)) << "missing module";
    EXPECT_FALSE (section().addCable (1, 7, 1, 2, 1, 0)) << "missing connector";
    EXPECT_EQ (section().cableCount, 1);
}

TEST_F (CableGraph, RandomEditsKeepTheGraphWhole)
{
    juce::Array<QORConnector*> all;

    for (auto* m : section().modules)
        for (auto* c : m->connectors)
            all.add (c);

    for (int seed : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);

        for (int step = 0; step < 300; ++step)
        {
            auto* a = all[random.nextInt (all.size())];

            if (random.nextInt (4) == 0)
            {
                ::testing::internal::CaptureStdout();
                section().disconnect (a);
                ::testing::internal::GetCapturedStdout();
            }
            else
            {
                join (a, all[random.nextInt (all.size())]);
            }

            expectConsistent();

            if (HasFailure())
                return;
        }
    }
}
