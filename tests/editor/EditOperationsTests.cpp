/*
 * Checks edits by their effect on two things at once: the patches and synth settings in memory,
 * and the number of messages waiting in the sender's queue. Every test gets a fresh fixture, which
 * loads a real patch into slot 0 and picks a module with parameters and one with custom values for
 * the edits to aim at. A typical test records the queue length, calls the editor, then looks at
 * the model under the editor's lock. Baselines are taken after the preparing edits, since loads
 * and added modules queue messages of their own. Calls that give way to another patch or model are
 * tested with objects the slot or editor does not hold.
 */
#include "EditTestFixture.h"

#include "model/QORModuleTable.h"
#include "model/QORPatchFile.h"

#include <thread>

/*  The edit operations on an editor whose link never starts: what they change
    in the model, what they queue, what they refuse, and when the delegate is
    told. What reaches the instrument is the end-to-end tests' part.
*/
using namespace edittest;

namespace
{
/** Records the delegate's calls and whether the editor's lock was free during each. */
struct LockCheckingDelegate final : QOREditor::Delegate
{
    explicit LockCheckingDelegate (QOREditor& e) : editor (e) {}

    // The lock is tried from a second thread because a juce::CriticalSection is re-entrant: tried
    // on the calling thread, it would be entered even while that thread held it, and the check
    // would pass for a delegate called under the lock.
    void knobValueChanged (int slot, int knob, int value) override
    {
        bool lockFree = false;
        std::thread other ([&]
                           {
                               lockFree = editor.lock.tryEnter();

                               if (lockFree)
                                   editor.lock.exit(); });
        // The join comes before the read of lockFree, which the other thread writes through a
        // reference to this stack frame. Without it the value could be read too early and the
        // thread would outlive the variable.
        other.join();
        calls.push_back ({ slot, knob, value });
        lockWasFree.push_back (lockFree);
    }

    // Held by reference, so the editor must outlive this object. The editor in turn points back at
    // it while it is the delegate, and the test clears that pointer before the object goes.
    QOREditor& editor;
    std::vector<editortest::RecordingDelegate::Call> calls;
    // Runs parallel to calls: entry i says whether the lock was free during call i.
    std::vector<bool> lockWasFree;
};

class EditOperations : public editortest::UnlinkedEditor
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can take slot
    // 0's patch as loaded.
    void SetUp() override
    {
        ASSERT_FALSE (realPatchFiles().isEmpty());
        auto read = readPatchFile (realPatchFiles()[7]);
        ASSERT_TRUE (read.wasOk());
        ASSERT_TRUE (editor.loadPatch (0, read.patch).wasOk());
        // Attached after the load, so what the load logs is not among the lines the tests count.
        editor.setLog (log.sink());

        // Held to the end of the set-up, because the loops below walk the model's own module
        // lists.
        const juce::ScopedLock sl (editor.lock);

        // A module with two parameters or more, and one with custom values.
        for (auto location : { 1, 0 })
            for (auto* m : patch (0).getSection (location)->modules)
            {
                // The test for a negative index keeps the first match, and location 1 (the poly
                // area) is searched before location 0. If the poly area's modules have 1, 3 and 2
                // parameters, the second is taken and the common area adds nothing.
                if (module < 0 && m->parameters.size() >= 2)
                {
                    moduleLocation = location;
                    module = m->index;
                }

                // Chosen independently of the module above: it may be the same one or sit in the
                // other area, which is why it has a location of its own.
                if (customModule < 0 && m->customValueCount > 0)
                {
                    customLocation = location;
                    customModule = m->index;
                }
            }
    }

    // Gives the slot's patch as file text, so comparing two results compares everything the text
    // format holds in one step. It takes the lock itself and returns a copy, which stays valid
    // after later edits.
    juce::String text (int slot = 0)
    {
        const juce::ScopedLock sl (editor.lock);
        return writePatchText (patch (slot));
    }

    // With no link running to take messages out, the difference between two readings is the number
    // of messages the edits in between added.
    int queued() { return editor.protocol->getSender().getNumQueued(); }

    // Looks the parameter up anew on each call, in the patch slot 0 holds at that moment. The
    // result is dereferenced unchecked, so the module must have been found and the number must
    // exist; the tests ask for 0 and 1, as the set-up wants at least two parameters. Don't keep
    // the reference across a load into slot 0.
    QORParameter& parameter (int number)
    {
        return *patch (0).findParameter (moduleLocation, module, number);
    }

    editortest::LogLines log;
    // An index of -1 means no such module was found. Tests that need one assert on it first.
    int moduleLocation = 1, module = -1;
    int customLocation = 1, customModule = -1;
};

TEST_F (EditOperations, AddedModuleTakesTheLowestFreeIndex)
{
    const auto type = 11; // any defined type without a one-per-area rule
    ASSERT_TRUE (moduleDefinitions.isDefined (type));

    ASSERT_TRUE (editor.loadPatch (1, new QORPatch()).wasOk());

    {
        const juce::ScopedLock sl (editor.lock);

        // Put straight into the model, past the editor, to leave a gap at index 3.
        for (auto index : { 1, 2, 4 })
            ASSERT_NE (patch (1).addModule (1, type, 0, index, index), nullptr);
    }

    // Read after the load above, whose upload is in the queue already.
    const auto before = queued();
    // Indexes 1, 2 and 4 are taken, so the gap at 3 is filled first. The common area counts for
    // itself and starts at 1. Back in the poly area 1 to 4 are now used, which gives 5. Each of
    // the three additions queues one message.
    EXPECT_EQ (editor.addModule (1, 0, 1, type, 1, 0), 3);
    EXPECT_EQ (editor.addModule (1, 0, 0, type, 1, 0), 1);
    EXPECT_EQ (editor.addModule (1, 0, 1, type, 1, 3), 5);
    EXPECT_EQ (queued(), before + 3);

    const juce::ScopedLock sl (editor.lock);
    auto* added = patch (1).findModule (1, 3);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->type, type);
    EXPECT_EQ (added->column, 1);
    EXPECT_EQ (added->name, moduleDefinitions[type].shortName);
}

TEST_F (EditOperations, RefusedEditsChangeNothingAndSendNothing)
{
    ASSERT_GE (module, 0);
    ASSERT_GE (customModule, 0);

    // A keyboard module in the common area, so a second one is refused.
    ASSERT_GT (editor.addModule (0, 0, 0, 1, 5, 0), 0);

    // Belongs to no patch: its connector is a real object, yet one that slot 0 does not know.
    QORModule stranger (1, 11, 0, 0, 99);
    // Read from the model so that the case above the range asks for exactly one more than this
    // parameter allows, whatever module was picked.
    const auto max = parameter (0).maximum;
    const int l = moduleLocation, m = module;

    struct Refusal
    {
        const char* name;
        // Gives true when the edit was accepted. Calls that return an index are compared with 0,
        // so that their -1 counts as a refusal.
        std::function<bool()> edit;
    };

    // The cases run in order on the same patch; as a refused edit changes nothing, each starts
    // from the state the one before it found. Several arguments lie just outside a range: slots
    // run from 0 to 3, so 4 and -1 are tried, and morph groups run from 0 to 3, so 4 is.
    const Refusal refusals[] = {
        { "slot 4", [&]
          { return editor.setParameterValue (4, 0, l, m, 0, 1); } },
        { "slot -1", [&]
          { return editor.addModule (-1, 0, 1, 11, 0, 0) > 0; } },
        { "location 3", [&]
          { return editor.setParameterValue (0, 0, 3, m, 0, 1); } },
        { "missing module", [&]
          { return editor.moveModule (0, 0, l, 120, 1, 1); } },
        { "missing parameter", [&]
          { return editor.setParameterValue (0, 0, l, m, 36, 0); } },
        { "value above the range", [&]
          { return editor.setParameterValue (0, 0, l, m, 0, max + 1); } },
        { "negative value", [&]
          { return editor.setParameterValue (0, 0, l, m, 0, -1); } },
        { "module in the morph area", [&]
          { return editor.addModule (0, 0, 2, 11, 0, 0) > 0; } },
        { "morph module deleted", [&]
          { return editor.deleteModule (0, 0, 2, 1); } },
        { "type 0", [&]
          { return editor.addModule (0, 0, 1, 0, 0, 0) > 0; } },
        { "undefined type", [&]
          { return editor.addModule (0, 0, 1, QORModuleDefinitionTable::unassignedType, 0, 0) > 0; } },
        { "type 128", [&]
          { return editor.addModule (0, 0, 1, 128, 0, 0) > 0; } },
        { "second keyboard", [&]
          { return editor.addModule (0, 0, 0, 1, 6, 0) > 0; } },
        { "poly area input in the poly area", [&]
          { return editor.addModule (0, 0, 1, 127, 6, 0) > 0; } },
        { "column 128", [&]
          { return editor.addModule (0, 0, 1, 11, 128, 0) > 0; } },
        { "negative row", [&]
          { return editor.moveModule (0, 0, l, m, 0, -1); } },
        { "empty module name", [&]
          { return editor.renameModule (0, 0, l, m, ""); } },
        { "missing connector", [&]
          { return editor.connectCable (0, 0, l, m, 9, 1, m, 0, 0); } },
        { "cable to itself", [&]
          { return editor.connectCable (0, 0, l, m, 0, 0, m, 0, 0); } },
        { "colour 7", [&]
          { return editor.setCableColour (0, 0, l, m, 0, 0, 7); } },
        { "connector of another patch", [&]
          { return editor.disconnectConnector (0, 0, 1, stranger.connectors[0]); } },
        { "three custom values", [&]
          { return editor.setCustomValues (0, 0, { customLocation, customModule, 3, { { 0, 0 } } }); } },
        { "custom value 256", [&]
          { return editor.setCustomValues (0, 0, { customLocation, customModule, 1, { { 256, 0 } } }); } },
        { "morph group 4", [&]
          { return editor.addMorphAssignment (0, 0, l, 4, m, 0); } },
        { "morph of a morph knob", [&]
          { return editor.addMorphAssignment (0, 0, 2, 0, 1, 0); } },
        { "morph range 128", [&]
          { return editor.setMorphRange (0, 0, l, m, 0, 128); } },
        { "knob 23", [&]
          { return editor.assignKnob (0, 0, l, m, 0, 23); } },
        { "free knob released", [&]
          { return editor.removeKnobAssignment (0, 0, 17); } },
        { "controller 32", [&]
          { return editor.assignMidiController (0, 0, l, m, 0, 32); } },
        { "controller 121", [&]
          { return editor.assignMidiController (0, 0, l, m, 0, 121); } },
        { "free controller released", [&]
          { return editor.removeMidiController (0, 0, 100); } },
        { "keyboard of morph group 4", [&]
          { return editor.setKeyboardAssignment (0, 0, 4, 1); } },
        { "keyboard kind 3", [&]
          { return editor.setKeyboardAssignment (0, 0, 0, 3); } },
        { "store in bank 9", [&]
          { return editor.storePatchInMemory (0, 9, 0); } },
        { "store a patch the slot does not hold", [&]
          { return editor.storePatchInMemory (0, new QORPatch(), 3, 0); } },
        { "store a null patch", [&]
          { return editor.storePatchInMemory (0, nullptr, 3, 0); } },
        { "store slot A's patch from slot B", [&]
          { return editor.storePatchInMemory (1, editor.getSlotPatch (0), 3, 0); } },
        { "delete position 99", [&]
          { return editor.deletePatchFromMemory (0, 99); } },
        { "load from bank -1", [&]
          { return editor.loadPatchFromMemory (0, -1, 0); } },
        { "load a null patch", [&]
          { return editor.loadPatch (0, nullptr).wasOk(); } },
        { "load into slot 4", [&]
          { return editor.loadPatch (4, new QORPatch()).wasOk(); } },
    };

    for (auto& r : refusals)
    {
        SCOPED_TRACE (r.name);

        // Knob 17 may hold a real assignment; release it before the state is taken.
        if (juce::String (r.name) == "free knob released")
            editor.removeKnobAssignment (0, 0, 17);

        // These three readings follow the release above on purpose. It may change the patch and
        // queue a message when knob 17 was assigned, or log a refusal of its own when it was free;
        // neither may count towards the case.
        const auto before = text();
        const auto queuedBefore = queued();
        const auto logBefore = log.count ("edit refused");

        EXPECT_FALSE (r.edit());
        EXPECT_EQ (text(), before);
        EXPECT_EQ (queued(), queuedBefore);
        // Exactly one line more: a silent refusal fails here, and so does one that is logged
        // twice.
        EXPECT_EQ (log.count ("edit refused"), logBefore + 1);
    }
}

TEST_F (EditOperations, UnreadableFileLeavesTheSlotAsItWas)
{
    const auto scratch = juce::File::createTempFile ("pch");
    ASSERT_TRUE (scratch.replaceWithText ("this is no patch\n"));

    // Holding a reference keeps the old patch alive, so no new patch can get its address and pass
    // the pointer comparison below by chance.
    QORPatch::Ptr before;

    {
        const juce::ScopedLock sl (editor.lock);
        before = editor.synth->getSlot (0)->patch;
    }

    const auto queuedBefore = queued();

    // Two ways to fail: a file that exists but cannot be parsed, and one that is not there to be
    // opened.
    for (auto path : { scratch.getFullPathName(), scratch.getSiblingFile ("missing.pch").getFullPathName() })
    {
        SCOPED_TRACE (path.toStdString());
        const auto result = editor.loadPatchFile (0, path);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());

        const juce::ScopedLock sl (editor.lock);
        // Compares the object, not its contents: even an equal copy put into the slot would fail.
        EXPECT_EQ (editor.synth->getSlot (0)->patch, before);
    }

    EXPECT_EQ (queued(), queuedBefore);
    scratch.deleteFile();
}

TEST_F (EditOperations, LoadedFileReplacesThePatchAndQueuesItsUpload)
{
    QORPatch::Ptr old;

    {
        const juce::ScopedLock sl (editor.lock);
        old = editor.synth->getSlot (1)->patch;
        // Any id other than 0 will do; it makes the reset to 0 checked below visible.
        editor.synth->getSlot (1)->patchId = 9;
    }

    const auto queuedBefore = queued();
    ASSERT_TRUE (editor.loadPatchFile (1, realPatchFiles()[20].getFullPathName()).wasOk());

    const juce::ScopedLock sl (editor.lock);
    auto* slot = editor.synth->getSlot (1);
    EXPECT_NE (slot->patch, old);
    EXPECT_EQ (slot->patchId, 0);
    // The file is read a second time and both patches are compared as text, since the slot's patch
    // is a different object from the one read here.
    EXPECT_EQ (writePatchText (*slot->patch), writePatchText (*readPatchFile (realPatchFiles()[20]).patch));

    // The packets, then the parse-finished and selected-parameter requests.
    EXPECT_GE (queued(), queuedBefore + 3);
    // The single reference is the local pointer's own; a count of 2 would mean something in the
    // editor still held the replaced patch.
    EXPECT_EQ (old->getReferenceCount(), 1); // the old patch lives on while someone holds it
}

TEST_F (EditOperations, ParameterValuesTellTheDelegateOfFrontPanelKnobsOnly)
{
    ASSERT_GE (module, 0);
    LockCheckingDelegate knobs (editor);
    editor.delegate = &knobs;

    {
        // The lock is released at the end of this block, before the edits. Were it still held
        // during them, the delegate's other thread could not enter it and the check would fail
        // without the editor being at fault.
        const juce::ScopedLock sl (editor.lock);

        // The real patch may have knobs of its own assigned; with them gone, just the two
        // assignments below can lead to a call.
        for (int k = 0; k < QORKnobAssignment::count; ++k)
            patch (0).removeKnobAssignment (k);

        patch (0).assignKnob (-1, moduleLocation, module, 0, 0);
        patch (0).assignKnob (-1, moduleLocation, module, 1, 18);
    }

    // Gives a value sure to differ from the present one if the range has more than one value: the
    // maximum, or the minimum when the parameter is at its maximum already. In a range of 0 to
    // 127, a value of 64 gives 127 and 127 gives 0.
    auto other = [&] (int number)
    {
        const juce::ScopedLock sl (editor.lock);
        auto& p = parameter (number);
        return p.value != p.maximum ? p.maximum : p.minimum;
    };

    // Kept in a variable because the second edit must repeat the same value; asking again after
    // the first edit would give a different one.
    const auto v0 = other (0);
    EXPECT_TRUE (editor.setParameterValue (0, 0, moduleLocation, module, 0, v0));
    EXPECT_TRUE (editor.setParameterValue (0, 0, moduleLocation, module, 0, v0));        // unchanged: nobody is told
    EXPECT_TRUE (editor.setParameterValue (0, 0, moduleLocation, module, 1, other (1))); // the pedal: not passed on

    // Three accepted edits, one call. This is an ASSERT because the lines below read the first
    // entry.
    ASSERT_EQ (knobs.calls.size(), 1u);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces for
    // separators of macro arguments.
    EXPECT_TRUE ((knobs.calls[0] == editortest::RecordingDelegate::Call { 0, 0, v0 }));
    EXPECT_TRUE (knobs.lockWasFree[0]);

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (parameter (0).value, v0);
    // The delegate is a local of this test and the editor outlives it, so the pointer is cleared
    // while the object still exists.
    editor.delegate = nullptr;
}

TEST_F (EditOperations, AssignmentsFollowTheMenuRules)
{
    ASSERT_GE (module, 0);
    const int l = moduleLocation, m = module;

    {
        const juce::ScopedLock sl (editor.lock);

        for (int k = 0; k < QORKnobAssignment::count; ++k)
            patch (0).removeKnobAssignment (k);

        // An empty controller map is what lets the size checked at the end be exactly 1.
        for (int c = 0; c < QORMidiControllerMap::numControllers; ++c)
            patch (0).removeMidiController (c);

        patch (0).morphMap.removeAssignment (l, m, 0, &parameter (0));
        patch (0).morphMap.removeAssignment (l, m, 1, &parameter (1));
    }

    // A knob another parameter holds is taken from it.
    EXPECT_TRUE (editor.assignKnob (0, 0, l, m, 0, 2));
    // Knob 2 was parameter 0's until here. Afterwards parameter 0 has index -1, and the knob's
    // entry names parameter 1.
    EXPECT_TRUE (editor.assignKnob (0, 0, l, m, 1, 2));
    // A controller moved from one parameter to another, then the parameter to another controller.
    EXPECT_TRUE (editor.assignMidiController (0, 0, l, m, 0, 0));
    // Controller 0 passes from parameter 0 to parameter 1, and the next line moves parameter 1 on
    // to controller 5. Controller 0 ends up free, parameter 0 has none, and one assignment is
    // left.
    EXPECT_TRUE (editor.assignMidiController (0, 0, l, m, 1, 0));
    EXPECT_TRUE (editor.assignMidiController (0, 0, l, m, 1, 5));
    // A group chosen again keeps the range.
    EXPECT_TRUE (editor.addMorphAssignment (0, 0, l, 1, m, 0));
    // Set while the parameter is in group 1; the move to group 3 must carry the -20 along, not
    // start from a fresh range.
    EXPECT_TRUE (editor.setMorphRange (0, 0, l, m, 0, -20));
    EXPECT_TRUE (editor.addMorphAssignment (0, 0, l, 3, m, 0));

    const juce::ScopedLock sl (editor.lock);
    auto& p = patch (0);
    EXPECT_FALSE (parameter (0).knobAssigned);
    EXPECT_EQ (parameter (0).knobIndex, -1);
    EXPECT_EQ (parameter (1).knobIndex, 2);
    // An assignment is recorded twice, in the parameter and in the patch's map. Both are checked
    // here, as they are for controllers and morphs below, because an edit that updated one side
    // alone would leave them disagreeing.
    EXPECT_EQ (p.knobMap[2].parameterNumber, 1);

    EXPECT_EQ (parameter (0).ctrlNumber, -1);
    EXPECT_EQ (parameter (1).ctrlNumber, 5);
    EXPECT_EQ (p.midiControllerMap.byController[0].parameterNumber, -1);
    EXPECT_EQ (p.midiControllerMap.assigned.size(), 1);

    EXPECT_EQ (parameter (0).morphGroup, 3);
    EXPECT_EQ (parameter (0).morphRange, -20);
    ASSERT_NE (p.morphMap.findAssignment (l, m, 0), nullptr);
    EXPECT_EQ (p.morphMap.findAssignment (l, m, 0)->range, -20);
}

TEST_F (EditOperations, MorphMapHoldsTwentyFiveAssignments)
{
    ASSERT_TRUE (editor.loadPatch (1, new QORPatch()).wasOk());
    int added = 0;

    for (int i = 0; i < QORMorphMap::maxAssignments; ++i)
    {
        // Each assignment gets a new module in a row of its own, so no parameter is assigned
        // twice.
        const auto index = editor.addModule (1, 0, 1, 11 + 1, 0, i); // type 12 has parameters
        ASSERT_GT (index, 0);
        // The groups take turns, so the limit is shown to count across them: 25 assignments put 7
        // in group 0 and 6 in each of the others.
        added += editor.addMorphAssignment (1, 0, 1, i % 4, index, 0) ? 1 : 0;
    }

    EXPECT_EQ (added, QORMorphMap::maxAssignments);
    // A further new module, whose parameter has no assignment yet: the refusal then comes from the
    // full map and not from this parameter.
    const auto last = editor.addModule (1, 0, 1, 12, 1, 0);
    // Read after the module was added, as that edit queues a message.
    const auto queuedBefore = queued();
    EXPECT_FALSE (editor.addMorphAssignment (1, 0, 1, 0, last, 0));
    EXPECT_EQ (queued(), queuedBefore);
}
TEST_F (EditOperations, CablesAtAConnectorAreRemovedByItsObjectAndNoneSendNothing)
{
    // Both point into the modules of slot 0's patch, so they stay usable as long as the slot keeps
    // that patch; removing cables leaves the modules in place.
    const QORConnector* withCables = nullptr;
    const QORConnector* withoutCables = nullptr;
    int location = 1;

    {
        const juce::ScopedLock sl (editor.lock);

        for (auto loc : { 1, 0 })
            for (auto* m : patch (0).getSection (loc)->modules)
                for (auto* c : m->connectors)
                {
                    // A connector without a cable is part of no net, and the lookup then gives
                    // null.
                    const bool cabled = patch (0).getSection (loc)->connections.findNet (c) != nullptr;

                    if (withCables == nullptr && cabled && loc == 1)
                        withCables = c;

                    if (withoutCables == nullptr && ! cabled && loc == 1)
                        withoutCables = c;
                }
    }

    ASSERT_NE (withCables, nullptr);
    ASSERT_NE (withoutCables, nullptr);

    const auto before = text();
    const auto queuedBefore = queued();
    // Nothing to remove counts as success, unlike the refused edits: the call returns true, yet
    // neither the patch nor the queue changes.
    EXPECT_TRUE (editor.disconnectConnector (0, 0, location, withoutCables));
    EXPECT_EQ (text(), before);
    EXPECT_EQ (queued(), queuedBefore);

    EXPECT_TRUE (editor.disconnectConnector (0, 0, location, withCables));
    // The test does not fix how many cables the connector found has, so it asks for growth and no
    // exact number.
    EXPECT_GT (queued(), queuedBefore);

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (patch (0).polySection.connections.findNet (withCables), nullptr);
}

//==============================================================================
// The writes that send nothing (or only a header) still go through the core:
// each moves the model revision, by which the views skip a refresh.

TEST_F (EditOperations, NotesAndAnUnsentNameStayWithThePatchTheyWereMadeForAndMoveTheRevision)
{
    const auto typedInto = editor.getSlotPatch (0);
    const auto queuedBefore = queued();
    auto revision = editor.modelRevision.load();

    editor.setPatchNotes (typedInto, "typed notes");
    EXPECT_GT (editor.modelRevision.load(), revision);
    // Taken again so that the rename has to move the revision by itself; measured from the first
    // reading, the notes' step would hide a rename that left it alone.
    revision = editor.modelRevision.load();

    editor.renamePatchUnsent (typedInto, "Saved As");
    EXPECT_GT (editor.modelRevision.load(), revision);
    EXPECT_EQ (queued(), queuedBefore);

    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (patch (0).notes, "typed notes");
        EXPECT_EQ (patch (0).name, "Saved As");
    }

    // The slot gets another patch: what is written for the old one stays with it.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    // Slot 0 now holds another patch, but these calls name the patch object they write to, so the
    // text lands in the old one.
    editor.setPatchNotes (typedInto, "typed later");
    editor.renamePatchUnsent (typedInto, "Saved Later");

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (typedInto->notes, "typed later");
    EXPECT_EQ (typedInto->name, "Saved Later");
    EXPECT_NE (patch (0).notes, "typed later");
    EXPECT_NE (patch (0).name, "Saved Later");
}

TEST_F (EditOperations, SeparatorMovesOnlyInThePatchTheSlotHoldsAndIsSent)
{
    const auto shown = editor.getSlotPatch (0);
    const auto queuedBefore = queued();
    const auto revision = editor.modelRevision.load();

    ASSERT_TRUE (editor.setSeparatorPosition (0, shown, 321));
    EXPECT_GT (editor.modelRevision.load(), revision);
    // Unlike notes and the unsent name, the position goes to the instrument, as one message.
    EXPECT_EQ (queued(), queuedBefore + 1);

    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (shown->separatorPosition, 321);
    }

    // Made for a patch the slot no longer holds: nothing moves, nothing is sent.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    // A new baseline, since the load has queued its upload.
    const auto queuedAfterLoad = queued();
    EXPECT_FALSE (editor.setSeparatorPosition (0, shown, 400));
    // This patch is held, but by slot 0 and not by slot 1. Slot and patch must match as a pair.
    EXPECT_FALSE (editor.setSeparatorPosition (1, editor.getSlotPatch (0), 400));
    EXPECT_EQ (queued(), queuedAfterLoad);

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (shown->separatorPosition, 321);
    EXPECT_NE (patch (0).separatorPosition, 400);
    EXPECT_NE (patch (1).separatorPosition, 400);
}

TEST_F (EditOperations, RestoredSettingsAreWrittenOnlyIntoTheModelTheyWereMadeFor)
{
    QORSynth::Ptr model = editor.getSynth();
    const auto changesBefore = modelListener.synthChanges.load();
    const auto queuedBefore = queued();
    const auto revision = editor.modelRevision.load();
    // Notifies from inside the callback, as part of the write; the listener's count below must
    // therefore rise by exactly 1, with no second notice from the editor on top.
    const auto write = [] (QORSynth& synth)
    {
        synth.name = "Restored";
        synth.notifySynthChanged();
    };

    ASSERT_TRUE (editor.restoreSynthSettings (model.get(), write));
    EXPECT_GT (editor.modelRevision.load(), revision);
    EXPECT_EQ (modelListener.synthChanges.load() - changesBefore, 1);
    EXPECT_EQ (queued(), queuedBefore);

    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (synth().name, "Restored");
    }

    // A valid synth that is not the editor's model: the call returns false and its callback must
    // not run. The null case below would leave the callback no object to write to.
    QORSynth::Ptr other (new QORSynth());
    EXPECT_FALSE (editor.restoreSynthSettings (other.get(), [] (QORSynth& synth)
                                               { synth.name = "Elsewhere"; }));
    EXPECT_FALSE (editor.restoreSynthSettings (nullptr, [] (QORSynth& synth)
                                               { synth.name = "Nowhere"; }));

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (synth().name, "Restored");
    // Had the refused callback run, this would read "Elsewhere".
    EXPECT_EQ (other->name, "");
}
} // namespace
