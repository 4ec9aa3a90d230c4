/*
 * Runs mouse, menu and palette gestures on a patch view whose editor is linked to the simulated
 * instrument. The fixture loads a patch file into slot 0 and builds the view on it; its helpers
 * turn faces, jacks and free grid places into canvas coordinates for press, drag and release. The
 * first test makes the gestures in a row on one patch, so its steps depend on what earlier steps
 * left behind. The other two expect refusals: the model or the separator bar stays as it was and
 * one problem is reported for each gesture.
 */
#include "editor/EditTestFixture.h"

#include "model/QORModuleTable.h"
#include "view/QORAssignmentMenu.h"
#include "view/QORPatchComponent.h"

/*  Every editing gesture of a patch view, driven through the view's own
    methods on real patches, against the simulated instrument: after each one
    the instrument's patch equals the model, and what the gesture should have
    changed has changed (or, for a refused one, nothing has).
*/
using namespace edittest;

namespace
{
class PatchViewGestures : public EditorWithInstrument,
                          public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        connect();
        const auto file = findFile (GetParam());
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a view.
        ASSERT_TRUE (file.existsAsFile()) << GetParam();
        ASSERT_TRUE (editor.loadPatchFile (0, file.getFullPathName()).wasOk());
        // The load must have gone through the queue before the view is built, so that the gestures
        // start from a settled link.
        ASSERT_TRUE (waitForQueue());

        const juce::ScopedLock sl (editor.lock);
        view = std::make_unique<QORPatchComponent> (&editor, editor.synth->getSlot (0), editor.synth->getSlot (0)->patch.get());
        view->setSize (1024, 800);
    }

    void TearDown() override
    {
        // The view was built with pointers to the editor, its slot and its patch, so it goes
        // before the base class tears those down.
        view.reset();
        EditorWithInstrument::TearDown();
    }

    // Gives an empty File when no real patch has that name. SetUp() catches this with
    // existsAsFile().
    static juce::File findFile (const juce::String& name)
    {
        for (auto& f : realPatchFiles())
            if (f.getFileName() == name)
                return f;

        return {};
    }

    /** The area with more modules, where the gestures are made. */
    QORSectionComponent& canvas()
    {
        // Chosen again at each call from the current module counts, and a tie goes to the poly
        // area. Helpers that work through canvas() or section() therefore agree with each other as
        // long as no module is added or deleted between the calls.
        const juce::ScopedLock sl (editor.lock);
        return view->patch->polySection.modules.size() >= view->patch->commonSection.modules.size() ? *view->polyView
                                                                                                    : *view->commonView;
    }

    QORSection& section() { return *canvas().getShownSection(); }

    /** Refreshes the view as the window's timer does, then compares the instrument's patch with the model. */
    void settleAndCompare()
    {
        // Waiting comes first, because the instrument can only equal the model once the queued
        // changes have reached it. The two updates then bring the faces in line with the model,
        // which later steps rely on when they look up faces and jacks. A failed wait leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE (waitForQueue());
        view->polyView->update();
        view->commonView->update();
        expectSlotInstrumentEqual (0);
    }

    juce::Point<int> jackCentre (const QORConnector* c)
    {
        // Jack bounds are relative to their face, so the face's position is added to get canvas
        // coordinates. A face at (256, 60) with a jack centred on (20, 10) gives (276, 70). If no
        // face has the connector, the failure is recorded and the origin is returned, so the test
        // still runs on.
        for (auto* face : canvas().moduleComponents)
            if (face->getModuleIndex() == c->moduleIndex)
                if (auto* jack = face->findJack (c->direction, c->index))
                    return face->getPosition() + jack->getBounds().getCentre();

        ADD_FAILURE() << "no jack";
        return {};
    }

    /** A point of a face that no jack covers. */
    static juce::Point<int> grabPoint (QORModuleComponent& face)
    {
        // Tries points from 100 pixels in and 2 down, row by row. Pressing on a jack would start a
        // cable instead of moving the module, so covered points are passed over. If every point is
        // covered, the face's corner is the answer.
        for (int y = 2; y < face.getHeight(); y += 3)
            for (int x = 100; x < face.getWidth(); x += 5)
            {
                bool onJack = false;

                for (auto* jack : face.connectorComponents)
                    onJack = onJack || jack->getBounds().contains (x, y);

                if (! onJack)
                    return face.getPosition() + juce::Point<int> (x, y);
            }

        return face.getPosition();
    }

    /** A free grid place for a module of a height, or (-1, -1). */
    juce::Point<int> freePlace (int height)
    {
        // Goes down each column before trying the next. A column is 256 pixels wide and a row 15
        // high, so column 1, row 4 and height 3 test the rectangle at (256, 60) of 256 by 45.
        // Faces that only share an edge do not intersect, so a place directly below another module
        // counts as free. The face being moved still blocks its own place.
        for (int column = 0; column < 10; ++column)
            for (int row = 0; row + height <= 128; ++row)
            {
                const juce::Rectangle<int> area (column * 256, row * 15, 256, height * 15);
                bool taken = false;

                for (auto* face : canvas().moduleComponents)
                    taken = taken || face->getBounds().intersects (area);

                if (! taken)
                    return area.getPosition();
            }

        return { -1, -1 };
    }

    /** Drags the face by a point no jack covers to a free grid place, which
        it returns ((-1, -1) when there is none, and nothing is dragged).
    */
    juce::Point<int> dragToAFreePlace (QORModuleComponent& face)
    {
        const auto from = grabPoint (face);
        // Turns pixels into rows: a face 60 pixels high needs a place of 4 rows.
        const auto place = freePlace (face.getHeight() / 15);

        if (place.x < 0)
            return place;

        // The pointer keeps its offset within the face, so that the face's corner, not the
        // pointer, lands on the place. A grab at offset (100, 2) and a place at (256, 60) end the
        // drag at (356, 62).
        const auto to = place + (from - face.getPosition());
        canvas().press (from, {}, 1);
        canvas().drag (to);
        canvas().release (to);
        return place;
    }

    void drawCable (juce::Point<int> from, juce::Point<int> to)
    {
        canvas().press (from, {}, 1);
        // A short first step sends one drag event near the starting jack before the jump to the
        // other one.
        canvas().drag (from + juce::Point<int> (4, 4));
        canvas().drag (to);
        canvas().release (to);
    }

    /** Two connectors of different modules that may be joined: an output (or an
        input when wantOutput is false) and a free input.
    */
    std::pair<QORConnector*, QORConnector*> findPair (bool wantOutput, const QORConnector* avoid = nullptr)
    {
        const juce::ScopedLock sl (editor.lock);
        auto& s = section();

        // An output may already have cables, but an input used as the first end must be in no net,
        // and so must the second end. With wantOutput false the pair is thus two free inputs,
        // which make a chain without an output. The connector to avoid is kept out of both ends,
        // and canConnect() has the last word. Null pointers mean that no such pair exists.
        for (auto* a : s.modules)
            for (auto* ca : a->connectors)
                if (ca->isOutput() == wantOutput && ca != avoid && (wantOutput || s.connections.findNet (ca) == nullptr))
                    for (auto* b : s.modules)
                        if (b != a)
                            for (auto* cb : b->connectors)
                                if (! cb->isOutput() && cb != avoid && s.connections.findNet (cb) == nullptr
                                    && s.connections.canConnect (ca, cb))
                                    return { ca, cb };

        return { nullptr, nullptr };
    }

    int cablesAt (const QORConnector* c)
    {
        const juce::ScopedLock sl (editor.lock);
        int n = 0;

        // Counts the cables that end at this connector, not the whole net: in a chain of three
        // inputs the middle one has 2 and the outer ones 1 each.
        for (auto* cable : section().connections.getCables())
            n += cable->touches (c) ? 1 : 0;

        return n;
    }

    QORParameterComponent* firstControl()
    {
        for (auto* face : canvas().moduleComponents)
            for (auto* control : face->parameterComponents)
                if (control->element.kind == QORPanelElementKind::knob)
                    return control;

        return nullptr;
    }

    int separatorOf (int slot)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patch->separatorPosition;
    }

    std::unique_ptr<QORPatchComponent> view;
};

TEST_P (PatchViewGestures, EveryGestureReachesTheInstrumentAndTheModelEqually)
{
    // One of the moves below drops the first module onto the second, so two faces are needed.
    ASSERT_GE (canvas().moduleComponents.size(), 2);
    settleAndCompare();

    {
        SCOPED_TRACE ("move to a free place");
        auto* face = canvas().moduleComponents[0];
        const auto place = dragToAFreePlace (*face);
        ASSERT_GE (place.x, 0);
        settleAndCompare();
        // The lock is taken after the wait in settleAndCompare(), not held across it, and covers
        // just the reading of the model.
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (juce::Point<int> (face->findModule()->column * 256, face->findModule()->row * 15), place);
    }

    // The second value is no offset but only selects the other case, a move onto the neighbour.
    // Both moves must leave the module's place in the model as it was.
    for (auto by : { juce::Point<int> (-600, 0), juce::Point<int> (0, 0) })
    {
        SCOPED_TRACE (by.x < 0 ? "move outside the canvas" : "move onto another module");
        auto* face = canvas().moduleComponents[0];
        auto* other = canvas().moduleComponents[1];
        const auto before = face->getPosition();
        const auto from = grabPoint (*face);
        // Onto the neighbour, the grab offset is kept, so the two faces would cover each other
        // from the same corner.
        const auto to = by.x < 0 ? from + by : other->getPosition() + (from - face->getPosition());
        canvas().press (from, {}, 1);
        canvas().drag (to);
        canvas().release (to);
        settleAndCompare();
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (juce::Point<int> (face->findModule()->column * 256, face->findModule()->row * 15), before);
    }

    {
        SCOPED_TRACE ("rename");
        auto* face = canvas().moduleComponents[1];
        EXPECT_TRUE (face->renameModule ("Renamed"));
        settleAndCompare();
        EXPECT_EQ (face->nameLabel->getText(), "Renamed");
    }

    auto* control = firstControl();
    ASSERT_NE (control, nullptr);
    {
        SCOPED_TRACE ("knob turned, assigned to a knob, a morph group and a controller");
        const auto centre = control->getLocalBounds().getCentre().toFloat();
        control->press (centre, {}, 1);
        // Up is towards smaller y, so this drags the knob 40 pixels upwards from its centre.
        control->drag (centre - juce::Point<float> (0.0f, 40.0f), {});
        control->release();
        settleAndCompare();

        // The three assignments are made one after the other on the same parameter. The flags
        // checked at the end show that a later one does not remove an earlier one.
        for (auto id : { QORAssignmentMenu::firstKnob + 2, QORAssignmentMenu::firstMorphGroup + 1,
                         QORAssignmentMenu::firstController + 20 })
        {
            control->applyAssignmentMenuResult (id);
            settleAndCompare();
        }

        const juce::ScopedLock sl (editor.lock);
        // The module is looked up afresh through the binding, so the flags are read from what the
        // model holds now.
        auto* p = control->getBinding().findModule()->parameters[control->getParameterNumber()];
        EXPECT_TRUE (p->knobAssigned);
        EXPECT_TRUE (p->morphAssigned);
        EXPECT_TRUE (p->ctrlAssigned);
    }

    // Both pairs are chosen before any cable is drawn, while their inputs are still free. The
    // second search avoids the first pair's input, so the chain and the output's cable start as
    // separate nets that can be joined later.
    auto [output, input] = findPair (true);
    auto [chainFrom, chainTo] = findPair (false, input);

    ASSERT_NE (output, nullptr);
    ASSERT_NE (chainFrom, nullptr);
    ASSERT_NE (chainFrom, input);
    ASSERT_NE (chainTo, input);
    {
        { SCOPED_TRACE ("draw inputs into a chain");
    drawCable (jackCentre (chainFrom), jackCentre (chainTo));
    settleAndCompare();
    // The input was free when it was picked, so the new cable must be its only one.
    EXPECT_EQ (cablesAt (chainTo), 1);
}

{
    SCOPED_TRACE ("draw an output to an input");
    drawCable (jackCentre (output), jackCentre (input));
    settleAndCompare();
    EXPECT_GE (cablesAt (input), 1);
}

{
    SCOPED_TRACE ("join the chain to the output's net");
    // Joins the two nets through their inputs. No cable runs from the output to the far end of the
    // chain, yet that end's net must now name the output: output, input, chainFrom, chainTo.
    drawCable (jackCentre (input), jackCentre (chainFrom));
    settleAndCompare();
    const juce::ScopedLock sl (editor.lock);
    auto* net = section().connections.findNet (chainTo);
    ASSERT_NE (net, nullptr);
    EXPECT_EQ (net->output, output);
}

{
    SCOPED_TRACE ("recolour the net");
    auto target = canvas().findJackMenuTarget (jackCentre (chainTo));
    ASSERT_TRUE (target.has_value());
    EXPECT_TRUE (canvas().applyJackMenuChoice (*target, 5)); // User1
    settleAndCompare();
    const juce::ScopedLock sl (editor.lock);

    // The colour was chosen at one jack, but every cable of its net must have taken it, including
    // those that do not touch that jack.
    for (auto* cable : section().connections.findNet (chainTo)->cables)
        EXPECT_EQ (cable->colour, QORCableColour::user1);
}

{
    SCOPED_TRACE ("disconnect by menu");
    auto target = canvas().findJackMenuTarget (jackCentre (chainTo));
    ASSERT_TRUE (target.has_value());
    EXPECT_TRUE (canvas().applyJackMenuChoice (*target, QORSectionComponent::disconnectId));
    settleAndCompare();
    EXPECT_EQ (cablesAt (chainTo), 0);
}

{
    SCOPED_TRACE ("disconnect by double click, which draws no cable after it");
    const auto at = jackCentre (input);
    // The last argument is the click count. A press with 2 clicks disconnects the jack, and the
    // drag and release that follow end on another jack, where an ordinary press would have drawn a
    // cable. The count of 0 at both ends shows that none came of it.
    canvas().press (at, {}, 2);
    canvas().drag (at + juce::Point<int> (30, 30));
    canvas().release (jackCentre (chainTo));
    settleAndCompare();
    EXPECT_EQ (cablesAt (input), 0);
    EXPECT_EQ (cablesAt (chainTo), 0);
}
} // namespace

{
    SCOPED_TRACE ("delete a module with its cables and assignments");
    QORModuleComponent* victim = nullptr;
    {
        // Takes the first face with a connector that is still in a net, so that the deletion has
        // cables to remove too. The null test inside the loop keeps the first match from being
        // replaced.
        const juce::ScopedLock sl (editor.lock);

        for (auto* face : canvas().moduleComponents)
            for (auto* c : face->findModule()->connectors)
                if (victim == nullptr && section().connections.findNet (c) != nullptr)
                    victim = face;
    }

    // The disconnections above may have left no cable in this area, and then any module will do.
    if (victim == nullptr)
        victim = canvas().moduleComponents[0];

    const auto count = canvas().moduleComponents.size();
    auto target = canvas().findModuleMenuTarget (grabPoint (*victim));
    ASSERT_TRUE (target.has_value());
    EXPECT_TRUE (canvas().applyModuleMenuChoice (*target, QORSectionComponent::deleteModuleId));
    settleAndCompare();
    EXPECT_EQ (canvas().moduleComponents.size(), count - 1);
}

for (auto& family : moduleFamilies)
{
    SCOPED_TRACE ("drop a module of " + family.name);
    int type = -1;
    {
        const juce::ScopedLock sl (editor.lock);

        // Picks the first type of the family that is defined and that this area still accepts,
        // given the modules already dropped. The search stops as soon as a type is set.
        for (int i = 0; i < family.count && type < 0; ++i)
        {
            const auto t = family.typeIds[(size_t) i];

            if (t > 0 && moduleDefinitions.isDefined (t) && QORSectionComponent::mayAdd (section(), t))
                type = t;
        }
    }

    // A family with nothing this area may take is passed over and does not fail the test.
    if (type < 0)
        continue;

    const auto place = freePlace (moduleDefinitions[type].height);
    ASSERT_GE (place.x, 0);
    const auto count = canvas().moduleComponents.size();
    // The pointer is 10 pixels right and 5 down from the corner of the free place, which is still
    // inside its first grid cell of 256 by 15.
    canvas().dragEnter (type, place + juce::Point<int> (10, 5));
    EXPECT_TRUE (canvas().drop (type));
    settleAndCompare();
    EXPECT_EQ (canvas().moduleComponents.size(), count + 1);
}

{
    SCOPED_TRACE ("a second module of a one-per-area type is refused");
    // The patch, or the family loop above, may already have put a module of type 1 here, and then
    // both attempts are refused. The result of each drop is therefore not checked; only the final
    // count of exactly one matters.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto place = freePlace (moduleDefinitions[1].height);
        canvas().dragEnter (1, place);
        canvas().drop (1);
        settleAndCompare();
    }

    const juce::ScopedLock sl (editor.lock);
    int keyboards = 0;

    for (auto* m : section().modules)
        keyboards += m->type == 1 ? 1 : 0;

    EXPECT_EQ (keyboards, 1);
}

{
    SCOPED_TRACE ("drag the separator");
    auto& bar = *view->slideBar;
    const auto top = bar.getY();
    bar.press ({ 10, 5 });
    bar.dragTo ({ 10, 5 - 100 });
    // The release ends the drag, and the model's separator is compared after it. The bar went up
    // by 100 pixels but stops at 45: a top of 400 gives 300, while a top of 120 gives 45 and not
    // 20.
    bar.release();
    settleAndCompare();
    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (view->patch->separatorPosition, juce::jmax (45, top - 100));
}
}

TEST_P (PatchViewGestures, GesturesRefusedWhileTheInstrumentIsAwayLeaveTheViewAsThePatchIsAndAreTold)
{
    ProblemListener problems;
    editor.addListener (&problems);
    device->setPresent (false);
    // The gestures are refused because the editor knows that the link is down, so they must not
    // start before it has noticed.
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isLinkDown(); }));

    struct Case
    {
        const char* what;
        std::function<void()> gesture;
        // The start of the message the user is told; what follows it is not compared.
        const char* told;
    };

    const Case cases[] = {
        { "delete a module", [this]
          {
              auto* face = canvas().moduleComponents[0];
              auto target = canvas().findModuleMenuTarget (grabPoint (*face));
              ASSERT_TRUE (target.has_value());
              EXPECT_FALSE (canvas().applyModuleMenuChoice (*target, QORSectionComponent::deleteModuleId));
          },
          "The module was not deleted in slot A" },
        { "move a module", [this]
          {
              // A place of (-1, -1) would mean that nothing was dragged, and then no refusal could
              // be seen.
              ASSERT_GE (dragToAFreePlace (*canvas().moduleComponents[0]).x, 0);
          },
          "The module was not moved in slot A" },
        { "draw a cable", [this]
          {
              const auto [output, input] = findPair (true);
              ASSERT_NE (output, nullptr);
              drawCable (jackCentre (output), jackCentre (input));
          },
          "The cable was not connected in slot A" },
        { "drop a module from the palette", [this]
          {
              auto type = 3;

              while (! moduleDefinitions.isDefined (type) || ! QORSectionComponent::mayAdd (section(), type))
                  ++type;

              const auto place = freePlace (moduleDefinitions[type].height);
              ASSERT_GE (place.x, 0);
              canvas().dragEnter (type, place + juce::Point<int> (10, 5));
              // The place is free and the area accepts the type, so only the missing link can be
              // the reason for the refusal.
              EXPECT_FALSE (canvas().drop (type));
          },
          "The module was not added in slot A" },
        { "drag the separator", [this]
          {
              auto& bar = *view->slideBar;
              bar.press ({ 10, 5 });
              bar.dragTo ({ 10, 5 - 100 });
              bar.release();
          },
          "The separator was not moved in slot A" },
        { "rename a module", [this]
          {
              auto& label = *canvas().moduleComponents[0]->nameLabel;
              const auto name = label.getText();
              // The synchronous notification runs the label's listeners inside this call, so the
              // old name must be back by the next line.
              label.setText (name + "X", juce::sendNotificationSync);
              EXPECT_EQ (label.getText(), name) << "the face shows the name the patch holds";
          },
          "The name \"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Everything the view and the model show is noted before the gesture, because a refused
        // one must leave all of it alone.
        const auto before = modelPatch (0);
        const auto faces = canvas().moduleComponents.size();
        const auto barTop = view->slideBar->getY();
        const auto separator = separatorOf (0);
        const auto told = problems.get().size();

        c.gesture();
        view->polyView->update();
        view->commonView->update();

        EXPECT_EQ (difference (before, modelPatch (0)).toStdString(), "");
        // The count must match before the faces are walked. Each one must also still be a child of
        // the canvas after a refused deletion or move.
        ASSERT_EQ (canvas().moduleComponents.size(), faces);

        for (auto* face : canvas().moduleComponents)
            EXPECT_TRUE (canvas().isParentOf (face));

        EXPECT_EQ (view->slideBar->getY(), barTop);
        EXPECT_EQ (separatorOf (0), separator);
        // Exactly one more message is allowed. The old count is then also the index of the new
        // message.
        ASSERT_EQ (problems.get().size(), told + 1) << problems.all();
        EXPECT_TRUE (problems.get()[told].startsWith (c.told)) << problems.get()[told];
    }

    // The listener is a local object and the editor outlives it, so it is taken off before the
    // test ends.
    editor.removeListener (&problems);
}

TEST_P (PatchViewGestures, ASeparatorDraggedOnAPatchTheSlotNoLongerHoldsIsToldAndGoesBack)
{
    ProblemListener problems;
    editor.addListener (&problems);

    // Another patch reaches the slot while this view still shows the old one.
    const auto other = findFile (juce::String (GetParam()) == "cellularautomata.pch" ? "LFOAdditive.pch" : "cellularautomata.pch");
    // The load gives slot 0 another patch, while the view keeps the pointer it was built with.
    ASSERT_TRUE (editor.loadPatchFile (0, other.getFullPathName()).wasOk());
    ASSERT_TRUE (waitForQueue());

    auto& bar = *view->slideBar;
    const auto barTop = bar.getY();
    const auto told = problems.get().size();
    bar.press ({ 10, 5 });
    bar.dragTo ({ 10, 5 - 100 });
    bar.release();

    // Checked right after the release, with no update of the view in between: the bar itself must
    // have gone back.
    EXPECT_EQ (bar.getY(), barTop);
    ASSERT_EQ (problems.get().size(), told + 1) << problems.all();
    EXPECT_EQ (problems.get()[told], "The separator was not moved in slot A: the slot holds another patch now.");
    editor.removeListener (&problems);
}

// Runs each test once for each file. GoogleTest allows only letters, digits and underscores in a
// parameter's name, so the extension is cut off: "LFOAdditive.pch" becomes "LFOAdditive".
INSTANTIATE_TEST_SUITE_P (RealPatches, PatchViewGestures,
                          ::testing::Values ("cellularautomata.pch", "LFOAdditive.pch"),
                          [] (const auto& param)
                          { return juce::File::createLegalFileName (param.param).upToFirstOccurrenceOf (".", false, false).toStdString(); });
} // namespace
