#include "EditTestFixture.h"

#include "editor/QORPatchSettings.h"
#include "model/QORModuleTable.h"

#include <algorithm>

/*  An edit that finds the patch as asked already (a value set to the value it
    has, a host's automation repeating itself, a morph range, a controller, a
    morph group, a keyboard assignment, a name, a colour or custom values as
    they stand) or that is refused changes nothing and sends nothing: the slot holds no edit
    the instrument has yet to confirm, and a loss of the link right after it
    asks the musician nothing once the instrument is back.
*/
using namespace edittest;

namespace
{
constexpr int slotA = 0, slotB = 1, slotC = 2;

class UnchangedEdits : public EditorWithInstrument
{
protected:
    void SetUp() override { connectWithRealPatches(); }

    /** A poly parameter of the slot's patch whose range has two values or more. */
    struct Address
    {
        int module = -1, parameter = -1, value = 0, minimum = 0, maximum = 0;
    };

    Address pickParameter (int slot, int skip = 0)
    {
        const juce::ScopedLock sl (editor.lock);

        for (auto* m : editor.synth->getSlot (slot)->patch->polySection.modules)
            for (auto* p : m->parameters)
                if (p->maximum > p->minimum && p->maximum <= 127 && skip-- == 0)
                    return { m->index, p->number, p->value, p->minimum, p->maximum };

        return {};
    }

    int patchIdOf (int slot)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patchId;
    }

    QORPatch::Ptr patchOf (int slot) { return editor.getSlotPatch (slot); }

    /** The custom values of a module of the slot's patch as they stand; a
        module that has some is added (poly area) when the patch has none.
    */
    QORCustomValues findCustomValues (int slot)
    {
        auto holding = [this, slot]
        {
            const juce::ScopedLock sl (editor.lock);
            const auto& patch = *patchOf (slot);

            for (auto* section : { &patch.polySection, &patch.commonSection })
                for (auto* m : section->modules)
                    if (m->customValueCount > 0)
                        return QORCustomValues { section->location, m->index, m->customValueCount, m->customValues };

            return QORCustomValues {};
        };

        if (const auto found = holding(); found.count > 0)
            return found;

        for (int type = 1; type < QORModuleDefinitionTable::numTypes; ++type)
            if (moduleDefinitions.isDefined (type) && moduleDefinitions[type].customValueCount > 0
                && editor.addModule (slot, patchIdOf (slot), QORSectionLocation::poly, type, 0, 60) >= 0)
                return holding();

        return {};
    }
};

TEST_F (UnchangedEdits, LeaveTheSlotWithNothingToConfirmAndALossRightAfterAsksNothing)
{
    const auto p = pickParameter (slotA);
    const auto ranged = pickParameter (slotA, 1);
    const auto free = pickParameter (slotA, 2);
    ASSERT_GE (free.module, 0);
    const auto id = patchIdOf (slotA);

    // The morph range to set again: the parameter's group and range, confirmed.
    ASSERT_TRUE (editor.addMorphAssignment (slotA, id, QORSectionLocation::poly, 1, ranged.module, ranged.parameter));
    ASSERT_TRUE (editor.setMorphRange (slotA, id, QORSectionLocation::poly, ranged.module, ranged.parameter, 20));
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotEditUnconfirmed (slotA); }));
    int voices = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        voices = QORPatchSettings::get (*patchOf (slotA), QORPatchSetting::requestedVoices);
        ASSERT_EQ (editor.synth->getSlot (slotA)->patch->findParameter (QORSectionLocation::poly, free.module, free.parameter)->morphGroup,
                   QORMorphMap::noGroup);
    }

    // The controller the parameter follows, confirmed.
    constexpr int controller = 20;
    ASSERT_TRUE (editor.assignMidiController (slotA, id, QORSectionLocation::poly, p.module, p.parameter, controller));

    // Custom values: of a module the patch has, or of one added.
    const auto custom = findCustomValues (slotA);
    ASSERT_TRUE (custom.count > 0);
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotEditUnconfirmed (slotA); }));

    // The patch's name, the keyboard's assignment of morph group 1, a cable's net and its colour.
    juce::String name;
    int keyboard = 0;
    struct
    {
        int module = -1, connector = -1, direction = 0, colour = 0;
    } cable;

    {
        const juce::ScopedLock sl (editor.lock);
        const auto& patch = *patchOf (slotA);
        name = patch.name;
        keyboard = patch.morphMap.keyboardAssignment[0];

        for (auto* m : patch.polySection.modules)
            for (auto* c : m->connectors)
                if (auto* net = patch.polySection.connections.findNet (c); net != nullptr && cable.module < 0)
                {
                    const auto colour = net->cables.getFirst()->colour;

                    if (std::all_of (net->cables.begin(), net->cables.end(), [colour] (const QORCable* k)
                                     { return k->colour == colour; }))
                        cable = { c->moduleIndex, c->index, c->direction, colour };
                }
    }

    ASSERT_GE (cable.module, 0) << "slot A's patch has no cable";

    // No reply can come now to clear what an edit leaves.
    sim.setResponding (false);
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();

    const struct
    {
        const char* edit;
        std::function<bool()> make;
        bool done;
    } edits[] = {
        { "a value it holds", [&]
          { return editor.setParameterValue (slotA, id, QORSectionLocation::poly, p.module, p.parameter, p.value); },
          true },
        { "the value again, as a host's automation repeats it", [&]
          { return editor.setParameterValue (slotA, id, QORSectionLocation::poly, p.module, p.parameter, p.value); },
          true },
        { "a value outside the parameter's range", [&]
          { return editor.setParameterValue (slotA, id, QORSectionLocation::poly, p.module, p.parameter, p.maximum + 1); },
          false },
        { "the morph range it has", [&]
          { return editor.setMorphRange (slotA, id, QORSectionLocation::poly, ranged.module, ranged.parameter, 20); },
          true },
        { "a morph range of a parameter in no morph group", [&]
          { return editor.setMorphRange (slotA, id, QORSectionLocation::poly, free.module, free.parameter, 30); },
          true },
        { "a morph range outside -127..127", [&]
          { return editor.setMorphRange (slotA, id, QORSectionLocation::poly, ranged.module, ranged.parameter, 128); },
          false },
        { "the voices it asks for, held back to be sent later", [&]
          { return editor.setPatchSetting (slotA, patchOf (slotA), QORPatchSetting::requestedVoices, voices, false); },
          true },
        { "the voices it asks for, sent now", [&]
          { return editor.setPatchSetting (slotA, patchOf (slotA), QORPatchSetting::requestedVoices, voices, true); },
          true },
        { "the MIDI controller it follows", [&]
          { return editor.assignMidiController (slotA, id, QORSectionLocation::poly, p.module, p.parameter, controller); },
          true },
        { "the keyboard assignment as it stands", [&]
          { return editor.setKeyboardAssignment (slotA, id, 0, keyboard); },
          true },
        { "the morph group it has", [&]
          { return editor.addMorphAssignment (slotA, id, QORSectionLocation::poly, 1, ranged.module, ranged.parameter); },
          true },
        { "the patch's name as it stands", [&]
          { return editor.setPatchName (slotA, name); },
          true },
        { "the colour a cable's net has", [&]
          { return editor.setCableColour (slotA, id, QORSectionLocation::poly, cable.module, cable.connector, cable.direction, cable.colour); },
          true },
        { "the custom values a module has", [&]
          { return editor.setCustomValues (slotA, id, custom); },
          true },
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.edit);
        EXPECT_EQ (e.make(), e.done);
        EXPECT_FALSE (editor.isSlotEditUnconfirmed (slotA));
    }

    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore) << "nothing was sent";

    // The controls of the same outage: a value changed on slot B is set again
    // after it without a question, a module added to slot C is asked about.
    const auto b = pickParameter (slotB);
    ASSERT_TRUE (editor.setParameterValue (slotB, patchIdOf (slotB), QORSectionLocation::poly, b.module, b.parameter,
                                           b.value == b.maximum ? b.minimum : b.value + 1));
    ASSERT_GE (editor.addModule (slotC, patchIdOf (slotC), QORSectionLocation::poly, 7, 0, 30), 0);
    EXPECT_TRUE (editor.isSlotEditUnconfirmed (slotC));

    waitForLoss();
    bringBack();
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotAwaitingChoice (slotC); },
                            30000));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (slotA) && ! editor.isSlotBeingRead (slotB); },
                            30000));

    for (auto slot : { slotA, slotB })
    {
        SCOPED_TRACE (slot);
        EXPECT_FALSE (editor.isSlotAwaitingChoice (slot));
        EXPECT_FALSE (editor.isSlotHoldingUnconfirmedEdits (slot));
        EXPECT_FALSE (editor.isSlotHeld (slot));
        expectSlotInstrumentEqual (slot);
    }
}
} // namespace
