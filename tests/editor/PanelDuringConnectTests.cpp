#include "EditTestFixture.h"

#include "simulator/SimModel.h"

#include <atomic>

/*  What is done on the instrument's panel while the link is set up reaches
    the model: after a slot was read whole and before the link is ready (the
    other slots and the memory names still being read), and the very moment
    the musician is asked which patch a slot keeps. Each change is made at
    that point of the exchange, not after the link has settled.
*/
using namespace edittest;

namespace
{
// The request for a page of memory names: the first comes once every slot
// has been read, the link is ready only after the last.
constexpr int pageRequest = 0x14;

/** What the editor core was doing when the panel changed. */
struct Moment
{
    std::atomic<int> played { 0 };
    std::atomic<bool> readWhole { false }, asked { false }, ready { true };
};

class PanelDuringConnect : public EditorWithInstrument,
                           private QOREditor::Listener
{
protected:
    void TearDown() override
    {
        sim.setBeforeAnswer (nullptr);
        editor.removeListener (this);
        EditorWithInstrument::TearDown();
    }

    /** Plays on the panel from the question's call when atQuestion is set. */
    void listenForTheQuestion() { editor.addListener (this); }

    /** On the instrument's panel: the knob of slot A turned, its patch renamed. Any thread. */
    void playOnPanel (const Turn& turn, const juce::String& name)
    {
        sim.turnKnob (0, QORSectionLocation::poly, turn.module, 0, turn.value);
        sim.renamePatchOnPanel (0, name);
    }

    /** Notes the moment, then plays on the panel, once. */
    void playOnceNoting (const Turn& turn, const juce::String& name)
    {
        if (moment.played++ > 0)
            return;

        moment.readWhole = editor.wasSlotReadWholeSince (0, 0);
        moment.asked = editor.isSlotAwaitingChoice (0);
        moment.ready = editor.ready.load();
        playOnPanel (turn, name);
    }

    /** The first page of names, asked for once every slot was read: slot A is read whole, the link not ready. */
    void playAtFirstPage (const Turn& turn, const juce::String& name)
    {
        sim.setBeforeAnswer ([this, turn, name] (int, int kind)
                             {
                                 if (kind == pageRequest)
                                     playOnceNoting (turn, name); });
    }

    /** Slot A's patch as the musician left it: the module added, the knob's value and the name. */
    struct Held
    {
        QORPatch::Ptr patch;
        juce::String name;
        int value = -1;
    };

    /** The instrument falls silent: a module added to slot A is never
        confirmed. Waits until the link is given up.
    */
    void addToSlotAAndLoseTheLink (const Turn& turn, Held& held)
    {
        sim.setResponding (false);
        ASSERT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 30), 0);
        held.patch = editor.getSlotPatch (0);
        held.name = held.patch->name;
        held.value = valueIn (held.patch, turn);
        waitForLoss();
    }

    /** Slot A still holds the musician's patch, as they left it. */
    void expectAsLeft (const Held& held, const Turn& turn)
    {
        EXPECT_EQ (editor.getSlotPatch (0), held.patch);
        EXPECT_EQ (valueIn (held.patch, turn), held.value);
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (held.patch->name, held.name);
    }

    void heldPatchAwaitsChoice (int slot) override
    {
        if (slot == 0 && atQuestion)
            playOnceNoting (questionTurn, questionName);
    }

    void connectionStateChanged (bool) override {}

    Moment moment;

    // Played from the question's call instead of the page request.
    std::atomic<bool> atQuestion { false };
    Turn questionTurn;
    juce::String questionName;
};
} // namespace

TEST_F (PanelDuringConnect, AtTheFirstConnectAChangeToASlotReadWholeBeforeTheLinkIsReadyReachesTheModel)
{
    ASSERT_GE (realPatchFiles().size(), 2);
    putPatchFilesInSlots ([] (int slot)
                          { return realPatchFiles()[slot % 2]; });
    const auto turn = turnOf (sim.getSlotPatch (0));
    ASSERT_GE (turn.module, 0);

    playAtFirstPage (turn, "Panel Name");
    connect();
    ASSERT_TRUE (waitForQueue());

    ASSERT_GE (moment.played.load(), 1);
    EXPECT_TRUE (moment.readWhole.load());
    EXPECT_FALSE (moment.ready.load());

    expectSlotInstrumentEqual (0);
    EXPECT_EQ (modelPatch (0).name, juce::String ("Panel Name"));
    EXPECT_EQ (valueIn (editor.getSlotPatch (0), turn), turn.value);
}

TEST_F (PanelDuringConnect, AChangeMadeWhileTheQuestionStandsBeforeTheLinkIsReadyIsInTheInstrumentsPatchTaken)
{
    connectWithRealPatches();
    listenForTheQuestion();

    struct Case
    {
        const char* what;
        bool atQuestion;
        const char* name;
    };

    for (const auto& c : { Case { "at once when the question comes", true, "Panel Name" },
                           Case { "while the other slots and the names are read", false, "Renamed Again" } })
    {
        SCOPED_TRACE (c.what);
        moment.played = 0;
        const auto turn = turnOf (sim.getSlotPatch (0));
        ASSERT_GE (turn.module, 0);

        Held held;
        ASSERT_NO_FATAL_FAILURE (addToSlotAAndLoseTheLink (turn, held));

        questionTurn = turn;
        questionName = c.name;
        atQuestion = c.atQuestion;

        if (! c.atQuestion)
            playAtFirstPage (turn, c.name);

        bringBack();
        ASSERT_TRUE (waitUntil ([this]
                                { return editor.isSlotAwaitingChoice (0); }));
        sim.setBeforeAnswer (nullptr);
        atQuestion = false;

        ASSERT_EQ (moment.played.load(), 1);
        EXPECT_TRUE (moment.asked.load());
        EXPECT_FALSE (moment.ready.load());

        expectAsLeft (held, turn);

        // Taken, the slot holds what the instrument holds now.
        ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); },
                                30000));
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (modelPatch (0).name, juce::String (c.name));
        EXPECT_EQ (valueIn (editor.getSlotPatch (0), turn), turn.value);
        EXPECT_FALSE (editor.isSlotHeld (0));
    }
}

TEST_F (PanelDuringConnect, AChangeToASlotHoldingOnlyTheMusiciansPatchIsToldAndComesWithTheInstrumentsPatchTaken)
{
    connectWithRealPatches();
    const auto turn = turnOf (sim.getSlotPatch (0));
    ASSERT_GE (turn.module, 0);

    Held held;
    ASSERT_NO_FATAL_FAILURE (addToSlotAAndLoseTheLink (turn, held));

    // Every cable dump of every read (three of each slot) is lost: no whole
    // patch of the instrument's waits beside the musician's.
    editortest::loseCableDumps (sim, 4 * 3 * 2);
    bringBack();
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.getNumPendingFaults() == 0; },
                            30000));
    ASSERT_TRUE (waitForQueue (30000));
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotAwaitingChoice (0); }));

    playOnPanel (turn, "Panel Name");
    auto told = [this]
    {
        return getLog().joinIntoString ("\n").contains ("QORPatchTitleChangeMessage for slot 0 (patch id "
                                                        + juce::String (sim.getPatchId (0))
                                                        + "): the slot holds the editor's patch");
    };
    ASSERT_TRUE (waitUntil (told)) << getLog().joinIntoString ("\n");

    expectAsLeft (held, turn);

    // Taken, the instrument's patch is read whole with the change.
    ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (0) && ! editor.isSlotHeld (0); },
                            30000));
    expectSlotInstrumentEqual (0);
    EXPECT_EQ (modelPatch (0).name, juce::String ("Panel Name"));
    EXPECT_EQ (valueIn (editor.getSlotPatch (0), turn), turn.value);
}
