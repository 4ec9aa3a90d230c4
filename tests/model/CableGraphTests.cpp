/*
 * Tests how a patch section's connectors are joined into nets and cut apart, how a net takes its
 * colour from the output that drives it, and how records report each change. The fixture builds a
 * fresh patch, the tests edit it mostly through join() and disconnectQuietly(), and
 * expectConsistent() then walks the nets, at the latest in TearDown(). Records are checked in two
 * ways: against an exact list, or by replaying them on a plain map of the cables taken before the
 * change and comparing it with the graph afterwards.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORPatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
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
        makePatch();
    }

    // Also called for each case of RecordsTellTheWholeChange, which so starts without cables.
    // Connector pointers belong to the patch they were looked up in and must not be kept across a
    // call. The last argument of addModule is the module number that in() and out() search for.
    void makePatch()
    {
        patch = new QORPatch();
        ASSERT_NE (patch->addModule (1, testtypes::oscillator, 0, 0, 1), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::output4, 1, 0, 2), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::output4, 1, 5, 3), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::lights, 2, 0, 4), nullptr);
        ASSERT_NE (patch->addModule (1, testtypes::keyboard, 2, 5, 5), nullptr);
    }

    // Runs after each test, so a test that only looks at records still has its final graph
    // checked.
    void TearDown() override { expectConsistent(); }

    QORSection& section() { return patch->polySection; }
    // The last argument is the direction: 0 for an input, 1 for an output. Records use the same
    // numbers.
    QORConnector* in (int module, int index) { return section().findConnector (module, index, 0); }
    QORConnector* out (int module, int index) { return section().findConnector (module, index, 1); }

    QORConnector* O() { return out (1, 0); }
    QORConnector* A() { return in (2, 0); }
    QORConnector* B() { return in (2, 1); }
    QORConnector* D() { return in (2, 2); }
    QORConnector* F() { return in (2, 3); }
    QORConnector* E() { return in (3, 0); }

    // Joins two connectors the way an edit does: asks first, then connects. Returns nullptr when
    // the rules refuse the pair, and then neither the nets nor the count change.
    QORCable* join (QORConnector* a, QORConnector* b, QORCableModifications* records = nullptr)
    {
        if (! section().connections.canConnect (a, b))
            return nullptr;

        auto* c = section().connections.connect (a, b, records);

        // The connection manager does not keep the section's count, so it is raised here;
        // otherwise expectConsistent() would find it too low.
        if (c != nullptr)
            ++section().cableCount;

        return c;
    }

    // Builds an expected record from literal numbers, so a changed constant makes the tests fail.
    // Kind 80 adds a cable, 81 removes one and 84 recolours one; colour 0 is audio, 4 and 5 are
    // the user's, 6 is white. The order of the ends matters: from comes first.
    static Mod record (int kind, int colour, const QORConnector* from, const QORConnector* to)
    {
        return { kind, 1, colour, from->moduleIndex, from->index, from->direction, to->moduleIndex, to->index, to->direction };
    }

    /** The graph's invariants: nets are trees with at most one output, each
        connector in one net, colours follow the driver, counts agree.
    */
    void expectConsistent()
    {
        // Shared by the loop over the nets: a second insert of the same connector means that two
        // nets hold it.
        std::set<const QORConnector*> seen;
        int cables = 0;

        for (auto* net : section().connections.nets)
        {
            auto connectors = net->getConnectors();
            EXPECT_FALSE (net->cables.isEmpty());
            // A tree has one cable fewer than connectors: O-A and A-B make 2 cables on 3
            // connectors. A loop would add a cable without adding a connector.
            EXPECT_EQ (net->cables.size(), connectors.size() - 1) << "a net is a tree";

            for (auto* c : connectors)
                EXPECT_TRUE (seen.insert (c).second) << "connector in two nets";

            // The driver is held apart in net->output, so an output in this list would be a second
            // one.
            for (auto* i : net->inputs)
                EXPECT_FALSE (i->isOutput());

            for (auto* cable : net->cables)
            {
                EXPECT_TRUE (net->contains (cable->from));
                EXPECT_TRUE (net->contains (cable->to));

                // The user's colours, and colours a dump gave, last until the net is recoloured.
                if (cable->colour == QORCableColour::user1 || cable->colour == QORCableColour::user2 || storedColours)
                    continue;

                // An output's signal kind is used directly as the colour of its net's cables; a
                // net without a driver is white.
                if (net->output != nullptr)
                    EXPECT_EQ (cable->colour, net->output->signalKind);
                else
                    EXPECT_EQ (cable->colour, QORCableColour::white);
            }

            if (! net->cables.isEmpty())
            {
                // The count alone does not prove a tree: a loop of 3 cables on 3 connectors beside
                // a lone cable gives 4 cables on 5 connectors, which passes. Walking from one
                // connector must therefore reach as many cables as the net holds.
                auto* start = net->output != nullptr ? net->output : net->inputs.getFirst();
                EXPECT_EQ (net->collectCablesFrom (nullptr, start).size(), net->cables.size()) << "a net is in one piece";
            }

            cables += net->cables.size();
        }

        // The section's count is kept separately from the nets, so each path that adds or removes
        // cables has to update it.
        EXPECT_EQ (section().cableCount, cables);
    }

    QORCable* cable (QORConnector* a, QORConnector* b) { return section().connections.findCable (a, b); }

    void giveUserColour (QORConnector* a, QORConnector* b, int colour)
    {
        ASSERT_NE (cable (a, b), nullptr);
        // Exactly one record is expected, so the colour given must differ from the present one:
        // setting the same colour again reports nothing.
        EXPECT_EQ (section().setCableColour (*cable (a, b), colour).size(), 1u);
    }

    /** The section's cables: the ends of each (from, then to) and its colour. */
    using CableSet = std::map<std::array<int, 6>, int>;

    // Copies plain numbers, not pointers, so the set stays usable after the graph has deleted
    // cables. The key keeps the order of the ends: O to A is { 1, 0, 1, 2, 0, 0 }, and a record
    // naming A first would miss it.
    CableSet cablesNow()
    {
        CableSet set;

        for (auto* c : section().connections.getCables())
            set[{ c->from->moduleIndex, c->from->index, c->from->direction, c->to->moduleIndex, c->to->index, c->to->direction }] = c->colour;

        return set;
    }

    /** What the instrument makes of the records: each names a cable by its ends. */
    static void apply (CableSet& cables, const QORCableModifications& records)
    {
        // Order counts: a cable must be present by the time a record removes or recolours it.
        for (auto& r : records)
        {
            const std::array<int, 6> ends { r.module1, r.connector1, r.direction1, r.module2, r.connector2, r.direction2 };

            switch (r.kind)
            {
                case Mod::addCable:
                    EXPECT_EQ (cables.count (ends), 0u) << "a cable added twice";
                    cables[ends] = r.colour;
                    break;
                case Mod::removeCable:
                    EXPECT_EQ (cables.erase (ends), 1u) << "a missing cable removed";
                    break;
                case Mod::setColour:
                    // This has to stop the function, since the assignment below would otherwise
                    // create the missing cable and hide the error.
                    ASSERT_EQ (cables.count (ends), 1u) << "a missing cable recoloured";
                    cables[ends] = r.colour;
                    break;
                default:
                    ADD_FAILURE() << "record of kind " << r.kind;
            }
        }
    }

    // Disconnecting can print a line about the graph's integrity. It is captured to keep the test
    // output readable and handed back for tests that check it.
    QORCableModifications disconnectQuietly (QORConnector* c, std::string& printed)
    {
        ::testing::internal::CaptureStdout();
        auto records = section().disconnect (c);
        printed = ::testing::internal::GetCapturedStdout();
        return records;
    }

    QORPatch::Ptr patch;
    // Set by the test that loads a dump. It turns off the colour check in expectConsistent(), as
    // stored colours need not follow the driver; the other checks stay on.
    bool storedColours = false;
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
    // The new cable is reported once, already white (6), with no recolour record after it.
    EXPECT_EQ (records, (QORCableModifications { record (80, 6, A(), B()) }));
}

TEST_F (CableGraph, AnOutputColoursTheWholeNet)
{
    join (A(), B());
    QORCableModifications records;
    auto* cable = join (A(), O(), &records);

    ASSERT_NE (cable, nullptr);
    EXPECT_EQ (cable->from, O()) << "the output end comes first";
    // The ends were given as A, O but are stored as O, A, and the record follows the stored order.
    // A-B was white and now follows the driver, so it gets a recolour record after the new
    // cable's.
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

    // The joins above leave two driven nets, O-A-B and the slave output with D. O and B are
    // already linked through A, so a cable between them would close a loop; B to D would put two
    // outputs in one net.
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
    // Neither end is an output, so the ends keep the order given. The nets bring 1 and 2 cables
    // and the new one makes 4; O-A was audio already and therefore has no record.
    ASSERT_NE (join (B(), A(), &records), nullptr);

    ASSERT_EQ (section().connections.nets.size(), 1);
    auto* net = section().connections.nets[0];
    EXPECT_EQ (net->output, O());
    EXPECT_EQ (net->cables.size(), 4);
    EXPECT_EQ (records, (QORCableModifications { record (80, 0, B(), A()), record (84, 0, B(), D()), record (84, 0, D(), F()) }))
        << "the cables that took the driver's colour are reported";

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

    // The removed cable is reported with the colour it had, 0, before the cables left behind are
    // turned white.
    EXPECT_EQ (records, (QORCableModifications { record (81, 0, O(), A()), record (84, 6, A(), B()), record (84, 6, A(), F()) }));
    // Printed here, where the rest stays one net; the next test splits its net and expects no
    // output.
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

    // A held three cables, and their removals come before any recolouring. What remains is B-D and
    // F-E, two separate nets that both lost the driver and turn white; O and A end up without a
    // net.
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
    // D already belongs to the white net B-D, so connecting O recolours that cable too. O's former
    // net had a single cable and vanished with it.
    EXPECT_EQ (records, (QORCableModifications { record (80, 0, O(), D()), record (84, 0, B(), D()) }));
    EXPECT_EQ (section().connections.findNet (A()), nullptr) << "A lost its only cable";
}

TEST_F (CableGraph, RemovingAModuleTakesItsCablesAlong)
{
    join (O(), A());
    join (A(), E());
    join (O(), in (4, 0));

    // Built before the removal, because A belongs to module 2 and can't be looked up once that is
    // gone.
    const auto expected = QORCableModifications { record (81, 0, O(), A()), record (81, 0, A(), E()) };

    ::testing::internal::CaptureStdout();
    auto records = patch->removeModule (1, 2);
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (section().findModule (2), nullptr);
    // No recolour records: the cable from O to the lights module still has its driver, and E is
    // left free.
    EXPECT_EQ (records, expected);
    EXPECT_EQ (section().cableCount, 1) << "only O to the lights module is left";

    for (auto* net : section().connections.nets)
        for (auto* c : net->getConnectors())
            EXPECT_NE (c->moduleIndex, 2);
}

TEST_F (CableGraph, LoadersSkipCablesThatBreakTheRules)
{
    // The arguments are module, connector and direction for each end; this is O to A. A refused
    // cable returns false and leaves the count alone, so a loader can go on with the next.
    EXPECT_TRUE (section().addCable (1, 0, 1, 2, 0, 0));
    EXPECT_FALSE (section().addCable (1, 0, 1, 5, 0, 1)) << "two outputs";
    EXPECT_FALSE (section().addCable (9, 0, 1, 2, 1, 0)) << "missing module";
    EXPECT_FALSE (section().addCable (1, 7, 1, 2, 1, 0)) << "missing connector";
    EXPECT_EQ (section().cableCount, 1);
}

TEST_F (CableGraph, RandomEditsKeepTheGraphWhole)
{
    // The pointers stay valid throughout, since the edits below touch only cables and never
    // modules.
    juce::Array<QORConnector*> all;

    for (auto* m : section().modules)
        for (auto* c : m->connectors)
            all.add (c);

    for (int seed : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        // A fixed seed repeats the same edits, so a failing step can be reproduced. The graph is
        // not reset between seeds: each goes on from the cables the one before left.
        juce::Random random (seed);

        for (int step = 0; step < 300; ++step)
        {
            auto* a = all[random.nextInt (all.size())];

            // One step in four cuts, the others try to join. Many pairs are refused, including a
            // connector with itself, and the graph must stay whole then too.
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

            // Stops at the first broken step; later ones would only repeat the failure and bury
            // its cause.
            if (HasFailure())
                return;
        }
    }
}

//==============================================================================
/*  Whatever the graph changes, its records tell all of it: the cables of the
    section before the change, with the records applied, are the cables after it.
*/
TEST_F (CableGraph, RecordsTellTheWholeChange)
{
    using Self = CableGraph;

    // build lays the starting cables, change makes the one edit under test and returns its
    // records, and check looks at colours the comparison of sets does not explain by itself.
    struct Case
    {
        const char* what;
        std::function<void (Self&)> build;
        std::function<QORCableModifications (Self&)> change;
        std::function<void (Self&)> check;
    };

    // Takes the accessors, not connectors: the table is filled before makePatch() replaces the
    // patch, so connectors must be looked up when the case runs.
    auto connect = [] (QORConnector* (Self::*a)(), QORConnector* (Self::*b)())
    {
        return [a, b] (Self& t)
        {
            QORCableModifications records;
            EXPECT_NE (t.join ((t.*a)(), (t.*b)(), &records), nullptr);
            return records;
        };
    };

    auto disconnect = [] (QORConnector* (Self::*c)())
    {
        return [c] (Self& t)
        {
            std::string printed;
            return t.disconnectQuietly ((t.*c)(), printed);
        };
    };

    auto nothing = [] (Self&) {};

    // Colours 4 and 5 are user1 and user2. The cases show when they last: a net that gains or
    // loses its driver is recoloured, the user's cables included, while a net whose driver stays,
    // or that had none, keeps them. The order of joins in build matters, as it decides which net
    // came first.
    const Case cases[] = {
        { "a new net", nothing, connect (&Self::A, &Self::B), nothing },
        { "an output drives a white net",
          [] (Self& t)
          { t.join (t.A(), t.B()); t.join (t.B(), t.D()); },
          connect (&Self::O, &Self::A), nothing },
        { "a white net joins a driven one that came first",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.join (t.B(), t.D()); t.join (t.D(), t.F()); },
          connect (&Self::B, &Self::A), nothing },
        { "a driven net joins a white one that came first",
          [] (Self& t)
          { t.join (t.B(), t.D()); t.join (t.D(), t.F()); t.join (t.O(), t.A()); },
          connect (&Self::B, &Self::A), nothing },
        { "a driver's own net joins a white net that came first",
          [] (Self& t)
          { t.join (t.B(), t.D()); t.join (t.O(), t.A()); },
          connect (&Self::O, &Self::B), nothing },
        { "two white nets join",
          [] (Self& t)
          { t.join (t.A(), t.B()); t.join (t.D(), t.F()); },
          connect (&Self::B, &Self::D), nothing },
        { "a user's colour in a white net gives way to the driver",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.join (t.B(), t.D()); t.giveUserColour (t.B(), t.D(), 4); },
          connect (&Self::B, &Self::A),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.B(), t.D())->colour, QORCableColour::audio); } },
        { "a user's colour in the driven net outlasts a merge",
          [] (Self& t)
          { t.join (t.B(), t.D()); t.join (t.O(), t.A()); t.giveUserColour (t.O(), t.A(), 5); },
          connect (&Self::B, &Self::A),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.O(), t.A())->colour, QORCableColour::user2); } },
        { "a user's colour outlasts a cable added to its net",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.giveUserColour (t.O(), t.A(), 4); },
          connect (&Self::A, &Self::B),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.O(), t.A())->colour, QORCableColour::user1); } },
        { "the driver leaves",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.join (t.A(), t.B()); t.join (t.A(), t.F()); t.giveUserColour (t.A(), t.F(), 5); },
          disconnect (&Self::O),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.A(), t.F())->colour, QORCableColour::white); } },
        { "a driven net falls apart",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.join (t.A(), t.B()); t.join (t.B(), t.D()); t.join (t.D(), t.F());
                         // Cutting D leaves O-A-B with the driver and F-E without one.
                         t.join (t.F(), t.E()); t.giveUserColour (t.F(), t.E(), 4); },
          disconnect (&Self::D),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.F(), t.E())->colour, QORCableColour::white);
                         EXPECT_EQ (t.cable (t.O(), t.A())->colour, QORCableColour::audio); } },
        { "a white net falls apart and keeps the user's colour",
          [] (Self& t)
          { t.join (t.A(), t.B()); t.join (t.B(), t.D()); t.join (t.A(), t.F()); t.join (t.F(), t.E());
                         // The net had no driver to lose, so the pieces left by cutting A are not
                         // recoloured and F-E keeps colour 5.
                         t.giveUserColour (t.F(), t.E(), 5); },
          disconnect (&Self::A),
          [] (Self& t)
          { EXPECT_EQ (t.cable (t.F(), t.E())->colour, QORCableColour::user2); } },
        { "a junction of a driven net goes",
          [] (Self& t)
          { t.join (t.O(), t.A()); t.join (t.A(), t.B()); t.join (t.B(), t.D()); t.join (t.A(), t.F()); t.join (t.F(), t.E()); },
          disconnect (&Self::A), nothing },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makePatch();
        c.build (*this);
        // An assertion inside a helper only leaves that helper, so its failure has to be picked up
        // here before the case goes on.
        ASSERT_FALSE (HasFatalFailure());

        // Taken before the change. A change with no record leaves this set different from the
        // graph, and a record with no change makes it differ as well.
        auto expected = cablesNow();
        const auto records = c.change (*this);
        apply (expected, records);

        EXPECT_EQ (expected, cablesNow());
        c.check (*this);
        // TearDown() sees only the last case's patch, so each case is checked before the next one
        // replaces it.
        expectConsistent();
    }
}

TEST_F (CableGraph, ColoursFromADumpOutlastTheRestOfTheirNet)
{
    storedColours = true;

    // The cable A-B is listed before the one that brings its net's driver, as a
    // net that was drawn from its inputs first is stored. The slave output's
    // cable holds a colour the instrument gave it, not the graph's.
    const QORCableModifications dump {
        { Mod::addCable, 1, QORCableColour::user2, 2, 0, 0, 2, 1, 0 },
        { Mod::addCable, 1, QORCableColour::audio, 1, 0, 1, 2, 0, 0 },
        { Mod::addCable, 1, QORCableColour::control, 4, 0, 1, 3, 0, 0 },
        { Mod::addCable, 1, QORCableColour::user1, 3, 0, 0, 3, 1, 0 },
        { Mod::addCable, 1, QORCableColour::audio, 9, 0, 1, 3, 2, 0 }, // no module 9
    };

    // Four of the five records are taken; the one naming module 9 is skipped without stopping the
    // load.
    EXPECT_EQ (section().addCables (dump), 4);
    // With join(), the arrival of O would have recoloured this cable to audio; addCables keeps the
    // colour from its record.
    EXPECT_EQ (cable (A(), B())->colour, QORCableColour::user2);
    EXPECT_EQ (cable (O(), A())->colour, QORCableColour::audio);
    EXPECT_EQ (cable (out (4, 0), E())->colour, QORCableColour::control);
    EXPECT_EQ (cable (E(), in (3, 1))->colour, QORCableColour::user1);
    EXPECT_EQ (section().cableCount, 4);

    // A record that repeats a cable (its ends either way round) is refused, and
    // still names the cable's colour: the last record for a pair holds.
    QORCableModifications refused;
    // Nothing is added, so the result is 0, yet the colours change. The first record names A-B
    // from the B end; the next two name the same cable, first as slave and then as logic, and
    // logic stays.
    EXPECT_EQ (section().addCables ({ { Mod::addCable, 1, QORCableColour::user1, 2, 1, 0, 2, 0, 0 },
                                      { Mod::addCable, 1, QORCableColour::slave, 3, 0, 0, 3, 1, 0 },
                                      { Mod::addCable, 1, QORCableColour::logic, 3, 1, 0, 3, 0, 0 } },
                                    &refused),
               0);
    EXPECT_EQ (refused.size(), 3u);
    EXPECT_EQ (cable (A(), B())->colour, QORCableColour::user1);
    EXPECT_EQ (cable (E(), in (3, 1))->colour, QORCableColour::logic);
    EXPECT_EQ (section().cableCount, 4);

    // A stored colour goes when its net is recoloured: the driver leaves.
    std::string printed;
    disconnectQuietly (O(), printed);
    // Only the net that lost O is recoloured, and its stored user1 goes like any other colour.
    EXPECT_EQ (cable (A(), B())->colour, QORCableColour::white);
}

TEST_F (CableGraph, RecolouringByHand)
{
    join (O(), A());
    auto* c = cable (O(), A());

    EXPECT_EQ (section().setCableColour (*c, QORCableColour::user1), (QORCableModifications { record (84, 4, O(), A()) }));
    EXPECT_TRUE (section().setCableColour (*c, QORCableColour::user1).empty()) << "unchanged";
    // A colour outside the range, here 7 and then -1, is refused with no record, and the cable
    // keeps user1.
    EXPECT_TRUE (section().setCableColour (*c, 7).empty());
    EXPECT_TRUE (section().setCableColour (*c, -1).empty());
    EXPECT_EQ (c->colour, QORCableColour::user1);
}

TEST_F (CableGraph, TheManagerRefusesWhatCanConnectRefuses)
{
    // Even with no net yet, two outputs or one connector twice make no cable.
    EXPECT_EQ (section().connections.connect (O(), out (5, 0)), nullptr);
    // connect() is called without canConnect() here, so the refusal is its own. It must also leave
    // no empty net behind, as expectConsistent() requires every net to hold a cable.
    EXPECT_EQ (section().connections.connect (A(), A()), nullptr);
    EXPECT_TRUE (section().connections.nets.isEmpty());
}
