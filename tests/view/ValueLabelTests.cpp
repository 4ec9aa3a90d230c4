/*
 * Checks a value read-out at two levels. The first fixture builds read-outs on a bare model patch
 * with no editor or slot: tests write parameter values, custom values or knob assignments
 * directly, call update() and compare the text and the stored shown state. The second fixture
 * binds read-outs to an editor with a simulated instrument, where stepDisplayMode() has to travel
 * through the instrument and the read-out follows at its next update(). In both, the model is the
 * shared state; a read-out keeps a copy of what it last showed, and update() returns true when
 * that copy had to change.
 */
#include "FaceTestHelpers.h"

#include "view/QORValueFormatting.h"
#include "view/QORValueLabelComponent.h"

/*  The value read-out: its text from the parameters, what makes a refresh
    repaint, the display mode a click steps to and what that sends to the
    simulated instrument, and read-outs bound to what is not there.
*/
using namespace facetest;

namespace
{
constexpr int oscSlvB = 10; // a read-out with three formats: ratio, semitones, frequency
constexpr int oscA = 7;     // two formats: frequency, note name
constexpr int lfoA = 24;    // a rate read out with its range parameter as the linked value

struct ValueLabel : FaceModel
{
    // Builds a read-out with null for the editor and the slot, so it works from the model alone.
    // The section defaults to the patch's poly section; morph modules need theirs passed in.
    std::unique_ptr<QORValueLabelComponent> label (QORModule* m, const QORPanelElement& e, QORSection* s = nullptr)
    {
        return std::make_unique<QORValueLabelComponent> (nullptr, nullptr, s != nullptr ? s : &patch->polySection, m, e);
    }
};

//==============================================================================
TEST_F (ValueLabel, TextFollowsTheFormatAndTheLinkedValue)
{
    auto* lfo = addModule (1, lfoA, 1);
    auto* osc = addModule (1, oscA, 2);
    auto* slave = addModule (1, oscSlvB, 3);

    struct Case
    {
        const char* name;
        QORModule* module;
        QORPanelElement element;
        int value, linked, customValue;
        juce::String expected;
    };

    // Note numbers and tunings share the raw value range: 69 reads as 440.0Hz or A4, while for the
    // ratio and semitone formats 76 is twelve steps up, an octave, hence 2:1 and +12. Valid modes
    // of the three-format module are 0 to 2, so 3 and -1 both fall back to the first format.
    const Case cases[] = {
        { "lfo rate, range 0", lfo, firstValueDisplay (*lfo), 127, 0, 0, formatParameterValue (QORValueFormat::lfoRate, 127, 0) },
        { "lfo rate, range 2", lfo, firstValueDisplay (*lfo), 64, 2, 0, "10.30Hz" },
        { "no further parameter: linked 0", lfo, valueDisplay (0, {}), 64, 2, 0, formatParameterValue (QORValueFormat::lfoRate, 64, 0) },
        { "frequency", osc, firstValueDisplay (*osc), 69, 0, 0, "440.0Hz" },
        { "note name", osc, firstValueDisplay (*osc), 69, 0, 1, "A4" },
        { "ratio", slave, firstValueDisplay (*slave), 76, 0, 0, "2:1" },
        { "semitones", slave, firstValueDisplay (*slave), 76, 0, 1, "+12 (Oct)" },
        { "third format", slave, firstValueDisplay (*slave), 69, 0, 2, "440.0Hz" },
        { "mode outside the formats shows the first", slave, firstValueDisplay (*slave), 76, 0, 3, "2:1" },
        { "negative mode shows the first", slave, firstValueDisplay (*slave), 76, 0, -1, "2:1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The modules are shared by the rows and keep what earlier rows wrote, so each row sets
        // its own value before its read-out is built.
        c.module->parameters[c.element.parameter]->value = c.value;

        // An element without further parameters leaves the linked one untouched. In the third row
        // the range therefore still holds 2 from the row before, and the expected text for linked
        // 0 proves that the read-out does not pick the range up by itself.
        if (c.element.extraParameterCount > 0)
            c.module->parameters[c.element.extraParameters[0]]->value = c.linked;

        if (c.module->customValueCount > 0)
            c.module->customValues[0] = c.customValue;

        // A new read-out is made for each row and asked without update(), so its text must be
        // right from construction.
        EXPECT_EQ (label (c.module, c.element)->getText(), c.expected);
    }
}

TEST_F (ValueLabel, RefreshRepaintsOnlyWhenWhatItShowsChanged)
{
    auto* lfo = addModule (1, lfoA, 1);
    auto l = label (lfo, firstValueDisplay (*lfo));
    auto& rate = *lfo->parameters[0];
    auto& range = *lfo->parameters[1];

    // Brings the read-out up to date; the result is not checked, as only the next call has to
    // report no change.
    l->update();
    EXPECT_FALSE (l->update()) << "nothing changed";

    // A refresh compares values with what was last shown, so a change undone before the refresh
    // leaves nothing to repaint.
    const auto was = rate.value;
    rate.value = was + 5;
    rate.value = was;
    EXPECT_FALSE (l->update()) << "changed and changed back between two refreshes";

    rate.value = 70;
    EXPECT_TRUE (l->update());
    EXPECT_EQ (l->shownValue, 70);
    EXPECT_EQ (l->getText(), formatParameterValue (QORValueFormat::lfoRate, 70, range.value));

    // Picks a range that differs from the present one whatever the default is: 2 becomes 1,
    // anything else becomes 2. The rate stays at 70, so the linked value alone must cause the
    // repaint.
    range.value = range.value == 2 ? 1 : 2;
    EXPECT_TRUE (l->update()) << "the linked value changes the text";
    EXPECT_EQ (l->getText(), formatParameterValue (QORValueFormat::lfoRate, 70, range.value));
    EXPECT_FALSE (l->update());
}

// Two read-outs on one module take their format from the same custom value, so neither has to tell
// the other about a change.
TEST_F (ValueLabel, ModeChangeInTheModelSwitchesEveryMultiFormatReadOut)
{
    auto* slave = addModule (1, oscSlvB, 1);
    slave->parameters[0]->value = 76;
    auto a = label (slave, firstValueDisplay (*slave));
    auto b = label (slave, firstValueDisplay (*slave));

    // 7 lies outside the three formats and shows format 0, which is already showing from the step
    // before. That step changes no format, so the result of update() is not checked in this loop.
    for (int mode : { 1, 2, 0, 7, 1 })
    {
        slave->customValues[0] = mode;
        const int shown = juce::isPositiveAndBelow (mode, 3) ? mode : 0;

        for (auto* l : { a.get(), b.get() })
        {
            l->update();
            EXPECT_EQ (l->formatIndex, shown);
            EXPECT_EQ (l->format, slave->parameters[0]->formats[(size_t) shown]);
        }
    }
}

TEST_F (ValueLabel, MorphKnobShowsItsValueOrItsAssignment)
{
    auto* morph = patch->morphSection.modules[0];
    auto& knob = *morph->parameters[2];

    struct Case
    {
        const char* name;
        int value;
        bool keyboard;
        int keyboardKind;
        int ctrl;
        int knobIndex;
        const char* expected;
    };

    // The rows fix the order of precedence: a knob hides a controller, a controller hides the
    // keyboard, and the keyboard hides the value. Controller numbers are shown as stored, 7 as "ct
    // 7", but knob indices count from zero, so 2 reads "kn 3".
    const Case cases[] = {
        { "no assignment", 37, false, 0, -1, -1, "37" },
        { "negative value", -5, false, 0, -1, -1, "-5" },
        { "keyboard velocity", 37, true, 1, -1, -1, "Vel." },
        { "keyboard note", 37, true, 2, -1, -1, "Note" },
        { "controller", 37, true, 1, 7, -1, "ct 7" },
        { "knob over controller", 37, false, 0, 7, 2, "kn 3" },
    };

    auto l = label (morph, valueDisplay (2, {}), &patch->morphSection);
    EXPECT_EQ (l->format, (int) QORValueFormat::morphValue);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        knob.value = c.value;
        knob.keyboardAssigned = c.keyboard;
        knob.keyboardKind = c.keyboardKind;
        // In the table -1 stands for no assignment, so the flag is derived from the sign of the
        // number.
        knob.ctrlAssigned = c.ctrl >= 0;
        knob.ctrlNumber = c.ctrl;
        knob.knobAssigned = c.knobIndex >= 0;
        knob.knobIndex = c.knobIndex;

        // Each row differs from the one before in at least one field the read-out shows, which is
        // why a repaint can be demanded every time. Keep that so when adding or reordering rows.
        EXPECT_TRUE (l->update());
        EXPECT_EQ (l->getText(), c.expected);
    }

    // An assignment and the value changing together repaint once and store both.
    knob.value = 99;
    // The knob is still assigned from the last row, so the text is "kn 6" and the new value 99 is
    // hidden. The value must be stored all the same, or the final update() would report a change
    // again.
    knob.knobIndex = 5;
    EXPECT_TRUE (l->update());
    EXPECT_EQ (l->shownValue, 99);
    EXPECT_EQ (l->shownKnobIndex, 5);
    EXPECT_EQ (l->getText(), "kn 6");
    EXPECT_FALSE (l->update());
}

TEST_F (ValueLabel, ReadOutsBoundToWhatIsNotThereAreGuarded)
{
    auto* lfo = addModule (1, lfoA, 1);
    auto* slave = addModule (1, oscSlvB, 2);

    {
        SCOPED_TRACE ("bound parameter missing");
        auto l = label (lfo, valueDisplay (99, {}));
        EXPECT_EQ (l->getText(), "");
        EXPECT_FALSE (l->multiFormat);
        EXPECT_FALSE (l->update());
        EXPECT_FALSE (l->stepDisplayMode());
    }

    {
        SCOPED_TRACE ("linked parameter missing or negative");
        // 99 lies past the module's parameters and -3 before them. Both must be treated as no
        // linked parameter, which formats the rate with a linked value of 0.
        for (int linked : { 99, -3 })
        {
            auto l = label (lfo, valueDisplay (0, { linked }));
            EXPECT_EQ (l->findParameter (1), nullptr);
            EXPECT_EQ (l->getText(), formatParameterValue (QORValueFormat::lfoRate, lfo->parameters[0]->value, 0));
        }
    }

    {
        SCOPED_TRACE ("more further parameters than a read-out holds");
        auto e = valueDisplay (0, {});
        // The count claims 40 entries although the list was made empty; the read-out has to cap it
        // at maxParameters.
        e.extraParameterCount = 40;
        auto l = label (lfo, e);
        EXPECT_EQ (l->parameterNumbers.count, QORValueLabelComponent::maxParameters);
    }

    {
        SCOPED_TRACE ("a format id that names no format");
        // Mode 0 selects formats[0], the entry replaced below.
        slave->customValues[0] = 0;
        auto* p = slave->parameters[0];
        const auto saved = p->formats;
        p->formats[0] = 0x30007;
        auto l = label (slave, firstValueDisplay (*slave));
        // Compares with the formatter's own answer for the same id, so the test fixes no
        // particular text for an unknown format.
        EXPECT_EQ (l->getText(), formatParameterValue (0x30007, p->value, 0));
        // Put back because the next block builds a read-out on the same module.
        p->formats = saved;
    }

    {
        SCOPED_TRACE ("module deleted between two refreshes");
        // This block stays last: it removes the module that slave points to, so slave must not be
        // used after the removal.
        auto l = label (slave, firstValueDisplay (*slave));
        patch->removeModule (1, slave->index);
        EXPECT_FALSE (l->update());
        EXPECT_EQ (l->buildText(), "");
        EXPECT_FALSE (l->stepDisplayMode());
        drawOffscreen (*l); // draws what it last showed, reading nothing
    }
}

TEST_F (ValueLabel, DrawsASunkBoxInAModuleAndAnOutlineInTheMorphArea)
{
    auto* osc = addModule (1, oscA, 1);
    auto panel = label (osc, firstValueDisplay (*osc));
    auto morph = label (patch->morphSection.modules[0], valueDisplay (0, {}), &patch->morphSection);
    // The pixel positions checked in the outline below count on this size of 40 x 14.
    morph->setBounds (0, 0, 40, 14);

    const auto box = drawOffscreen (*panel);
    const int w = box.getWidth(), h = box.getHeight();
    const juce::Colour fill (0xff4a4390);
    EXPECT_EQ (box.getPixelAt (w / 2, 1), fill.withAlpha (1.0f)) << "the box's colour away from the text";
    // The left edge is darker than the fill and the right edge brighter, which makes the box look
    // pressed in. Both are sampled at half height, away from the corners.
    EXPECT_EQ (box.getPixelAt (0, h / 2), fill.darker().darker());
    EXPECT_EQ (box.getPixelAt (w - 1, h / 2), fill.brighter().brighter());

    const auto outline = drawOffscreen (*morph);
    // With a height of 14, (0, 7) is the middle of the left edge and (3, 2) lies inside it. Only a
    // difference is demanded, not particular colours.
    EXPECT_NE (outline.getPixelAt (0, 7), outline.getPixelAt (3, 2)) << "an outline around the window's colour";
}
} // namespace

//==============================================================================
namespace
{
// Adds nothing to its base; the type gives these tests a suite name of their own.
struct ValueLabelWithInstrument : FaceEditorWithInstrument
{
};

TEST_F (ValueLabelWithInstrument, ClicksCycleTheDisplayModeThroughTheInstrument)
{
    auto* slave = addModuleAndUpload (0, 1, oscSlvB);
    ASSERT_NE (slave, nullptr);

    QORValueLabelComponent l (&editor, slotOf (0), sectionOf (0, 1), slave, firstValueDisplay (*slave));
    QORValueLabelComponent sibling (&editor, slotOf (0), sectionOf (0, 1), slave, firstValueDisplay (*slave));
    ASSERT_EQ (l.formatCount, 3);

    // Starting from mode 0, the clicks go to 1 and 2, wrap round to 0 and carry on to 1.
    for (int expected : { 1, 2, 0, 1 })
    {
        SCOPED_TRACE ("to mode " + std::to_string (expected));
        const auto before = customValueFrames();
        EXPECT_TRUE (l.stepDisplayMode());
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (customValueFrames(), before + 1) << "one custom value per click";

        {
            // The lock is held for this read alone and released before the read-outs refresh.
            const juce::ScopedLock sl (editor.lock);
            EXPECT_EQ (slave->customValues[0], expected);
        }

        // Before update() the old mode is still showing: the one below the expected mode, or 2
        // when the click wrapped to 0.
        EXPECT_EQ (l.formatIndex, expected == 0 ? 2 : expected - 1) << "the read-out changes nothing itself";
        EXPECT_TRUE (l.update());
        EXPECT_TRUE (sibling.update());
        EXPECT_EQ (l.formatIndex, expected);
        EXPECT_EQ (sibling.getText(), l.getText());
    }
}

TEST_F (ValueLabelWithInstrument, SingleFormatOrStaleReadOutsSendNothing)
{
    auto* lfo = addModuleAndUpload (0, 1, lfoA);
    auto* slave = addModuleAndUpload (0, 1, oscSlvB, 2);
    ASSERT_NE (lfo, nullptr);
    ASSERT_NE (slave, nullptr);

    QORValueLabelComponent single (&editor, slotOf (0), sectionOf (0, 1), lfo, firstValueDisplay (*lfo));
    QORValueLabelComponent stale (&editor, slotOf (0), sectionOf (0, 1), slave, firstValueDisplay (*slave));
    // Settled now, so that the false from update() after the patch change cannot be put down to
    // having nothing new to show.
    stale.update();
    sim.clearTrace();

    EXPECT_FALSE (single.stepDisplayMode());
    // Lets queued messages go out before counting; otherwise a frame sent late would slip past the
    // check for zero.
    EXPECT_TRUE (waitForQueue());
    EXPECT_EQ (customValueFrames(), 0);

    // The slot gets a new patch: the read-out keeps the old one readable but
    // edits nothing on the instrument's new patch.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    // The new patch has to match on both sides before the trace is cleared, so that its upload is
    // not counted against the click.
    expectSlotInstrumentEqual (0);
    sim.clearTrace();
    EXPECT_FALSE (stale.stepDisplayMode());
    EXPECT_FALSE (stale.update());
    EXPECT_FALSE (stale.getText().isEmpty());
    EXPECT_TRUE (waitForQueue());
    EXPECT_EQ (customValueFrames(), 0);
}
} // namespace
