#include "EditTestFixture.h"
#include "HeldToldListener.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

/*  While the musician is asked which patch a slot keeps, the instrument goes
    away and comes back: the instrument's patch read again replaces the one on
    offer, and whatever was done to it meanwhile (its panel's reports lost with
    the link) is what the question tells, as a change made with the link up
    is: the read is compared whole with the patch on offer before it.
*/
using namespace edittest;

namespace
{
/** What the editor told of the patch on offer, and what it read of it then. */
struct OfferTold final : HeldTold
{
    using HeldTold::HeldTold;

    void clear()
    {
        const std::lock_guard<std::mutex> g (mutex);
        asked.clear();
        told.clear();
    }
};

class HeldOfferReadAgain : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        connectWithRealPatches();
        editor.addListener (&listener);
    }

    void TearDown() override
    {
        editor.removeListener (&listener);
        EditorWithInstrument::TearDown();
    }

    /** Slot A edited while the instrument is silent, the link lost, and back:
        the question about slot A stands.
    */
    void askAboutSlotA()
    {
        sim.setResponding (false);
        ASSERT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 30), 0);
        waitForLoss();
        bringBack();
        ASSERT_TRUE (settles());
        ASSERT_TRUE (editor.isSlotAwaitingChoice (0));
        ASSERT_EQ (listener.askedFor (0), 1);
        ASSERT_FALSE (editor.getPanelChangesOffered (0).any());
        ASSERT_TRUE (listener.toldFor (0).empty());
    }

    /** The link caught up: every read it made has arrived (the slot asked
        about stays marked as being read until the musician chooses).
    */
    bool settles()
    {
        return waitForQueue (30000) && waitUntil ([this]
                                                  { return sim.hasProcessedEverythingReceived(); });
    }

    OfferTold listener { editor };
};

/** The first poly module of a patch with values, or null. */
qorsim::Module* moduleWithValues (qorsim::Patch& p)
{
    for (auto& m : p.poly.modules)
        if (! m.values.empty())
            return &m;

    return nullptr;
}

// Each kind of change made on the instrument while it is away, found in the
// read after it and told once; nothing changed, nothing told. The musician
// who takes the instrument's patch then has what the instrument holds.
TEST_F (HeldOfferReadAgain, WhatWasChangedWhileTheInstrumentWasAwayIsToldInTheStandingQuestion)
{
    using Change = std::function<void (qorsim::Patch&)>;

    struct Case
    {
        const char* what;
        Change change; // to the instrument's patch in slot A, while it is away; null for nothing
        bool turnKnobOnPanel;
        QORPatchDifferences expected;
        bool renamed;
    };

    const auto diff = [] (std::function<void (QORPatchDifferences&)> set)
    {
        QORPatchDifferences d;
        set (d);
        return d;
    };

    const Case cases[] = {
        { "nothing changed", nullptr, false, {}, false },
        { "a knob turned on its panel", nullptr, true, diff ([] (auto& d)
                                                             { d.values = true; }),
          false },
        { "a parameter morphed", [] (qorsim::Patch& p)
          {
              auto* m = moduleWithValues (p);
              p.morphs.push_back ({ QORSectionLocation::poly, m->index, 0, 1, 20 }); },
          false, diff ([] (auto& d)
                       { d.morphs = true; }),
          false },
        { "its morph range", [] (qorsim::Patch& p)
          { p.morphs.back().range = -35; },
          false, diff ([] (auto& d)
                       { d.values = true; }),
          false },
        { "a knob assigned", [] (qorsim::Patch& p)
          {
              auto* m = moduleWithValues (p);
              const auto free = std::find_if (p.knobs.begin(), p.knobs.begin() + 18, [] (const qorsim::Knob& k)
                                              { return ! k.assigned; });
              *free = { true, QORSectionLocation::poly, m->index, 0 }; },
          false, diff ([] (auto& d)
                       { d.knobs = true; }),
          false },
        { "a MIDI controller assigned", [] (qorsim::Patch& p)
          {
              auto* m = moduleWithValues (p);
              int controller = 20;
              while (std::any_of (p.controllers.begin(), p.controllers.end(), [controller] (const qorsim::Controller& c)
                                  { return c.controller == controller; }))
                  ++controller;
              p.controllers.push_back ({ controller, QORSectionLocation::poly, m->index, 0 }); },
          false, diff ([] (auto& d)
                       { d.controllers = true; }),
          false },
        { "a module moved", [] (qorsim::Patch& p)
          { p.poly.modules.back().row += 40; },
          false, diff ([] (auto& d)
                       { d.modules = true; }),
          false },
        { "a cable removed", [] (qorsim::Patch& p)
          { p.poly.cables.pop_back(); },
          false, diff ([] (auto& d)
                       { d.cables = true; }),
          false },
        { "the bend range", [] (qorsim::Patch& p)
          { p.header.bendRange = p.header.bendRange == 7 ? 5 : 7; },
          false, diff ([] (auto& d)
                       { d.settings = true; }),
          false },
        { "renamed", [] (qorsim::Patch& p)
          { p.name = "While Away"; },
          false,
          {},
          true },
        { "a knob turned and a cable removed", [] (qorsim::Patch& p)
          { p.poly.cables.pop_back(); },
          true, diff ([] (auto& d)
                      { d.values = d.cables = true; }),
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        listener.clear();
        askAboutSlotA();
        const auto nameRead = sim.getSlotPatch (0).name;

        sim.setResponding (false);
        waitForLoss();

        if (c.change != nullptr)
        {
            auto p = sim.getSlotPatch (0);
            c.change (p);
            sim.setSlotPatch (0, p);
        }

        // Reported from the panel as ever, but to nobody: the link is down.
        if (c.turnKnobOnPanel)
        {
            auto p = sim.getSlotPatch (0);
            auto* m = moduleWithValues (p);
            ASSERT_NE (m, nullptr);
            sim.turnKnob (0, QORSectionLocation::poly, m->index, 0, m->values[0] == 0 ? 1 : 0);
        }

        bringBack();
        ASSERT_TRUE (settles());
        ASSERT_TRUE (editor.isSlotAwaitingChoice (0));
        EXPECT_EQ (listener.askedFor (0), 1) << "asked once, the question standing";

        const auto changes = editor.getPanelChangesOffered (0);
        EXPECT_EQ (changes.values, c.expected.values);
        EXPECT_EQ (changes.morphs, c.expected.morphs);
        EXPECT_EQ (changes.knobs, c.expected.knobs);
        EXPECT_EQ (changes.controllers, c.expected.controllers);
        EXPECT_EQ (changes.modules, c.expected.modules);
        EXPECT_EQ (changes.cables, c.expected.cables);
        EXPECT_EQ (changes.settings, c.expected.settings);
        EXPECT_EQ (changes.isRenamed(), c.renamed);
        EXPECT_EQ (changes.nameRead, nameRead);
        EXPECT_EQ (changes.name, sim.getSlotPatch (0).name);

        // Told once, for the read, with what it found; nothing when it found nothing.
        const auto told = listener.toldFor (0);
        const auto anything = c.renamed || c.expected.any();
        EXPECT_EQ (told.size(), anything ? 1u : 0u);

        if (anything && ! told.empty())
            EXPECT_TRUE (told[0].any());

        // Taken, the slot holds what the instrument holds, as the question said.
        ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); },
                                30000));
        ASSERT_TRUE (settles());
        expectSlotInstrumentEqual (0);
        EXPECT_FALSE (editor.getPanelChangesOffered (0).any());
    }
}
} // namespace
