/*
 * Drives a section canvas by calling its press, drag, release, drop and menu methods directly,
 * then compares the model, the canvas's child components and the send queue with what is expected.
 * Most tests put modules and cables straight into the patch under the editor's lock, note the
 * change, and either build a canvas afterwards or call update on one that already exists. One
 * fixture carries the shared helpers; two fixtures derived from it run tables of cases, one of
 * refused gestures and one of cable rules. Places are counted in grid units of 256 pixels per
 * column and 15 per row, while gestures are given in canvas pixels.
 */
#include "ModuleFaceFixture.h"

#include "view/QORAssignmentMenu.h"
#include "view/QORSectionComponent.h"

/*  The section canvas without a link: what its refresh rebuilds and shows, and
    what its gestures refuse. Edits that are made stay on the send queue.
*/
namespace
{
/** A point on the first face that no jack covers. */
juce::Point<int> grabPoint (QORSectionComponent& canvas)
{
    // The canvas must already show at least one module, and the face used is the first in its
    // list. Callers that mean a certain module have to place that one first.
    auto* face = canvas.moduleComponents[0];

    // Scans in the face's own coordinates, row by row from (100, 2), so the topmost free point
    // wins. The face's position is added at the end: for a face at (256, 0) a free first point
    // gives (356, 2) on the canvas.
    for (int y = 2; y < face->getHeight(); y += 3)
        for (int x = 100; x < face->getWidth(); x += 5)
        {
            bool onJack = false;

            // Jack bounds are relative to the face, like x and y, so no conversion is needed here.
            for (auto* jack : face->connectorComponents)
                onJack = onJack || jack->getBounds().contains (x, y);

            if (! onJack)
                return face->getPosition() + juce::Point<int> (x, y);
        }

    // This records a failure without ending the test, so a value must still be returned; the
    // caller then goes on with (0, 0).
    ADD_FAILURE() << "no free place on the face";
    return {};
}

// Helpers for a poly or common canvas over the base fixture's editor and patch. Those that change
// the model take the lock and note the change themselves, so a test only has to call update, or
// build the canvas afterwards, to see the result.
class SectionView : public modulefaces::ModuleFaces
{
public:
    /** The canvas of slot A's poly (1) or common (0) area. */
    std::unique_ptr<QORSectionComponent> canvasOf (int location = QORSectionLocation::poly)
    {
        // The section comes from the fixture's patch and not from the slot, so the canvas goes on
        // referring to that section when the slot is given another patch.
        return std::make_unique<QORSectionComponent> (&editor, editor.synth->getSlot (0), patch->getSection (location));
    }

    QORSection& poly() { return patch->polySection; }

    /** The slot gets another patch object, as a loaded file or the instrument gives it. */
    void replaceSlotPatch()
    {
        // The fixture's own patch member is left alone. It still names the earlier patch, which
        // lets restoreSlotPatch put the very same object back.
        const juce::ScopedLock sl (editor.lock);
        editor.synth->replaceSlotPatch (0, new QORPatch(), 0);
        // The slot was changed directly on the synth, so the change has to be noted or a canvas
        // would skip its next refresh.
        editor.noteModelChanged();
    }

    void restoreSlotPatch()
    {
        // Needed before a test checks modules through poly() together with the canvas, so that
        // slot, fixture and canvas speak of the same patch again.
        const juce::ScopedLock sl (editor.lock);
        editor.synth->replaceSlotPatch (0, patch, 0);
        editor.noteModelChanged();
    }

    /** A module of a type at a grid place of the poly area. */
    QORModule* place (int type, int column, int row)
    {
        const juce::ScopedLock sl (editor.lock);
        // The free index is looked up inside the lock and used at once, so nothing can take it in
        // between. The first argument, 1, is the poly area.
        auto* module = patch->addModule (1, type, column, row, poly().findFreeIndex());
        editor.noteModelChanged();
        return module;
    }

    // Each end is given as module, connector number and direction, where 1 is an output and 0 an
    // input. The cable goes straight into the section without the editor's own operation, so
    // nothing is put on the send queue.
    bool connect (QORModule* a, int ca, int da, QORModule* b, int cb, int db)
    {
        const juce::ScopedLock sl (editor.lock);
        const auto connected = poly().addCable (a->index, ca, da, b->index, cb, db);
        editor.noteModelChanged();
        return connected;
    }

    // Gives the jack's centre in canvas pixels: the face's position plus the centre within the
    // face. Faces are looked up by module index on every call, so the result stays right after a
    // rebuild. Note that findJack takes the direction before the connector, the reverse of this
    // helper.
    static juce::Point<int> jackCentre (QORSectionComponent& section, int moduleIndex, int connector, int direction)
    {
        for (auto* face : section.moduleComponents)
            if (face->getModuleIndex() == moduleIndex)
                if (auto* jack = face->findJack (direction, connector))
                    return face->getPosition() + jack->getBounds().getCentre();

        ADD_FAILURE() << "no jack";
        return {};
    }

    /** Three modules side by side, the first's output to the second's input. */
    std::array<QORModule*, 3> placeThreeWithACable()
    {
        // The three faces stand at x = 0, 256 and 512, all in row 0. Tests use the third module as
        // the free end for a further cable.
        const auto t = typeWith (1, 1);
        std::array<QORModule*, 3> m { place (t, 0, 0), place (t, 1, 0), place (t, 2, 0) };
        EXPECT_TRUE (connect (m[0], 0, 1, m[1], 0, 0));
        return m;
    }

    /** The type of an oscillator with an output and an input, and of a two-in module. */
    static int typeWith (int inputs, int outputs)
    {
        // Returns the lowest type number that has at least the asked inputs and outputs and is at
        // most 6 rows (90 pixels) high, or -1 if there is none. Starting at 3 passes over type 1,
        // which may stand only once in an area, while the tests place the same type two or three
        // times.
        for (int t = 3; t < QORModuleDefinitionTable::numTypes; ++t)
            if (t != 63 && t != 65 && t != 127 && moduleDefinitions.isDefined (t) && moduleDefinitions[t].inputCount >= inputs
                && moduleDefinitions[t].outputCount >= outputs && moduleDefinitions[t].height <= 6)
                return t;

        return -1;
    }
};

TEST_F (SectionView, BuildsOneFacePerModuleAndOneCablePerCableAboveThem)
{
    const auto t = typeWith (1, 1);
    auto* a = place (t, 0, 0);
    auto* b = place (t, 1, 0);
    ASSERT_TRUE (connect (a, 0, 1, b, 0, 0));

    auto shown = canvasOf();
    // The canvas is 10 columns of 256 pixels wide and 128 rows of 15 pixels high.
    EXPECT_EQ (shown->getWidth(), 2560);
    EXPECT_EQ (shown->getHeight(), 1920);
    ASSERT_EQ (shown->moduleComponents.size(), 2);
    ASSERT_EQ (shown->cableComponents.size(), 1);
    EXPECT_EQ (shown->moduleComponents[1]->getPosition(), juce::Point<int> (256, 0));

    auto* cable = shown->cableComponents[0];
    EXPECT_TRUE (cable->isAlwaysOnTop());
    // The cable lies above the faces, so it must not take the mouse even at its middle; otherwise
    // it would block the jacks and faces beneath it.
    EXPECT_FALSE (cable->hitTest (cable->getWidth() / 2, cable->getHeight() / 2));
    // The end areas are in the cable component's own coordinates, so its position is added before
    // comparing with a jack's place on the canvas.
    EXPECT_EQ (cable->fromArea.getCentre() + cable->getPosition(), jackCentre (*shown, a->index, 0, 1));
    EXPECT_EQ (cable->toArea.getCentre() + cable->getPosition(), jackCentre (*shown, b->index, 0, 0));
    EXPECT_EQ (cable->getHeight(), cable->fromArea.getUnion (cable->toArea).getHeight() + 60);
}

TEST_F (SectionView, CableCurveLeansItsControlPointsTowardEachOther)
{
    // Two ends at the same height: both control points 5 pixels above them.
    const auto level = QORCableComponent::getControlPoints ({ 0, 6 }, { 200, 6 });
    // The ends are 200 pixels apart and each control point moves inward by an eighth of that: 0 +
    // 25 and 200 - 25.
    EXPECT_EQ (level[0], juce::Point<float> (25.0f, 1.0f));
    EXPECT_EQ (level[1], juce::Point<float> (175.0f, 1.0f));

    // Ends given right to left lean the same way; y by half the vertical distance.
    const auto slanted = QORCableComponent::getControlPoints ({ 100, 100 }, { 20, 0 });
    // The ends are 80 pixels apart across, so each point moves in by 10: 20 + 10 and 100 - 10. The
    // first point belongs to the left end although the right end was passed first.
    EXPECT_EQ (slanted[0], juce::Point<float> (30.0f, 50.0f));
    EXPECT_EQ (slanted[1], juce::Point<float> (90.0f, 50.0f));
}

TEST_F (SectionView, RefreshNoticesAModuleReplacedAtTheSameIndexAndCount)
{
    const auto t = typeWith (1, 1);
    auto* a = place (t, 0, 0);
    place (t, 2, 0);
    auto shown = canvasOf();
    shown->update();
    // Taken after a refresh, so that the difference checked below comes from the replacement
    // alone.
    const auto builds = shown->moduleBuilds;

    {
        // Removed and another made at the same index between two refreshes.
        const juce::ScopedLock sl (editor.lock);
        // The index is copied before the removal, and a is not touched after it. Reusing the index
        // leaves both the index and the module count as they were, so a refresh that compared only
        // those would miss the change.
        const auto index = a->index;
        patch->removeModule (1, index);
        patch->addModule (1, t, 5, 10, index);
        editor.noteModelChanged();
    }

    shown->update();
    EXPECT_EQ (shown->moduleBuilds, builds + 1);
    ASSERT_EQ (shown->moduleComponents.size(), 2);
    // Finding a face's module and reading the section's list both touch the model, so the lock is
    // held for the remaining checks.
    const juce::ScopedLock sl (editor.lock);
    // The new module is added at the end of the list, behind the one that stayed, so it is the
    // second in the section and on the canvas.
    EXPECT_EQ (shown->moduleComponents[1]->findModule(), poly().modules[1]);
    EXPECT_EQ (shown->moduleComponents[1]->getPosition(), juce::Point<int> (5 * 256, 10 * 15));
}

TEST_F (SectionView, RefreshNoticesACableReplacedWithTheCountUnchangedAndKeepsTheModules)
{
    auto [a, b, c] = placeThreeWithACable();
    auto shown = canvasOf();
    // Modules and cables have separate build counters. That is how the test can tell that a change
    // of cables left the faces standing.
    const auto moduleBuilds = shown->moduleBuilds;
    const auto cableBuilds = shown->cableBuilds;

    {
        const juce::ScopedLock sl (editor.lock);
        poly().disconnect (b->findConnector (0, 0));
        editor.noteModelChanged();
    }
    // The section is back to one cable before the canvas refreshes, so only the cable's end
    // differs from what is shown.
    ASSERT_TRUE (connect (a, 0, 1, c, 0, 0));

    shown->update();
    EXPECT_EQ (shown->moduleBuilds, moduleBuilds);
    EXPECT_EQ (shown->cableBuilds, cableBuilds + 1);
    ASSERT_EQ (shown->cableComponents.size(), 1);
    EXPECT_EQ (shown->cableComponents[0]->toArea.getCentre() + shown->cableComponents[0]->getPosition(),
               jackCentre (*shown, c->index, 0, 0));

    // Nothing changed: nothing is rebuilt.
    shown->update();
    EXPECT_EQ (shown->cableBuilds, cableBuilds + 1);
}

TEST_F (SectionView, FacesFollowValuesLightsMetersAndNamesAtTheNextRefresh)
{
    QORModule* withParameter = nullptr;
    QORModule* withLed = nullptr;
    QORModule* withMeter = nullptr;

    // Looks for modules with a turnable parameter, with lights and with meters, and stops when all
    // three are found. One module may serve for more than one of them.
    for (int t = 3; t < QORModuleDefinitionTable::numTypes && (withParameter == nullptr || withLed == nullptr || withMeter == nullptr); ++t)
    {
        if (! moduleDefinitions.isDefined (t) || t == 127 || ! QORSectionComponent::mayAdd (poly(), t))
            continue;

        const auto& d = moduleDefinitions[t];

        if ((withParameter == nullptr && d.parameterCount > 0 && d.parameters[0].maximum > 1) || (withLed == nullptr && d.hasLeds)
            || (withMeter == nullptr && d.hasMeters))
        {
            const juce::ScopedLock sl (editor.lock);
            // Modules go into column 0, 8 rows apart by the number already placed: rows 0, 8 and
            // 16.
            auto* m = patch->addModule (1, t, 0, poly().modules.size() * 8, poly().findFreeIndex());
            // Each role keeps the first module that fits it. The test is repeated per role because
            // m may have been added for the sake of another one.
            withParameter = withParameter == nullptr && d.parameterCount > 0 && d.parameters[0].maximum > 1 ? m : withParameter;
            withLed = withLed == nullptr && d.hasLeds ? m : withLed;
            withMeter = withMeter == nullptr && d.hasMeters ? m : withMeter;
        }
    }

    ASSERT_NE (withParameter, nullptr);
    ASSERT_NE (withLed, nullptr);
    ASSERT_NE (withMeter, nullptr);
    auto shown = canvasOf();

    auto faceOf = [&] (QORModule* m)
    {
        for (auto* f : shown->moduleComponents)
            if (f->findModule() == m)
                return f;

        // The cast gives this return the same type as the one in the loop; a plain nullptr would
        // make the lambda's deduced return types differ.
        return (QORModuleComponent*) nullptr;
    };

    {
        const juce::ScopedLock sl (editor.lock);
        // These values are written straight into the model. Setting the parameter to its maximum
        // makes the expected control position exactly 1.0, whatever the range of the type found.
        withParameter->parameters[0]->value = withParameter->parameters[0]->maximum;
        withParameter->name = "Renamed";
        withLed->ledValue = 1;
        withMeter->meterValue1 = 5;
        withMeter->meterValue2 = 7;
        editor.noteModelChanged();
    }

    shown->update();

    auto* face = faceOf (withParameter);
    ASSERT_NE (face, nullptr);
    ASSERT_FALSE (face->parameterComponents.isEmpty());

    for (auto* control : face->parameterComponents)
        if (control->getParameterNumber() == 0)
        {
            EXPECT_EQ (control->shownValue, withParameter->parameters[0]->maximum);
            EXPECT_FLOAT_EQ (control->position, 1.0f);
        }

    EXPECT_EQ (face->nameLabel->getText(), "Renamed");
    ASSERT_FALSE (faceOf (withLed)->leds.isEmpty());
    EXPECT_EQ (faceOf (withLed)->leds[0]->value, 1);
    ASSERT_FALSE (faceOf (withMeter)->meters.isEmpty());
    EXPECT_EQ (faceOf (withMeter)->meters[0]->value1, 5);
    EXPECT_EQ (faceOf (withMeter)->meters[0]->value2, 7);
    EXPECT_EQ (numQueued(), 0); // showing a name is no edit
}

TEST_F (SectionView, HidingAColourHidesItsCablesAndNewOnesStartHidden)
{
    auto [a, b, c] = placeThreeWithACable();
    auto shown = canvasOf();
    const auto colour = shown->cableComponents[0]->colour;

    {
        const juce::ScopedLock sl (editor.lock);
        // Visibility is kept in the patch per cable colour and not per cable, so one entry decides
        // for cables that do not exist yet.
        patch->cableVisible[(size_t) colour] = false;
    }

    // A write past the core notes it, or no view shows it.
    editor.noteModelChanged();
    shown->update();
    EXPECT_FALSE (shown->cableComponents[0]->isVisible());

    // The second cable leaves the same output as the first. Nothing hides it by itself, so it has
    // to take its visibility from the patch when its component is made.
    ASSERT_TRUE (connect (a, 0, 1, c, 0, 0));
    shown->update();
    ASSERT_EQ (shown->cableComponents.size(), 2);

    for (auto* cable : shown->cableComponents)
        EXPECT_FALSE (cable->isVisible());
}

TEST_F (SectionView, NothingIsRebuiltWhileTheMouseIsHeld)
{
    const auto t = typeWith (1, 1);
    auto* a = place (t, 0, 0);
    auto shown = canvasOf();
    // Press without a drag: the canvas now holds a face under the mouse, and a rebuild would
    // delete that face in the middle of the gesture.
    shown->press (grabPoint (*shown), {}, 1);
    place (t, 3, 0);
    shown->update();
    EXPECT_EQ (shown->moduleComponents.size(), 1);

    // Released where it was pressed, since the face has not changed. The module must stay in
    // column 0 with nothing queued, and the module added meanwhile appears at the update that
    // follows.
    shown->release (grabPoint (*shown));
    shown->update();
    EXPECT_EQ (shown->moduleComponents.size(), 2);
    EXPECT_EQ (a->column, 0);
    EXPECT_EQ (numQueued(), 0);
}

TEST_F (SectionView, AControlBuiltAfterItsSlotGotAnotherPatchEditsNothing)
{
    auto* old = place (7, 0, 0);
    QORPanelElement element;

    // Ends at the first knob in the definition's order, because the copied element's kind is part
    // of the loop condition.
    for (int i = 0; i < old->definition.elementCount && element.kind != QORPanelElementKind::knob; ++i)
        if (old->definition.elements[(size_t) i].kind == QORPanelElementKind::knob)
            element = old->definition.elements[(size_t) i];

    ASSERT_EQ (element.kind, QORPanelElementKind::knob);

    // The slot's new patch has a module of the same type at the same index.
    QORPatch::Ptr next (new QORPatch());
    QORModule* current = nullptr;
    {
        const juce::ScopedLock sl (editor.lock);
        // With the same type at the same index, a lookup by index alone would find this module and
        // edit the wrong patch.
        current = next->addModule (1, 7, 0, 0, old->index);
        editor.synth->replaceSlotPatch (0, next, 0);
    }

    // The control is given the old module and its parameter while the slot already holds the new
    // patch.
    QORParameterComponent control (&editor, editor.synth->getSlot (0), &poly(), old, old->parameters[element.parameter], element);
    const auto before = old->parameters[element.parameter]->value;
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    control.press (centre, {}, 1);
    control.drag (centre - juce::Point<float> (0.0f, 60.0f), {});
    control.release();
    // The assignment menu is a second way to edit, apart from the mouse, and has to be refused as
    // well.
    control.applyAssignmentMenuResult (QORAssignmentMenu::firstKnob);

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (numQueued(), 0);
    EXPECT_EQ (old->parameters[element.parameter]->value, before);
    // The old module's value serves for both, since two fresh modules of one type start with the
    // same values.
    EXPECT_EQ (current->parameters[element.parameter]->value, before);
    EXPECT_FALSE (current->parameters[element.parameter]->knobAssigned);
}

//==============================================================================
// Refusals: the model unchanged and nothing queued.
struct Refusal
{
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    // Gets the fixture, the canvas and two modules of the same type in row 0: a in column 0 and b
    // in column 1. It runs without the lock held.
    std::function<void (SectionView&, QORSectionComponent&, QORModule& a, QORModule& b)> gesture;
};

// Takes its parameter through WithParamInterface because SectionView already derives from the test
// base class; TestWithParam would bring in that base a second time.
class SectionRefusals : public SectionView,
                        public ::testing::WithParamInterface<Refusal>
{
};

TEST_P (SectionRefusals, LeaveTheModelAsItWasAndSendNothing)
{
    const auto t = typeWith (2, 1);
    ASSERT_GT (t, 0);
    auto* a = place (t, 0, 0);
    auto* b = place (t, 1, 0);
    auto shown = canvasOf();

    GetParam().gesture (*this, *shown, *a, *b);
    // The canvas must also survive a refresh after the refused gesture, before the model is
    // compared.
    shown->update();

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (numQueued(), 0);
    EXPECT_EQ (poly().modules.size(), 2);
    EXPECT_EQ (poly().cableCount, 0);
    EXPECT_EQ (a->column, 0);
    EXPECT_EQ (a->row, 0);
    // Entering a drag suspends the refresh, so each way out of a gesture has to lift that again or
    // the canvas would stop following the model.
    EXPECT_FALSE (shown->refreshSuspended);
}

auto drawCable (SectionView& v, QORSectionComponent& canvas, juce::Point<int> from, juce::Point<int> to)
{
    canvas.press (from, {}, 1);
    // A short step off the jack comes before the jump to the target. For a cable from a jack to
    // itself this means the pointer leaves and comes back.
    canvas.drag (from + juce::Point<int> (3, 3));
    canvas.drag (to);
    canvas.release (to);
    juce::ignoreUnused (v);
}

// Moves the first face, which is module a in the refusal tests. A grab on a jack would start a
// cable instead of a move.
auto moveModuleBy (QORSectionComponent& canvas, juce::Point<int> by)
{
    // Grabbed by its face, away from its jacks.
    const auto at = grabPoint (canvas);
    canvas.press (at, {}, 1);
    canvas.drag (at + by);
    canvas.release (at + by);
}

// Module a starts at (0, 0), which gives the move distances their meaning: 256 to the right is one
// column, onto b; 600 to the left and 2600 to the right leave the 2560 pixel width; 1915 down
// leaves 5 pixels of the 1920 pixel height.
INSTANTIATE_TEST_SUITE_P (
    Gestures, SectionRefusals,
    ::testing::Values (
        Refusal { "OutputToOutput",
                  [] (SectionView& v, QORSectionComponent& c, QORModule& a, QORModule& b)
                  { drawCable (v, c, v.jackCentre (c, a.index, 0, 1), v.jackCentre (c, b.index, 0, 1)); } },
        Refusal { "JackToItself",
                  [] (SectionView& v, QORSectionComponent& c, QORModule& a, QORModule&)
                  { drawCable (v, c, v.jackCentre (c, a.index, 0, 0), v.jackCentre (c, a.index, 0, 0)); } },
        Refusal { "PressAndReleaseOnAJack",
                  [] (SectionView& v, QORSectionComponent& c, QORModule& a, QORModule&)
                  {
                      const auto at = v.jackCentre (c, a.index, 0, 0);
                      c.press (at, {}, 1);
                      c.release (at);
                  } },
        Refusal { "MoveOntoAnotherModule", [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule&)
                  { moveModuleBy (c, { 256, 0 }); } },
        Refusal { "MoveLeftOfTheCanvas", [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule&)
                  { moveModuleBy (c, { -600, 30 }); } },
        Refusal { "MovePastTheBottomEdge", [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule&)
                  { moveModuleBy (c, { 0, 1915 }); } },
        Refusal { "MovePastTheRightEdge", [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule&)
                  { moveModuleBy (c, { 2600, 100 }); } },
        Refusal { "DropOntoAModule",
                  [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule& b)
                  {
                      // By the grid, x 266 is column 1 and y 20 is row 1, which is where b stands.
                      c.dragEnter (b.type, { 256 + 10, 20 });
                      c.drop (b.type);
                  } },
        Refusal { "DropOutsideTheCanvas",
                  [] (SectionView&, QORSectionComponent& c, QORModule& a, QORModule&)
                  {
                      // Row 1910 / 15 = 127 is the last of the 128 rows, so a module higher than
                      // one row would run over the bottom edge.
                      c.dragEnter (a.type, { 1000, 1910 });
                      c.drop (a.type);
                  } },
        Refusal { "DropOfTheCommonAreasOnlyTypeOnThePolyArea",
                  [] (SectionView&, QORSectionComponent& c, QORModule&, QORModule&)
                  {
                      c.dragEnter (127, { 1000, 600 });
                      // The refusal is already shown while the drag hovers. The drop is still
                      // tried, since it has to refuse by itself.
                      EXPECT_FALSE (c.dropAllowed);
                      c.drop (127);
                  } },
        Refusal { "DragThatLeaves",
                  [] (SectionView&, QORSectionComponent& c, QORModule& a, QORModule&)
                  {
                      c.dragEnter (a.type, { 1000, 600 });
                      // The place is free and the drop would be accepted, so it is the leaving
                      // alone that keeps the module from being added.
                      EXPECT_TRUE (c.dropAllowed);
                      c.dragExit();
                  } },
        Refusal { "AddMenuOverAModule",
                  [] (SectionView&, QORSectionComponent& c, QORModule& a, QORModule&)
                  { c.applyAddModuleMenuChoice (c.makeAddMenuTarget ({ 200, 10 }), QORSectionComponent::addModuleBase + a.type); } },
        Refusal { "DeleteChosenAfterTheSlotGotANewPatch",
                  [] (SectionView& v, QORSectionComponent& c, QORModule& a, QORModule&)
                  {
                      // The menu target is taken while the slot still holds the old patch, as when
                      // a menu stays open during the change.
                      auto target = c.findModuleMenuTarget (c.moduleComponents[0]->getBounds().getCentre());
                      // A failed assertion leaves only this lambda; the checks in the test body
                      // still run.
                      ASSERT_TRUE (target.has_value());
                      EXPECT_EQ (target->moduleIndex, a.index);
                      v.replaceSlotPatch();
                      EXPECT_FALSE (c.applyModuleMenuChoice (*target, QORSectionComponent::deleteModuleId));
                      // The old patch goes back into the slot so that the test body compares the
                      // modules it placed.
                      v.restoreSlotPatch();
                  } },
        Refusal { "MoveReleasedAfterTheSlotGotANewPatch",
                  [] (SectionView& v, QORSectionComponent& c, QORModule&, QORModule&)
                  {
                      const auto at = grabPoint (c);
                      c.press (at, {}, 1);
                      // 300 pixels down is 20 rows, a free place in the same column. Without the
                      // change of patch the move would be allowed, so only that change can be the
                      // cause of the refusal.
                      c.drag (at + juce::Point<int> (0, 300));
                      v.replaceSlotPatch();
                      c.release (at + juce::Point<int> (0, 300));
                      v.restoreSlotPatch();
                  } }),
    [] (const auto& param)
    { return std::string (param.param.name); });

//==============================================================================
// The rules of patching as the canvas shows and applies them while a cable is
// drawn: the core's check (QOREditor::mayConnect), the core's own operation,
// the target the canvas highlights and the cable it makes agree on every case.
struct JackOf
{
    int module; // 0, 1 or 2: the three modules side by side
    int connector;
    int direction; // 1 output, 0 input
};

// Shorthands for the table below: a module's first output, first input and second input. The
// second input is why the tests ask typeWith for two inputs.
constexpr JackOf out0 (int m) { return { m, 0, 1 }; }
constexpr JackOf in0 (int m) { return { m, 0, 0 }; }
constexpr JackOf in1 (int m) { return { m, 1, 0 }; }

struct CableRule
{
    const char* name;
    std::vector<std::pair<JackOf, JackOf>> standing; // cables made before the drag
    JackOf from, to;
    // The verdict expected for from and to once the standing cables are in place.
    bool joins;
};

class CanvasCableRules : public SectionView,
                         public ::testing::WithParamInterface<CableRule>
{
};

TEST_P (CanvasCableRules, TheCanvasJoinsExactlyWhatTheCoreAllows)
{
    const auto& rule = GetParam();
    const auto t = typeWith (2, 1);
    ASSERT_GT (t, 0);
    const std::array<QORModule*, 3> m { place (t, 0, 0), place (t, 1, 0), place (t, 2, 0) };

    // Made directly in the section, so the send queue is still empty when the drag begins and
    // anything found there later comes from the drag.
    for (auto& [x, y] : rule.standing)
        ASSERT_TRUE (connect (m[(size_t) x.module], x.connector, x.direction, m[(size_t) y.module], y.connector, y.direction));

    auto connectorOf = [&] (JackOf j)
    { return m[(size_t) j.module]->findConnector (j.direction, j.connector); };
    int cablesBefore = 0;

    {
        const juce::ScopedLock sl (editor.lock);
        cablesBefore = poly().cableCount;
        // Asked before the drag, because a cable that gets made would change the answer for the
        // same pair.
        EXPECT_EQ (QOREditor::mayConnect (poly(), connectorOf (rule.from), connectorOf (rule.to)), rule.joins);
    }

    auto shown = canvasOf();
    auto centreOf = [&] (JackOf j)
    { return jackCentre (*shown, m[(size_t) j.module]->index, j.connector, j.direction); };
    const auto from = centreOf (rule.from);
    const auto to = centreOf (rule.to);

    shown->press (from, {}, 1);
    shown->drag (from + juce::Point<int> (3, 3));
    shown->drag (to);
    EXPECT_TRUE (shown->drawingCable);
    // Read before the release, while the cable is still being drawn over the target.
    EXPECT_EQ (shown->targetConnectable, rule.joins) << "the target shown while drawing";
    shown->release (to);

    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (poly().cableCount, cablesBefore + (rule.joins ? 1 : 0));
        EXPECT_EQ (numQueued() > 0, rule.joins);
    }

    // A pair the canvas refused, the core's operation refuses as well.
    if (! rule.joins)
    {
        const auto& a = rule.from;
        const auto& b = rule.to;
        // Tried only for refused pairs: an allowed pair already has its cable from the drag by
        // now.
        EXPECT_FALSE (editor.connectCable (0, 0, QORSectionLocation::poly, m[(size_t) a.module]->index, a.connector,
                                           a.direction, m[(size_t) b.module]->index, b.connector, b.direction));
        EXPECT_EQ (numQueued(), 0);
    }
}

// Jacks joined by cables form a net, and two rules explain the refusals: a net holds at most one
// output, and a cable may not join two jacks of the same net. In TwoNetsWithAnOutputEach, in0 (1)
// hangs on module 0's output and in1 (1) on module 2's, so joining them would put two outputs
// together. In ANetWithAnOutputToOneWithout the second net has inputs only, so the joined net
// still has one output.
INSTANTIATE_TEST_SUITE_P (
    Cables, CanvasCableRules,
    ::testing::Values (CableRule { "OutputToAFreeInput", {}, out0 (0), in0 (1), true },
                       CableRule { "InputToAnOutput", {}, in0 (1), out0 (0), true },
                       CableRule { "InputToAFreeInput", {}, in0 (0), in0 (1), true },
                       CableRule { "AModulesOutputToItsOwnInput", {}, out0 (0), in0 (0), true },
                       CableRule { "OutputToOutput", {}, out0 (0), out0 (1), false },
                       CableRule { "AJackToItself", {}, in0 (0), in0 (0), false },
                       CableRule { "TheSameCableAgain", { { out0 (0), in0 (1) } }, in0 (1), out0 (0), false },
                       CableRule { "AnOutputToAnotherInput", { { out0 (0), in0 (1) } }, out0 (0), in0 (2), true },
                       CableRule { "ALoopInsideANet", { { out0 (0), in0 (1) }, { out0 (0), in0 (2) } }, in0 (1), in0 (2), false },
                       CableRule { "ASecondOutputIntoANet", { { out0 (0), in0 (1) } }, out0 (2), in0 (1), false },
                       CableRule { "AnOutputIntoANetWithoutOne", { { in0 (1), in0 (2) } }, out0 (0), in0 (2), true },
                       CableRule { "TwoNetsWithAnOutputEach", { { out0 (0), in0 (1) }, { out0 (2), in1 (1) } }, in0 (1), in1 (1), false },
                       CableRule { "ANetWithAnOutputToOneWithout", { { out0 (0), in0 (1) }, { in1 (1), in0 (2) } }, in0 (1), in0 (2), true }),
    [] (const auto& param)
    { return std::string (param.param.name); });

TEST_F (SectionView, TheCoresRulesJoinOnlyConnectorsOfTheSectionAsked)
{
    const auto t = typeWith (2, 1);
    ASSERT_GT (t, 0);
    auto* a = place (t, 0, 0);
    const juce::ScopedLock sl (editor.lock);
    // Each section hands out its own free indexes, so this module may have the same index as a.
    // The rule therefore has to look at the connectors' section and not just at numbers.
    auto* other = patch->addModule (QORSectionLocation::common, t, 0, 0, patch->commonSection.findFreeIndex());
    ASSERT_NE (other, nullptr);

    EXPECT_TRUE (QOREditor::mayConnect (poly(), a->findConnector (1, 0), a->findConnector (0, 0)));
    EXPECT_TRUE (QOREditor::mayConnect (patch->commonSection, other->findConnector (1, 0), other->findConnector (0, 0)));
    EXPECT_FALSE (QOREditor::mayConnect (poly(), a->findConnector (1, 0), other->findConnector (0, 0)));
    EXPECT_FALSE (QOREditor::mayConnect (patch->commonSection, a->findConnector (1, 0), other->findConnector (0, 0)));
    // No connector at the other end, as when the pointer is over no jack, counts as not
    // connectable.
    EXPECT_FALSE (QOREditor::mayConnect (poly(), a->findConnector (1, 0), nullptr));
}

TEST_F (SectionView, DropAtAPointerPlaceAddsAtItsGridPlace)
{
    auto shown = canvasOf();
    const auto t = typeWith (1, 1);
    shown->dragEnter (t, { 300, 40 });
    // The pointer is rounded down to the grid: 300 / 256 is column 1 and 40 / 15 is row 2, which
    // gives the corner (256, 30).
    EXPECT_EQ (shown->targetBounds, juce::Rectangle<int> (256, 30, 256, moduleDefinitions[t].height * 15));
    EXPECT_TRUE (shown->refreshSuspended);
    EXPECT_TRUE (shown->drop (t));
    EXPECT_FALSE (shown->refreshSuspended);

    const juce::ScopedLock sl (editor.lock);
    ASSERT_EQ (poly().modules.size(), 1);
    EXPECT_EQ (poly().modules[0]->column, 1);
    EXPECT_EQ (poly().modules[0]->row, 2);
    EXPECT_GT (numQueued(), 0);
}

TEST_F (SectionView, ASecondModuleOfAOnePerAreaTypeIsRefused)
{
    auto shown = canvasOf();
    shown->dragEnter (1, { 0, 0 });
    EXPECT_TRUE (shown->dropAllowed);
    ASSERT_TRUE (shown->drop (1));
    const auto queued = numQueued();

    // Column 2, row 20 is a free place, so the refusal can only come from the rule of one such
    // module per area.
    shown->dragEnter (1, { 512, 300 });
    EXPECT_FALSE (shown->dropAllowed);
    EXPECT_FALSE (shown->drop (1));
    // The add menu is a separate way in and has to apply the same rule.
    EXPECT_FALSE (shown->applyAddModuleMenuChoice (shown->makeAddMenuTarget ({ 512, 300 }), QORSectionComponent::addModuleBase + 1));
    // Compared with the count after the first drop, which did queue something.
    EXPECT_EQ (numQueued(), queued);
}

TEST_F (SectionView, AddModuleMenuListsEveryFamilyWithLoadFigures)
{
    const auto menu = QORSectionComponent::buildAddModuleMenu();
    juce::PopupMenu::MenuItemIterator families (menu);
    // Also the index into moduleFamilies, so the menu must list the families in the order of that
    // table.
    int count = 0;

    while (families.next())
    {
        auto& family = families.getItem();
        EXPECT_EQ (family.text, moduleFamilies[(size_t) count].name);
        // Has to end the test when it fails, because the submenu is dereferenced on the next line.
        ASSERT_NE (family.subMenu, nullptr);
        juce::PopupMenu::MenuItemIterator items (*family.subMenu);

        // Entries with id 0 cannot be chosen in a JUCE menu, so they stand for no module type and
        // are passed over.
        while (items.next())
            if (items.getItem().itemID != 0)
            {
                // The menu id is the type number plus a fixed base, the same sum that
                // applyAddModuleMenuChoice is given in the tests above.
                const auto t = items.getItem().itemID - QORSectionComponent::addModuleBase;
                // The load figure is shown with two decimals, so 4.5 would read "(4.50%)" after
                // the name.
                EXPECT_EQ (items.getItem().text, moduleDefinitions[t].longName + " (" + juce::String (moduleDefinitions[t].resources[0], 2) + "%)");
                EXPECT_TRUE (items.getItem().text.endsWith ("%)"));
            }

        ++count;
    }

    EXPECT_EQ (count, 10);
}
} // namespace
