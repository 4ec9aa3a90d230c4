#include "EditTestFixture.h"

#include "link/QOREditMessages.h"
#include "link/QORPatchEncoder.h"

#include <atomic>

/*  The musician, asked which patch slot A keeps after an outage, sends the
    editor's; the instrument's panel renames slot A just then. A rename made
    before the upload has arrived whole is replaced by it: the instrument and
    the editor end with the editor's patch and its name, and the musician is
    told which name stands. One made after it stands in both.
*/
using namespace edittest;

namespace
{
constexpr int slotA = 0, slotB = 1, slotC = 2;

// Record kinds of a slot read's requests.
constexpr int morphMapRequest = 0x66;

const juce::String panelName ("Panel12");

// The command byte of an upload packet marks the one that ends its transfer.
bool isLastUploadPacketOfSlotA (const QORSendMessage& m)
{
    const auto* packet = dynamic_cast<const QORPatchMessage*> (&m);
    return packet != nullptr && ! packet->getWritesPatchId() && m.getSlot() == slotA && m.getLength() > 2
           && (m.getBytes()[2] & 8) != 0;
}

class PanelDuringUpload : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        // The largest patch, so that its upload takes several packets.
        putPatchFilesInSlots ([] (int slot)
                              { return slot == slotA ? largestRealPatchFile() : realPatchFiles()[slot % 2]; });
        connect();
        editor.addListener (&problems);
    }

    void TearDown() override
    {
        sim.setBeforeAnswer (nullptr);
        hold.letGo();
        editor.removeListener (&problems);
        EditorWithInstrument::TearDown();
    }

    /** A module added to slot A that the instrument, gone silent, never
        confirms; the link lost. @returns the held patch.
    */
    QORPatch::Ptr editSlotAAndLoseTheLink()
    {
        sim.setResponding (false);
        EXPECT_GE (editor.addModule (slotA, editor.getSynth()->getSlot (slotA)->patchId, QORSectionLocation::poly, 7, 0, 30), 0);
        waitForLoss();
        EXPECT_TRUE (editor.isSlotHoldingUnconfirmedEdits (slotA));
        return editor.getSlotPatch (slotA);
    }

    /** The link back, slot A read whole: the question stands. */
    void bringBackAndAsk()
    {
        bringBack();
        EXPECT_TRUE (waitUntil ([this]
                                { return editor.isSlotAwaitingChoice (slotA); }));
    }

    /** The rename's report has been handled: applied, or logged as not. */
    bool renameHandled()
    {
        if (modelPatch (slotA).name == panelName)
            return true;

        for (auto& line : getLog())
            if (line.contains ("QORPatchTitleChangeMessage for slot 0"))
                return true;

        return false;
    }

    bool settles()
    {
        return waitUntil ([this]
                          { return ! editor.isSlotBeingRead (slotA) && editor.ready.load(); },
                          30000)
               && waitForQueue (30000);
    }

    ProblemListener problems;
    SenderHold hold;
};
} // namespace

TEST_F (PanelDuringUpload, ARenameOnThePanelDuringTheUploadOfTheHeldPatchLeavesBothEqualAndIsTold)
{
    enum class Moment
    {
        atAnotherSlotsRead, // the choice made at slot B's read, the rename at slot C's
        betweenPackets,     // the upload's first packets answered, its last not yet written
        afterTheUpload      // the upload arrived whole
    };

    struct Case
    {
        const char* when;
        Moment moment;
        bool editorsNameStands;
    };

    const Case cases[] = {
        { "at another slot's read, before the upload leaves", Moment::atAnotherSlotsRead, true },
        { "between the upload's packets", Moment::betweenPackets, true },
        { "after the upload arrived whole", Moment::afterTheUpload, false },
    };

    const auto original = sim.getSlotPatch (slotA);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);

        // A new link to the instrument's own patch in slot A.
        sim.setSlotPatch (slotA, original);
        editor.resetConnection();
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.ready.load(); },
                                30000));
        ASSERT_TRUE (waitForQueue());

        const auto held = editSlotAAndLoseTheLink();
        juce::String heldName;

        {
            const juce::ScopedLock sl (editor.lock);
            heldName = held->name;
            ASSERT_GE (QORPatchEncoder (*held).encodePatch().size(), 2u);
        }

        ASSERT_NE (heldName, panelName);
        const auto toldBefore = problems.get().size();
        std::atomic<bool> renamed { false }, answered { false };
        std::atomic<int> sent { 0 }; // 1 taken, -1 refused

        switch (c.moment)
        {
            case Moment::atAnotherSlotsRead:
                sim.setBeforeAnswer ([&] (int slot, int kind)
                                     {
                                         if (slot == slotB && ! answered.exchange (true))
                                         {
                                             // Slot A was read whole before slot B's read began.
                                             const auto asked = waitUntil ([this]
                                                                           { return editor.isSlotAwaitingChoice (slotA); });
                                             sent = asked && editor.sendHeldPatch (slotA).wasOk() ? 1 : -1;
                                         }
                                         else if (slot == slotC && kind == morphMapRequest && ! renamed.exchange (true))
                                         {
                                             sim.renamePatchOnPanel (slotA, panelName);
                                         } });
                bringBack();
                ASSERT_TRUE (renamed.load());
                break;

            case Moment::betweenPackets:
                bringBackAndAsk();
                hold.arm (editor.protocol->getSender(), isLastUploadPacketOfSlotA);
                sent = editor.sendHeldPatch (slotA).wasOk() ? 1 : -1;
                ASSERT_TRUE (waitUntil ([this]
                                        { return hold.isHolding(); }));
                sim.renamePatchOnPanel (slotA, panelName);
                ASSERT_TRUE (waitUntil ([this]
                                        { return renameHandled(); }))
                    << getLog().joinIntoString ("\n");
                hold.letGo();
                break;

            case Moment::afterTheUpload:
                bringBackAndAsk();
                sent = editor.sendHeldPatch (slotA).wasOk() ? 1 : -1;
                ASSERT_TRUE (settles());
                sim.renamePatchOnPanel (slotA, panelName);
                ASSERT_TRUE (waitUntil ([this]
                                        { return renameHandled(); }));
                break;
        }

        ASSERT_EQ (sent.load(), 1);
        ASSERT_TRUE (settles());
        sim.setBeforeAnswer (nullptr);

        // Both hold the same patch, and its name is the one that stands.
        expectSlotInstrumentEqual (slotA);
        const auto stands = c.editorsNameStands ? heldName : panelName;
        EXPECT_EQ (modelPatch (slotA).name, stands);
        EXPECT_EQ (sim.getSlotPatch (slotA).name, stands);

        // A rename the upload replaced is told, with the name that stands.
        juce::StringArray told;

        for (int i = toldBefore; i < problems.get().size(); ++i)
            if (problems.get()[i].contains (panelName))
                told.add (problems.get()[i]);

        if (c.editorsNameStands)
        {
            EXPECT_EQ (told.size(), 1) << problems.all();
            EXPECT_TRUE (told.isEmpty() || told[0].contains (heldName)) << told[0];
        }
        else
        {
            EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
        }
    }
}
