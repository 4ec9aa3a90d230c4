/*
 * Drives the editor core against a simulated instrument and compares the two after edits, file
 * loads, memory stores and loads, name changes, settings and slot reads. A fixture fills the slots
 * and links the editor; each test then calls the editor or acts on the simulator, waits where the
 * work is asynchronous, and compares. The model is shared with the editor's own work, so the tests
 * hold the editor's lock whenever they look into it directly. The longest test runs one ordered
 * table of edits, whose entries pass module and connector indexes to later ones through a context
 * object.
 */
#include "EditTestFixture.h"

#include "model/QORModuleTable.h"
#include "model/QORPatchFile.h"

/*  Edits end to end: the editor core on real patches, linked to the simulated
    instrument. After every edit the instrument's own patch equals the model.
*/
using namespace edittest;

namespace
{
/** What the edits of the table find and leave for the ones after them. */
struct EditContext
{
    // The context keeps indexes and never pointers into the patch, because an edit may replace or
    // delete what a pointer would refer to.
    QOREditor& editor;
    int slot;
    int location = 1;                    // of the module found with parameters
    int module = -1;                     // a module of the real patch with parameters
    int added = -1;                      // the module added to the poly area
    int firstCableInput[2] = { -1, -1 }; // module, connector of the first cable's input
    int secondCableInput[2] = { -1, -1 };

    // Follows the slot's pointer anew on every call, so it still gives the right object after a
    // load has put another patch in the slot. The caller holds the editor's lock while using the
    // result.
    QORPatch& patch() const { return *editor.synth->getSlot (slot)->patch; }
    QORParameter* parameter (int loc, int moduleIndex, int number) const { return patch().findParameter (loc, moduleIndex, number); }

    /** A value of the parameter other than its current one. */
    int otherValue (int loc, int moduleIndex, int number) const
    {
        // Picks the maximum, or the minimum when the value is already at the maximum: in a range
        // of 0 to 127, a value of 64 gives 127 and a value of 127 gives 0. The parameter must
        // exist and its range must have more than one value, or the edit would change nothing. The
        // lock is released on return, before the caller makes its edit.
        const juce::ScopedLock sl (editor.lock);
        auto* p = parameter (loc, moduleIndex, number);
        return p->value != p->maximum ? p->maximum : p->minimum;
    }
};

/** A module type for the table: parameters, custom values and an output, and no one-per-area rule. */
int typeToAdd()
{
    // Takes the first type that fits, so repeated calls give the same type as long as the
    // definition table is unchanged. The custom values edit relies on that when it asks again for
    // the type of the module added earlier. Returns -1 when no type fits.
    for (int t = 3; t < QORModuleDefinitionTable::numTypes; ++t)
    {
        const auto& d = moduleDefinitions[t];

        // Each property serves a later edit: a first parameter with a real range for the value,
        // morph, knob and controller edits, custom values for their own edit, and an output for
        // the cables. The parameter count is tested before parameters[0] is looked at.
        if (t != 63 && t != 65 && t != 127 && moduleDefinitions.isDefined (t) && d.parameterCount > 0
            && d.parameters[0].maximum > d.parameters[0].minimum && d.customValueCount > 0 && d.outputCount > 0)
            return t;
    }

    return -1;
}

/** An input in the section (not of module `exclude`) that the output may drive. */
QORConnector* inputFor (QORSection& section, QORConnector* output, int exclude, int alsoExclude = -1)
{
    // Goes through modules and connectors in their order and returns the first input that
    // canConnect accepts. The second exclusion lets a second cable end on another module than the
    // first did. The caller holds the lock, and the pointer is to be used only while it is held.
    for (auto* m : section.modules)
        if (m->index != exclude && m->index != alsoExclude)
            for (auto* c : m->connectors)
                if (! c->isOutput() && section.connections.canConnect (output, c))
                    return c;

    return nullptr;
}

/** The first poly module whose first parameter can take two values, or -1. */
int firstPolyModuleWithARange (EditContext& x)
{
    // Returns an index instead of a pointer, so that the result can still be used once the lock is
    // released. The size test comes first because a module may have no parameters.
    const juce::ScopedLock sl (x.editor.lock);

    for (auto* m : x.patch().polySection.modules)
        if (m->parameters.size() > 0 && m->parameters[0]->maximum > m->parameters[0]->minimum)
            return m->index;

    return -1;
}

// The first output of a module in the poly area (location 1), or null when the module isn't there.
// The lock must be held by the caller, as the result points into the model.
QORConnector* outputOf (EditContext& x, int moduleIndex)
{
    if (auto* m = x.patch().findModule (1, moduleIndex))
        return m->findConnector (1, 0);

    return nullptr;
}

// Draws a cable from the added module's first output to the first input that takes it, and leaves
// that input's module and connector in `input` for later edits. Returns false when the module or a
// fitting input is missing, or when the editor refuses the cable.
bool drawFromAdded (EditContext& x, int (&input)[2], int alsoExclude)
{
    // Plain copies of the indexes outlive the locked block below; the connector pointer must not.
    int inputModule = -1, inputConnector = -1;

    {
        const juce::ScopedLock sl (x.editor.lock);
        auto* output = outputOf (x, x.added);

        if (output == nullptr)
            return false;

        if (auto* c = inputFor (x.patch().polySection, output, x.added, alsoExclude))
        {
            inputModule = c->moduleIndex;
            inputConnector = c->index;
        }
    }

    // Still -1 when no input in the section could take the cable.
    if (inputModule < 0)
        return false;

    // Stored for the entries that follow: the second cable avoids the first one's module, and the
    // disconnect edit needs the second one's input.
    input[0] = inputModule;
    input[1] = inputConnector;
    return x.editor.connectCable (x.slot, 0, 1, x.added, 0, 1, inputModule, inputConnector, 0);
}

// One step of the table: the name goes into the failure trace, and `apply` returns whether the
// editor accepted the edit.
struct Edit
{
    const char* name;
    std::function<bool (EditContext&)> apply;
};

// The entries are one sequence and not independent cases, so their order matters. Adding the
// module sets the index that most later entries use, the cable entries set the inputs, and the
// deletions come after everything that needs the deleted modules. The new patch comes last because
// it replaces all that the others worked on. The 0 after the slot is the patch id given by the
// caller.
const std::vector<Edit>& editTable()
{
    // The knob entries move one parameter from knob 3 to 5 to 18, give 18 to another parameter,
    // release it, and then put the added module on knob 0. The controllers go the same way: 7,
    // then 11, then 21 for another parameter, which is released. So when the added module is
    // deleted it still has knob 0, controller 11, a morph assignment in group 2 and its first
    // cable, and the deletion has to clear all of them on both sides.
    static const std::vector<Edit> table {
        { "parameter value", [] (EditContext& x)
          { return x.editor.setParameterValue (x.slot, 0, x.location, x.module, 0, x.otherValue (x.location, x.module, 0)); } },
        { "morph knob", [] (EditContext& x)
          { return x.editor.setParameterValue (x.slot, 0, 2, 1, 0, x.otherValue (2, 1, 0)); } },
        { "add module", [] (EditContext& x)
          {
              // A refused addition gives -1, so only an index above 0 counts as a module.
              x.added = x.editor.addModule (x.slot, 0, 1, typeToAdd(), 3, 40);
              return x.added > 0;
          } },
        { "value of the module just added", [] (EditContext& x)
          { return x.editor.setParameterValue (x.slot, 0, 1, x.added, 0, x.otherValue (1, x.added, 0)); } },
        { "module added and its value set at once", [] (EditContext& x)
          {
              // Uses the other area (location 0) and a local index, so that `x.added` stays with
              // the poly module.
              const auto index = x.editor.addModule (x.slot, 0, 0, typeToAdd(), 1, 60);
              // The value, morph assignment and range follow with no wait in between, so they have
              // to reach the instrument after the module they refer to. The chain stops at the
              // first refusal.
              return index > 0 && x.editor.setParameterValue (x.slot, 0, 0, index, 0, x.otherValue (0, index, 0))
                     && x.editor.addMorphAssignment (x.slot, 0, 0, 3, index, 0)
                     && x.editor.setMorphRange (x.slot, 0, 0, index, 0, 5);
          } },
        { "move module", [] (EditContext& x)
          { return x.editor.moveModule (x.slot, 0, 1, x.added, 2, 5); } },
        { "rename module", [] (EditContext& x)
          { return x.editor.renameModule (x.slot, 0, 1, x.added, "Edited module"); } },
        { "custom values", [] (EditContext& x)
          {
              // The count comes from the definition of the same type that was added, so it agrees
              // with the module at `x.added`.
              QORCustomValues v { 1, x.added, moduleDefinitions[typeToAdd()].customValueCount, { { 1, 2 } } };
              return x.editor.setCustomValues (x.slot, 0, v);
          } },
        { "draw cable", [] (EditContext& x)
          { return drawFromAdded (x, x.firstCableInput, -1); } },
        { "recolour net", [] (EditContext& x)
          { return x.editor.setCableColour (x.slot, 0, 1, x.added, 0, 1, QORCableColour::user1); } },
        { "second cable from the same output", [] (EditContext& x)
          { return drawFromAdded (x, x.secondCableInput, x.firstCableInput[0]); } },
        { "morph assignment", [] (EditContext& x)
          { return x.editor.addMorphAssignment (x.slot, 0, 1, 1, x.added, 0); } },
        { "morph range", [] (EditContext& x)
          { return x.editor.setMorphRange (x.slot, 0, 1, x.added, 0, -20); } },
        { "morph group moved", [] (EditContext& x)
          { return x.editor.addMorphAssignment (x.slot, 0, 1, 2, x.added, 0); } },
        { "knob", [] (EditContext& x)
          { return x.editor.assignKnob (x.slot, 0, 1, x.added, 0, 3); } },
        { "knob moved", [] (EditContext& x)
          { return x.editor.assignKnob (x.slot, 0, 1, x.added, 0, 5); } },
        { "knob moved to the pedal", [] (EditContext& x)
          { return x.editor.assignKnob (x.slot, 0, 1, x.added, 0, 18); } },
        { "knob taken from another parameter", [] (EditContext& x)
          { return x.editor.assignKnob (x.slot, 0, x.location, x.module, 0, 18); } },
        { "knob released", [] (EditContext& x)
          { return x.editor.removeKnobAssignment (x.slot, 0, 18); } },
        { "knob for the module just added", [] (EditContext& x)
          { return x.editor.assignKnob (x.slot, 0, 1, x.added, 0, 0); } },
        { "controller", [] (EditContext& x)
          { return x.editor.assignMidiController (x.slot, 0, 1, x.added, 0, 7); } },
        { "controller moved", [] (EditContext& x)
          { return x.editor.assignMidiController (x.slot, 0, 1, x.added, 0, 11); } },
        { "controller of another parameter", [] (EditContext& x)
          { return x.editor.assignMidiController (x.slot, 0, x.location, x.module, 0, 21); } },
        { "controller released", [] (EditContext& x)
          { return x.editor.removeMidiController (x.slot, 0, 21); } },
        { "keyboard assignment", [] (EditContext& x)
          { return x.editor.setKeyboardAssignment (x.slot, 0, 1, 1); } },
        { "keyboard released", [] (EditContext& x)
          { return x.editor.setKeyboardAssignment (x.slot, 0, 1, 0); } },
        { "morph of another parameter", [] (EditContext& x)
          { return x.editor.addMorphAssignment (x.slot, 0, x.location, 0, x.module, 0); } },
        { "morph released", [] (EditContext& x)
          { return x.editor.removeMorphAssignment (x.slot, 0, x.location, x.module, 0); } },
        { "disconnect an input", [] (EditContext& x)
          { return x.editor.disconnectConnector (x.slot, 0, 1, x.secondCableInput[0], x.secondCableInput[1], 0); } },
        { "delete the module with its assignments and cables", [] (EditContext& x)
          { return x.editor.deleteModule (x.slot, 0, 1, x.added); } },
        { "delete a module of the real patch", [] (EditContext& x)
          { return x.editor.deleteModule (x.slot, 0, x.location, x.module); } },
        { "patch name", [] (EditContext& x)
          { return x.editor.setPatchName (x.slot, "Edited patch"); } },
        { "patch name of 17 characters", [] (EditContext& x)
          { return x.editor.setPatchName (x.slot, "Seventeen letters"); } },
        { "patch name of 16 characters", [] (EditContext& x)
          { return x.editor.setPatchName (x.slot, "Sixteen letters!"); } },
        { "patch settings", [] (EditContext& x)
          {
              {
                  // These fields are written straight into the model, which sends nothing by
                  // itself. The lock covers the whole group, so no other thread that takes it sees
                  // the settings half changed.
                  const juce::ScopedLock sl (x.editor.lock);
                  auto& p = x.patch();
                  p.bendRange = 7;
                  p.portamentoTime = 20;
                  p.portamentoAuto = true;
                  p.setVoices (4);
                  p.octaveShift = 1;
                  p.cableVisible[2] = false;
                  p.keyboardRangeMin = 12;
              }

              // Sends the settings in one go, after the block above has released the lock.
              return x.editor.sendPatchSettings (x.slot);
          } },
        { "new patch", [] (EditContext& x)
          { return x.editor.loadPatch (x.slot, new QORPatch()).wasOk(); } },
    };

    return table;
}

//==============================================================================
class EditEndToEnd : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        ASSERT_GE (realPatchFiles().size(), 40);

        putPatchFilesInSlots (slotFile);
        // A fatal assertion inside a helper returns only from that helper. Without this check
        // SetUp would go on to connect with slots that were not filled.
        ASSERT_FALSE (HasFatalFailure());

        connect();
    }

    /** Real patches with modules and cables in both areas, spread over the collection. */
    static juce::File slotFile (int slot) { return realPatchFiles()[7 + 11 * slot]; }
};

// Runs the whole table on two slots and compares after every entry, so a difference is pinned to
// the edit that caused it.
TEST_F (EditEndToEnd, TableOfEditsKeepsTheInstrumentEqualToTheModel)
{
    for (int slot : { 0, 1 })
    {
        // Makes sure both sides agree before the first edit; otherwise an older difference would
        // be blamed on it.
        expectSlotInstrumentEqual (slot);
        // A new context for each slot, because module and connector indexes mean nothing in
        // another slot's patch.
        EditContext x { editor, slot };

        {
            const juce::ScopedLock sl (editor.lock);

            // Looks in the poly area first and then in the other. Neither loop is left early: the
            // test for a negative index is what keeps the first match.
            for (auto location : { 1, 0 })
                for (auto* m : x.patch().getSection (location)->modules)
                    if (x.module < 0 && m->parameters.size() > 0 && m->parameters[0]->maximum > m->parameters[0]->minimum)
                    {
                        x.location = location;
                        x.module = m->index;
                    }
        }

        // Without such a module the entries that use it would work on index -1, so the test stops
        // here.
        ASSERT_GE (x.module, 0);

        for (auto& edit : editTable())
        {
            SCOPED_TRACE (std::string ("slot ") + std::to_string (slot) + ", " + edit.name);
            // A refused edit is reported but the table goes on. Entries that depend on it may then
            // fail too, so the first failure is the one to look at.
            EXPECT_TRUE (edit.apply (x));
            expectSlotInstrumentEqual (slot);
        }
    }
}

TEST_F (EditEndToEnd, RealPatchFilesLoadedIntoEachSlotReachTheInstrument)
{
    const auto& files = realPatchFiles();

    for (int i = 0; i < 12; ++i)
    {
        // Twelve loads over four slots: each slot is loaded three times, so later loads replace a
        // patch that was itself loaded here.
        const auto slot = i % 4;
        // Steps of 37 spread the choice over the collection, and the remainder keeps the index in
        // range. With 50 files the first four would be 0, 37, 24 and 11.
        const auto file = files[(i * 37) % files.size()];
        SCOPED_TRACE (file.getFileName().toStdString() + " into slot " + std::to_string (slot));

        const auto before = sim.getPatchId (slot);

        {
            // Held from the load to the look: on a loaded machine the whole
            // upload may otherwise be acknowledged in between.
            const juce::ScopedLock sl (editor.lock);
            // The load may take the same lock again on this thread, since JUCE's critical section
            // is re-entrant.
            ASSERT_TRUE (editor.loadPatchFile (slot, file.getFullPathName()).wasOk());
            EXPECT_EQ (editor.synth->getSlot (slot)->patchId, 0); // until the instrument acknowledges
        }

        expectSlotInstrumentEqual (slot);
        // Equal contents alone could not tell a new upload from a patch that was already there; a
        // changed id can.
        EXPECT_NE (sim.getPatchId (slot), before);

        // The file is read a second time by the simulator's own loader. If the editor misread it,
        // model and instrument would agree with each other and both be wrong, and only this
        // comparison would show it.
        qorsim::Patch fromFile;
        juce::String error;
        ASSERT_TRUE (qorsim::loadPatchFile (file, fromFile, error));
        EXPECT_EQ (difference (fromFile, sim.getSlotPatch (slot)).toStdString(), "");
    }
}

TEST_F (EditEndToEnd, StoredPatchLoadsBackIntoAnotherSlot)
{
    ASSERT_TRUE (editor.setPatchName (0, "Stored"));
    ASSERT_TRUE (editor.assignKnob (0, 0, 2, 1, 1, 4)); // a morph knob on knob 5
    // The name and knob must have reached the instrument's slot before it is compared with the
    // memory entry below.
    ASSERT_TRUE (waitForQueue());

    ASSERT_TRUE (editor.storePatchInMemory (0, 3, 10));
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.getMemoryEntry (3, 10).used; }));
    EXPECT_EQ (difference (sim.getSlotPatch (0), sim.getMemoryEntry (3, 10).patch).toStdString(), "");

    // The instrument's answer names the new entry in the model.
    ASSERT_TRUE (waitUntil ([this]
                            {
                                const juce::ScopedLock sl (editor.lock);
                                auto* e = editor.synth->getPatchListEntry (3, 10);
                                return e->used && e->name == "Stored"; }));

    // The id is taken before the load is asked for. Waiting only for the read to end could succeed
    // at once, before the read had begun, so the change of id is awaited first.
    const auto oldId = sim.getPatchId (2);
    ASSERT_TRUE (editor.loadPatchFromMemory (2, 3, 10));
    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getPatchId (2) != oldId; }));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (2); }));
    expectSlotInstrumentEqual (2);

    // Slot C now holds what slot A held when it was stored.
    EXPECT_EQ (difference (modelPatch (0), modelPatch (2)).toStdString(), "");

    ASSERT_TRUE (editor.deletePatchFromMemory (3, 10));
    EXPECT_TRUE (waitUntil ([this]
                            {
                                const juce::ScopedLock sl (editor.lock);
                                return ! editor.synth->getPatchListEntry (3, 10)->used; }));
    EXPECT_FALSE (sim.getMemoryEntry (3, 10).used);
}

TEST_F (EditEndToEnd, StoresQueuedBehindTheirSlotsEditsAreMatchedWithTheirAnswers)
{
    // Each store follows an edit of its slot still in the queue, so it is
    // queued too; three unanswered in a row would look like a lost link.
    for (int position : { 20, 21, 22 })
    {
        // Each position gets its own name, so a store that overtook its edit would show: position
        // 21 would hold "Kept 20".
        ASSERT_TRUE (editor.setPatchName (0, "Kept " + juce::String (position)));
        ASSERT_TRUE (editor.storePatchInMemory (0, 4, position));
    }

    ASSERT_TRUE (waitForQueue());

    for (int position : { 20, 21, 22 })
        EXPECT_EQ (sim.getMemoryEntry (4, position).patch.name, "Kept " + juce::String (position));

    const auto log = getLog().joinIntoString ("\n");
    // indexOf gives -1 when the text is absent, so a result below 0 means the log never mentions
    // it.
    EXPECT_LT (log.indexOf ("gave up"), 0) << log;
    EXPECT_LT (log.indexOf ("link is lost"), 0) << log;
    EXPECT_TRUE (editor.connected.load());
}

TEST_F (EditEndToEnd, AMorphKnobTurnedOnTheInstrumentChangesWhatThePatchCarries)
{
    // Here the change starts at the instrument and has to travel to the model. Parameter 2 of the
    // morph module corresponds to index 2 of the morph values, which the wait below looks at.
    sim.turnKnob (0, QORSectionLocation::morph, 1, 2, 77);
    ASSERT_TRUE (waitUntil ([this]
                            {
                                const juce::ScopedLock sl (editor.lock);
                                return editor.synth->getSlot (0)->patch->morphMap.morphValue[2] == 77; }));
    expectSlotInstrumentEqual (0);

    // The morph map, which a file and an upload carry, holds it too.
    EXPECT_EQ (modelPatch (0).morphValues[2], 77);
}

/** Notices of names the instrument holds otherwise (any thread). */
struct HeldNameListener final : QOREditor::Listener
{
    void connectionStateChanged (bool) override {}

    void patchNameHeldOtherwise (int slot, const juce::String& message) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        // The slot number is put in front, so one string shows both who was told about and what:
        // slot 0 gives "0: The instrument holds...".
        told.add (juce::String (slot) + ": " + message);
    }

    // Returns a copy made under the mutex, so a notice that comes later can't change the list
    // while a test is looking at it.
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return told;
    }

    std::mutex mutex;
    juce::StringArray told;
};

// The plain `const char*` constructor of juce::String is not meant for bytes above 127; going
// through CharPointer_UTF8 makes them decode as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The model keeps the name as given, while the instrument holds at most 16 characters with a '?'
// for what it can't represent. A notice is expected exactly when the two differ.
TEST_F (EditEndToEnd, ANameIsKeptWholeInTheEditorAndTheMusicianIsToldWhatTheInstrumentHolds)
{
    HeldNameListener listener;
    editor.addListener (&listener);

    struct Case
    {
        const char* given;
        const char* held; // on the instrument; null when it holds the name as given
    };

    // The first name is cut after 16 characters, which leaves the blank after "Lead". The second
    // has its snowman replaced and is cut as well, the third is only replaced, and the fourth is
    // exactly 16 long and stays whole. The last shows that 'ü' and 'ß' are held unchanged. The
    // literals are split after \x9f and \xbc because a following 'e' or 'b' would be read as one
    // more hex digit.
    const Case cases[] = {
        { "Gr\xc3\xbc\xc3\x9f"
          "e \xc3\xbc"
          "ber Lead 2026 X",
          "Gr\xc3\xbc\xc3\x9f"
          "e \xc3\xbc"
          "ber Lead " },
        { "Sn\xe2\x98\x83w and \xc3\xa9t\xc3\xa9 evening", "Sn?w and \xc3\xa9t\xc3\xa9 eve" },
        { "Sn\xe2\x98\x83w", "Sn?w" },
        { "Sixteen letters!", nullptr },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          nullptr },
    };

    for (const auto& c : cases)
    {
        const auto given = utf8 (c.given);
        const auto held = c.held != nullptr ? utf8 (c.held) : given;
        // The listener collects over all cases, so each one counts from the size it found. This is
        // also the index of the notice it expects.
        const auto toldBefore = listener.get().size();

        ASSERT_TRUE (editor.setPatchName (0, given)) << given;
        ASSERT_TRUE (waitForQueue());

        {
            const juce::ScopedLock sl (editor.lock);
            EXPECT_EQ (editor.synth->getSlot (0)->patch->name, given);
        }

        // The rest of the patch is as the model has it.
        EXPECT_EQ (sim.getSlotPatch (0).name, held) << given;
        // The names may rightly differ, so the copy gets the model's name before the comparison,
        // which then covers everything else in the patch.
        auto onInstrument = sim.getSlotPatch (0);
        onInstrument.name = modelPatch (0).name;
        EXPECT_EQ (difference (onInstrument, modelPatch (0)).toStdString(), "") << given;

        const auto told = listener.get();

        if (c.held == nullptr)
        {
            EXPECT_EQ (told.size(), toldBefore) << given;
            continue;
        }

        // Exactly one notice per change. The assertion also protects the lookups below, which use
        // the old size as an index.
        ASSERT_EQ (told.size(), toldBefore + 1) << given;
        EXPECT_TRUE (told[toldBefore].startsWith ("0: The instrument holds patch names of up to 16 characters")) << told[toldBefore];
        EXPECT_TRUE (told[toldBefore].contains ("\"" + held + "\"")) << told[toldBefore];
        EXPECT_TRUE (told[toldBefore].contains ("\"" + given + "\"")) << told[toldBefore];
    }

    // A name refused (no such slot) tells nothing of what would be held.
    const auto toldBefore = listener.get().size();
    // The name is one that would bring a notice on a real slot, so silence here comes from the
    // refusal.
    EXPECT_FALSE (editor.setPatchName (7, utf8 ("Gr\xc3\xbc\xc3\x9f"
                                                "e \xc3\xbc"
                                                "ber Lead 2026 X")));
    EXPECT_EQ (listener.get().size(), toldBefore);

    editor.removeListener (&listener);
}

// Follows one memory entry through a store, a new connection and a replacement made at the
// instrument. The editor has to show the held name as long as it is the one stored, and the listed
// name once the entry is another patch.
TEST_F (EditEndToEnd, TheMemoryListShowsAStoredNameAsTheInstrumentHoldsIt)
{
    const auto given = utf8 ("Gr\xc3\xbc\xc3\x9f"
                             "e \xc3\xbc"
                             "ber Lead 2026 X");
    const auto held = utf8 ("Gr\xc3\xbc\xc3\x9f"
                            "e \xc3\xbc"
                            "ber Lead ");
    // Gives an empty string for an unused entry, so a wait for a non-empty name also waits for the
    // entry to be filled.
    const auto entryName = [this] (int bank, int position)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* e = editor.synth->getPatchListEntry (bank, position);
        return e->used ? e->name : juce::String();
    };

    ASSERT_TRUE (editor.setPatchName (0, given));
    ASSERT_TRUE (editor.storePatchInMemory (0, 8, 8));
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([&]
                            { return entryName (8, 8).isNotEmpty(); }));

    // The memory holds the name's 8-bit codes; a list page carries one data
    // byte a character, so 'ü' and 'ß' come in it as '?'.
    EXPECT_EQ (sim.getMemoryEntry (8, 8).patch.name, held);
    EXPECT_EQ (entryName (8, 8), held);

    // Read anew after the link is set up again, the list still shows it so.
    connect();
    ASSERT_TRUE (waitUntil ([&]
                            { return entryName (8, 8).isNotEmpty(); }));
    // The page just read carries the name with '?' in place of 'ü' and 'ß', so the full form can't
    // have come from the page alone.
    EXPECT_EQ (entryName (8, 8), held);

    // Another patch stored there from the instrument's own panel is shown as listed.
    auto other = sim.getSlotPatch (1);
    other.name = utf8 ("Caf\xc3\xa9 Bass");
    // Written straight into the simulator's memory, so the editor learns of it only by reading the
    // list again.
    sim.setMemoryPatch (8, 8, other);
    connect();
    // Waits for the exact text, since the entry's former name is not empty either. The 'é' arrives
    // as '?', and the editor has no stored name of its own that fits.
    ASSERT_TRUE (waitUntil ([&]
                            { return entryName (8, 8) == "Caf? Bass"; }))
        << entryName (8, 8);

    // A name a page carries whole is shown as listed, as before.
    ASSERT_TRUE (editor.setPatchName (0, "Plain Name"));
    ASSERT_TRUE (editor.storePatchInMemory (0, 8, 9));
    ASSERT_TRUE (waitUntil ([&]
                            { return entryName (8, 9) == "Plain Name"; }));
}

TEST_F (EditEndToEnd, SelectionKeepsTheMusiciansOrderAroundALoadFromMemory)
{
    // Gives both loads below a real patch to fetch from memory.
    sim.setMemoryPatch (0, 4, sim.getSlotPatch (3));
    const auto selected = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->selectedSlot;
    };

    // A load alone selects its slot, on the instrument as in the model.
    ASSERT_TRUE (editor.loadPatchFromMemory (2, 0, 4));
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (2); }));
    EXPECT_EQ (sim.getSettings().selectedSlot, 2);
    EXPECT_EQ (selected(), 2);

    // A slot selected after asking for a load stays selected in both.
    ASSERT_TRUE (editor.loadPatchFromMemory (0, 0, 4));
    // Comes while the load of slot 0 may still be under way. That load selects its own slot, as
    // the first half shows, and must not win over this later choice.
    editor.selectSlot (1);
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (0); }));
    // The queue is emptied once more after the read, so that nothing still waiting can change the
    // selection after it has been compared.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().selectedSlot, 1);
    EXPECT_EQ (selected(), 1);
    expectSlotInstrumentEqual (0);
}

TEST_F (EditEndToEnd, SynthSettingsReachTheInstrument)
{
    {
        const juce::ScopedLock sl (editor.lock);
        auto& s = *editor.synth;
        s.name = "abc";
        s.midiClockBpm = 97;
        // Toggled instead of set, so the value is sure to differ from the one before and the check
        // can't pass without a transfer.
        s.localOn = ! s.localOn;
        s.knobMode = true;
        s.minVelocityScale = 5;
        s.globalSync = 3;

        for (int i = 0; i < 4; ++i)
            s.getSlot (i)->midiChannel = 9 + i;
    }

    // The block above only changes the model; this call sends the settings, after the lock has
    // been released.
    editor.sendSynthSettings();
    ASSERT_TRUE (waitForQueue());

    const auto settings = sim.getSettings();
    // Needed again for the look at `localOn`, whose expected value is known only from the model.
    const juce::ScopedLock sl (editor.lock);
    auto& s = *editor.synth;
    EXPECT_EQ (settings.name, "abc");
    EXPECT_EQ (settings.midiClockBpm, 97);
    EXPECT_EQ (settings.localOn, s.localOn);
    EXPECT_TRUE (settings.knobMode);
    EXPECT_EQ (settings.minVelocityScale, 5);
    EXPECT_EQ (settings.globalSync, 3);
    EXPECT_EQ (settings.midiChannels, (std::array<int, 4> { { 9, 10, 11, 12 } }));
}

// The model already has the new patch when the load call returns, while the instrument may still
// hold the old one. A value set in that gap has to wait behind the upload.
TEST_F (EditEndToEnd, ValuesSetWhileAnUploadIsQueuedReachTheNewPatch)
{
    // Written at once, the value would reach the old patch before the new one arrives.
    ASSERT_TRUE (editor.loadPatchFile (1, realPatchFiles()[3].getFullPathName()).wasOk());
    EditContext x { editor, 1 };
    // Looks in the newly loaded patch, so the index belongs to the patch that is on its way.
    const int module = firstPolyModuleWithARange (x);
    ASSERT_GT (module, 0);
    EXPECT_TRUE (editor.setParameterValue (1, 0, 1, module, 0, x.otherValue (1, module, 0)));
    expectSlotInstrumentEqual (1);
}

// While a slot is being read, its model is about to be replaced by what the instrument sends.
// Adding a module, naming and loading must each be refused in their own way: -1, false and a
// failed result.
TEST_F (EditEndToEnd, EditsOfASlotBeingReadAreRefused)
{
    sim.setMemoryPatch (0, 4, sim.getSlotPatch (3));
    sim.setReplyLatency (40.0); // a slow read, so that the edits below come during it
    sim.loadPatchOnPanel (1, 0, 4);
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotBeingRead (1); }));

    const auto text = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        return writePatchText (*editor.synth->getSlot (1)->patch);
    };

    const auto before = text();
    EXPECT_EQ (editor.addModule (1, 0, 1, typeToAdd(), 0, 0), -1);
    EXPECT_FALSE (editor.setPatchName (1, "too early"));
    EXPECT_FALSE (editor.loadPatch (1, new QORPatch()).wasOk());
    // The whole patch is compared as text, so a refused edit that still left a trace in the model
    // would show.
    EXPECT_EQ (text(), before);

    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (1); },
                            20000))
        << getLog().joinIntoString ("\n");
    sim.setReplyLatency (1.0);
    expectSlotInstrumentEqual (1);
    // The refusal must also appear in the log, where 0 or more means the text was found.
    EXPECT_GE (getLog().joinIntoString ("\n").indexOf ("being read"), 0);
}
TEST_F (EditEndToEnd, AStrayPatchAcknowledgementDuringASlotReadIsNotTakenForThePatch)
{
    sim.setMemoryPatch (0, 4, sim.getSlotPatch (3));
    sim.setReplyLatency (30.0); // a slow read, so that the stray frame comes in its middle
    // The wait below searches the trace, so frames from before this read must not be in it.
    sim.clearTrace();
    sim.loadPatchOnPanel (1, 0, 4);

    // The read is past its own acknowledgement once a module dump is asked for.
    ASSERT_TRUE (waitUntil ([this]
                            {
                                for (auto& e : sim.getTrace())
                                    if (e.fromSystem && e.bytes.size() > 5 && e.bytes[5] == 0x4B)
                                        return true;
                                return false; }));
    // An acknowledgement for the right slot but with id 99, which no request asked for. If it were
    // taken for the patch's own, later edits would carry an id the instrument doesn't hold.
    sim.sendStrayFrame (qorsim::frames::patchAck (1, 99));

    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (1); },
                            20000));
    sim.setReplyLatency (1.0);
    expectSlotInstrumentEqual (1);
    EXPECT_FALSE (editor.isSlotIncomplete (1));

    // The slot takes edits, and they reach the patch the instrument holds.
    EXPECT_TRUE (editor.setPatchName (1, "Still editable"));
    expectSlotInstrumentEqual (1);
}

TEST_F (EditEndToEnd, FramesWrittenAtOnceCarryThePatchIdTheSenderHolds)
{
    EditContext x { editor, 0 };
    const int module = firstPolyModuleWithARange (x);
    ASSERT_GT (module, 0);
    // The range edits below need a parameter that is assigned to a morph. The queue is emptied and
    // the trace cleared afterwards, so that only frames of the next three calls are counted.
    ASSERT_TRUE (editor.addMorphAssignment (0, 0, 1, 2, module, 0));
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();

    // A stale id from the caller: the sender's own goes out (the instrument checks it).
    EXPECT_TRUE (editor.setParameterValue (0, 77, 1, module, 0, x.otherValue (1, module, 0)));
    EXPECT_TRUE (editor.setMorphRange (0, 77, 1, module, 0, -20));
    EXPECT_TRUE (editor.setMorphRange (0, 77, 1, module, 0, -20)); // the same range: nothing
    expectSlotInstrumentEqual (0);

    std::vector<qorsim::frames::Frame> direct;

    // Keeps the editor's frames whose third byte has 19 in the five bits above the lowest two;
    // 0x4C to 0x4F all match. The size is checked first because bytes at fixed places are read.
    for (auto& e : sim.getTrace())
        if (e.fromSystem && e.bytes.size() > 5 && ((e.bytes[2] >> 2) & 0x1F) == 19)
            direct.push_back (e.bytes);

    // Three calls but two frames, since repeating the same range sends nothing. The assertion also
    // guards the indexes used below.
    ASSERT_EQ (direct.size(), 2u);

    for (auto& f : direct)
        EXPECT_EQ (f[4], sim.getPatchId (0));

    // The morph range: magnitude 20, sign 1, and no checksum before the F7.
    ASSERT_EQ (direct[1].size(), 12u);
    EXPECT_EQ (direct[1][9], 20);
    EXPECT_EQ (direct[1][10], 1);
    EXPECT_EQ (direct[1][11], 0xF7);
}
} // namespace
