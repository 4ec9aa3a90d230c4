/*
 * Checks the patch and synth model in memory, from single modules through a patch's maps to a
 * synth whose slots hold patches. The fixture installs test module types first, because the
 * modules take their contents from them. Many tests change a patch and then compare two sides that
 * must agree: the entry in a map and the marks on the parameter it names. Throughout, location 0
 * is the common section, 1 the poly section and 2 the morph section, while -1 stands for no knob
 * or controller and 4 for no morph group. The last tests cover listeners that leave during a call
 * and patches replaced while another thread reads them.
 */
#include "helpers/TestModuleTypes.h"
#include "model/QORSynth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct PatchModel : ::testing::Test
{
    // Runs before each test of the fixture, so the types are in place before a module is built. A
    // module's default name, parameters and connectors all come from its type.
    void SetUp() override { testtypes::installTestModuleTypes(); }
};
} // namespace

//==============================================================================
TEST_F (PatchModel, ModuleInstancesFollowTheirDefinition)
{
    // The arguments are location, type, two position numbers and the module's index. The 7 given
    // here comes back below as the moduleIndex of each connector.
    QORModule osc (1, testtypes::oscillator, 2, 3, 7);
    EXPECT_EQ (osc.name, "OscA");
    EXPECT_EQ (osc.parameters.size(), 3);
    EXPECT_EQ (osc.parameters[0]->value, 64);
    EXPECT_EQ (osc.parameters[2]->maximum, 3);
    EXPECT_EQ (osc.customValueCount, 1);
    EXPECT_EQ (osc.numInputs, 2);
    EXPECT_EQ (osc.numOutputs, 1);
    // A first argument of 1 asks for an output. The two inputs fill connectors 0 and 1, so output
    // 0 is connectors[2]; there is no output 1, which gives a null pointer instead of an input.
    EXPECT_EQ (osc.findConnector (1, 0), osc.connectors[2]);
    EXPECT_EQ (osc.findConnector (1, 1), nullptr);

    for (auto* c : osc.connectors)
    {
        EXPECT_EQ (c->width, 13);
        EXPECT_EQ (c->height, 13);
        EXPECT_EQ (c->name, "---");
        EXPECT_EQ (c->moduleIndex, 7);
    }

    QORModule unassigned (1, testtypes::unassigned, 0, 0, 1);
    EXPECT_TRUE (unassigned.parameters.isEmpty());
    EXPECT_TRUE (unassigned.connectors.isEmpty());
    EXPECT_TRUE (unassigned.name.isEmpty());
    EXPECT_EQ (unassigned.height, 0);

    // A type number past the table must still construct, giving a module without parameters, so a
    // caller cannot take construction as proof that the type exists.
    QORModule outOfRange (1, 300, 0, 0, 1);
    EXPECT_TRUE (outOfRange.parameters.isEmpty());

    // Type 0 at location 2 is the morph module. It has four parameters, numbered 0 to 3, so "Morph
    // 4" is the last of them.
    QORModule morph (2, 0, 0, 0, 1);
    EXPECT_EQ (morph.name, "MORPH");
    ASSERT_EQ (morph.parameters.size(), 4);
    EXPECT_EQ (morph.parameters[3]->name, "Morph 4");
    EXPECT_EQ (morph.parameters[3]->maximum, 127);
}

TEST_F (PatchModel, NewPatchDefaults)
{
    QORPatch::Ptr p (new QORPatch());
    EXPECT_EQ (p->name, "NO NAME");
    EXPECT_EQ (p->requestedVoices, 1);
    // There is one note more than there are voices: one voice gives two entries here, and four
    // voices give five further down.
    EXPECT_EQ (p->currentNotes, (juce::Array<QORCurrentNote> { QORCurrentNote(), QORCurrentNote() }));
    EXPECT_EQ (p->separatorPosition, 600);
    EXPECT_EQ (p->octaveShift, 3);
    EXPECT_EQ (p->bendRange, 12);
    EXPECT_TRUE (std::all_of (p->cableVisible.begin(), p->cableVisible.end(), [] (bool b)
                              { return b; }));
    ASSERT_EQ (p->morphSection.modules.size(), 1);
    EXPECT_EQ (p->morphSection.morphModule, p->morphSection.modules[0]);
    EXPECT_EQ (p->morphSection.morphModule->index, 1);
    // A knob entry carries its own number even while it is free, so freedom has to be asked with
    // isFree(). A free controller entry differs: its controller reads -1.
    EXPECT_EQ (p->knobMap[22].knob, 22);
    EXPECT_TRUE (p->knobMap[5].isFree());
    EXPECT_EQ (p->midiControllerMap.byController[7].controller, -1);
    // Only 0, 1 and 2 name a section. Other numbers give null, so callers with an unchecked
    // location must test the result.
    EXPECT_EQ (p->getSection (3), nullptr);
    EXPECT_EQ (p->getSection (-1), nullptr);

    // Changing a note first makes the last check meaningful: setVoices must put entry 0 back to
    // its default and not merely lengthen the array.
    p->currentNotes.getReference (0).note = 12;
    p->setVoices (4);
    EXPECT_EQ (p->currentNoteCount, 5);
    EXPECT_EQ (p->currentNotes.size(), 5);
    EXPECT_EQ (p->currentNotes[0], QORCurrentNote());
}

TEST_F (PatchModel, AddModuleKeepsTheLedMeterAndCustomLists)
{
    QORPatch::Ptr p (new QORPatch());

    ASSERT_NE (p->addModule (1, testtypes::lights, 0, 0, 7), nullptr);
    // A key is location * 256 + index, so module 7 of the poly section is 256 + 7 = 263.
    EXPECT_EQ (p->ledModuleKeys, juce::Array<int> { 263 });

    // The modules arrive out of order and from both sections, so a list that merely appended its
    // keys would fail the next check.
    for (auto [location, index] : { std::pair { 0, 5 }, { 1, 9 }, { 0, 2 }, { 1, 3 } })
        p->addModule (location, testtypes::lights, 0, 0, index);

    // Poly keys come before common keys, and each group ascends: 259, 263, 265 are poly modules 3,
    // 7, 9, followed by common modules 2 and 5. Sorting by the plain key value would put 2 and 5
    // first.
    EXPECT_EQ (p->meterModuleKeys, (juce::Array<int> { 259, 263, 265, 2, 5 }));

    ASSERT_NE (p->addModule (0, testtypes::oscillator, 0, 0, 12), nullptr);
    // The entry holds location, index, number of values in use and the values. The array has room
    // for two, although the oscillator uses one.
    EXPECT_EQ (p->customValues, (juce::Array<QORCustomValues> { { 0, 12, 1, { 0, 0 } } }));

    // Refusals change nothing.
    const auto modulesBefore = p->commonSection.modules.size();
    // Each refused call breaks one rule. Indexes and types stop at 127, an index is unique within
    // its section, and neither the morph section nor the morph type can be used to add a module.
    EXPECT_EQ (p->addModule (0, testtypes::oscillator, 0, 0, 12), nullptr) << "index taken";
    EXPECT_EQ (p->addModule (2, testtypes::oscillator, 0, 0, 20), nullptr) << "morph area";
    EXPECT_EQ (p->addModule (0, 0, 0, 0, 20), nullptr) << "the morph type";
    EXPECT_EQ (p->addModule (0, 128, 0, 0, 20), nullptr) << "type out of range";
    EXPECT_EQ (p->addModule (0, testtypes::oscillator, 0, 0, 128), nullptr) << "index out of range";
    EXPECT_EQ (p->commonSection.modules.size(), modulesBefore);
    EXPECT_EQ (p->customValues.size(), 1);
    // The five lights modules added above are still the only entries, so no refused call left a
    // key behind.
    EXPECT_EQ (p->ledModuleKeys.size(), 5);
}

TEST_F (PatchModel, OnePerAreaFlags)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::keyboard, 0, 0, 1);
    EXPECT_TRUE (p->polySection.hasKeyboard);
    EXPECT_FALSE (p->commonSection.hasKeyboard);
    // The flag has to follow the module out again; if it stayed set, the section would claim a
    // keyboard it no longer holds.
    p->removeModule (1, 1);
    EXPECT_FALSE (p->polySection.hasKeyboard);
}

TEST_F (PatchModel, MorphMapHoldsTwentyFiveAssignments)
{
    QORPatch::Ptr p (new QORPatch());

    // One module more than the map has room for, so that each assignment can name a different
    // module and the last one meets a full map.
    for (int i = 1; i <= 26; ++i)
        p->addModule (1, testtypes::oscillator, 0, 0, i);

    // i % 4 spreads the assignments over the valid groups 0 to 3; module 1 gets group 1 and module
    // 4 gets group 0.
    for (int i = 1; i <= 25; ++i)
        EXPECT_TRUE (p->morphMap.addAssignment (1, i, 1, i % 4, -10, p->findParameter (1, i, 1)));

    auto* last = p->findParameter (1, 26, 1);
    // The full map must refuse before it touches the parameter. Otherwise the parameter would be
    // marked as assigned, with group 0, while no entry in the map names it.
    EXPECT_FALSE (p->morphMap.addAssignment (1, 26, 1, 0, 5, last));
    EXPECT_FALSE (last->morphAssigned);
    EXPECT_EQ (last->morphGroup, 4);

    auto* first = p->findParameter (1, 1, 1);
    EXPECT_EQ (first->morphRange, -10);
    // The parameter is passed along so that its marks can be reset together with the entry, back
    // to group 4.
    EXPECT_TRUE (p->morphMap.removeAssignment (1, 1, 1, first));
    EXPECT_FALSE (first->morphAssigned);
    EXPECT_EQ (first->morphGroup, 4);
    EXPECT_EQ (p->morphMap.assignments.size(), 24);
}

TEST_F (PatchModel, MidiControllersMoveBetweenParameters)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (0, testtypes::oscillator, 0, 0, 1);
    p->addModule (1, testtypes::oscillator, 0, 0, 1);

    auto* a = p->findParameter (0, 1, 0);
    auto* b = p->findParameter (0, 1, 1);

    EXPECT_TRUE (p->assignMidiController (0, 1, 0, 7));
    // A controller drives one parameter at a time. Giving 7 to parameter 1 takes it from parameter
    // 0, whose marks must be cleared in the same step.
    EXPECT_TRUE (p->assignMidiController (0, 1, 1, 7));
    EXPECT_FALSE (a->ctrlAssigned);
    EXPECT_EQ (a->ctrlNumber, -1);
    EXPECT_TRUE (b->ctrlAssigned);
    EXPECT_EQ (b->ctrlNumber, 7);
    // The list of assigned controllers is kept beside the table indexed by controller. A move must
    // replace the old row there, or controller 7 would appear twice.
    EXPECT_EQ (std::count_if (p->midiControllerMap.assigned.begin(), p->midiControllerMap.assigned.end(),
                              [] (auto& r)
                              { return r.controller == 7; }),
               1);

    p->removeMidiController (7);
    p->assignMidiController (0, 1, 0, 9);
    p->assignMidiController (1, 1, 0, 3);
    p->assignMidiController (0, 1, 1, 2);

    std::vector<std::pair<int, int>> order;
    for (auto& r : p->midiControllerMap.assigned)
        order.push_back ({ r.location, r.controller });

    // Rows are sorted by location, then by controller number. Controller 2 was assigned last and
    // sits on parameter 1, yet it precedes 9 on parameter 0, so neither the order of calls nor the
    // parameter number decides.
    EXPECT_EQ (order, (std::vector<std::pair<int, int>> { { 0, 2 }, { 0, 9 }, { 1, 3 } }));

    // Controller numbers run from 0 to 127; both neighbours of that range are refused.
    EXPECT_FALSE (p->assignMidiController (0, 1, 0, 128));
    EXPECT_FALSE (p->assignMidiController (0, 1, 0, -1));
}

TEST_F (PatchModel, KnobAssignmentsMoveAndFree)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::oscillator, 0, 0, 1);
    auto* coarse = p->findParameter (1, 1, 0);
    auto* fine = p->findParameter (1, 1, 1);

    // The first argument is the knob the parameter is moved from, with -1 for none; the last is
    // the knob it goes to. Location, module and parameter stand between them.
    EXPECT_TRUE (p->assignKnob (-1, 1, 1, 0, 4));
    EXPECT_EQ (coarse->knobIndex, 4);
    EXPECT_TRUE (p->assignKnob (4, 1, 1, 0, 18)); // move to the pedal
    EXPECT_TRUE (p->knobMap[4].isFree());
    EXPECT_EQ (coarse->knobIndex, 18);

    EXPECT_TRUE (p->assignKnob (-1, 1, 1, 1, 18)); // another parameter takes the pedal
    EXPECT_FALSE (coarse->knobAssigned);
    EXPECT_TRUE (fine->knobAssigned);

    // Knob 22 is the last one, so 23 is refused.
    EXPECT_FALSE (p->assignKnob (-1, 1, 1, 0, 23));
    EXPECT_TRUE (p->removeKnobAssignment (18));
    EXPECT_FALSE (fine->knobAssigned);
}

namespace
{
/** Every parameter's knob, controller and morph marks agree with the three maps. */
void expectMarksFollowMaps (const QORPatch& patch)
{
    // Locations 0 to 2 all exist in every patch, so getSection cannot return null here.
    for (int location : { 0, 1, 2 })
        for (auto* m : patch.getSection (location)->modules)
            for (auto* p : m->parameters)
            {
                SCOPED_TRACE ("parameter " + std::to_string (p->number) + " of module " + std::to_string (m->index));
                // Parameter numbers repeat from module to module and indexes from section to
                // section, so an entry matches only if location, module and number all agree.
                auto names = [&] (int l, int mi, int pn)
                { return l == location && mi == m->index && pn == p->number; };

                // Several knobs or controllers may hold the same parameter, so all holders are
                // collected before the marks are compared.
                juce::Array<int> knobs, controllers;

                for (auto& k : patch.knobMap)
                    if (! k.isFree() && names (k.location, k.moduleIndex, k.parameterNumber))
                        knobs.add (k.knob);

                for (auto& c : patch.midiControllerMap.byController)
                    if (c.parameterNumber != -1 && names (c.location, c.moduleIndex, c.parameterNumber))
                        controllers.add (c.controller);

                const QORMorphAssignment* morph = nullptr;

                // The first matching entry wins: with two morph assignments on one parameter, the
                // marks must show the earlier one in the list.
                for (auto& a : patch.morphMap.assignments)
                    if (names (a.location, a.moduleIndex, a.parameterNumber) && morph == nullptr)
                        morph = &a;

                EXPECT_EQ (p->knobAssigned, ! knobs.isEmpty());
                // The parameter stores one knob number only. With several holders any of them is
                // accepted here; with none it must be -1.
                EXPECT_TRUE (knobs.isEmpty() ? p->knobIndex == -1 : knobs.contains (p->knobIndex)) << p->knobIndex;
                EXPECT_EQ (p->ctrlAssigned, ! controllers.isEmpty());
                EXPECT_TRUE (controllers.isEmpty() ? p->ctrlNumber == -1 : controllers.contains (p->ctrlNumber)) << p->ctrlNumber;
                EXPECT_EQ (p->morphAssigned, morph != nullptr);
                EXPECT_EQ (p->morphGroup, morph != nullptr ? morph->morphGroup : 4);
                EXPECT_EQ (p->morphRange, morph != nullptr ? morph->range : 0);
            }
}

// Looks at both forms of the controller map, the table and the sorted list, since a refused call
// could leave a trace in just one of them.
bool mapsAreEmpty (const QORPatch& patch)
{
    for (auto& k : patch.knobMap)
        if (! k.isFree())
            return false;

    for (auto& c : patch.midiControllerMap.byController)
        if (c.parameterNumber != -1 || c.controller != -1)
            return false;

    return patch.midiControllerMap.assigned.isEmpty() && patch.morphMap.assignments.isEmpty();
}
} // namespace

TEST_F (PatchModel, AssignmentsRefuseWhatDoesNotExist)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::oscillator, 0, 0, 1); // parameters 0..2
    p->addModule (0, testtypes::keyboard, 0, 0, 2);   // no parameters

    struct Case
    {
        const char* what;
        int location, module, parameter;
    };

    for (auto& c : { Case { "a location that does not exist", 3, 1, 0 },
                     Case { "a negative location", -1, 1, 0 },
                     Case { "a module the area does not hold", 1, 99, 0 },
                     Case { "a module of the other area", 0, 1, 0 },
                     Case { "a parameter past the module's last", 1, 1, 3 },
                     Case { "parameter 200 of module 99", 1, 99, 200 },
                     Case { "a negative parameter", 1, 1, -1 },
                     Case { "a module without parameters", 0, 2, 0 },
                     Case { "a morph module parameter past its last", 2, 1, 99 } })
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (p->assignKnob (-1, c.location, c.module, c.parameter, 3));
        EXPECT_FALSE (p->assignMidiController (c.location, c.module, c.parameter, 7));
        EXPECT_FALSE (p->addMorphAssignment (c.location, c.module, c.parameter, 0, 10));
        // The maps can also be called directly, without the patch looking up the parameter first.
        // A null parameter must then be refused, because no marks could be set to match the entry.
        EXPECT_FALSE (p->morphMap.addAssignment (c.location, c.module, c.parameter, 0, 10, nullptr));
        EXPECT_FALSE (p->midiControllerMap.setAssignment (c.location, c.module, c.parameter, nullptr, 7));
        // Checked inside the loop, so that a stray entry is reported under the case that caused
        // it.
        EXPECT_TRUE (mapsAreEmpty (*p));
    }

    // A parameter of another number than the one named is not taken for it.
    EXPECT_FALSE (p->morphMap.addAssignment (1, 1, 2, 0, 10, p->findParameter (1, 1, 0)));
    EXPECT_FALSE (p->midiControllerMap.setAssignment (1, 1, 2, p->findParameter (1, 1, 0), 7));

    // A refused move leaves the knob the parameter had.
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 0, 4));
    // Knob 4 may be released only once the new target is known to exist. Releasing it first would
    // leave the parameter without a knob after the refusal.
    EXPECT_FALSE (p->assignKnob (4, 1, 99, 0, 5));
    EXPECT_EQ (p->knobMap[4].parameterNumber, 0);
    EXPECT_TRUE (p->knobMap[5].isFree());

    // The morph knobs exist in every patch.
    EXPECT_TRUE (p->assignKnob (-1, 2, 1, 2, 6));
    expectMarksFollowMaps (*p);
}

TEST_F (PatchModel, MarksFollowTheMapsWhenTwoHoldOneParameter)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::oscillator, 0, 0, 1);
    auto* coarse = p->findParameter (1, 1, 0);
    auto* fine = p->findParameter (1, 1, 1);

    // Knobs 3 and 5 on one parameter; the one released last takes the marks along.
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 0, 3));
    // The second knob is added and does not replace the first, because -1 names no knob to move
    // from. The mark shows the newest holder, 5.
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 0, 5));
    EXPECT_EQ (coarse->knobIndex, 5);
    EXPECT_TRUE (p->removeKnobAssignment (3));
    EXPECT_EQ (coarse->knobIndex, 5) << "knob 5 still holds it";
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 0, 3));
    // The mark may name the knob being released, so another holder has to be looked up. Knob 3
    // still holds the parameter, and clearing the marks outright would contradict the map.
    EXPECT_TRUE (p->removeKnobAssignment (5));
    EXPECT_TRUE (coarse->knobAssigned) << "knob 3 still holds it";
    EXPECT_EQ (coarse->knobIndex, 3);
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 0, 5));
    ASSERT_TRUE (p->assignKnob (-1, 1, 1, 1, 5)); // another parameter takes knob 5
    EXPECT_EQ (coarse->knobIndex, 3);
    EXPECT_EQ (fine->knobIndex, 5);
    expectMarksFollowMaps (*p);

    // Controllers 7 and 9 on one parameter.
    ASSERT_TRUE (p->assignMidiController (1, 1, 0, 7));
    ASSERT_TRUE (p->assignMidiController (1, 1, 0, 9));
    EXPECT_EQ (coarse->ctrlNumber, 9);
    EXPECT_TRUE (p->removeMidiController (9));
    EXPECT_TRUE (coarse->ctrlAssigned);
    EXPECT_EQ (coarse->ctrlNumber, 7);
    ASSERT_TRUE (p->assignMidiController (1, 1, 0, 9));
    ASSERT_TRUE (p->assignMidiController (1, 1, 1, 9)); // another parameter takes controller 9
    EXPECT_EQ (coarse->ctrlNumber, 7);
    expectMarksFollowMaps (*p);

    // Two morph assignments of one parameter.
    ASSERT_TRUE (p->addMorphAssignment (1, 1, 0, 1, 10));
    ASSERT_TRUE (p->addMorphAssignment (1, 1, 0, 2, -20));
    // Removes one assignment per call, the earlier one: group 1 with range 10 goes, and the marks
    // change to group 2 with range -20.
    EXPECT_TRUE (p->removeMorphAssignment (1, 1, 0));
    EXPECT_TRUE (coarse->morphAssigned);
    EXPECT_EQ (coarse->morphGroup, 2);
    EXPECT_EQ (coarse->morphRange, -20);
    expectMarksFollowMaps (*p);

    EXPECT_TRUE (p->removeMorphAssignment (1, 1, 0));
    EXPECT_TRUE (p->removeKnobAssignment (3));
    EXPECT_TRUE (p->removeMidiController (7));
    EXPECT_FALSE (coarse->knobAssigned || coarse->ctrlAssigned || coarse->morphAssigned);
    // The second parameter still has knob 5 and controller 9 here, so this also checks that
    // releasing the first one's holders left the other's marks alone.
    expectMarksFollowMaps (*p);
}

TEST_F (PatchModel, RemovingAModuleDropsItsAssignmentsAndEntries)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (1, testtypes::oscillator, 0, 0, 1);
    p->addModule (1, testtypes::lights, 0, 0, 2);
    // One assignment of each kind, each on a different parameter of module 1, so each map must be
    // cleared on its own account.
    p->assignKnob (-1, 1, 1, 0, 0);
    p->assignMidiController (1, 1, 1, 20);
    p->morphMap.addAssignment (1, 1, 2, 0, 30, p->findParameter (1, 1, 2));

    p->removeModule (1, 1);
    p->removeModule (1, 2);

    EXPECT_TRUE (p->knobMap[0].isFree());
    EXPECT_EQ (p->midiControllerMap.byController[20].controller, -1);
    EXPECT_TRUE (p->midiControllerMap.assigned.isEmpty());
    EXPECT_TRUE (p->morphMap.assignments.isEmpty());
    EXPECT_TRUE (p->customValues.isEmpty());
    EXPECT_TRUE (p->ledModuleKeys.isEmpty());
    EXPECT_TRUE (p->meterModuleKeys.isEmpty());
    // An empty result means that nothing was removed, which the section's size confirms.
    EXPECT_TRUE (p->removeModule (2, 1).empty()) << "the morph module stays";
    EXPECT_EQ (p->morphSection.modules.size(), 1);
}

TEST_F (PatchModel, CustomValuesAndNames)
{
    QORPatch::Ptr p (new QORPatch());
    p->addModule (0, testtypes::oscillator, 0, 0, 3);

    // The values are kept twice, in the module and in the patch's list. One call must change both,
    // as the next two checks show.
    EXPECT_TRUE (p->setCustomValues (0, 3, 1, { 1, 0 }));
    EXPECT_EQ (p->findModule (0, 3)->customValues[0], 1);
    EXPECT_EQ (p->customValues[0].values[0], 1);
    EXPECT_FALSE (p->setCustomValues (0, 4, 1, { 1, 0 }));
    // The count must fit the module: the oscillator has one custom value, so 3 is refused.
    EXPECT_FALSE (p->setCustomValues (0, 3, 3, { 1, 0 }));

    p->setModuleName (0, 3, "Bass");
    // Naming a module that does not exist is quietly ignored.
    p->setModuleName (0, 9, "nothing");
    EXPECT_EQ (p->findModule (0, 3)->name, "Bass");
    // Indexes start at 1. With only 3 taken, the lowest free one is returned and not the one after
    // the highest.
    EXPECT_EQ (p->commonSection.findFreeIndex(), 1);
}

//==============================================================================
namespace
{
struct RecordingListener : QORSynth::Listener
{
    void synthChanged (QORSynth*) override { ++synthCalls; }
    void slotPatchChanged (QORSlot* s) override
    {
        slots.add (s->index);

        // Leaving from inside the callback changes the synth's listener list while it is being
        // worked through.
        if (removeSelfFrom != nullptr)
            removeSelfFrom->removeListener (this);
    }

    int synthCalls = 0;
    juce::Array<int> slots;
    // Not owned; it must point to a living synth for as long as the listener is registered. Null
    // means that the listener stays.
    QORSynth* removeSelfFrom = nullptr;
};
} // namespace

TEST_F (PatchModel, FreshSynth)
{
    QORSynth::Ptr s (new QORSynth());
    EXPECT_EQ (s->model, 3);
    EXPECT_TRUE (s->name.isEmpty());
    EXPECT_EQ (s->selectedSlot, 0);
    EXPECT_EQ (s->memoryFree, 896);
    EXPECT_EQ (s->memoryCapacity, 896);

    for (auto& slot : s->slots)
    {
        // No slot is flagged although selectedSlot is 0, so the number and the flags must not be
        // taken for one another.
        EXPECT_FALSE (slot->selected);
        EXPECT_NE (slot->patch, nullptr);
    }

    for (auto& bank : s->patchLists)
        for (auto& e : bank.entries)
            EXPECT_EQ (e.name, "< Unused >");

    EXPECT_EQ (s->getPatchListEntry (9, 0), nullptr);
    EXPECT_EQ (s->getPatchListEntry (0, 99), nullptr);
    // Bank 8 and position 98 are the last valid pair, both counted from zero.
    EXPECT_NE (s->getPatchListEntry (8, 98), nullptr);
}

TEST_F (PatchModel, ListenersAreCalledLastFirstAndMayLeave)
{
    QORSynth::Ptr s (new QORSynth());
    RecordingListener first, second, third;

    s->addListener (&first);
    // Adding a listener again or adding null changes nothing, which leaves three. A double entry
    // would bring that listener two calls for one change.
    s->addListener (&first);
    s->addListener (nullptr);
    s->addListener (&second);
    s->addListener (&third);
    EXPECT_EQ (s->listeners.size(), 3);

    third.removeSelfFrom = s.get();
    // A bare pointer keeps nothing alive, so it is only compared later and never followed.
    auto* oldPatch = s->slots[2]->patch.get();
    s->newPatchInSlot (2, 77);

    EXPECT_EQ (third.slots, juce::Array<int> { 2 });
    EXPECT_EQ (second.slots, juce::Array<int> { 2 });
    EXPECT_EQ (first.slots, juce::Array<int> { 2 });
    EXPECT_EQ (s->listeners.size(), 2);
    EXPECT_NE (s->slots[2]->patch.get(), oldPatch);
    EXPECT_EQ (s->slots[2]->patchId, 77);

    // A slot number outside 0 to 3 must neither call a listener nor put the id 5 into another
    // slot.
    for (int bad : { 4, -2 })
        s->newPatchInSlot (bad, 5);

    EXPECT_EQ (first.slots.size(), 1);

    for (auto& slot : s->slots)
        EXPECT_NE (slot->patchId, 5);

    // The synth holds bare pointers to listeners that live on this stack and are destroyed before
    // it, so they are taken out first.
    s->removeListener (&first);
    s->removeListener (&second);
}

TEST_F (PatchModel, ReplacedPatchStaysValidWhileHeld)
{
    // One thread keeps reading whatever patch it last took from slot A while
    // another keeps replacing it: the sanitizers would report any read of a
    // freed patch.
    QORSynth::Ptr synth (new QORSynth());
    // Guards only the slot's pointer, while it is copied or replaced. The patch itself is read
    // without the lock and lives on through the reader's own reference.
    std::mutex modelLock;
    std::atomic<bool> done { false };

    std::thread reader ([&]
                        {
        while (! done)
        {
            // Declared inside the loop, so each pass lets go of its patch. If the slot has moved
            // on by then, this may be the last reference and the patch ends on the reader's
            // thread.
            QORPatch::Ptr held;
            {
                std::lock_guard<std::mutex> l (modelLock);
                held = synth->slots[0]->patch;
            }

            for (int i = 0; i < 50; ++i)
                EXPECT_EQ (held->morphSection.morphModule->name, "MORPH");
        } });

    for (int i = 0; i < 2000; ++i)
    {
        // Taken anew for each replacement, so the reader can get in between two of them.
        std::lock_guard<std::mutex> l (modelLock);
        synth->newPatchInSlot (0, i);
    }

    // Must come before join(), since the reader leaves its loop only when it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ (synth->slots[0]->patchId, 1999);
}
