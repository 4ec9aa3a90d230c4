/*
 * Checks that the morph panel, the editor's model and the simulated instrument agree. A change is
 * made from one side, by a knob gesture, a menu choice, a patch load or the instrument itself, and
 * the tests then compare the other sides. After a change in the model, update() has to be called
 * before the panel's controls are read. Safe pointers tell whether update() kept a control or
 * replaced it.
 */
#include "PanelTestFixture.h"

#include "ui/panels/QORMorphSectionComponent.h"

#include "view/QORAssignmentMenu.h"

namespace paneltest
{
namespace
{
class MorphPanel : public PanelsWithInstrument
{
protected:
    void SetUp() override
    {
        PanelsWithInstrument::SetUp();
        // Built after the base has set up: the first test reads the knobs without calling
        // update(), so the constructor must already find the patch.
        panel = std::make_unique<QORMorphSectionComponent> (&editor);
    }

    QORModule* morphModuleOf (int slot)
    {
        // The lock covers the lookup only. Tests use the returned pointer for identity; reading
        // through it needs the lock again, as in morphValue.
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patch->morphSection.modules.getFirst();
    }

    int morphValue (int slot, int knob)
    {
        // Taken again inside morphModuleOf, which works because JUCE's CriticalSection is
        // re-entrant; holding it here covers the read of the value.
        const juce::ScopedLock sl (editor.lock);
        return morphModuleOf (slot)->parameters[knob]->value;
    }

    std::unique_ptr<QORMorphSectionComponent> panel;
};

TEST_F (MorphPanel, BuildsTheFourKnobsAndReadOutsOfTheSelectedPatch)
{
    for (int i = 0; i < 4; ++i)
    {
        auto* knob = panel->getKnob (i);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getBinding().findModule(), morphModuleOf (0));
        // The knobs start at x = 8, 60, 112 and 164, each label 2 to the left of its knob.
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (8 + 52 * i, 6, 35, 35));
        ASSERT_NE (panel->getValueLabel (i), nullptr);
        EXPECT_EQ (panel->getValueLabel (i)->getBounds(), juce::Rectangle<int> (6 + 52 * i, 46, 40, 15));
        EXPECT_EQ (knob->getParentComponent(), panel.get());
    }

    // Four knobs and four labels, with nothing else added.
    EXPECT_EQ (panel->getNumChildComponents(), 8);
}

TEST_F (MorphPanel, AnotherSlotOrANewPatchBuildsNewControls)
{
    juce::Component::SafePointer<QORParameterComponent> old (panel->getKnob (2));
    select (1);
    panel->update();
    // The safe pointer turns null only when the component is deleted, so this shows the old knob
    // was replaced and not bound anew.
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (panel->getKnob (2)->getBinding().findModule(), morphModuleOf (1));
    EXPECT_EQ (panel->getNumChildComponents(), 8);

    old = panel->getKnob (2);
    // The slot stays the same and only its patch changes, so the panel has to notice the patch as
    // well.
    ASSERT_TRUE (editor.loadPatchFile (1, slotFile (0).getFullPathName()).wasOk());
    panel->update();
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (panel->getKnob (2)->getBinding().findModule(), morphModuleOf (1));
    expectSlotInstrumentEqual (1);
}

TEST_F (MorphPanel, AKnobTurnedOnTheInstrumentMovesWithoutARebuild)
{
    juce::Component::SafePointer<QORParameterComponent> knob (panel->getKnob (2));
    // Always differs from the present value; otherwise the wait below would pass before the turn
    // had arrived.
    const auto value = morphValue (0, 2) == 99 ? 98 : 99;
    sim.turnKnob (0, 2, 1, 2, value);
    ASSERT_TRUE (editortest::waitUntil ([&]
                                        { return morphValue (0, 2) == value; }));

    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();
    panel->update();
    ASSERT_EQ (knob.getComponent(), panel->getKnob (2));
    EXPECT_EQ (knob->shownValue, value);
    EXPECT_FLOAT_EQ (knob->position, (float) value / 127.0f);
    // The queue is emptied before counting, so a frame wrongly sent by update() would show up in
    // the number.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames);
}

TEST_F (MorphPanel, TurningAKnobAndAssigningTheKeyboardReachTheInstrument)
{
    auto* knob = panel->getKnob (1);
    const auto before = morphValue (0, 1);
    knob->press ({ 5.0f, 200.0f }, {});
    // A value above 64 is dragged from 200 to 232 and a lower one from 200 to 168, so a knob at
    // either end of its range still has room to move.
    knob->drag ({ 5.0f, before > 64 ? 232.0f : 168.0f }, {});
    knob->release();
    EXPECT_NE (morphValue (0, 1), before);
    expectSlotInstrumentEqual (0);

    for (int id : { (int) QORAssignmentMenu::keyboardVelocity, (int) QORAssignmentMenu::keyboardNote,
                    QORAssignmentMenu::firstKnob + 5, (int) QORAssignmentMenu::modWheel })
    {
        SCOPED_TRACE (id);
        knob->applyAssignmentMenuResult (id);
        expectSlotInstrumentEqual (0);
    }

    // Read after all four choices, so the keyboard assignment must have outlasted the knob and mod
    // wheel ones made after it.
    EXPECT_EQ (sim.getSlotPatch (0).keyboardAssignments[1], 2);

    panel->update();
    EXPECT_EQ (knob->shownValue, morphValue (0, 1));
}
} // namespace
} // namespace paneltest

namespace paneltest
{
namespace
{
TEST_F (MorphPanel, AKnobTurnedWhileTheLinkIsDownLeavesModelAndInstrumentAgreeingWhenItReturns)
{
    std::atomic<int> told { 0 };

    struct Counter final : QOREditor::Listener
    {
        explicit Counter (std::atomic<int>& n) : count (n) {}
        void connectionStateChanged (bool) override { ++count; }
        std::atomic<int>& count;
    } counter (told);

    // Added before the instrument falls silent, so that the loss itself is counted.
    editor.addListener (&counter);
    sim.setResponding (false);

    // Turned while nothing answers: the model holds the value the control set.
    auto* knob = panel->getKnob (0);
    const auto before = morphValue (0, 0);
    knob->press ({ 5.0f, 200.0f }, {});
    knob->drag ({ 5.0f, before > 64 ? 232.0f : 168.0f }, {});
    knob->release();
    const auto turned = morphValue (0, 0);
    EXPECT_NE (turned, before);

    ASSERT_TRUE (editortest::waitUntil ([&]
                                        { return told.load() >= 1 && ! editor.ready.load(); },
                                        30000));
    sim.setResponding (true);
    // The first notice came with the loss, so a second one is needed along with the ready flag.
    ASSERT_TRUE (editortest::waitUntil ([&]
                                        { return told.load() >= 2 && editor.ready.load(); },
                                        30000));
    editor.removeListener (&counter);

    // The instrument is read anew: the panel shows the new model, which equals the instrument.
    panel->update();
    EXPECT_EQ (panel->getKnob (0)->getBinding().findModule(), morphModuleOf (0));
    // Compared with the model as read back, not with the turned value: the test asks for
    // agreement, not that the turn survives.
    EXPECT_EQ (panel->getKnob (0)->shownValue, morphValue (0, 0));
    expectSlotInstrumentEqual (0);
}
} // namespace
} // namespace paneltest
