/*
 * Starting from one real patch read into a slot, each test sends change reports and checks up to
 * three results: the model, the calls recorded for the host, and the log. Most reports go through
 * deliver; knob assignments are filled in by hand and passed straight to the editor. Whether a
 * report lands depends on its kind, its patch id, whether the slot is being read, and whether its
 * target exists.
 */
#include "EditorTestHelpers.h"

#include "link/QORPatchReportMessages.h"

/*  The editor core applying the instrument's change reports, fed as the
    protocol front passes them: knob turns (and the host knobs that follow
    them), knob assignments, morph ranges, titles, slots, settings, lights.
*/
using namespace editortest;
using namespace qorsim;

namespace
{
// Slots count from 0, so slot B is 1. Id 9 differs from the 0 a slot starts with, and patchIdB + 1
// serves as an id that does not match.
constexpr int slotB = 1, patchIdB = 9;

// Gives each test a slot already read whole, and one knob assignment of that patch to work on. A
// fatal failure in SetUp keeps GoogleTest from running the test body.
class Reports : public UnlinkedEditor
{
protected:
    void SetUp() override
    {
        instrumentPatch = realPatch ("nord-modular-book/CS40M.pch");
        deliverSlotRead (slotB, patchIdB, instrumentPatch);
        ASSERT_TRUE (patchOf (editor, slotB) == instrumentPatch);

        // Looks only at knobs 0 to 17, the ones whose turns are passed on to the host; index 18 is
        // the pedal. The comma expression stores the index and the assignment, then leaves SetUp,
        // so FAIL is reached only when none is assigned.
        for (int k = 0; k < 18; ++k)
            if (instrumentPatch.knobs[(size_t) k].assigned)
                return knob = k, knobbed = instrumentPatch.knobs[(size_t) k], void();

        FAIL() << "the patch has no knob assignment";
    }

    // The pointer belongs to the patch the slot holds now. After a new patch report it has to be
    // fetched again, as that report replaces the patch.
    QORParameter* parameter (int location, int module, int number)
    {
        return patch (slotB).findParameter (location, module, number);
    }

    /** A parameter of the patch that no knob holds. */
    QORParameter* freeParameter (int& location, int& module, int& number)
    {
        // Only the poly section is searched, which is why location is set to 1. When nothing is
        // found the three references keep the caller's values.
        for (auto* m : patch (slotB).polySection.modules)
            for (auto* p : m->parameters)
                if (p->knobIndex < 0)
                    return location = 1, module = m->index, number = p->number, p;

        return nullptr;
    }

    // What the arguments mean depends on kind. An assignment uses knobIndex, a move goes from
    // previous to knobIndex, and a release names its knob in previous. The message lives on the
    // stack and is gone when this returns.
    void reportKnobAssignment (int kind, int knobIndex, int previous, int location, int module, int number)
    {
        QORKnobAssignmentMessage m;
        m.setSlot (slotB);
        m.setPatchId (patchIdB);
        m.setLocation (location);
        m.kind = kind;
        m.knob = knobIndex;
        m.previousKnob = previous;
        m.module = module;
        m.parameter = number;
        editor.spontaneousMessageReceived (&m);
    }

    // The patch as it was first read. Reports change the slot and not this copy, so it also tells
    // what the slot held before.
    Patch instrumentPatch;
    int knob = -1;
    Knob knobbed;
};
} // namespace

TEST_F (Reports, AKnobTurnLandsAndTheHostKnobFollows)
{
    auto* p = parameter (knobbed.location, knobbed.module, knobbed.parameter);
    ASSERT_NE (p, nullptr);
    // Picks a value sure to differ from the present one (5 becomes 6, anything else becomes 5), so
    // a dropped report cannot pass as applied.
    const auto value = p->value == 5 ? 6 : 5;

    deliver (frames::knobChange (slotB, patchIdB, knobbed.location, knobbed.module, knobbed.parameter, value));
    EXPECT_EQ (p->value, value);

    // The same value again still reaches the host.
    deliver (frames::knobChange (slotB, patchIdB, knobbed.location, knobbed.module, knobbed.parameter, value));

    const std::vector<RecordingDelegate::Call> expected { { slotB, knob, value }, { slotB, knob, value } };
    EXPECT_EQ (delegate.get(), expected);
}

TEST_F (Reports, AParameterOnThePedalIsNoHostKnob)
{
    int location = 0, module = 0, number = 0;
    auto* p = freeParameter (location, module, number);
    ASSERT_NE (p, nullptr);

    // Index 18 is the first one past the host knobs 0 to 17.
    reportKnobAssignment (QORKnobAssignmentMessage::assigned, 18, 0, location, module, number);
    ASSERT_EQ (p->knobIndex, 18);

    deliver (frames::knobChange (slotB, patchIdB, location, module, number, p->maximum));
    EXPECT_EQ (p->value, p->maximum);
    // The model takes the value, but the host hears nothing of it.
    EXPECT_TRUE (delegate.get().empty());
}

TEST_F (Reports, ReportsWaitWhileASlotIsReadAgain)
{
    // Read out as a number, since the parameter itself goes away with the patch replaced below.
    const auto before = parameter (knobbed.location, knobbed.module, knobbed.parameter)->value;
    const auto value = before == 5 ? 6 : 5;

    // A patch loaded on the panel: the slot is read again, into an empty patch.
    constexpr int loadedId = patchIdB + 1;
    deliver (frames::newPatchInSlot (false, slotB, loadedId));
    ASSERT_TRUE (editor.isSlotBeingRead (slotB));

    // A knob turned before the read begins has nothing to change yet: every
    // dump of the read is answered after the turn and brings it.
    deliver (frames::knobChange (slotB, loadedId, knobbed.location, knobbed.module, knobbed.parameter, value));
    EXPECT_TRUE (delegate.get().empty());
    EXPECT_EQ (logLines.count ("read about to begin brings the change"), 1);

    // Stands for what the instrument would answer after the turn: the same patch with the new
    // value in it.
    auto turned = instrumentPatch;

    // A knob on a morph has its value in morphValues, as no module holds it; any other knob's
    // value is in its module.
    if (knobbed.location == QORSectionLocation::morph)
        turned.morphValues[(size_t) knobbed.parameter] = value;
    else
        turned.area (knobbed.location)->findModule (knobbed.module)->values[(size_t) knobbed.parameter] = value;

    deliverSlotRead (slotB, loadedId, turned);
    ASSERT_FALSE (editor.isSlotBeingRead (slotB));
    auto* p = parameter (knobbed.location, knobbed.module, knobbed.parameter);
    EXPECT_EQ (p->value, value);

    // Read whole, the slot takes its reports at once.
    deliver (frames::knobChange (slotB, loadedId, knobbed.location, knobbed.module, knobbed.parameter, before));
    EXPECT_EQ (p->value, before);
    // Just the turn made after the read is passed on. Neither the early turn nor the values
    // brought by the dumps reach the host.
    EXPECT_EQ (delegate.get().size(), 1u);
}

TEST_F (Reports, PatchIdRulesPerKindOfReport)
{
    auto* p = parameter (knobbed.location, knobbed.module, knobbed.parameter);
    const auto before = p->value;
    const auto stale = patchIdB + 1;

    // Knob turns and lights belong to one patch id ...
    deliver (frames::knobChange (slotB, stale, knobbed.location, knobbed.module, knobbed.parameter, before == 5 ? 6 : 5));
    EXPECT_EQ (p->value, before);

    // Without light keys in the patch there would be nothing for a stray report to change.
    if (! patch (slotB).ledModuleKeys.isEmpty())
    {
        deliver (frames::lights (slotB, stale, 0, 0, std::vector<int> (20, 1)));

        for (auto* m : patch (slotB).polySection.modules)
            EXPECT_EQ (m->ledValue, 0);
    }

    // ... titles, voices and morph ranges are applied whatever id they carry.
    deliver (frames::titleChange (slotB, stale, "Renamed"));
    EXPECT_EQ (patch (slotB).name, "Renamed");

    // This report carries no patch id at all; entry 1 of the list, the 5, is for slot B.
    deliver (frames::voiceCounts ({ { 1, 5, 1, 1 } }));
    EXPECT_EQ (patch (slotB).currentVoices, 5);

    const auto& a = instrumentPatch.morphs.at (0);
    deliver (frames::morphRangeChange (slotB, stale, a.location, a.module, a.parameter, -56));
    // The range is kept both in the morph map and on the parameter, and the two must stay equal.
    EXPECT_EQ (patch (slotB).morphMap.findAssignment (a.location, a.module, a.parameter)->range, -56);
    EXPECT_EQ (parameter (a.location, a.module, a.parameter)->morphRange, -56);
}

TEST_F (Reports, AMorphRangeForAParameterWithoutMorphChangesNothing)
{
    int location = 0, module = 0, number = 0;

    // The loop runs on to the end, so the last parameter without a morph is the one used.
    for (auto* m : patch (slotB).polySection.modules)
        for (auto* p : m->parameters)
            if (! p->morphAssigned)
                location = 1, module = m->index, number = p->number;

    const auto before = patch (slotB).morphMap.assignments;
    deliver (frames::morphRangeChange (slotB, patchIdB, location, module, number, 20));
    EXPECT_TRUE (patch (slotB).morphMap.assignments == before);
}

TEST_F (Reports, LightsLandOnTheModulesOfTheirKeys)
{
    const auto& keys = patch (slotB).ledModuleKeys;
    std::vector<int> values (20);

    // Values run 1, 2, 3, 1 and so on, never 0, so a light that was set can be told from one left
    // alone.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 1 + (int) i % 3;

    // Kind 0 is the lights. Twenty values starting at key 3 cover keys 3 to 22.
    deliver (frames::lights (slotB, patchIdB, 0, 3, values));

    for (int k = 0; k < keys.size(); ++k)
    {
        const auto key = keys[k];
        // Bit 0x100 of a key selects the poly section and the low byte is the module index: 0x105
        // is module 5 in section 1, 0x005 is module 5 in section 0.
        auto* m = patch (slotB).findModule ((key & 0x100) != 0 ? 1 : 0, key & 0xFF);
        ASSERT_NE (m, nullptr);
        // Key 3 takes values[0], which is 1, and key 22 takes values[19], which is 2; keys outside
        // that run stay at 0.
        EXPECT_EQ (m->ledValue, k >= 3 && k < 23 ? values[(size_t) (k - 3)] : 0) << "key " << k;
    }

    const auto& meterKeys = patch (slotB).meterModuleKeys;
    // Kind 1 is the meters, which take two values per key: ten values fill keys 0 to 4, and key 4
    // gets 18 and 19.
    deliver (frames::lights (slotB, patchIdB, 1, 0, { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }));

    for (int k = 0; k < meterKeys.size(); ++k)
    {
        auto* m = patch (slotB).findModule ((meterKeys[k] & 0x100) != 0 ? 1 : 0, meterKeys[k] & 0xFF);
        EXPECT_EQ (m->meterValue1, k < 5 ? 10 + 2 * k : 0);
        EXPECT_EQ (m->meterValue2, k < 5 ? 11 + 2 * k : 0);
    }

    // A start beyond the keys updates nothing.
    std::vector<int> ledsBefore;

    for (auto* m : patch (slotB).polySection.modules)
        ledsBefore.push_back (m->ledValue);

    // keys.size() is the first index past the last key, the smallest start that has to be ignored.
    deliver (frames::lights (slotB, patchIdB, 0, keys.size(), std::vector<int> (20, 3)));
    std::vector<int> ledsAfter;

    for (auto* m : patch (slotB).polySection.modules)
        ledsAfter.push_back (m->ledValue);

    EXPECT_EQ (ledsAfter, ledsBefore);
}

TEST_F (Reports, SlotsAndSettingsFromThePanel)
{
    // The slot read in SetUp may have counted already, so the checks use differences.
    const auto before = modelListener.synthChanges.load();
    deliver (frames::slotsActivated ({ { false, true, true, false } }));
    EXPECT_EQ (modelListener.synthChanges.load() - before, 4);
    EXPECT_TRUE (synth().getSlot (2)->active);
    EXPECT_FALSE (synth().getSlot (0)->active);

    deliver (frames::slotSelected (3));
    // Selecting a slot changes the model without a synthChanges call, so the count stays at 4.
    EXPECT_EQ (modelListener.synthChanges.load() - before, 4);
    EXPECT_EQ (synth().selectedSlot, 3);
    EXPECT_TRUE (synth().getSlot (3)->selected);

    Settings s;
    s.name = "Panel";
    s.masterTune = 0xF0;
    deliver (frames::settingsUpdate (s));
    EXPECT_EQ (modelListener.synthChanges.load() - before, 4 + 18);
    EXPECT_EQ (synth().name, "Panel");
    // The byte is taken as signed: 0xF0 is 240, and 240 - 256 = -16.
    EXPECT_EQ (synth().masterTune, -16);
}

TEST_F (Reports, KnobAssignmentsFromThePanel)
{
    int location = 0, module = 0, number = 0;
    auto* newParameter = freeParameter (location, module, number);
    auto* oldParameter = parameter (knobbed.location, knobbed.module, knobbed.parameter);
    ASSERT_NE (newParameter, nullptr);

    // Assigned: the knob leaves the parameter it held.
    reportKnobAssignment (QORKnobAssignmentMessage::assigned, knob, 0, location, module, number);
    EXPECT_FALSE (oldParameter->knobAssigned);
    EXPECT_EQ (oldParameter->knobIndex, -1);
    EXPECT_TRUE (newParameter->knobAssigned);
    EXPECT_EQ (newParameter->knobIndex, knob);

    // Moved to knob 17 ...
    const auto target = knob == 17 ? 16 : 17;
    reportKnobAssignment (QORKnobAssignmentMessage::moved, target, knob, location, module, number);
    EXPECT_EQ (newParameter->knobIndex, target);
    EXPECT_TRUE (patch (slotB).knobMap[(size_t) knob].isFree());

    // ... and released.
    reportKnobAssignment (QORKnobAssignmentMessage::released, 0, target, 0, 0, 0);
    EXPECT_FALSE (newParameter->knobAssigned);
    EXPECT_TRUE (patch (slotB).knobMap[(size_t) target].isFree());
}

TEST_F (Reports, ReportsForWhatDoesNotExistChangeNothing)
{
    const auto before = patchOf (editor, slotB);

    deliver (frames::knobChange (slotB, patchIdB, 1, 120, 0, 10));                            // no module 120
    deliver (frames::knobChange (slotB, patchIdB, knobbed.location, knobbed.module, 60, 10)); // no parameter 60
    reportKnobAssignment (QORKnobAssignmentMessage::assigned, 4, 0, 1, 120, 0);
    // Here the parameter exists and the knob does not. The parameter must keep the knob it has, so
    // the index has to be checked before anything is let go.
    reportKnobAssignment (QORKnobAssignmentMessage::assigned, 30, 0, knobbed.location, knobbed.module, knobbed.parameter);
    reportKnobAssignment (QORKnobAssignmentMessage::released, 0, 40, 0, 0, 0);
    deliver (frames::morphRangeChange (slotB, patchIdB, 1, 120, 0, 10));

    EXPECT_TRUE (patchOf (editor, slotB) == before);
    EXPECT_TRUE (delegate.get().empty());
    // Six reports are sent and five such lines expected, so the number has to be worked out again
    // when a case is added.
    EXPECT_EQ (logLines.count ("does not exist"), 5) << logLines.lines.joinIntoString ("\n");
}
