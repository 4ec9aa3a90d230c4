#include "EditTestFixture.h"

#include "editor/QORPatchSettings.h"

/*  A slot is marked edited exactly while it holds a change the instrument has
    not confirmed: a loss then keeps its patch and asks the musician once the
    instrument is back. A value or morph range is no such change (a loss
    leaves it to be set again), nor is a request of the link's own; a header
    setting a panel holds back is one until it is sent, whatever the
    instrument confirms meanwhile.
*/
using namespace edittest;

namespace
{
class SlotMarks : public EditorWithInstrument
{
protected:
    void SetUp() override { connectWithRealPatches(); }

    /** A poly parameter of the slot's patch and a value it does not hold. */
    struct Turn
    {
        int module = -1, parameter = -1, value = 0;
    };

    Turn pickTurn (int slot)
    {
        const juce::ScopedLock sl (editor.lock);

        for (auto* m : editor.synth->getSlot (slot)->patch->polySection.modules)
            for (auto* p : m->parameters)
                if (p->maximum > p->minimum && p->maximum <= 127)
                    return { m->index, p->number, p->value == p->maximum ? p->minimum : p->value + 1 };

        return {};
    }

    bool turn (int slot, const Turn& t)
    {
        return editor.setParameterValue (slot, 0, QORSectionLocation::poly, t.module, t.parameter, t.value);
    }

    int onInstrument (int slot, const Turn& t)
    {
        const auto patch = sim.getSlotPatch (slot);
        const auto* m = patch.area (QORSectionLocation::poly)->findModule (t.module);
        return m != nullptr && juce::isPositiveAndBelow (t.parameter, (int) m->values.size()) ? m->values[(size_t) t.parameter] : -1;
    }

    int identifyRequestsHeard() const { return sim.getNumFramesReceived() - sim.getNumFramesReceivedOtherThanIdentify(); }

    void waitUntilRead (int slot)
    {
        ASSERT_TRUE (waitUntil ([this, slot]
                                { return ! editor.isSlotBeingRead (slot) || editor.isSlotAwaitingChoice (slot); },
                                30000));
    }
};

TEST_F (SlotMarks, AKnobTurnedWhileTheKeepAliveAwaitsItsAnswerIsSetAgainWithoutAQuestionInSlotAAsInSlotB)
{
    // The keep-alive is a frame of slot A's as far as its slot goes. The
    // instrument goes silent; the link is held as it writes the keep-alive,
    // and a knob is turned: once the instrument is back, the value is set
    // again and nothing is asked, in slot A as in slot B.
    for (const auto slot : { 0, 1 })
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        const auto t = pickTurn (slot);
        ASSERT_GE (t.module, 0);

        sim.setResponding (false);
        SenderHold hold;
        hold.arm (editor.protocol->getSender(), [] (const QORSendMessage& m)
                  { return m.getType() == QORMessageType::iAmRequest; });
        ASSERT_TRUE (waitUntil ([&hold]
                                { return hold.isHolding(); }));
        EXPECT_TRUE (editor.protocol->getSender().hasPendingFor (0)) << "the keep-alive stands in the queue as slot A's";

        ASSERT_TRUE (turn (slot, t));
        hold.letGo();
        waitForLoss();
        EXPECT_FALSE (editor.isSlotHoldingUnconfirmedEdits (slot));

        bringBack();
        waitUntilRead (slot);
        EXPECT_FALSE (editor.isSlotAwaitingChoice (slot));
        EXPECT_EQ (onInstrument (slot, t), t.value);
        expectSlotInstrumentEqual (slot);
    }
}

TEST_F (SlotMarks, AHeaderSettingHeldBackKeepsItsSlotMarkedThroughAKnobTurnedAndAReplyMeanwhile)
{
    // A panel holds the voices asked for back (half a second to a second);
    // meanwhile a knob of the same slot is turned and the keep-alive is
    // answered. The setting is still the instrument's lack: a loss now keeps
    // the patch, and the musician chooses once the instrument is back. The
    // control: slot B, whose knob alone was turned, is set again unasked.
    const auto patch = editor.getSlotPatch (0);
    int voices = 0;

    {
        const juce::ScopedLock sl (editor.lock);
        voices = QORPatchSettings::get (*patch, QORPatchSetting::requestedVoices);
    }

    const auto asked = voices == 4 ? 5 : 4;
    const auto voicesOnInstrument = sim.getSlotPatch (0).header.voices;
    ASSERT_TRUE (editor.setPatchSetting (0, patch, QORPatchSetting::requestedVoices, asked, false));
    EXPECT_TRUE (editor.isSlotEditUnconfirmed (0));

    const auto a = pickTurn (0), b = pickTurn (1);
    ASSERT_TRUE (turn (0, a));
    EXPECT_TRUE (editor.isSlotEditUnconfirmed (0)) << "the knob's write cleared the mark";

    const auto keepAlives = identifyRequestsHeard();
    ASSERT_TRUE (waitUntil ([&]
                            { return identifyRequestsHeard() > keepAlives; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_TRUE (editor.isSlotEditUnconfirmed (0)) << "a reply cleared the mark";

    sim.setResponding (false);
    ASSERT_TRUE (turn (1, b));
    waitForLoss();
    EXPECT_TRUE (editor.isSlotHoldingUnconfirmedEdits (0));
    EXPECT_FALSE (editor.isSlotHoldingUnconfirmedEdits (1));

    bringBack();
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotAwaitingChoice (0); },
                            30000));
    waitUntilRead (1);
    EXPECT_FALSE (editor.isSlotAwaitingChoice (1));
    EXPECT_EQ (onInstrument (1, b), b.value);
    expectSlotInstrumentEqual (1);

    // The musician keeps the editor's patch: the instrument gets the setting.
    ASSERT_TRUE (editor.sendHeldPatch (0).wasOk());
    ASSERT_TRUE (waitForQueue());
    EXPECT_NE (sim.getSlotPatch (0).header.voices, voicesOnInstrument);
    expectSlotInstrumentEqual (0);

    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (QORPatchSettings::get (*editor.synth->getSlot (0)->patch, QORPatchSetting::requestedVoices), asked);
    }
}
} // namespace
