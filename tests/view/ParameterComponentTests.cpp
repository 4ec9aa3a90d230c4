/*
 * Checks the pure gesture arithmetic first, passing pixel positions straight to the functions and
 * comparing what they return, then turns real controls on modules of a patch. A typical control
 * test looks up a panel element of the wanted kind, adds a module that has it, builds a control
 * for it and sends press, drag and release as a mouse would. The outcome is read from the model's
 * copy of the parameter, from the control's own shown state and from the simulated instrument.
 * Edits travel through a queue, so the tests let it drain before they count the frames a gesture
 * has caused.
 */
#include "ParameterTestFixture.h"

#include "view/QORParameterGesture.h"
#include "view/QORValueFormatting.h"

/*  The parameter controls: the arithmetic of their gestures on its own, then
    every control kind turned on a module of the model with the simulated
    instrument following.
*/
using namespace paramtest;
namespace G = QORParameterGesture;

//==============================================================================
TEST (ParameterGesture, DragsCoverTheRangeIn128Pixels)
{
    // One drag, from a position between 0 and 1 to a whole value. The position moves by travel /
    // 128, and the value is position * maximum with the fraction cut off: 64 pixels on 0..127 give
    // 0.5 * 127 = 63.5, so 63.
    struct Case
    {
        const char* name;
        int maximum;
        float start, travel; // travel upwards in pixels
        // Tells whether the position moved, not the value: 42 pixels on 0..3 reach position 0.328,
        // which is still value 0, and count as a change. It is false where a drag pushes against
        // the end it already stands at.
        bool changed;
        int value;
    };

    // The 0..3 rows lie on both sides of a step: 42 / 128 * 3 = 0.98 gives 0, while 43 / 128 * 3 =
    // 1.01 gives 1. The top value needs the full 128 pixels, since 127 come to 2.98 and so to 2.
    const Case cases[] = {
        { "0..127 up 128", 127, 0.0f, 128.0f, true, 127 },
        { "0..127 up 64", 127, 0.0f, 64.0f, true, 63 },
        { "0..127 down at 0", 127, 0.0f, -10.0f, false, 0 },
        { "0..127 up at the top", 127, 1.0f, 5.0f, false, 127 },
        { "0..3 up 42", 3, 0.0f, 42.0f, true, 0 },
        { "0..3 up 43", 3, 0.0f, 43.0f, true, 1 },
        { "0..3 up 86", 3, 0.0f, 86.0f, true, 2 },
        { "0..3 up 127", 3, 0.0f, 127.0f, true, 2 },
        { "0..3 up 128", 3, 0.0f, 128.0f, true, 3 },
        { "far above", 127, 0.5f, 1.0e7f, true, 127 },
        { "far below", 127, 0.5f, -1.0e7f, true, 0 },
        { "maximum 0", 0, 0.0f, 64.0f, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Screen y grows downwards, so upward travel is subtracted: 64 pixels up run from y 500 to
        // y 436.
        const auto d = G::dragValue (c.start, 500.0f, 500.0f - c.travel, 0, c.maximum);
        EXPECT_EQ (d.changed, c.changed);
        EXPECT_EQ (d.value, c.value);
        // The position is checked apart from the value, because a clamped value could hide a
        // position that had left 0..1 and would spoil the next drag.
        EXPECT_GE (d.position, 0.0f);
        EXPECT_LE (d.position, 1.0f);
    }

    // A range that does not start at 0 is never left.
    EXPECT_EQ (G::dragValue (0.5f, 0.0f, 1000.0f, 2, 12).value, 2);
}

// A morph range is signed, so its position runs from -1 to 1 and 128 pixels cover one side, from
// no range to the full maximum.
TEST (ParameterGesture, MorphDragsCoverOneSideIn128Pixels)
{
    struct Case
    {
        float start, travel;
        int maximum, range;
    };

    // The fraction is cut towards zero on both sides, so 64 pixels give 63 and -64 give -63.
    // Starting at 0.5, a drag of 128 pixels down crosses zero to -0.5, which on maximum 3 is -1.5
    // and so -1.
    const Case cases[] = {
        { 0.0f, 64.0f, 127, 63 },
        { 0.0f, -64.0f, 127, -63 },
        { 0.0f, 128.0f, 127, 127 },
        { 0.0f, 1.0e7f, 127, 127 },
        { 0.0f, -1.0e7f, 127, -127 },
        { 0.5f, -128.0f, 3, -1 },
        { 0.0f, 64.0f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto d = G::dragMorphRange (c.start, 0.0f, -c.travel, c.maximum);
        EXPECT_EQ (d.range, c.range) << c.travel << " pixels, maximum " << c.maximum;
        EXPECT_GE (d.morphPosition, -1.0f);
        EXPECT_LE (d.morphPosition, 1.0f);
    }
}

TEST (ParameterGesture, PressesPickCellsStepsAndToggles)
{
    // Selectors: cells from the left, or from the bottom.
    EXPECT_EQ (G::selectorValue ({ 40.0f, 5.0f }, 64, 16, 4, true, 0, 3), 2);
    EXPECT_EQ (G::selectorValue ({ 0.0f, 5.0f }, 64, 16, 4, true, 0, 3), 0);
    // Three cells of 19 pixels each: y 50 falls in the lowest one, and vertical cells count
    // upwards, so this is value 0.
    EXPECT_EQ (G::selectorValue ({ 5.0f, 50.0f }, 16, 57, 3, false, 0, 2), 0); // bottom third
    EXPECT_EQ (G::selectorValue ({ 5.0f, 1.0f }, 16, 57, 3, false, 0, 2), 2);
    EXPECT_EQ (G::selectorValue ({ 1.0e9f, 5.0f }, 64, 16, 4, true, 0, 3), 3); // far outside
    EXPECT_EQ (G::selectorValue ({ 5.0f, -1.0e9f }, 16, 57, 3, false, 0, 2), 2);
    // Six cells of 10.7 pixels put x 40 in cell 3, which is past the maximum of 2 and is brought
    // back to it.
    EXPECT_EQ (G::selectorValue ({ 40.0f, 5.0f }, 64, 16, 6, true, 0, 2), 2); // more cells than values
    // With no width or no cells there is no cell to find, and the answer is -1, which lies outside
    // the range and so cannot be taken for a value.
    EXPECT_EQ (G::selectorValue ({ 4.0f, 4.0f }, 0, 16, 4, true, 0, 3), -1);  // no size
    EXPECT_EQ (G::selectorValue ({ 4.0f, 4.0f }, 64, 16, 0, true, 0, 3), -1); // no cells

    // A press on a stepper of 20 by 20 pixels. The half that is hit gives the direction: right or
    // top steps up, left or bottom steps down.
    struct StepCase
    {
        juce::Point<float> at;
        bool horizontal;
        int shown, minimum, maximum;
        bool up;
        int value;
    };

    // The direction is reported even where the value cannot move, as for a step up at 10 in 0..10.
    // A shown value outside the range ends at the limit: 200 stepped up gives 10, and -5 stepped
    // down gives 0.
    const StepCase steps[] = {
        { { 15.0f, 4.0f }, true, 3, 0, 10, true, 4 },
        { { 2.0f, 4.0f }, true, 3, 0, 10, false, 2 },
        { { 15.0f, 4.0f }, true, 10, 0, 10, true, 10 },
        { { 2.0f, 4.0f }, true, 0, 0, 10, false, 0 },
        { { 4.0f, 2.0f }, false, 5, 0, 10, true, 6 },
        { { 4.0f, 15.0f }, false, 5, 0, 10, false, 4 },
        { { 4.0f, 2.0f }, false, 200, 0, 10, true, 10 },
        { { 4.0f, 15.0f }, false, -5, 0, 10, false, 0 },
    };

    for (const auto& s : steps)
    {
        const auto r = G::stepperPress (s.at, 20, 20, s.horizontal, s.shown, s.minimum, s.maximum);
        EXPECT_EQ (r.up, s.up) << s.at.toString() << " from " << s.shown;
        EXPECT_EQ (r.value, s.value) << s.at.toString() << " from " << s.shown;
    }

    // From the minimum a toggle goes to the maximum, and from another value back to the minimum,
    // so a stray 5 in 0..1 becomes 0. Where both limits are equal it stays put.
    EXPECT_EQ (G::toggleValue (0, 0, 1), 1);
    EXPECT_EQ (G::toggleValue (1, 0, 1), 0);
    EXPECT_EQ (G::toggleValue (5, 0, 1), 0);
    EXPECT_EQ (G::toggleValue (0, 0, 0), 0);

    // The end of a morph range stays within the parameter's own range.
    EXPECT_EQ (G::morphEndValue (100, 50, 0, 127), 127);
    // The limit is applied to the sum of value and range: 2 + 50 = 52 is held at 3, and 2 - 50 =
    // -48 at 0.
    EXPECT_EQ (G::morphEndValue (2, 50, 0, 3), 3);
    EXPECT_EQ (G::morphEndValue (2, -50, 0, 3), 0);
}

// With null for everything it could work on, a control must still accept a whole gesture, a menu
// choice and a repaint. No listener may hear of it, and the shown value stays 0.
TEST (ParameterControlWithoutParameter, DrawsItsBackgroundAndDoesNothingElse)
{
    QORPanelElement element;
    element.kind = QORPanelElementKind::knob;
    element.width = 21;
    element.height = 21;

    QORParameterComponent control (nullptr, nullptr, nullptr, nullptr, nullptr, element);
    TextRecorder bubble;
    control.addListener (&bubble);
    control.press ({ 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    control.press ({ 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    control.drag ({ 5.0f, -500.0f }, {});
    control.release();
    control.applyAssignmentMenuResult (101);
    // The handler is called directly with an id, as a menu would call it once an item is chosen.
    control.makeMenuResultHandler() (1);
    EXPECT_EQ (control.buildAssignmentMenu().getNumItems(), 0);
    EXPECT_TRUE (bubble.texts.isEmpty());
    EXPECT_EQ (control.shownValue, 0);

    // Drawn under the framework's look and feel, with the system's own colours.
    juce::Image image (juce::Image::ARGB, 21, 21, true);
    {
        juce::Graphics g (image);
        control.paintEntireComponent (g, true);
    }
    // The image starts out transparent, so this colour at the centre proves that the background
    // was painted.
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xffcbcbcb));
}

//==============================================================================
using ParameterControl = ParameterFixture;

// The expected values are worked out from the limits and default of the parameter that is found,
// so the test does not depend on which module the search returns.
TEST_F (ParameterControl, EachKindSetsItsParameterAndTheInstrumentFollows)
{
    struct Case
    {
        int kind;
        // Puts the parameter somewhere the gesture has to move it away from, since a gesture that
        // did nothing would otherwise go unnoticed.
        std::function<int (const QORParameter&)> start; // the value set before the gesture
        std::function<void (QORParameterComponent&)> gesture;
        std::function<int (const QORParameter&)> expected; // from the parameter before the gesture
    };

    const auto farEnd = [] (QORParameterComponent& c)
    {
        // The cell or half at the far end from the first one.
        const auto w = (float) c.getWidth(), h = (float) c.getHeight();
        // A selector's direction follows from its shape, while for other kinds the element says
        // it. In a vertical one the far end is the top, because selector cells count from the
        // bottom and the top half of a stepper steps up.
        const auto horizontal = c.element.kind == QORPanelElementKind::selector ? w > h : c.element.horizontal;
        return horizontal ? juce::Point<float> (w - 1.0f, 2.0f) : juce::Point<float> (2.0f, 1.0f);
    };

    // The knob is dragged 32 pixels and the slider 64, a quarter and a half of the 128 that cover
    // the range: on 0..127 that is 31 and 63. The default marker starts at a limit that is not the
    // default, so the click has something to restore.
    const Case cases[] = {
        { QORPanelElementKind::knob, [] (auto& p)
          { return p.minimum; },
          [] (auto& c)
          { c.press ({ 5.0f, 200.0f }, {}); dragVertically (c, 200.0f, 168.0f); c.release(); },
          [] (auto& p)
          { return (int) ((float) p.maximum * 0.25f); } },
        { QORPanelElementKind::verticalSlider, [] (auto& p)
          { return p.minimum; },
          [] (auto& c)
          { c.press ({ 5.0f, 200.0f }, {}); dragVertically (c, 200.0f, 136.0f); c.release(); },
          [] (auto& p)
          { return (int) ((float) p.maximum * 0.5f); } },
        { QORPanelElementKind::toggle, [] (auto& p)
          { return p.minimum; },
          [] (auto& c)
          { c.press ({ 2.0f, 2.0f }, {}); c.release(); },
          [] (auto&)
          { return 1; } },
        { QORPanelElementKind::selector, [] (auto& p)
          { return p.minimum; },
          [&] (auto& c)
          { c.press (farEnd (c), {}); c.release(); },
          [] (auto& p)
          { return p.maximum; } },
        { QORPanelElementKind::stepper, [] (auto& p)
          { return p.minimum; },
          [&] (auto& c)
          {
              // The pressed half is held from press to release, so it has to be looked at between
              // the two.
              c.press (farEnd (c), {});
              EXPECT_TRUE (c.upPressed);
              c.release();
              EXPECT_FALSE (c.upPressed); },
          [] (auto& p)
          { return p.minimum + 1; } },
        { QORPanelElementKind::defaultMarker, [] (auto& p)
          { return p.defaultValue == p.maximum ? p.minimum : p.maximum; },
          [] (auto& c)
          { c.press ({ 2.0f, 2.0f }, {}); c.release(); },
          [] (auto& p)
          { return p.defaultValue; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + juce::String::toHexString (c.kind).toStdString());
        // A minimum of 0 lets the expected values be plain fractions of the maximum. A selector
        // must also have one string per value, or the cell at the far end might not stand for the
        // maximum.
        const auto found = findElement (c.kind, [] (auto& e, auto& p)
                                        { return p.minimum == 0 && (e.kind != QORPanelElementKind::selector || e.stringCount == p.maximum + 1); });
        ASSERT_GE (found.type, 0);

        const auto module = addModule (found.type);
        ASSERT_GE (module, 0);
        const auto number = found.element.parameter;
        // The start value is set before the control is made, because the control takes its
        // position and shown value from the model when it is built.
        setValue (1, module, number, c.start (parameterCopy (1, module, number)));

        auto control = makeControl (1, module, found.element);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (found.element.x, found.element.y, found.element.width, found.element.height));

        const auto before = parameterCopy (1, module, number);
        c.gesture (*control);
        const auto after = parameterCopy (1, module, number);
        EXPECT_EQ (after.value, c.expected (before));
        EXPECT_EQ (control->shownValue, after.value);
        expectSlotInstrumentEqual (slot);
    }
}

TEST_F (ParameterControl, KnobDragUpAndDownSendsRisingValuesAndNothingBelowTheMinimum)
{
    // The figures below need a knob over 0..127, on which 64 pixels are worth 63.
    const auto found = findFullRangeKnob();
    ASSERT_GE (found.type, 0);
    const auto module = addModule (found.type);
    const auto number = found.element.parameter;
    setValue (1, module, number, 0);

    auto control = makeControl (1, module, found.element);
    TextRecorder bubble;
    control->addListener (&bubble);
    control->addListener (&bubble); // once only

    // Down at 0 sends nothing.
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    control->press ({ 5.0f, 100.0f }, {});
    dragVertically (*control, 100.0f, 140.0f);
    control->release();
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    // A second text would mean that the listener was registered twice, or that the drag against
    // the bottom reported a value that had not changed.
    EXPECT_EQ (bubble.texts.size(), 1); // the press shows the value

    // Up 64 pixels ends at 63, the texts rising on the way.
    bubble.texts.clear();
    control->press ({ 5.0f, 100.0f }, {});
    dragVertically (*control, 100.0f, 36.0f);
    EXPECT_EQ (parameterCopy (1, module, number).value, 63);
    EXPECT_EQ (control->shownValue, 63);
    // The position keeps the fraction that the value drops: 63 / 127 is 0.496 and would fail here.
    // Slow drags rely on this, as moves too small to reach the next value would otherwise be lost.
    EXPECT_NEAR (control->position, 0.5f, 1.0e-6f);
    EXPECT_GT (bubble.texts.size(), 10);

    // Then up far beyond the top: 127, never more.
    control->drag ({ 5.0f, -1.0e6f }, {});
    control->release();
    EXPECT_EQ (parameterCopy (1, module, number).value, 127);
    expectSlotInstrumentEqual (slot);

    // And far below: 0.
    control->press ({ 5.0f, 0.0f }, {});
    control->drag ({ 5.0f, 1.0e6f }, {});
    control->release();
    EXPECT_EQ (parameterCopy (1, module, number).value, 0);
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, ToggleAlternatesAndShowsItsTwoStrings)
{
    // The search asks for a toggle drawn with text and running from 0 to 1, so that the values
    // expected below can be written out.
    const auto found = findElement (QORPanelElementKind::toggle, [] (auto& e, auto& p)
                                    { return ! e.usesImages && e.stringCount >= 2 && p.minimum == 0 && p.maximum == 1; });
    ASSERT_GE (found.type, 0);
    const auto module = addModule (found.type);
    setValue (1, module, found.element.parameter, 0);
    auto control = makeControl (1, module, found.element);
    TextRecorder bubble;
    control->addListener (&bubble);

    // The third press shows that the toggle leaves 0 again after it has come back to it.
    for (int expected : { 1, 0, 1 })
    {
        control->press ({ 2.0f, 2.0f }, {});
        control->release();
        EXPECT_EQ (parameterCopy (1, module, found.element.parameter).value, expected);
    }

    EXPECT_TRUE (bubble.texts.isEmpty()); // a toggle shows no bubble
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, StepperStopsAtItsEnds)
{
    const auto found = findElement (QORPanelElementKind::stepper);
    ASSERT_GE (found.type, 0);
    const auto module = addModule (found.type);
    const auto p = parameterCopy (1, module, found.element.parameter);
    setValue (1, module, p.number, p.maximum);
    auto control = makeControl (1, module, found.element);

    const auto w = (float) control->getWidth(), h = (float) control->getHeight();
    // Each point lies one pixel inside the edge of its half: right and left when horizontal, top
    // and bottom when vertical.
    const auto up = found.element.horizontal ? juce::Point<float> (w - 1.0f, 1.0f) : juce::Point<float> (1.0f, 1.0f);
    const auto down = found.element.horizontal ? juce::Point<float> (1.0f, 1.0f) : juce::Point<float> (1.0f, h - 1.0f);

    control->press (up, {});
    control->release();
    EXPECT_EQ (parameterCopy (1, module, p.number).value, p.maximum);

    setValue (1, module, p.number, p.minimum);
    // setValue changes the model and not this control, and a stepper counts from the value it
    // shows. Without this line the press would step down from the maximum still shown.
    control->shownValue = p.minimum;
    control->press (down, {});
    EXPECT_TRUE (control->downPressed);
    control->release();
    EXPECT_EQ (parameterCopy (1, module, p.number).value, p.minimum);
    expectSlotInstrumentEqual (slot);
}

// The first ctrl-click gives the parameter a morph group without a range. Once the group is there,
// a ctrl-drag moves the range and leaves the value alone.
TEST_F (ParameterControl, CtrlClickAssignsGroupOneAndCtrlDragSetsTheRange)
{
    const auto found = findFullRangeKnob();
    const auto module = addModule (found.type);
    const auto number = found.element.parameter;
    setValue (1, module, number, 10);
    auto control = makeControl (1, module, found.element);
    TextRecorder bubble;
    control->addListener (&bubble);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    control->press ({ 5.0f, 100.0f }, ctrl);
    ASSERT_TRUE (waitForQueue());
    auto p = parameterCopy (1, module, number);
    EXPECT_TRUE (p.morphAssigned);
    // Groups count from 0, so this is group one.
    EXPECT_EQ (p.morphGroup, 0);
    EXPECT_EQ (p.morphRange, 0);
    control->release();

    control->press ({ 5.0f, 100.0f }, ctrl);
    dragVertically (*control, 100.0f, 36.0f, ctrl);
    control->release();
    EXPECT_EQ (parameterCopy (1, module, number).morphRange, 63);
    EXPECT_EQ (parameterCopy (1, module, number).value, 10); // the value stays

    const auto format = p.formats[0];
    // The last text shows the value and the end of the range, 10 and 10 + 63 = 73.
    EXPECT_EQ (bubble.texts[bubble.texts.size() - 1], formatParameterValue (format, 10, 0) + " -- " + formatParameterValue (format, 73, 0));
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, ACtrlClickWhoseMorphGroupIsRefusedSetsNothingAndSaysWhy)
{
    const auto found = findFullRangeKnob();
    const auto number = found.element.parameter;
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    struct Case
    {
        const char* name;
        // Brings about the refusal. It runs after the module and its control have been made, so
        // that what is to be clicked exists before the way is shut.
        std::function<void()> refuse;
        juce::String why;
    };

    // The order matters. The first case leaves the map full, so the second also shows that a lost
    // connection is the reason given when both apply. The simulator is not told to respond again,
    // so the second case has to stay last.
    const Case cases[] = {
        { "the morph map full", [this, &found]
          {
              // Every assignment the patch may have, on other modules.
              for (int given = 0; given < QORMorphMap::maxAssignments;)
              {
                  // One module may have too few parameters to fill the map, so modules are added
                  // until the limit is reached, and the inner loop stops part of the way through
                  // the last one if need be.
                  const auto other = addModule (found.type);

                  // A failed ASSERT leaves this lambda and not the test, which then goes on to the
                  // click and its own checks.
                  for (int n = 0; n < moduleDefinitions[found.type].parameterCount && given < QORMorphMap::maxAssignments; ++n, ++given)
                      ASSERT_TRUE (editor.addMorphAssignment (slot, 0, 1, 1, other, n));
              }

              ASSERT_TRUE (waitForQueue());
          },
          "Not set: the patch's morph map is full (25 assignments)" },
        { "the instrument away", [this]
          {
              sim.setResponding (false);
              waitForLoss();
          },
          "Not set: the instrument is not connected" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto module = addModule (found.type);
        setValue (1, module, number, 100);
        auto control = makeControl (1, module, found.element);
        TextRecorder bubble;
        control->addListener (&bubble);
        c.refuse();

        // The click gives no group, and says why where the musician looks.
        control->press ({ 5.0f, 100.0f }, ctrl);
        EXPECT_FALSE (parameterCopy (1, module, number).morphAssigned);
        ASSERT_EQ (bubble.texts.size(), 1);
        EXPECT_EQ (bubble.texts[0], c.why);

        // The drag after it sets no range and shows none: it says why again.
        dragVertically (*control, 100.0f, 36.0f, ctrl);
        control->release();
        EXPECT_EQ (parameterCopy (1, module, number).morphRange, 0);
        EXPECT_FLOAT_EQ (control->morphPosition, 0.0f);
        // The drag must not turn the knob instead: 64 pixels up from 100 would have taken it to
        // 127.
        EXPECT_EQ (control->shownValue, 100);

        for (const auto& text : bubble.texts)
            EXPECT_EQ (text, c.why);

        control->removeListener (&bubble);
    }
}

TEST_F (ParameterControl, AMorphGroupGivenAgainStartsFromNoRange)
{
    const auto found = findFullRangeKnob();
    const auto module = addModule (found.type);
    const auto number = found.element.parameter;
    auto control = makeControl (1, module, found.element);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    control->press ({ 5.0f, 100.0f }, ctrl);
    dragVertically (*control, 100.0f, 36.0f, ctrl);
    control->release();
    ASSERT_TRUE (waitForQueue());
    ASSERT_EQ (parameterCopy (1, module, number).morphRange, 63);

    // Taking the group away has to clear the position the control keeps for its drags as well as
    // the range in the model; the short drag below tells whether it did.
    control->applyAssignmentMenuResult (QORAssignmentMenu::morphDisable);
    ASSERT_TRUE (waitForQueue());
    ASSERT_FALSE (parameterCopy (1, module, number).morphAssigned);

    // Assigned again by ctrl-click, a drag of a few pixels gives a small range,
    // not one that goes on from the range the old group had.
    control->press ({ 5.0f, 100.0f }, ctrl);
    // Four pixels are 4 / 128 * 127 = 3.97, so 3. Going on from the old range would make it 68
    // pixels in all, and a range of 67.
    dragVertically (*control, 100.0f, 96.0f, ctrl);
    control->release();
    ASSERT_TRUE (waitForQueue());
    const auto p = parameterCopy (1, module, number);
    EXPECT_TRUE (p.morphAssigned);
    EXPECT_EQ (p.morphRange, 3);
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, DoubleClickOnAMorphedKnobEditsTheRangeUntilRelease)
{
    const auto found = findFullRangeKnob();
    const auto module = addModule (found.type);
    const auto number = found.element.parameter;
    setValue (1, module, number, 100);
    ASSERT_TRUE (editor.addMorphAssignment (slot, 0, 1, 2, module, number));
    ASSERT_TRUE (waitForQueue());
    auto control = makeControl (1, module, found.element);
    TextRecorder bubble;
    control->addListener (&bubble);

    // The last argument is the number of clicks. A double-click turns the drag into a range edit
    // without ctrl, and morphDragging holds that state until the release.
    control->press ({ 5.0f, 100.0f }, {}, 2);
    EXPECT_TRUE (control->morphDragging);
    dragVertically (*control, 100.0f, 36.0f);
    control->release();
    EXPECT_FALSE (control->morphDragging);
    EXPECT_EQ (parameterCopy (1, module, number).morphRange, 63);
    EXPECT_EQ (parameterCopy (1, module, number).value, 100);

    // The end shown is kept within the parameter's range.
    EXPECT_TRUE (bubble.texts[bubble.texts.size() - 1].endsWith (" -- " + formatParameterValue (parameterCopy (1, module, number).formats[0], 127, 0)));

    // After the release a plain drag turns the knob again.
    control->press ({ 5.0f, 100.0f }, {}, 1);
    dragVertically (*control, 100.0f, 110.0f);
    control->release();
    // Ten pixels down are worth about 10 of 127, so the value lands near 90 while the range keeps
    // its 63.
    EXPECT_LT (parameterCopy (1, module, number).value, 100);
    EXPECT_EQ (parameterCopy (1, module, number).morphRange, 63);
    expectSlotInstrumentEqual (slot);

    // The instrument changes the range: the next range edit starts from there.
    sim.changeMorphRange (slot, 1, module, number, -20);
    ASSERT_TRUE (edittest::waitUntil ([&]
                                      { return parameterCopy (1, module, number).morphRange == -20; }));
    control->press ({ 5.0f, 100.0f }, {}, 2);
    control->drag ({ 5.0f, 99.0f }, {});
    control->release();
    // One pixel up from -20 gives about -19, and the limits leave room for rounding. Had the edit
    // gone on from the 63 of the earlier drag, the range would now be 64.
    const auto range = parameterCopy (1, module, number).morphRange;
    EXPECT_GE (range, -20);
    EXPECT_LE (range, -18);
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, TextUsesTheFormatTheModuleSelects)
{
    // A module with a custom value and a parameter with two formats.
    const auto found = findElement (QORPanelElementKind::knob, [] (auto& e, auto& p)
                                    { juce::ignoreUnused (e); return p.formatCount >= 2; });
    ASSERT_GE (found.type, 0);
    // The module's custom value is what picks the format, so a module without one could not show
    // the second format.
    ASSERT_GT (moduleDefinitions[found.type].customValueCount, 0);
    const auto module = addModule (found.type);
    const auto p = parameterCopy (1, module, found.element.parameter);
    auto control = makeControl (1, module, found.element);
    TextRecorder bubble;
    control->addListener (&bubble);

    // The custom value is used as an index into the formats. 0 and 1 are covered by the two
    // formats the search insists on, and 3 lies beyond them unless the parameter has four or more.
    for (int custom : { 0, 1, 3 })
    {
        QORCustomValues values;
        values.location = 1;
        values.moduleIndex = module;
        values.count = 1;
        values.values[0] = custom;
        ASSERT_TRUE (editor.setCustomValues (slot, 0, values));

        control->press ({ 5.0f, 5.0f }, {});
        control->release();
        // The index is compared with the count before the array is read. With two formats, 3 has
        // none and the text is "--".
        const auto expected = custom < p.formatCount ? formatParameterValue (p.formats[(size_t) custom], p.value, 0) : juce::String ("--");
        EXPECT_EQ (bubble.texts[bubble.texts.size() - 1], expected) << "custom value " << custom;
    }
}

TEST_F (ParameterControl, ControlOfAModuleThatWentAwaySendsNothingAndDrawsNothing)
{
    const auto found = findElement (QORPanelElementKind::knob);
    const auto module = addModule (found.type);
    auto control = makeControl (1, module, found.element);
    ASSERT_TRUE (editor.deleteModule (slot, 0, 1, module));
    // Adding and deleting the module cause frames of their own, which must be out before the count
    // is taken.
    ASSERT_TRUE (waitForQueue());

    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    control->press ({ 5.0f, 100.0f }, {});
    dragVertically (*control, 100.0f, 50.0f);
    control->release();
    control->applyAssignmentMenuResult (1);
    control->applyAssignmentMenuResult (101);
    EXPECT_EQ (control->buildAssignmentMenu().getNumItems(), 0);

    juce::Image image (juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
    juce::Graphics g (image);
    // A repaint can still reach a control whose parameter is gone, so painting has to get through
    // as well.
    control->paintEntireComponent (g, true);

    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, ControlOfAReplacedModelSendsNothing)
{
    // After a reconnect the slot and module indices name objects of the new
    // model: a control left from the old one must not edit them.
    const auto found = findElement (QORPanelElementKind::knob);
    const auto module = addModule (found.type);
    auto control = makeControl (1, module, found.element);
    // The queue is drained on both sides of the reconnect, which keeps the frames of the added
    // module and of the connection itself out of the count below.
    ASSERT_TRUE (waitForQueue());
    connect();
    ASSERT_TRUE (waitForQueue());

    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    control->press ({ 5.0f, 100.0f }, {});
    dragVertically (*control, 100.0f, 50.0f);
    control->release();

    // Nor do its menu's choices: a default value, a knob, a morph group, a controller.
    for (const auto id : { QORAssignmentMenu::defaultValue, QORAssignmentMenu::firstKnob, QORAssignmentMenu::firstMorphGroup,
                           QORAssignmentMenu::modWheel })
        control->applyAssignmentMenuResult (id);

    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, ValueFromOutsideTheRangeIsDrawnAndSteppedWithinIt)
{
    // The maximum has to be below 127, or the value written below would not be outside the range.
    const auto found = findElement (QORPanelElementKind::knob, [] (auto&, auto& p)
                                    { return p.maximum < 127; });
    ASSERT_GE (found.type, 0);
    const auto module = addModule (found.type);
    const auto number = found.element.parameter;

    {
        // As a faulty report could leave it.
        const juce::ScopedLock sl (editor.lock);
        editor.synth->getSlot (slot)->patch->findParameter (1, module, number)->value = 127;
    }

    auto control = makeControl (1, module, found.element);
    // The position is held at 1: with a maximum of 63, 127 / 63 would be 2.02.
    EXPECT_EQ (control->position, 1.0f);

    juce::Image image (juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
    juce::Graphics g (image);
    control->paintEntireComponent (g, true);

    // Up from the top changes nothing; down turns it from its maximum.
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();
    control->press ({ 5.0f, 100.0f }, {});
    dragVertically (*control, 100.0f, 90.0f);
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);

    // The pointer returns to the height of the press, yet the value drops, because pixels dragged
    // against the top are not saved up. Ten pixels down from position 1 leave 0.92, which on a
    // maximum of 63 gives 58.
    dragVertically (*control, 90.0f, 100.0f);
    control->release();
    const auto p = parameterCopy (1, module, number);
    EXPECT_LT (p.value, p.maximum);
    EXPECT_GE (p.value, p.minimum);
    // The drag down has sent a value within the range, and that brings the instrument back into
    // step with the model.
    expectSlotInstrumentEqual (slot);
}

TEST_F (ParameterControl, MorphKnobsTurnAndCtrlDoesNotAssignThem)
{
    auto knob = makeMorphKnob (1);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    knob->press ({ 5.0f, 100.0f }, ctrl);
    dragVertically (*knob, 100.0f, 60.0f, ctrl);
    knob->release();

    // Morph knobs are parameters of location 2, while the modules in the other tests are in
    // location 1.
    const auto p = parameterCopy (2, 1, 1);
    EXPECT_FALSE (p.morphAssigned);
    // The 40 pixels turned the knob itself, just as they would without ctrl.
    EXPECT_GT (p.value, 0);
    expectSlotInstrumentEqual (slot);
}
