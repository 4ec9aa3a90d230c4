#include "EditTestFixture.h"
#include "HeldToldListener.h"

#include "model/QORPatchFile.h"
#include "simulator/SimModel.h"

#include <algorithm>
#include <map>

/*  A read that loses a part never replaces the patch the editor held, nor
    passes as whole: the link tells of a part lost only once the read's last
    request has left its queue, and until then the slot stays being read and
    shows (and saves) the patch it held. A held patch with edits the instrument
    never confirmed is not replaced by the instrument's without the musician's
    choice. A one-slot instrument after a four-slot one leaves nothing held in
    slots B-D.
*/
using namespace edittest;

namespace
{
// The first record kinds of the read's requests whose replies are lost.
struct LostPart
{
    const char* what;
    int requestKind;
};

const LostPart lostParts[] = {
    { "the header", 0x20 },
    { "a module dump", 0x4B },
    { "a cable dump", 0x53 },
    { "a parameter dump", 0x4C },
    { "the morph map", 0x66 },
    { "the knob map", 0x63 },
    { "the controller map", 0x61 },
    { "custom values", 0x4F },
    { "module names", 0x4E },
    { "the notes", 0x68 },
    { "parse finished", 0x70 },
    { "the selected parameter", 0x2E },
};

/** What the slot showed when the link told that a read of it lost a part. */
struct ShownAtIncomplete final : HeldTold
{
    using HeldTold::HeldTold;

    void problemReported (const juce::String& message) override
    {
        if (! message.startsWith ("The patch in slot A could not be read completely"))
            return;

        const juce::ScopedLock sl (editor.lock);
        const std::lock_guard<std::mutex> g (mutex);
        shown.push_back (editor.synth->getSlot (0)->patch);
        beingRead.push_back (editor.isSlotBeingRead (0));
    }

    void heldPatchDisplaced (int slot) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        ++displaced[slot];
    }

    std::vector<QORPatch::Ptr> shown;
    std::vector<bool> beingRead;
    std::map<int, int> displaced;
};

class HeldRead : public EditorWithInstrument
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

    void loseLink()
    {
        sim.setResponding (false);
        waitForLoss();
    }

    int cablesOf (int slot)
    {
        const auto p = modelPatch (slot);
        return (int) (p.poly.cables.size() + p.common.cables.size());
    }

    /** What File > Save writes of the slot's patch, read back. */
    int cablesSaved (int slot)
    {
        juce::String text;

        {
            const juce::ScopedLock sl (editor.lock);
            text = writePatchText (*editor.synth->getSlot (slot)->patch);
        }

        const auto read = readPatchText (text, "saved");
        EXPECT_TRUE (read.wasOk()) << read.error;
        if (! read.wasOk())
            return -1;

        const auto p = qorsim::patchFromModel (*read.patch);
        return (int) (p.poly.cables.size() + p.common.cables.size());
    }

    bool settles()
    {
        return waitUntil ([this]
                          { return sim.getNumPendingFaults() == 0; },
                          30000)
               && waitForQueue (30000);
    }

    /** A module added to slot A that the instrument, gone silent, never
        confirms; the link lost. @returns the held patch.
    */
    QORPatch::Ptr editSlotAAndLoseTheLink()
    {
        sim.setResponding (false);
        EXPECT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 30), 0);
        waitForLoss();
        return editor.getSlotPatch (0);
    }

    /** The same, then the instrument back and read whole: the question stands. */
    QORPatch::Ptr askAboutSlotA()
    {
        const auto held = editSlotAAndLoseTheLink();
        bringBack();
        EXPECT_TRUE (waitUntil ([this]
                                { return editor.isSlotAwaitingChoice (0); }));
        EXPECT_EQ (listener.askedFor (0), 1);
        return held;
    }

    /** Every read of every slot loses a part (its cable dumps), the link back. */
    void bringBackWithEveryReadShort()
    {
        editortest::loseCableDumps (sim, 4 * 3 * 2);
        bringBack();
        ASSERT_TRUE (settles());
    }

    /** After the choice: the slot was read (or sent) and takes edits again. */
    void expectSettledLikeTheInstrument (size_t modules)
    {
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); },
                                30000));
        ASSERT_TRUE (waitForQueue (30000));
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (modelPatch (0).poly.modules.size(), modules);
        EXPECT_FALSE (editor.isSlotHeld (0));
        EXPECT_FALSE (editor.isSlotChoiceKept (0));
        EXPECT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 50), 0);
        ASSERT_TRUE (waitForQueue (20000));
        expectSlotInstrumentEqual (0);
    }

    ShownAtIncomplete listener { editor };
};

TEST_F (HeldRead, AReadThatLosesAnyOnePartKeepsTheHeldPatchUntilItIsReadWhole)
{
    for (const auto& part : lostParts)
    {
        SCOPED_TRACE (part.what);
        loseLink();

        const auto held = editor.getSlotPatch (0);
        const auto cables = cablesOf (0);
        {
            const std::lock_guard<std::mutex> g (listener.mutex);
            listener.shown.clear();
            listener.beingRead.clear();
        }

        // The first reply of that kind after the link is back is slot A's.
        qorsim::Fault fault;
        fault.kind = qorsim::Fault::Kind::drop;
        fault.requestKind = part.requestKind;
        sim.addFault (fault);
        bringBack();
        ASSERT_TRUE (settles());

        {
            // When the loss was told, the slot still showed the patch it held, being read again.
            const std::lock_guard<std::mutex> g (listener.mutex);
            ASSERT_EQ (listener.shown.size(), 1u);
            EXPECT_EQ (listener.shown[0], held);
            EXPECT_TRUE (listener.beingRead[0]);
        }

        // Read again whole, the instrument's patch is the slot's.
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (cablesOf (0), cables);
        EXPECT_FALSE (editor.isSlotHeld (0));
        EXPECT_FALSE (editor.isSlotIncomplete (0));
        EXPECT_FALSE (editor.isSlotBeingRead (0));
    }
}

TEST_F (HeldRead, WhenEveryReadLosesAPartTheHeldPatchesStayShownAndSavedWithAllTheirCables)
{
    std::vector<QORPatch::Ptr> held;
    std::vector<int> cables;

    for (int slot = 0; slot < 4; ++slot)
    {
        held.push_back (editor.getSlotPatch (slot));
        cables.push_back (cablesOf (slot));
        ASSERT_GT (cables.back(), 0);
    }

    loseLink();

    // Every cable dump of every read (three of each slot) is lost; two lost in
    // a row are not yet a lost link.
    bringBackWithEveryReadShort();

    for (int slot = 0; slot < 4; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (editor.getSlotPatch (slot), held[(size_t) slot]);
        EXPECT_EQ (cablesOf (slot), cables[(size_t) slot]);
        EXPECT_EQ (cablesSaved (slot), cables[(size_t) slot]);
        EXPECT_TRUE (editor.isSlotHeld (slot));
        EXPECT_FALSE (editor.isSlotIncomplete (slot));
    }
}

TEST_F (HeldRead, AnEditNeverConfirmedWaitsForTheMusiciansChoiceWhenTheInstrumentIsBack)
{
    struct Case
    {
        const char* what;
        bool send;
    };

    for (const auto& c : { Case { "take the instrument's", false }, Case { "send the editor's", true } })
    {
        SCOPED_TRACE (c.what);
        const auto modulesBefore = modelPatch (0).poly.modules.size();
        const auto instrumentBefore = sim.getSlotPatch (0);

        // The instrument stops answering: the module added is never confirmed.
        sim.setResponding (false);
        ASSERT_GE (editor.addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
        const auto held = editor.getSlotPatch (0);
        waitForLoss();
        EXPECT_TRUE (editor.isSlotHeld (0));

        // Back and read whole: the slot keeps the musician's patch, takes no
        // edits, and the musician is asked once.
        bringBack();
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.isSlotAwaitingChoice (0); }));
        EXPECT_EQ (editor.getSlotPatch (0), held);
        EXPECT_EQ (modelPatch (0).poly.modules.size(), modulesBefore + 1);
        EXPECT_TRUE (editor.isSlotBeingRead (0));
        EXPECT_TRUE (editor.isSlotHeld (0));
        EXPECT_LT (editor.addModule (0, 0, QORSectionLocation::poly, 7, 0, 40), 0);
        {
            const std::lock_guard<std::mutex> g (listener.mutex);
            EXPECT_EQ (listener.asked[0], 1);
            EXPECT_EQ (listener.asked.size(), 1u);
            listener.asked.clear();
        }

        // The other slots had nothing unconfirmed: they were read as before.
        EXPECT_FALSE (editor.isSlotAwaitingChoice (1));

        const auto chosen = c.send ? editor.sendHeldPatch (0) : editor.takeInstrumentPatch (0);
        ASSERT_TRUE (chosen.wasOk()) << chosen.getErrorMessage();
        EXPECT_FALSE (editor.isSlotAwaitingChoice (0));
        EXPECT_FALSE ((c.send ? editor.sendHeldPatch (0) : editor.takeInstrumentPatch (0)).wasOk());
        ASSERT_TRUE (waitForQueue (20000));
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); }));

        expectSlotInstrumentEqual (0);
        EXPECT_EQ (modelPatch (0).poly.modules.size(), c.send ? modulesBefore + 1 : modulesBefore);
        EXPECT_EQ (sim.getSlotPatch (0).poly.modules.size(), c.send ? modulesBefore + 1 : instrumentBefore.poly.modules.size());
        EXPECT_EQ (editor.getSlotPatch (0) == held, c.send);
        EXPECT_FALSE (editor.isSlotHeld (0));

        // The slot takes edits again.
        EXPECT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 50), 0);
        ASSERT_TRUE (waitForQueue (20000));
        expectSlotInstrumentEqual (0);
    }
}

TEST_F (HeldRead, AOneSlotInstrumentAfterAFourSlotOneLeavesNothingHeldInTheOtherSlots)
{
    std::vector<QORPatch::Ptr> before;

    for (int slot = 0; slot < 4; ++slot)
        before.push_back (editor.getSlotPatch (slot));

    qorsim::Identity micro;
    micro.model = 2;

    struct Case
    {
        const char* what;
        bool newLink;
    };

    for (const auto& c : { Case { "the link back", false }, Case { "a new link", true } })
    {
        SCOPED_TRACE (c.what);
        loseLink();
        sim.setIdentity (micro);

        if (c.newLink)
            editor.resetConnection();

        bringBack();

        expectSlotInstrumentEqual (0);

        for (int slot = 1; slot < 4; ++slot)
        {
            SCOPED_TRACE (slot);
            const auto patch = editor.getSlotPatch (slot);
            EXPECT_NE (patch, before[(size_t) slot]);
            EXPECT_TRUE (patch->polySection.modules.isEmpty());
            EXPECT_FALSE (editor.isSlotHeld (slot));
            EXPECT_FALSE (editor.isSlotBeingRead (slot));
        }

        // And it stays so across a later loss.
        loseLink();

        for (int slot = 1; slot < 4; ++slot)
            EXPECT_FALSE (editor.isSlotHeld (slot));

        sim.setIdentity ({});
        bringBack();
    }
}

TEST_F (HeldRead, WhatIsDoneOnTheInstrumentsPanelWhileTheQuestionStandsLandsInTheInstrumentsPatch)
{
    const auto instrumentModules = sim.getSlotPatch (0).poly.modules.size();
    const auto held = askAboutSlotA();
    const auto heldName = held->name;

    // A knob of a module both patches have, turned to another value, and a rename.
    const auto modules = sim.getSlotPatch (0).poly.modules;
    const auto withValues = std::find_if (modules.begin(), modules.end(), [] (const qorsim::Module& m)
                                          { return ! m.values.empty(); });
    ASSERT_NE (withValues, modules.end());
    const auto module = *withValues;
    const auto value = module.values[0] == 0 ? 1 : 0;
    const auto before = editor.modelRevision.load();
    sim.turnKnob (0, QORSectionLocation::poly, module.index, 0, value);
    sim.renamePatchOnPanel (0, "Panel Name");
    ASSERT_TRUE (waitUntil ([&]
                            { return editor.modelRevision.load() >= before + 2 && sim.hasProcessedEverythingReceived(); }));
    ASSERT_TRUE (waitForQueue());

    // The musician's patch is as they left it.
    EXPECT_EQ (editor.getSlotPatch (0), held);
    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (held->name, heldName);
        auto* parameter = held->findParameter (QORSectionLocation::poly, module.index, 0);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->value, module.values[0]);
    }

    // Taken, the slot holds what the instrument holds now.
    ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
    EXPECT_EQ (modelPatch (0).name, juce::String ("Panel Name"));
    expectSettledLikeTheInstrument (instrumentModules);
}

// What the question says of the instrument's patch on offer: each rename, and
// the first change of values of a knob's drag; nothing for a report that
// changes nothing, nor for another slot. Kept over a loss while the question
// stands; gone once the musician chose.
TEST_F (HeldRead, WhatThePanelChangesInThePatchOnOfferIsToldAsItChangesWhatTheQuestionSays)
{
    const auto held = askAboutSlotA();
    const auto nameRead = sim.getSlotPatch (0).name;
    EXPECT_FALSE (editor.getPanelChangesOffered (0).any());

    const auto modules = sim.getSlotPatch (0).poly.modules;
    const auto withValues = std::find_if (modules.begin(), modules.end(), [] (const qorsim::Module& m)
                                          { return ! m.values.empty(); });
    ASSERT_NE (withValues, modules.end());
    const auto module = withValues->index;
    const auto value = withValues->values[0], other = value == 0 ? 1 : 0;
    const auto reportsDone = [this]
    {
        return sim.hasProcessedEverythingReceived() && waitForQueue();
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        size_t toldSoFar;
        juce::String name;
        bool values;
    };

    const Step steps[] = {
        { "a knob turned to the value it holds", [&]
          { sim.turnKnob (0, QORSectionLocation::poly, module, 0, value); },
          0, nameRead, false },
        { "a knob dragged", [&]
          {
              for (int v : { other, value, other })
                  sim.turnKnob (0, QORSectionLocation::poly, module, 0, v);
          },
          1, nameRead, true },
        { "a rename", [&]
          { sim.renamePatchOnPanel (0, "On The Panel"); },
          2, "On The Panel", true },
        { "renamed again", [&]
          { sim.renamePatchOnPanel (0, "Once More"); },
          3, "Once More", true },
        { "slot B renamed", [&]
          { sim.renamePatchOnPanel (1, "Another Slot"); },
          3, "Once More", true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto revision = editor.modelRevision.load();
        step.act();
        ASSERT_TRUE (waitUntil ([&]
                                { return editor.modelRevision.load() > revision && reportsDone(); }));

        const auto told = listener.toldFor (0);
        ASSERT_EQ (told.size(), step.toldSoFar);
        const auto changes = editor.getPanelChangesOffered (0);
        EXPECT_EQ (changes.nameRead, nameRead);
        EXPECT_EQ (changes.name, step.name);
        EXPECT_EQ (changes.values, step.values);
        EXPECT_FALSE (changes.knobs);

        // Each call could read what it told, the newest by the last.
        if (! told.empty())
            EXPECT_EQ (told.back().name, changes.name);
    }

    EXPECT_EQ (editor.getSlotPatch (0), held);

    // Lost and back, the question standing: the patch read again has the
    // changes, and the question still says them.
    loseLink();
    bringBack();
    ASSERT_TRUE (settles());
    ASSERT_TRUE (editor.isSlotAwaitingChoice (0));
    const auto kept = editor.getPanelChangesOffered (0);
    EXPECT_EQ (kept.nameRead, nameRead);
    EXPECT_EQ (kept.name, juce::String ("Once More"));
    EXPECT_TRUE (kept.values);

    ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
    EXPECT_EQ (modelPatch (0).name, juce::String ("Once More"));
    EXPECT_FALSE (editor.getPanelChangesOffered (0).any());
}

TEST_F (HeldRead, APatchLoadedOnThePanelIntoAnUnsettledSlotIsToldAndTheHeldPatchIsKeptAside)
{
    struct Case
    {
        const char* what;
        bool questionStands;
    };

    auto stored = sim.getSlotPatch (2);
    stored.name = "From Memory";
    sim.setMemoryPatch (0, 7, stored);

    for (const auto& c : { Case { "the question stands", true }, Case { "the link is back, before the read", false } })
    {
        SCOPED_TRACE (c.what);
        const auto held = c.questionStands ? askAboutSlotA() : editSlotAAndLoseTheLink();

        if (! c.questionStands)
        {
            // The read after the link is back is held up until the panel load.
            qorsim::Fault slow;
            slow.kind = qorsim::Fault::Kind::delay;
            slow.requestKind = 0x20;
            slow.delayMs = 300.0;
            sim.addFault (slow);
            sim.setResponding (true);
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.connected.load(); }));
        }

        sim.loadPatchOnPanel (0, 0, 7);
        ASSERT_TRUE (waitUntil ([this]
                                {
                                    const std::lock_guard<std::mutex> g (listener.mutex);
                                    return listener.displaced[0] == 1; }));
        ASSERT_TRUE (settles());
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0) && editor.ready.load(); },
                                30000));

        // Kept aside with the edit, for the musician to save; the slot has the new patch.
        const auto displaced = editor.getDisplacedPatches();
        ASSERT_EQ (displaced.size(), 1u);
        EXPECT_EQ (displaced[0].slot, 0);
        EXPECT_EQ (displaced[0].patch, held);
        EXPECT_TRUE (editor.isDisplaced (held.get()));
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (modelPatch (0).name, juce::String ("From Memory"));
        EXPECT_FALSE (editor.isSlotAwaitingChoice (0));
        EXPECT_FALSE (editor.sendHeldPatch (0).wasOk());

        editor.forgetDisplacedPatch (held.get());
        EXPECT_TRUE (editor.getDisplacedPatches().empty());
        expectSettledLikeTheInstrument ((size_t) modelPatch (0).poly.modules.size());

        const std::lock_guard<std::mutex> g (listener.mutex);
        listener.asked.clear();
        listener.displaced.clear();
    }
}

TEST_F (HeldRead, AnUnsettledSlotTakesNoEditsWhateverTheReadsAfterItLoseAndTheChoiceIsCarriedOut)
{
    struct Case
    {
        const char* what;
        bool askedBefore;
        bool take;
    };

    const Case cases[] = {
        { "asked, then short reads, send", true, false },
        { "asked, then short reads, take", true, true },
        { "short reads at once, send", false, false },
        { "short reads at once, take", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto instrumentModules = sim.getSlotPatch (0).poly.modules.size();
        const auto held = c.askedBefore ? askAboutSlotA() : editSlotAAndLoseTheLink();
        const auto heldModules = held->polySection.modules.size();

        if (c.askedBefore)
            loseLink();

        bringBackWithEveryReadShort();

        // The slot still shows the musician's patch, refuses edits, and the
        // musician is asked once.
        EXPECT_EQ (editor.getSlotPatch (0), held);
        EXPECT_TRUE (editor.isSlotAwaitingChoice (0));
        EXPECT_TRUE (editor.isSlotBeingRead (0));
        EXPECT_LT (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 40), 0);
        EXPECT_EQ (listener.askedFor (0), 1);

        ASSERT_TRUE ((c.take ? editor.takeInstrumentPatch (0) : editor.sendHeldPatch (0)).wasOk());
        expectSettledLikeTheInstrument (c.take ? instrumentModules : (size_t) heldModules);
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");

        const std::lock_guard<std::mutex> g (listener.mutex);
        listener.asked.clear();
    }
}

TEST_F (HeldRead, OneOutageAsksOnceAndAnAnswerGivenWhileTheInstrumentIsAwayIsCarriedOut)
{
    struct Case
    {
        const char* what;
        bool reconnect; // set up again (Setup > Midi > OK) while the question stands
        bool answerWhileAway;
        bool take;
    };

    const Case cases[] = {
        { "set up again, then send", true, false, false },
        { "set up again, then take", true, false, true },
        { "away, send", false, true, false },
        { "away, take", false, true, true },
        { "set up again while away, send", true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto instrumentModules = sim.getSlotPatch (0).poly.modules.size();
        const auto held = askAboutSlotA();
        const auto heldModules = held->polySection.modules.size();

        if (c.answerWhileAway)
        {
            loseLink();

            // Kept, not dropped: the slot waits for the instrument.
            ASSERT_TRUE ((c.take ? editor.takeInstrumentPatch (0) : editor.sendHeldPatch (0)).wasOk());
            EXPECT_TRUE (editor.isSlotChoiceKept (0));
            EXPECT_FALSE (editor.isSlotAwaitingChoice (0));
            EXPECT_TRUE (editor.isSlotBeingRead (0));
        }

        if (c.reconnect)
            editor.resetConnection();

        bringBack();

        if (! c.answerWhileAway)
        {
            // The question that stands is the one for this outage.
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.isSlotAwaitingChoice (0); }));
            ASSERT_TRUE ((c.take ? editor.takeInstrumentPatch (0) : editor.sendHeldPatch (0)).wasOk());
        }

        expectSettledLikeTheInstrument (c.take ? instrumentModules : (size_t) heldModules);
        EXPECT_EQ (listener.askedFor (0), 1);

        const std::lock_guard<std::mutex> g (listener.mutex);
        listener.asked.clear();
    }
}
} // namespace


namespace
{
// The record kind of a slot read's last request, the selected parameter's.
constexpr int lastReadRequest = 0x2E;

/** A poly parameter of slot A's patch that takes both 54 and 30 and holds neither. */
std::pair<int, int> knobOfSlotA (QOREditor& editor)
{
    const juce::ScopedLock sl (editor.lock);

    for (auto* m : editor.synth->getSlot (0)->patch->polySection.modules)
        for (int i = 0; i < m->parameters.size(); ++i)
            if (const auto* p = m->parameters[i]; p->minimum <= 30 && p->maximum >= 54 && p->value != 30 && p->value != 54)
                return { m->index, i };

    return { -1, -1 };
}

int instrumentValue (const qorsim::Patch& patch, std::pair<int, int> knob)
{
    const auto* m = patch.poly.findModule (knob.first);
    return m != nullptr && juce::isPositiveAndBelow (knob.second, (int) m->values.size()) ? m->values[(size_t) knob.second] : -1;
}

// The instrument's panel renames slot A and turns a knob just as the
// instrument answers the last request of slot A's read after an outage, while
// the slot holds a move and a value the instrument never confirmed. The
// musician is asked (or, with no window to ask, the held patch goes aside and
// the slot takes the instrument's), and the instrument's patch is replaced
// only when the musician sends the held one: then nothing says the value
// could not be sent again.
TEST_F (HeldRead, ThePanelsChangesAtTheLastAnswerOfAHeldReadAreReplacedOnlyByTheMusiciansChoice)
{
    enum class Musician
    {
        answersLater,
        sendsAsSoonAsAsked,
        hasNoWindow
    };

    struct Case
    {
        const char* what;
        Musician musician;
    };

    const Case cases[] = {
        { "the question stands", Musician::answersLater },
        { "the held patch sent as soon as asked", Musician::sendsAsSoonAsAsked },
        { "no window to ask", Musician::hasNoWindow },
    };

    const auto original = sim.getSlotPatch (0);
    const auto knob = knobOfSlotA (editor);
    ASSERT_GE (knob.first, 0);

    for (const auto& c : cases)
    {
        for (int run = 0; run < 4; ++run)
        {
            SCOPED_TRACE (juce::String (c.what) + ", run " + juce::String (run));

            // A new link to the instrument's own patch in slot A.
            sim.setSlotPatch (0, original);
            editor.resetConnection();
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.ready.load(); },
                                    30000));
            ASSERT_TRUE (waitForQueue());
            editor.setMusicianAsked (c.musician != Musician::hasNoWindow);

            for (const auto& d : editor.getDisplacedPatches())
                editor.forgetDisplacedPatch (d.patch.get());

            {
                const std::lock_guard<std::mutex> g (listener.mutex);
                listener.asked.clear();
            }

            // Let go at the end of the run, however it ends: the instrument's
            // action and the listener refer to this run's locals.
            ProblemListener problems;
            std::atomic<bool> panelActed { false }, answered { false };
            std::atomic<int> sent { 0 }; // 1 taken, -1 refused
            editor.addListener (&problems);
            const std::unique_ptr<void, std::function<void (void*)>> letGo (this, [this, &problems] (void*)
                                                                            {
                                                                                sim.setBeforeAnswer (nullptr);
                                                                                editor.removeListener (&problems); });

            // The instrument stops answering; the knob's module is moved, which
            // only the instrument's answer confirms, and the knob is turned
            // while the link waits for it: neither is ever confirmed.
            sim.setResponding (false);
            int column = 0, row = 0;

            {
                const juce::ScopedLock sl (editor.lock);
                const auto* m = editor.synth->getSlot (0)->patch->polySection.findModule (knob.first);
                column = m->column;
                row = m->row + 1;
            }

            ASSERT_TRUE (editor.moveModule (0, 0, QORSectionLocation::poly, knob.first, column, row));

            for (int value = 50; value <= 54; ++value)
                ASSERT_TRUE (editor.setParameterValue (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly,
                                                       knob.first, knob.second, value));

            waitForLoss();
            ASSERT_TRUE (editor.isSlotHoldingUnconfirmedEdits (0));
            const auto held = editor.getSlotPatch (0);

            sim.setBeforeAnswer ([&] (int slot, int kind)
                                 {
                                     if (slot == 0 && kind == lastReadRequest && ! panelActed.exchange (true))
                                     {
                                         sim.renamePatchOnPanel (0, "PanelA");
                                         sim.turnKnob (0, QORSectionLocation::poly, knob.first, knob.second, 30);
                                     }
                                     else if (c.musician == Musician::sendsAsSoonAsAsked && listener.askedFor (0) > 0
                                              && ! answered.exchange (true))
                                     {
                                         sent = editor.sendHeldPatch (0).wasOk() ? 1 : -1;
                                     } });
            bringBack();
            ASSERT_TRUE (settles());
            ASSERT_TRUE (panelActed.load());
            EXPECT_LE (listener.askedFor (0), 1);

            const auto instrument = sim.getSlotPatch (0);

            switch (c.musician)
            {
                case Musician::answersLater:
                    // Nothing reached the instrument: it holds what its panel did.
                    EXPECT_TRUE (editor.isSlotAwaitingChoice (0));
                    EXPECT_EQ (listener.askedFor (0), 1);
                    EXPECT_EQ (instrument.name, juce::String ("PanelA"));
                    EXPECT_EQ (instrumentValue (instrument, knob), 30);
                    EXPECT_EQ (editor.getSlotPatch (0), held);

                    ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
                    EXPECT_EQ (modelPatch (0).name, juce::String ("PanelA"));
                    break;

                case Musician::sendsAsSoonAsAsked:
                    ASSERT_EQ (sent.load(), 1);
                    ASSERT_TRUE (waitUntil ([this]
                                            { return ! editor.isSlotBeingRead (0); }));
                    ASSERT_TRUE (waitForQueue());
                    EXPECT_EQ (sim.getSlotPatch (0).name, original.name);
                    EXPECT_EQ (instrumentValue (sim.getSlotPatch (0), knob), 54);
                    EXPECT_FALSE (problems.all().contains ("could not be sent again")) << problems.all();
                    break;

                case Musician::hasNoWindow:
                    EXPECT_EQ (listener.askedFor (0), 0);
                    EXPECT_FALSE (editor.isSlotHoldingUnconfirmedEdits (0));
                    EXPECT_EQ (instrument.name, juce::String ("PanelA"));
                    EXPECT_EQ (instrumentValue (instrument, knob), 30);
                    EXPECT_TRUE (editor.isDisplaced (held.get()));
                    break;
            }

            ASSERT_TRUE (settles());
            expectSlotInstrumentEqual (0);
        }
    }

    editor.setMusicianAsked (true);
}
} // namespace
