/*
 * Drives a table of edits over four patch files loaded in turn into slot 0. An edit looks for a
 * control it can act on, works it without holding editor.lock, then takes the lock to check the
 * model; the test body afterwards compares the slot with the instrument. Edits run in table order
 * on the same loaded patch, so a later one starts from what the earlier ones left and may depend
 * on it. An edit without a suitable control is skipped for that patch, but must apply in at least
 * one of the four. A second test works a control built by hand on the morph module.
 */
#include "editor/EditTestFixture.h"

#include "view/QORLookAndFeel.h"
#include "view/QORModuleComponent.h"

#include <map>

/*  Edits made on the faces of real patches' modules, end to end: gestures and
    menu choices go through the module faces' parameter controls and name
    labels to the editor core and on to the simulated instrument, whose patch
    must then equal the model.
*/
namespace
{
/** The faces of every module of slot A's patch, as the section canvases build them. */
struct Faces
{
    // Owns the faces, and through them the controls that find() returns, so those pointers are
    // good only while this object lives.
    juce::OwnedArray<QORModuleComponent> faces;

    /** The first control of an element kind whose parameter has a range and passes the test. */
    QORParameterComponent* find (int kind, const std::function<bool (const QORParameterComponent&)>& test = {}) const
    {
        // The first match in face order wins, so two calls with the same arguments give the same
        // control unless an edit in between changed what the test looks at. A parameter whose
        // maximum equals its minimum is passed over, since no gesture could change its value.
        for (auto* face : faces)
            for (auto* control : face->parameterComponents)
                if (control->element.kind == kind && control->findParameter()->maximum > control->findParameter()->minimum
                    && (! test || test (*control)))
                    return control;

        return nullptr;
    }
};

juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

/** A point of a selector's cell at one end (the first or the last cell). */
juce::Point<float> selectorEnd (const QORParameterComponent& c, bool last)
{
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    const bool sideBySide = w > h;

    // The flag decides which way the cells run. At 60 by 12 with horizontal set, the last cell is
    // hit at (59, 6) and the first at (1, 6); with it clear the two swap. Staying one pixel inside
    // the edge keeps the point on the component.
    if (sideBySide)
        return { (c.element.horizontal == last) ? w - 1.0f : 1.0f, h / 2 };

    // In a stacked selector the last cell is the top one when horizontal is set and the bottom one
    // when it is clear: at 12 by 60, y is 1 or 59.
    return { w / 2, (c.element.horizontal == last) ? 1.0f : h - 1.0f };
}

/** One edit of the table: finds its control, drives it, and says whether the model changed as meant. */
struct Edit
{
    // Also the key under which the test counts applications, so two edits with the same name would
    // hide that one of them never ran.
    const char* name;
    // True means the control was driven, not that the checks passed: those report through EXPECT.
    // False is returned before anything is touched.
    std::function<bool (QOREditor&, Faces&)> apply; // false: no such control in this patch
};

int valueOf (QOREditor& editor, const QORParameterComponent& c)
{
    // Held just for the read, so the lock is free again when the caller starts its gesture.
    const juce::ScopedLock sl (editor.lock);
    return c.findParameter()->value;
}

// The order matters. Assigning a morph group leaves a knob with a range for the next edit to
// clear, and assigning knob 4 leaves an assignment that the release edit can pick up.
std::vector<Edit> editTable()
{
    auto turn = [] (int kind, float dy)
    {
        // Captures by value, because the returned function is called long after turn() has ended.
        return [kind, dy] (QOREditor& editor, Faces& f)
        {
            auto* c = f.find (kind);

            if (c == nullptr)
                return false;

            const auto before = valueOf (editor, *c);
            const auto from = centreOf (*c);
            // Drags away from the nearer limit, as a value already at its end could not move
            // further. Screen y grows downwards: in a range of 0 to 127, a value of 100 is dragged
            // down by dy and a value of 20 up by dy.
            const auto towards = before > (c->findParameter()->minimum + c->findParameter()->maximum) / 2 ? dy : -dy;
            c->press (from, {});
            c->drag (from.translated (0, towards), {});
            c->release();
            EXPECT_NE (valueOf (editor, *c), before);
            return true;
        };
    };

    return {
        { "turn a knob", turn (QORPanelElementKind::knob, 40.0f) },
        { "move a vertical slider", turn (QORPanelElementKind::verticalSlider, 30.0f) },
        { "step a selector", [] (QOREditor& editor, Faces& f)
          {
              // With a single string the first and last cells would be the same, leaving no other
              // cell to press.
              auto* c = f.find (QORPanelElementKind::selector, [] (auto& s)
                                { return s.element.stringCount > 1; });

              if (c == nullptr)
                  return false;

              const auto before = valueOf (editor, *c);
              // Aims at a cell that is not the current one: in a range of 0 to 3, value 0 presses
              // the last cell, and 1, 2 or 3 the first.
              c->press (selectorEnd (*c, before == c->findParameter()->minimum), {});
              c->release();
              EXPECT_NE (valueOf (editor, *c), before);
              return true;
          } },
        { "press a stepper", [] (QOREditor& editor, Faces& f)
          {
              auto* c = f.find (QORPanelElementKind::stepper);

              if (c == nullptr)
                  return false;

              const auto before = valueOf (editor, *c);
              // Steps up unless the value is at its maximum, so there is room for the step: with a
              // maximum of 7, a value of 3 goes up and 7 goes down.
              const bool up = before < c->findParameter()->maximum;
              const auto w = (float) c->getWidth(), h = (float) c->getHeight();
              // The increasing half is the right or the upper one.
              const auto at = w > h ? juce::Point<float> (up ? w - 2 : 2, h / 2) : juce::Point<float> (w / 2, up ? 2 : h - 2);
              c->press (at, {});
              c->release();
              EXPECT_NE (valueOf (editor, *c), before);
              return true;
          } },
        { "toggle", [] (QOREditor& editor, Faces& f)
          {
              auto* c = f.find (QORPanelElementKind::toggle);

              if (c == nullptr)
                  return false;

              const auto before = valueOf (editor, *c);
              c->press (centreOf (*c), {});
              c->release();
              EXPECT_NE (valueOf (editor, *c), before);
              return true;
          } },
        { "assign a morph group with ctrl and drag its range", [] (QOREditor& editor, Faces& f)
          {
              // Starts from an unassigned knob, so the assignment found at the end must come from
              // the gesture.
              auto* c = f.find (QORPanelElementKind::knob, [] (auto& k)
                                { return ! k.findParameter()->morphAssigned; });

              if (c == nullptr)
                  return false;

              const auto from = centreOf (*c);
              // Two gestures with ctrl held: a press and release, then a second press that carries
              // a drag 30 pixels up. The model is checked after both, so the test does not tell
              // which of them made the assignment.
              c->press (from, juce::ModifierKeys::ctrlModifier);
              c->release();
              c->press (from, juce::ModifierKeys::ctrlModifier, 2);
              c->drag (from.translated (0, -30), juce::ModifierKeys::ctrlModifier);
              c->release();

              // Taken after the last release and dropped when the lambda returns, before the test
              // body compares slot and instrument.
              const juce::ScopedLock sl (editor.lock);
              EXPECT_TRUE (c->findParameter()->morphAssigned);
              EXPECT_NE (c->findParameter()->morphRange, 0);
              return true;
          } },
        { "clear the morph range", [] (QOREditor& editor, Faces& f)
          {
              // A range of 0 would pass the check below without the menu choice doing anything.
              auto* c = f.find (QORPanelElementKind::knob, [] (auto& k)
                                { return k.findParameter()->morphAssigned && k.findParameter()->morphRange != 0; });

              if (c == nullptr)
                  return false;

              c->applyAssignmentMenuResult (2);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_EQ (c->findParameter()->morphRange, 0);
              return true;
          } },
        { "move to morph group 3, then release", [] (QOREditor& editor, Faces& f)
          {
              auto* c = f.find (QORPanelElementKind::knob);

              if (c == nullptr)
                  return false;

              c->applyAssignmentMenuResult (203);
              {
                  // The inner block gives the lock back before the next menu choice is applied.
                  const juce::ScopedLock sl (editor.lock);
                  // The model counts groups from 0, so the menu's group 3 (203) is stored as 2.
                  EXPECT_EQ (c->findParameter()->morphGroup, 2);
              }
              c->applyAssignmentMenuResult (222);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_FALSE (c->findParameter()->morphAssigned);
              return true;
          } },
        { "assign knob 4, then another parameter to it", [] (QOREditor& editor, Faces& f)
          {
              auto* first = f.find (QORPanelElementKind::knob);
              // Excludes the first knob by address; the same search without a test would return it
              // again.
              auto* second = f.find (QORPanelElementKind::knob, [first] (auto& k)
                                     { return &k != first; });

              if (first == nullptr || second == nullptr)
                  return false;

              first->applyAssignmentMenuResult (104);
              // A panel knob holds one parameter at a time, so giving knob 4 to the second must
              // take it from the first.
              second->applyAssignmentMenuResult (104);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_FALSE (first->findParameter()->knobAssigned);
              EXPECT_TRUE (second->findParameter()->knobAssigned);
              return true;
          } },
        { "release a knob", [] (QOREditor& editor, Faces& f)
          {
              auto* c = f.find (QORPanelElementKind::knob, [] (auto& k)
                                { return k.findParameter()->knobAssigned && k.findParameter()->knobIndex < 18; });

              if (c == nullptr)
                  return false;

              c->applyAssignmentMenuResult (122);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_FALSE (c->findParameter()->knobAssigned);
              return true;
          } },
        { "assign controller 7, then release it", [] (QOREditor& editor, Faces& f)
          {
              auto* c = f.find (QORPanelElementKind::knob);

              if (c == nullptr)
                  return false;

              c->applyAssignmentMenuResult (307);
              {
                  const juce::ScopedLock sl (editor.lock);
                  EXPECT_TRUE (c->findParameter()->ctrlAssigned);
              }
              c->applyAssignmentMenuResult (499);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_FALSE (c->findParameter()->ctrlAssigned);
              return true;
          } },
        { "reset to the default value", [] (QOREditor& editor, Faces& f)
          {
              // A knob already at its default would prove nothing; the turn at the head of the
              // table can leave one that is off it.
              auto* c = f.find (QORPanelElementKind::knob, [] (auto& k)
                                { return k.findParameter()->value != k.findParameter()->defaultValue; });

              if (c == nullptr)
                  return false;

              c->applyAssignmentMenuResult (1);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_EQ (c->findParameter()->value, c->findParameter()->defaultValue);
              return true;
          } },
        { "rename", [] (QOREditor& editor, Faces& f)
          {
              if (f.faces.isEmpty())
                  return false;

              // Common modules are added after the poly ones, so this is a common module if the
              // patch has any.
              auto* face = f.faces.getLast();
              // The synchronous notification runs the label's listeners before setText returns, so
              // the model can be checked at once. The name has 12 characters, within the 16 the
              // instrument keeps, so both sides can hold it whole.
              face->nameLabel->setText ("Renamed here", juce::sendNotificationSync);
              const juce::ScopedLock sl (editor.lock);
              EXPECT_EQ (face->findModule()->name, "Renamed here");
              return true;
          } },
    };
}
} // namespace

//==============================================================================
class ModuleFaceEdits : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        connect();
    }

    void TearDown() override
    {
        // JUCE does not own the default look and feel, so it is unset before the member goes away.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EditorWithInstrument::TearDown();
    }

    // Appends a face for each module of the poly area, then of the common area, which fixes the
    // order that find() and getLast() see. The morph section is left out. The lock is held
    // throughout, so the module lists stay put during the walk.
    void buildFaces (Faces& f)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* slot = editor.synth->getSlot (0);

        for (auto* section : { &slot->patch->polySection, &slot->patch->commonSection })
            for (auto* module : section->modules)
                f.faces.add (new QORModuleComponent (&editor, slot, section, module, nullptr));
    }

    QORLookAndFeel lookAndFeel;
};

TEST_F (ModuleFaceEdits, GesturesAndMenuChoicesOnRealPatchesReachTheInstrument)
{
    const auto& files = edittest::realPatchFiles();
    std::map<std::string, int> applied;

    for (int i = 0; i < 4; ++i)
    {
        // A fixed spread over the list, the same in each run: the steps are 11, 64, 117 and 170,
        // wrapped at the list's size, so with 100 files they pick 11, 64, 17 and 70.
        const auto file = files[(i * 53 + 11) % files.size()];
        SCOPED_TRACE (file.getFileName().toStdString());
        ASSERT_TRUE (editor.loadPatchFile (0, file.getFullPathName()).wasOk());
        // Sets the baseline: a difference found later then belongs to an edit and not to the load.
        expectSlotInstrumentEqual (0);

        // Declared inside the loop so that the faces are gone before the next load replaces the
        // patch they were built on.
        Faces f;
        buildFaces (f);

        for (auto& edit : editTable())
        {
            SCOPED_TRACE (edit.name);

            if (edit.apply (editor, f))
            {
                ++applied[edit.name];
                // Compared after each edit, not once at the end, so the trace names the edit that
                // broke the match.
                expectSlotInstrumentEqual (0);
            }
        }
    }

    // Each edit found its control in at least one of the patches.
    for (auto& edit : editTable())
        EXPECT_GT (applied[edit.name], 0) << edit.name;
}

TEST_F (ModuleFaceEdits, KeyboardAssignmentOfAMorphKnobReachesTheInstrument)
{
    ASSERT_TRUE (editor.loadPatchFile (0, edittest::realPatchFiles()[5].getFullPathName()).wasOk());
    expectSlotInstrumentEqual (0);

    // The morph panel's knobs are the same controls, built on the morph module.
    std::unique_ptr<QORParameterComponent> knob;
    {
        const juce::ScopedLock sl (editor.lock);
        auto* slot = editor.synth->getSlot (0);
        auto& morph = slot->patch->morphSection;
        ASSERT_NE (morph.morphModule, nullptr);
        // No face supplies an element here, so one is filled in by hand. Its parameter number has
        // to agree with the parameter passed to the control below.
        QORPanelElement e;
        e.kind = QORPanelElementKind::knob;
        e.width = e.height = 29;
        e.parameter = 1;
        knob = std::make_unique<QORParameterComponent> (&editor, slot, &morph, morph.morphModule,
                                                        morph.morphModule->parameters[1], e);
    }

    // Applied in this order to one knob, each on top of the state the previous one left. The check
    // is that the instrument follows; the model's own assignment is not looked at.
    for (auto id : { 601, 602, 699 })
    {
        SCOPED_TRACE (id);
        knob->applyAssignmentMenuResult (id);
        expectSlotInstrumentEqual (0);
    }
}
