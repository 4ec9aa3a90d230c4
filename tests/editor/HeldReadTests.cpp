#include "EditTestFixture.h"

#include "model/QORPatchFile.h"
#include "simulator/SimModel.h"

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
struct ShownAtIncomplete final : QOREditor::Listener
{
    explicit ShownAtIncomplete (QOREditor& e) : editor (e) {}

    void connectionStateChanged (bool) override {}

    void problemReported (const juce::String& message) override
    {
        if (! message.startsWith ("The patch in slot A could not be read completely"))
            return;

        const juce::ScopedLock sl (editor.lock);
        const std::lock_guard<std::mutex> g (mutex);
        shown.push_back (editor.synth->getSlot (0)->patch);
        beingRead.push_back (editor.isSlotBeingRead (0));
    }

    void heldPatchAwaitsChoice (int slot) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        ++asked[slot];
    }

    QOREditor& editor;
    std::mutex mutex;
    std::vector<QORPatch::Ptr> shown;
    std::vector<bool> beingRead;
    std::map<int, int> asked;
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
    qorsim::Fault fault;
    fault.kind = qorsim::Fault::Kind::drop;
    fault.requestKind = 0x53;
    fault.count = 4 * 3 * 2;
    sim.addFault (fault);
    bringBack();
    ASSERT_TRUE (settles());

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
} // namespace
