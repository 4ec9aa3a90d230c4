#include "EditTestFixture.h"

#include "simulator/SimModel.h"

#include <atomic>

/*  A patch loaded on the instrument's panel into slot B is read whole; what
    is done on the panel while that read goes on reaches the model: a knob of
    slot A turned is applied to slot A's patch at once, and a knob of slot B
    turned lands in the patch being read, or slot B is read again. Each turn
    is made the very moment the instrument takes one of the read's requests.
*/
using namespace edittest;

namespace
{
constexpr int slotA = 0, slotB = 1;

// Requests of a slot read, by the record kind the instrument takes.
constexpr int patchRequest = 0x35, headerRequest = 0x20, parameterRequest = 0x4C, noteRequest = 0x68;

class ReportsDuringPanelLoad : public EditorWithInstrument
{
protected:
    void TearDown() override
    {
        sim.setBeforeAnswer (nullptr);
        EditorWithInstrument::TearDown();
    }

    /** The parameter a turn moves in the model's patch of the slot. */
    int valueInModel (int slot, const Turn& turn) { return valueIn (editor.getSlotPatch (slot), turn); }

    /** Turns both knobs on the panel once, as slot B's request of that kind is taken. */
    void turnWhenSlotBTakes (int requestKind, const Turn& turnA, const Turn& turnB)
    {
        played = false;
        sim.setBeforeAnswer ([this, requestKind, turnA, turnB] (int slot, int kind)
                             {
                                 if (slot != slotB || kind != requestKind || played.exchange (true))
                                     return;

                                 stillBeingRead = editor.isSlotBeingRead (slotB);
                                 sim.turnKnob (slotA, QORSectionLocation::poly, turnA.module, 0, turnA.value);
                                 sim.turnKnob (slotB, QORSectionLocation::poly, turnB.module, 0, turnB.value); });
    }

    int readsAgainForAChange() const
    {
        int count = 0;

        for (auto& line : getLog())
            count += line.contains ("is read again for a change") ? 1 : 0;

        return count;
    }

    std::atomic<bool> played { false }, stillBeingRead { false };
};
} // namespace

TEST_F (ReportsDuringPanelLoad, KnobsTurnedOnBothSlotsWhileTheLoadedSlotIsReadReachTheModel)
{
    putPatchFilesInMemory ([] (int position)
                           { return realPatchFiles()[position % 2]; });
    connectWithRealPatches();
    ASSERT_TRUE (waitForQueue());

    struct Case
    {
        const char* when;
        int requestKind;
        bool slotBReadAgain;
    };

    int position = 0;

    for (const auto& c : { Case { "before the read begins", patchRequest, false },
                           Case { "before any part of the patch came", headerRequest, true },
                           Case { "with the modules in, before their values", parameterRequest, false },
                           Case { "with the values in, before the read ends", noteRequest, false } })
    {
        SCOPED_TRACE (c.when);
        const auto readsAgainBefore = readsAgainForAChange();

        // The patch the panel loads into slot B, a knob of it and one of slot A's.
        qorsim::Patch loaded;
        juce::String error;
        ASSERT_TRUE (qorsim::loadPatchFile (realPatchFiles()[position % 2], loaded, error)) << error;
        const auto turnB = turnOf (loaded);
        const auto turnA = turnOf (sim.getSlotPatch (slotA));
        ASSERT_GE (turnA.module, 0);
        ASSERT_GE (turnB.module, 0);

        turnWhenSlotBTakes (c.requestKind, turnA, turnB);
        sim.loadPatchOnPanel (slotB, 0, position++);

        ASSERT_TRUE (waitUntil ([this]
                                { return played.load(); },
                                30000));
        EXPECT_TRUE (stillBeingRead.load());
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (slotB); },
                                30000));
        ASSERT_TRUE (waitForQueue());
        sim.setBeforeAnswer (nullptr);

        EXPECT_EQ (valueInModel (slotA, turnA), turnA.value);
        EXPECT_EQ (valueInModel (slotB, turnB), turnB.value);
        expectSlotInstrumentEqual (slotA);
        expectSlotInstrumentEqual (slotB);

        // Slot B is read again for a change that found no place in it, and only then.
        EXPECT_EQ (readsAgainForAChange() - readsAgainBefore, c.slotBReadAgain ? 1 : 0)
            << getLog().joinIntoString ("\n");
    }
}
