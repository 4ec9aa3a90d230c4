#include "ModuleFaceFixture.h"
#include "editor/EditTestFixture.h"

#include "helpers/MessagePump.h"
#include "link/QORPatchReportMessages.h"
#include "view/QORSectionComponent.h"

/*  A canvas that skips the refresh passes in which the editor's model revision
    did not move: what the instrument reports and what an edit changes still
    shows at the next refresh, and only a write that bypasses the editor core
    unnoted goes unseen.
*/
namespace
{
class SectionFollowsTheInstrument : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        sim.setSlotPatch (0, editortest::realPatch ("nord-modular-book/LFOAdditive.pch"));
        connect();

        const juce::ScopedLock sl (editor.lock);
        auto* slot = editor.synth->getSlot (0);
        canvas = std::make_unique<QORSectionComponent> (&editor, slot, &slot->patch->polySection);
    }

    void TearDown() override
    {
        canvas.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EditorWithInstrument::TearDown();
    }

    /** Waits until the model holds what the condition asks, read under the lock. */
    bool modelBecomes (const std::function<bool (QORPatch&)>& condition)
    {
        return messagepump::pumpUntil ([&]
                                       {
                                           const juce::ScopedLock sl (editor.lock);
                                           return condition (*editor.synth->getSlot (0)->patch); });
    }

    QORModuleComponent* faceOf (int moduleIndex) const
    {
        for (auto* face : canvas->moduleComponents)
            if (face->getModuleIndex() == moduleIndex)
                return face;

        return nullptr;
    }

    /** The first face of the poly area among the first keys of a list (those one report reaches). */
    QORModuleComponent* firstPolyFace (const juce::Array<int>& keys, int first) const
    {
        for (int i = 0; i < juce::jmin (first, keys.size()); ++i)
            if ((keys[i] & 0x100) != 0)
                if (auto* face = faceOf (keys[i] & 0xFF))
                    return face;

        return nullptr;
    }

    /** The first control of a parameter 0 with more than two values, and its face. */
    std::pair<QORParameterComponent*, QORModuleComponent*> firstTurnedControl() const
    {
        for (auto* f : canvas->moduleComponents)
            for (auto* c : f->parameterComponents)
                if (c->getParameterNumber() == 0 && f->findModule()->parameters[0]->maximum > 1)
                    return { c, f };

        return { nullptr, nullptr };
    }

    QORLookAndFeel lookAndFeel;
    std::unique_ptr<QORSectionComponent> canvas;
};

TEST_F (SectionFollowsTheInstrument, AValueTurnedOnTheInstrumentShowsAtTheNextRefresh)
{
    canvas->update();
    canvas->update(); // nothing moved: a skipped pass

    const auto [control, face] = firstTurnedControl();

    ASSERT_NE (control, nullptr);
    const auto index = face->getModuleIndex();
    int value = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        value = face->findModule()->parameters[0]->value == 1 ? 2 : 1;
    }

    sim.turnKnob (0, QORSectionLocation::poly, index, 0, value);
    ASSERT_TRUE (modelBecomes ([&] (QORPatch& p)
                               { return p.findParameter (QORSectionLocation::poly, index, 0)->value == value; }));

    canvas->update();
    EXPECT_EQ (control->shownValue, value);
}

TEST_F (SectionFollowsTheInstrument, KeepAlivesReadNothingAndAValueTurnedShowsAtTheNextPass)
{
    canvas->update();
    const auto reads = canvas->getNumModelReads();
    ASSERT_EQ (reads, 1);

    // The link asks the instrument who it is whenever it has been quiet for a
    // while (300 ms in the tests): the passes in between find nothing new.
    const auto keepAlives = [this]
    { return sim.getNumFramesReceived() - sim.getNumFramesReceivedOtherThanIdentify(); };
    const auto asked = keepAlives();
    ASSERT_TRUE (messagepump::pumpUntil ([&]
                                         {
                                             canvas->update();
                                             return keepAlives() >= asked + 3; }));
    ASSERT_TRUE (messagepump::pumpUntil ([&]
                                         { return editortest::linkCaughtUp (editor, sim, *device); }));
    canvas->update();
    EXPECT_EQ (canvas->getNumModelReads(), reads);

    const auto [control, face] = firstTurnedControl();

    ASSERT_NE (control, nullptr);
    const auto index = face->getModuleIndex();
    const auto value = control->shownValue == 1 ? 2 : 1;

    sim.turnKnob (0, QORSectionLocation::poly, index, 0, value);
    ASSERT_TRUE (modelBecomes ([&] (QORPatch& p)
                               { return p.findParameter (QORSectionLocation::poly, index, 0)->value == value; }));

    canvas->update();
    EXPECT_EQ (canvas->getNumModelReads(), reads + 1);
    EXPECT_EQ (control->shownValue, value);
}

TEST_F (SectionFollowsTheInstrument, LightsReportedShowAtTheNextRefresh)
{
    canvas->update();
    canvas->update();

    juce::Array<int> ledKeys, meterKeys;
    {
        const juce::ScopedLock sl (editor.lock);
        ledKeys = editor.synth->getSlot (0)->patch->ledModuleKeys;
        meterKeys = editor.synth->getSlot (0)->patch->meterModuleKeys;
    }

    auto* ledFace = firstPolyFace (ledKeys, 20);
    ASSERT_NE (ledFace, nullptr);
    ASSERT_FALSE (ledFace->leds.isEmpty());
    const auto shown = ledFace->leds[0]->value;
    const auto lit = shown == 1 ? 0 : 1;

    sim.sendLights (0, QORLightsMessage::leds, 0, std::vector<int> (20, lit));
    ASSERT_TRUE (modelBecomes ([&] (QORPatch&)
                               { return ledFace->findModule()->ledValue == lit; }));

    canvas->update();
    EXPECT_EQ (ledFace->leds[0]->value, lit);

    if (auto* meterFace = firstPolyFace (meterKeys, 5); meterFace != nullptr && ! meterFace->meters.isEmpty())
    {
        sim.sendLights (0, QORLightsMessage::meters, 0, std::vector<int> (20, 3));
        ASSERT_TRUE (modelBecomes ([&] (QORPatch&)
                                   { return meterFace->findModule()->meterValue1 == 3; }));

        canvas->update();
        EXPECT_EQ (meterFace->meters[0]->value1, 3);
        EXPECT_EQ (meterFace->meters[0]->value2, 3);
    }
}

TEST_F (SectionFollowsTheInstrument, AModuleRenamedThroughTheEditorShowsAtTheNextRefresh)
{
    canvas->update();
    canvas->update();
    ASSERT_FALSE (canvas->moduleComponents.isEmpty());
    auto* face = canvas->moduleComponents[0];

    int patchId = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        patchId = editor.synth->getSlot (0)->patchId;
    }

    // As another view of the same patch renames it: this face is not told.
    ASSERT_TRUE (editor.renameModule (0, patchId, QORSectionLocation::poly, face->getModuleIndex(), "Elsewhere"));
    canvas->update();
    EXPECT_EQ (face->nameLabel->getText(), "Elsewhere");
    EXPECT_TRUE (waitForQueue());
}

TEST_F (SectionFollowsTheInstrument, OnlyAWritePastTheEditorThatIsNotNotedGoesUnseen)
{
    canvas->update();
    ASSERT_FALSE (canvas->moduleComponents.isEmpty());
    auto* face = canvas->moduleComponents[0];

    {
        const juce::ScopedLock sl (editor.lock);
        face->findModule()->name = "Unnoted";
    }

    canvas->update();
    EXPECT_NE (face->nameLabel->getText(), "Unnoted"); // the pass was skipped

    editor.noteModelChanged();
    canvas->update();
    EXPECT_EQ (face->nameLabel->getText(), "Unnoted");
}
} // namespace
