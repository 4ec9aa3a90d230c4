/*
 * Exercises a parameter control's assignment menu from both ends: what buildAssignmentMenu() shows
 * for the current patch, and what applyAssignmentMenuResult() does with a chosen id. The nested
 * popup is flattened into a list of path, id and state, so that tests can compare text and look
 * items up by id. Choices run through the control into the editor, and the result is read back
 * from the model and compared with the simulated instrument. The fixture keeps two modules of one
 * type, so that one control can take a knob or controller away from the other. Where nothing may
 * be sent, a frame count is taken after the queue has drained and compared again at the end.
 */
#include "ParameterTestFixture.h"

#include "view/QORAssignmentMenu.h"

/*  The assignment menu of a parameter control: built from the patch's maps,
    applied through the editor core, with the instrument following.
*/
using namespace paramtest;
namespace M = QORAssignmentMenu;

namespace
{
// One entry of a popup menu after flattening; it holds copies, so it does not depend on the menu
// it came from.
struct Item
{
    juce::String path; // "Knobs > knob 3", "---" for a separator
    // Separators keep this 0, so a search for a nonzero id cannot land on one.
    int id = 0;
    bool enabled = false, ticked = false;
};

// Walks the menu depth first and appends to out in display order. A submenu adds no entry of its
// own, just its name to the prefix of what it holds: inside "Midi Controller", the submenu "other"
// gives the prefix "Midi Controller > other > ". An empty submenu therefore leaves no trace in
// out.
void collect (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<Item>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();

        // Separators are picked out first; they carry no text, and would otherwise be listed as
        // ordinary items with an empty name.
        if (i.isSeparator)
            out.push_back ({ prefix + "---" });
        else if (i.subMenu != nullptr)
            collect (*i.subMenu, prefix + i.text + " > ", out);
        else
            out.push_back ({ prefix + i.text, i.itemID, i.isEnabled, i.isTicked });
    }
}

// Returns the entries by value, so callers can pass a temporary menu straight from
// buildAssignmentMenu().
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    collect (menu, {}, items);
    return items;
}

// Gives the first entry with this id, or null if there is none. The pointer goes into the vector
// passed in, so a result taken from a temporary list may be used within the same expression but
// not kept.
const Item* findId (const std::vector<Item>& items, int id)
{
    for (auto& i : items)
        if (i.id == id)
            return &i;

    return nullptr;
}

// Lists the direct children under a prefix, with the prefix cut off. Deeper entries are dropped
// because their remainder still holds " > ": under "Midi Controller > ", the path "Midi Controller
// > other > control : 0" leaves "other > control : 0" and is skipped. An empty prefix gives the
// top level.
juce::StringArray pathsIn (const std::vector<Item>& items, const juce::String& prefix)
{
    juce::StringArray paths;

    for (auto& i : items)
        if (i.path.startsWith (prefix) && ! i.path.fromFirstOccurrenceOf (prefix, false, false).contains (" > "))
            paths.add (i.path.fromFirstOccurrenceOf (prefix, false, false));

    return paths;
}
} // namespace

//==============================================================================
class AssignmentMenu : public ParameterFixture
{
protected:
    // Both modules get the same type, so the one element found here, and its parameter index, fits
    // either of them. A fatal failure in this method keeps the test body from running.
    void SetUp() override
    {
        ParameterFixture::SetUp();
        const auto found = findElement (QORPanelElementKind::knob, [] (auto&, auto& p)
                                        { return p.maximum == 127; });
        // A negative type means no matching knob was found; without this stop it would be used to
        // add modules.
        ASSERT_GE (found.type, 0);
        element = found.element;
        first = addModule (found.type);
        second = addModule (found.type);
        ASSERT_GE (second, 0);
        control = makeControl (1, first, element);
        other = makeControl (1, second, element);
    }

    // Returned by value, so each call takes a new snapshot; a copy kept from before an edit would
    // not show its effect.
    QORParameter mine() { return parameterCopy (1, first, element.parameter); }
    QORParameter theOther() { return parameterCopy (1, second, element.parameter); }
    // Builds the menu anew on each call, so ticks and marks reflect the patch at that moment.
    std::vector<Item> menu() { return itemsOf (control->buildAssignmentMenu()); }

    // Shared by both controls; its parameter index is used with first as well as second.
    QORPanelElement element;
    int first = -1, second = -1;
    // control edits the module first, other edits the module second.
    std::unique_ptr<QORParameterComponent> control, other;
};

TEST_F (AssignmentMenu, PolyAndMorphAreaFormsHoldTheirItems)
{
    const auto poly = menu();
    // Submenus do not appear in this list, since their entries have longer paths; what remains is
    // the plain items and the separators between the groups.
    EXPECT_EQ (pathsIn (poly, {}).joinIntoString ("|"), "Default Value|Zero Morph|---|---|Help");
    EXPECT_EQ (pathsIn (poly, "Knobs > ").joinIntoString ("|"),
               "knob 1|knob 2|knob 3|knob 4|knob 5|knob 6|---|knob 7|knob 8|knob 9|knob 10|knob 11|knob 12|---|"
               "knob 13|knob 14|knob 15|---|knob 16|knob 17|knob 18|---|Pedal|Aftertouch|On/Off|---|Disable");
    EXPECT_EQ (pathsIn (poly, "Morph > ").joinIntoString ("|"), "group 1|group 2|group 3|group 4|---|Disable");
    // The nested "other" submenu is missing here because pathsIn drops deeper paths; it is
    // examined separately below.
    EXPECT_EQ (pathsIn (poly, "Midi Controller > ").joinIntoString ("|"), "ModWheel|Expression Pedal|Main Volume|---|---|Disable");
    EXPECT_EQ (pathsIn (poly, "Keyboard > ").size(), 0);

    // The "other" controllers: 0..120 without 32 and 64.
    const auto others = pathsIn (poly, "Midi Controller > other > ");
    // 0 to 120 makes 121 numbers, less the two left out.
    EXPECT_EQ (others.size(), 119);
    EXPECT_FALSE (others.contains ("control : 32"));
    EXPECT_FALSE (others.contains ("control : 64"));
    // The id is 300 plus the controller number, and the gaps at 32 and 64 do not shift the later
    // ones: controller 120 still has id 420.
    EXPECT_EQ (findId (poly, 300)->path, "Midi Controller > other > control : 0");
    EXPECT_EQ (findId (poly, 420)->path, "Midi Controller > other > control : 120");

    // Nothing has been assigned yet, so there is nothing for the three "Disable" items to release.
    for (int id : { M::knobDisable, M::morphDisable, M::controllerDisable })
        EXPECT_FALSE (findId (poly, id)->enabled) << id;

    // A morph knob has the opposite form: its keyboard submenu is filled, while the morph submenu
    // and "Zero Morph" are gone.
    auto morphKnob = makeMorphKnob (0);
    const auto morph = itemsOf (morphKnob->buildAssignmentMenu());
    EXPECT_EQ (pathsIn (morph, {}).joinIntoString ("|"), "Default Value|---|---|Help");
    EXPECT_EQ (pathsIn (morph, "Keyboard > ").joinIntoString ("|"), "Velocity|Note|---|Disable");
    EXPECT_EQ (findId (morph, M::zeroMorph), nullptr);
    EXPECT_EQ (pathsIn (morph, "Morph > ").size(), 0);
}

TEST_F (AssignmentMenu, TicksAndMarksFollowThePatch)
{
    // Knob indices count from 0, while labels count from 1 and ids from 101: index 2 is "knob 3"
    // with id 103, and index 5 is "knob 6" with id 106.
    ASSERT_TRUE (editor.assignKnob (slot, 0, 1, first, element.parameter, 2));
    ASSERT_TRUE (editor.assignKnob (slot, 0, 1, second, element.parameter, 5));
    ASSERT_TRUE (editor.assignMidiController (slot, 0, 1, second, element.parameter, 20));
    ASSERT_TRUE (editor.assignMidiController (slot, 0, 1, first, element.parameter, 21));
    ASSERT_TRUE (editor.addMorphAssignment (slot, 0, 1, 3, first, element.parameter));
    // The edits are queued for the instrument, so the queue is drained before the state is
    // examined.
    ASSERT_TRUE (waitForQueue());

    const auto items = menu();
    EXPECT_TRUE (findId (items, 103)->ticked);
    EXPECT_EQ (findId (items, 103)->path, "Knobs > knob 3");
    // A knob held by another parameter is marked "(used)" but not ticked; the tick is kept for the
    // parameter whose menu this is.
    EXPECT_EQ (findId (items, 106)->path, "Knobs > knob 6 (used)");
    EXPECT_FALSE (findId (items, 106)->ticked);
    EXPECT_TRUE (findId (items, M::knobDisable)->enabled);

    // Builds the holder's label from the model. The lambda confines the lock to this read, so it
    // is released before the checks go on.
    const auto secondModule = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        auto* m = editor.synth->getSlot (slot)->patch->findModule (1, second);
        return m->name + " :: " + m->parameters[element.parameter]->name;
    }();
    EXPECT_EQ (findId (items, 320)->path, "Midi Controller > other > control : 20 " + secondModule);
    EXPECT_TRUE (findId (items, 321)->ticked);
    EXPECT_TRUE (findId (items, M::controllerDisable)->enabled);

    // Morph ids are 201 plus the group index, so group index 3 is id 204.
    EXPECT_TRUE (findId (items, 204)->ticked);
    EXPECT_FALSE (findId (items, 201)->ticked);
    EXPECT_TRUE (findId (items, M::morphDisable)->enabled);

    // Bound only to the pedal: no knob ticked, nothing to disable.
    ASSERT_TRUE (editor.assignKnob (slot, 0, 1, first, element.parameter, 18));
    ASSERT_TRUE (waitForQueue());
    const auto pedal = menu();

    for (int k = 0; k < 18; ++k)
        EXPECT_FALSE (findId (pedal, 101 + k)->ticked) << k;

    EXPECT_FALSE (findId (pedal, M::knobDisable)->enabled);
    EXPECT_FALSE (findId (pedal, M::pedal)->ticked);
    expectSlotInstrumentEqual (slot);
}

TEST_F (AssignmentMenu, FullMorphMapDisablesTheGroups)
{
    // Fill the map with parameters of further modules.
    int assigned = 0;

    // The limit of 40 modules ends the loop even if assignments keep being refused; the assertion
    // after it then reports the shortfall.
    for (int i = 0; assigned < QORMorphMap::maxAssignments && i < 40; ++i)
    {
        const auto module = addModule (findElement (QORPanelElementKind::knob).type);
        const auto count = moduleDefinitions[findElement (QORPanelElementKind::knob).type].parameterCount;

        // n % 4 spreads the assignments over the four groups, so the map fills as a whole and not
        // through one group. Refused parameters are not counted.
        for (int n = 0; n < count && assigned < QORMorphMap::maxAssignments; ++n)
            if (editor.addMorphAssignment (slot, 0, 1, n % 4, module, n))
                ++assigned;
    }

    ASSERT_EQ (assigned, QORMorphMap::maxAssignments);
    ASSERT_TRUE (waitForQueue());

    const auto items = menu();

    for (int g = 0; g < 4; ++g)
        EXPECT_FALSE (findId (items, 201 + g)->enabled);

    // A ctrl-click cannot add a 26th either, and says why; the ctrl-drag
    // after it shows no range, says why again and sends nothing.
    TextRecorder bubble;
    // Records the texts the control announces, so that the refusals can be counted and compared.
    control->addListener (&bubble);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    control->press ({ 5.0f, 50.0f }, ctrl);
    ASSERT_TRUE (waitForQueue());
    // Counted after the press has settled, so the comparison below covers the drag and release
    // alone.
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    control->drag ({ 5.0f, 30.0f }, ctrl);
    control->release();
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    EXPECT_FALSE (mine().morphAssigned);
    // One text from the press and one from the drag; release adds none.
    ASSERT_EQ (bubble.texts.size(), 2);

    for (const auto& text : bubble.texts)
        EXPECT_EQ (text, "Not set: the patch's morph map is full (25 assignments)");

    EXPECT_FLOAT_EQ (control->morphPosition, 0.0f);
    expectSlotInstrumentEqual (slot);
}

//==============================================================================
TEST_F (AssignmentMenu, ChoicesChangeThePatchAndTheInstrumentFollows)
{
    // One menu choice and the checks that follow it.
    struct Step
    {
        const char* name;
        bool onOther; // the second module's control chooses
        int id;
        // Runs after the choice has been applied. Some checks also edit the patch to prepare the
        // next step.
        std::function<void()> check;
    };

    // The steps build on one another and must stay in this order: "knob 4 back", for example,
    // needs the other module to hold knob 4 from the step before. Ids follow the menu's numbering,
    // so 110 is knob index 9, 305 is controller 5 and 202 is morph group index 1.
    const Step steps[] = {
        { "knob 4", false, 104, [this]
          { EXPECT_EQ (mine().knobIndex, 3); } },
        { "the other takes knob 4", true, 104, [this]
          { EXPECT_EQ (theOther().knobIndex, 3); EXPECT_FALSE (mine().knobAssigned); } },
        { "knob 4 back", false, 104, [this]
          { EXPECT_EQ (mine().knobIndex, 3); EXPECT_FALSE (theOther().knobAssigned); } },
        { "moved to knob 10", false, 110, [this]
          { EXPECT_EQ (mine().knobIndex, 9); } },
        { "pedal", false, M::pedal, [this]
          { EXPECT_EQ (mine().knobIndex, 18); } },
        { "knob 1 from the pedal", false, 101, [this]
          { EXPECT_EQ (mine().knobIndex, 0); } },
        { "knob released", false, M::knobDisable, [this]
          { EXPECT_FALSE (mine().knobAssigned); } },
        { "controller 0", false, 300, [this]
          { EXPECT_EQ (mine().ctrlNumber, 0); } },
        { "controller 5 frees 0", false, 305, [this]
          { EXPECT_EQ (mine().ctrlNumber, 5); } },
        { "the other takes controller 5", true, 305, [this]
          { EXPECT_EQ (theOther().ctrlNumber, 5); EXPECT_FALSE (mine().ctrlAssigned); } },
        { "mod wheel", false, M::modWheel, [this]
          { EXPECT_EQ (mine().ctrlNumber, 1); } },
        { "main volume", false, M::mainVolume, [this]
          { EXPECT_EQ (mine().ctrlNumber, 7); } },
        { "expression pedal", false, M::expressionPedal, [this]
          { EXPECT_EQ (mine().ctrlNumber, 11); } },
        { "expression pedal again", false, M::expressionPedal, [this]
          { EXPECT_EQ (mine().ctrlNumber, 11); } },
        { "controller released", false, M::controllerDisable, [this]
          { EXPECT_FALSE (mine().ctrlAssigned); } },
        { "group 2", false, 202, [this]
          {
              EXPECT_EQ (mine().morphGroup, 1);
              // A newly assigned morph starts with no range.
              EXPECT_EQ (mine().morphRange, 0);
              // Gives the morph a range other than 0, so the next two steps can tell a kept range
              // from a reset one.
              ASSERT_TRUE (editor.setMorphRange (slot, 0, 1, first, element.parameter, -30)); } },
        { "group 2 again keeps the range", false, 202, [this]
          { EXPECT_EQ (mine().morphGroup, 1); EXPECT_EQ (mine().morphRange, -30); } },
        { "group 4 keeps the range", false, 204, [this]
          { EXPECT_EQ (mine().morphGroup, 3); EXPECT_EQ (mine().morphRange, -30); } },
        { "zero morph", false, M::zeroMorph, [this]
          {
              EXPECT_EQ (mine().morphRange, 0);
              EXPECT_EQ (control->morphPosition, 0.0f);
              // Moves the value off its default, whichever that is, so that the "default value"
              // step further down has something to change.
              ASSERT_TRUE (editor.setParameterValue (slot, 0, 1, first, element.parameter,
                                                       mine().defaultValue == 0 ? 1 : 0)); } },
        { "morph released", false, M::morphDisable, [this]
          { EXPECT_FALSE (mine().morphAssigned); EXPECT_EQ (mine().morphGroup, 4); } },
        { "default value", false, M::defaultValue, [this]
          {
              // Both the model and the value the control shows must be back at the default once
              // the choice returns.
              EXPECT_EQ (mine().value, mine().defaultValue);
              EXPECT_EQ (control->shownValue, mine().defaultValue); } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        (s.onOther ? other : control)->applyAssignmentMenuResult (s.id);
        // An ASSERT that fails in a check leaves just that lambda, so the later steps still run,
        // from whatever state was reached.
        s.check();
        expectSlotInstrumentEqual (slot);
    }
}

TEST_F (AssignmentMenu, DismissHelpAndUnknownIdsAndTheKnobHeldAlreadySendNothing)
{
    // Gives the parameter knob 7 (107 - 101 = index 6), so choosing 107 again below is a choice of
    // what it already holds.
    control->applyAssignmentMenuResult (107);
    ASSERT_TRUE (waitForQueue());
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();

    // 0 is what a popup menu returns when it is dismissed. Others sit in or just past the id
    // ranges: 332 and 364 are the left-out controllers 32 and 64, 421 follows controller 120, and
    // 205 follows group 4. The keyboard ids do exist, but not for a parameter outside the morph
    // area.
    for (int id : std::initializer_list<int> { 0, M::help, 107, 4, 123, 205, 332, 364, 421, 500, M::keyboardVelocity, M::keyboardDisable, -1 })
        control->applyAssignmentMenuResult (id);

    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    // Index 6 is the knob given at the start, so none of the ids moved or released it.
    EXPECT_EQ (mine().knobIndex, 6);
    EXPECT_FALSE (mine().ctrlAssigned);
    expectSlotInstrumentEqual (slot);
}

TEST_F (AssignmentMenu, MorphKnobsAssignTheKeyboardAndResetToTheirDefault)
{
    for (int knob = 0; knob < 4; ++knob)
    {
        auto morphKnob = makeMorphKnob (knob);

        // Pairs each keyboard choice with the keyboardKind it must leave: 1 for velocity, 2 for
        // note, 0 for none. Disable comes last, so it has an assignment to remove.
        for (auto [id, kind] : { std::pair<int, int> { M::keyboardVelocity, 1 }, { M::keyboardNote, 2 }, { M::keyboardDisable, 0 } })
        {
            morphKnob->applyAssignmentMenuResult (id);
            // The morph knobs are the parameters of module 1 in section 2, numbered by knob.
            const auto p = parameterCopy (2, 1, knob);
            EXPECT_EQ (p.keyboardKind, kind) << "knob " << knob;
            EXPECT_EQ (p.keyboardAssigned, kind > 0);
            EXPECT_EQ (itemsOf (morphKnob->buildAssignmentMenu())[0].path, "Default Value");
            expectSlotInstrumentEqual (slot);
        }

        ASSERT_TRUE (editor.setParameterValue (slot, 0, 2, 1, knob, 100));
        morphKnob->applyAssignmentMenuResult (M::keyboardNote);
        morphKnob->applyAssignmentMenuResult (M::defaultValue);
        const auto p = parameterCopy (2, 1, knob);
        EXPECT_EQ (p.value, p.defaultValue);
        // Resetting the value leaves the keyboard assignment in place.
        EXPECT_TRUE (findId (itemsOf (morphKnob->buildAssignmentMenu()), M::keyboardNote)->ticked);
        expectSlotInstrumentEqual (slot);
    }
}

TEST_F (AssignmentMenu, ChoiceActsOnThePatchTheMenuWasOpenedFor)
{
    // Opened, then the control goes away: nothing happens.
    {
        // The handler is what the open menu calls with its result; it has to cope with the control
        // being destroyed in the meantime.
        auto handler = other->makeMenuResultHandler();
        other.reset();
        handler (105);
        EXPECT_FALSE (theOther().knobAssigned);
    }

    // Opened, then the slot gets another patch: the choice is dropped.
    auto handler = control->makeMenuResultHandler();
    ASSERT_TRUE (editor.loadPatch (slot, new QORPatch()).wasOk());
    expectSlotInstrumentEqual (slot);
    // Taken after the new patch has been loaded and compared, so its upload does not count as a
    // result of the choice.
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    handler (105);
    // A direct ctrl-click on the same outdated control must be ignored as well.
    control->press ({ 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);

    {
        const juce::ScopedLock sl (editor.lock);
        // Id 105 stands for knob index 4, so this is the entry the dropped choice would have
        // filled in the new patch.
        EXPECT_TRUE (editor.synth->getSlot (slot)->patch->knobMap[4].isFree());
    }

    expectSlotInstrumentEqual (slot);
}

TEST_F (AssignmentMenu, TickedItemsOfferNoChangeAndChosenAllTheSameSendNothing)
{
    // What the parameter holds is ticked and disabled; chosen all the same
    // (a menu built before the patch changed), it changes nothing, sends
    // nothing and leaves the slot with nothing for the instrument to confirm.
    ASSERT_TRUE (editor.assignKnob (slot, 0, 1, first, element.parameter, 2));
    ASSERT_TRUE (editor.assignMidiController (slot, 0, 1, first, element.parameter, 21));
    // Gives the second module controller 1, the one "ModWheel" assigns, for the last choice of
    // this test.
    ASSERT_TRUE (editor.assignMidiController (slot, 0, 1, second, element.parameter, 1));
    ASSERT_TRUE (editor.addMorphAssignment (slot, 0, 1, 3, first, element.parameter));
    auto morphKnob = makeMorphKnob (1);
    morphKnob->applyAssignmentMenuResult (M::keyboardNote);
    ASSERT_TRUE (waitForQueue());
    // The preparing edits must be confirmed first; otherwise the checks for an unconfirmed edit
    // below would see those and not the effect of a repeated choice.
    ASSERT_TRUE (edittest::waitUntil ([this]
                                      { return ! editor.isSlotEditUnconfirmed (slot); }));

    struct Row
    {
        const char* what;
        // Not owned; the fixture and the local morphKnob keep the controls alive.
        QORParameterComponent* control;
        int ticked, offered; // an item the parameter holds, and one beside it
    };

    const Row rows[] = {
        { "knob 3", control.get(), 103, 104 },
        { "controller 21", control.get(), 321, 322 },
        { "group 4", control.get(), 204, 203 },
        { "the keyboard's note", morphKnob.get(), M::keyboardNote, M::keyboardVelocity },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto items = itemsOf (r.control->buildAssignmentMenu());
        ASSERT_NE (findId (items, r.ticked), nullptr);
        EXPECT_TRUE (findId (items, r.ticked)->ticked);
        EXPECT_FALSE (findId (items, r.ticked)->enabled);
        EXPECT_TRUE (findId (items, r.offered)->enabled);
    }

    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    // A snapshot of the whole patch, so that a change anywhere in it shows up, not just in the
    // parameters chosen for.
    const auto before = modelPatch (slot);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.control->applyAssignmentMenuResult (r.ticked);
        // Checked straight after the choice, before any waiting, because a confirmation arriving
        // later would hide an edit that should not have been made.
        EXPECT_FALSE (editor.isSlotEditUnconfirmed (slot));
    }

    // "ModWheel" is never ticked: chosen for the parameter that follows controller 1, it sends nothing either.
    other->applyAssignmentMenuResult (M::modWheel);
    EXPECT_FALSE (editor.isSlotEditUnconfirmed (slot));

    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    // An empty difference means equal patches; if they differ, the failure message shows where.
    EXPECT_EQ (edittest::difference (modelPatch (slot), before).toStdString(), "");
    EXPECT_EQ (mine().morphGroup, 3);
    expectSlotInstrumentEqual (slot);
}
