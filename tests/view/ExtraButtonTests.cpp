/*
 * Checks the extra buttons in two layers. The plain tests call computeValue() and computeValues()
 * on hand-made parameters, with fixed draws or seeds in place of chance. The fixture tests put
 * real modules in a slot, click through perform(), and compare the model's values, the parameter
 * frames sent and the instrument's state. Values the model already holds are not sent, so several
 * tests first move the parameters away from the expected result. The last tests cover buttons
 * whose module or patch has gone, and the drawing.
 */
#include "FaceTestHelpers.h"

#include "view/QORExtraButtonComponent.h"

/*  The extra buttons: what each action gives each parameter, and what a click
    sets in the model and writes to the simulated instrument.
*/
using namespace facetest;
namespace actions = QORExtraButtonActions;

namespace
{
constexpr int vocoder = 108;
constexpr int filterBank = 32;
constexpr int noteSeqA = 15;
constexpr int ctrlSeq1 = 91;

// Fills in just the number, the limits and the default, which is what the value computations are
// tested against.
QORParameter makeParameter (int number, int minimum, int maximum, int defaultValue)
{
    QORParameterDefinition d;
    d.number = number;
    d.minimum = minimum;
    d.maximum = maximum;
    d.defaultValue = defaultValue;
    return QORParameter (d);
}

/** The values of an action over sixteen band parameters (0..16). */
std::vector<int> bandValues (int action)
{
    std::vector<int> values;

    for (int i = 0; i < 16; ++i)
        values.push_back (actions::computeValue (action, i, makeParameter (i, 0, 16, 0), 0));

    return values;
}

// Both ends are included; from greater than to gives an empty list.
std::vector<int> range (int from, int to)
{
    std::vector<int> v;

    for (int i = from; i <= to; ++i)
        v.push_back (i);

    return v;
}

// Takes a by value and extends that copy, so the caller's list stays as it was.
std::vector<int> concat (std::vector<int> a, const std::vector<int>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (ExtraButtonActions, RoutingActionsOnTheSixteenBands)
{
    using K = QORPanelElementSubKind;

    // Straight gives band i the value i + 1, and the shifts add to or subtract from that. A result
    // outside 1 to 16 becomes 0: with shiftUp2, band 13 gets 16 and band 14 would get 17, so it
    // gets 0. Invert gives 16 - i. The last three rows are actions that do no routing, and they
    // give 0 throughout.
    const struct
    {
        int action;
        std::vector<int> expected;
    } cases[] = {
        { K::invert, { 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 } },
        { K::shiftUp2, concat (range (3, 16), { 0, 0 }) },
        { K::shiftUp1, concat (range (2, 16), { 0 }) },
        { K::straight, range (1, 16) },
        { K::shiftDown1, range (0, 15) },
        { K::shiftDown2, concat ({ 0, 0 }, range (1, 14)) },
        { 0x2001a, std::vector<int> (16, 0) },
        { 0x2001f, std::vector<int> (16, 0) },
        { K::adsr, std::vector<int> (16, 0) },
    };

    for (auto& c : cases)
        EXPECT_EQ (bandValues (c.action), c.expected) << "action " << std::hex << c.action;
}

TEST (ExtraButtonActions, RangeActionsAndTheirLimits)
{
    using K = QORPanelElementSubKind;
    const auto p = makeParameter (3, 2, 100, 40);
    const auto narrow = makeParameter (3, 0, 10, 0);

    const struct
    {
        const char* name;
        int action, i;
        // A reference, so p and narrow are declared before the table and outlive it.
        const QORParameter& parameter;
        // The random number is passed in, which makes the outcome of randomise exact.
        std::uint32_t draw;
        // Scaled draws are cut down, not rounded: over the range 2 to 100, one below the largest
        // draw gives 99, and the maximum needs the largest draw itself. For routing, shiftUp2 at i
        // = 13 gives 16, limited to the narrow range's 10, and invert at i = 20 gives 16 - 20,
        // below the bands, so 0.
        int expected;
    } cases[] = {
        { "minimum", K::setMinimum, 0, p, 0, 2 },
        { "maximum", K::setMaximum, 5, p, 0, 100 },
        { "default", K::clear, 7, p, 0, 40 },
        { "random, smallest draw", K::randomise, 0, p, 0, 2 },
        { "random, largest draw", K::randomise, 0, p, actions::RandomSource::largest, 100 },
        { "random, one below the largest", K::randomise, 0, p, actions::RandomSource::largest - 1, 99 },
        { "random, half way", K::randomise, 0, p, actions::RandomSource::largest / 2, 50 },
        { "routing past a narrow range is limited", K::shiftUp2, 13, narrow, 0, 10 },
        { "routing past the bands goes silent", K::invert, 20, narrow, 0, 0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (actions::computeValue (c.action, c.i, c.parameter, c.draw), c.expected) << c.name;

    const auto full = makeParameter (0, 0, 127, 0);
    EXPECT_EQ (actions::computeValue (K::randomise, 0, full, actions::RandomSource::largest), 127);
    EXPECT_EQ (actions::computeValue (K::randomise, 0, full, actions::RandomSource::largest - 1), 126);
}

TEST (ExtraButtonActions, OneClickDrawsFromOneSeedAndSkipsMissingParameters)
{
    // Filled completely before addresses are taken from it; a later push_back could move the
    // elements and leave the pointers dangling.
    std::vector<QORParameter> owned;

    for (int i = 0; i < 4; ++i)
        owned.push_back (makeParameter (i, 0, 127, 0));

    // Starts out all null; entry 1 is left that way to stand for a missing parameter.
    std::array<QORParameter*, actions::maxParameters> parameters {};
    parameters[0] = &owned[0];
    parameters[2] = &owned[2];
    parameters[3] = &owned[3];

    // a and b share a seed and so must draw the same values; c differs by one.
    actions::RandomSource a (1234), b (1234), c (1235);
    const auto first = actions::computeValues (QORPanelElementSubKind::randomise, parameters, 4, a);
    const auto again = actions::computeValues (QORPanelElementSubKind::randomise, parameters, 4, b);
    const auto other = actions::computeValues (QORPanelElementSubKind::randomise, parameters, 4, c);

    ASSERT_EQ (first.size(), 3u);
    // The results are packed without gaps, so the second one belongs to parameter 2, not 1.
    EXPECT_EQ (first[1].parameterNumber, 2);
    EXPECT_EQ (first, again) << "the same second gives the same values";
    EXPECT_NE (first, other);

    for (auto& v : first)
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (v.value, 127));

    // A negative count gives no values, and a count beyond the array is limited to it, so 99 still
    // finds the three parameters present.
    EXPECT_TRUE (actions::computeValues (QORPanelElementSubKind::clear, parameters, -4, a).empty());
    EXPECT_EQ (actions::computeValues (QORPanelElementSubKind::clear, parameters, 99, a).size(), 3u);
}

//==============================================================================
struct ExtraButtonWithInstrument : FaceEditorWithInstrument
{
    // Makes the button for the module's own panel element with this action. The subKind check
    // catches a module that has no such button.
    std::unique_ptr<QORExtraButtonComponent> button (QORModule* m, int action)
    {
        auto e = firstElement (*m, QORPanelElementKind::extraButton, action);
        EXPECT_EQ (e.subKind, action);
        return std::make_unique<QORExtraButtonComponent> (&editor, slotOf (0), sectionOf (0, 1), m, e);
    }

    /** The values of the button's parameters in the model; -1 for an empty entry. */
    std::vector<int> values (const QORExtraButtonComponent& b)
    {
        const juce::ScopedLock sl (editor.lock);
        std::vector<int> v;

        for (int i = 0; i < b.parameterNumbers.count; ++i)
            v.push_back (b.findParameter (i) != nullptr ? b.findParameter (i)->value : -1);

        return v;
    }

    // Clicks once and returns the number of parameter frames that click caused. The trace is
    // cleared first so earlier traffic does not count, and read after the comparison with the
    // instrument.
    size_t framesAfter (QORExtraButtonComponent& b, actions::RandomSource& random)
    {
        sim.clearTrace();
        b.perform (random);
        expectSlotInstrumentEqual (0);
        return parameterFrames().size();
    }
};

TEST_F (ExtraButtonWithInstrument, VocoderRoutingButtonsReachTheInstrument)
{
    auto* m = addModuleAndUpload (0, 1, vocoder);
    ASSERT_NE (m, nullptr);
    using K = QORPanelElementSubKind;
    actions::RandomSource random (7);

    for (int action : { K::straight, K::invert, K::shiftUp2, K::shiftDown2, K::shiftUp1, K::shiftDown1 })
    {
        SCOPED_TRACE ("action " + juce::String::toHexString (action).toStdString());
        auto b = button (m, action);
        // bandValues() lists sixteen values, so the button must cover exactly that many for the
        // comparison to hold.
        ASSERT_EQ (b->parameterNumbers.count, 16);
        framesAfter (*b, random);
        EXPECT_EQ (values (*b), bandValues (action));
    }

    // shiftDown1 was the last action of the loop, so its values are still in the model.
    auto again = button (m, K::shiftDown1);
    EXPECT_EQ (framesAfter (*again, random), 0u) << "values the model holds already are not sent";
}

TEST_F (ExtraButtonWithInstrument, MinMaxClearAndRandomOnTheirModules)
{
    auto* bank = addModuleAndUpload (0, 1, filterBank, 0);
    auto* seq = addModuleAndUpload (0, 1, noteSeqA, 10);
    auto* ctrl = addModuleAndUpload (0, 1, ctrlSeq1, 30);
    ASSERT_TRUE (bank != nullptr && seq != nullptr && ctrl != nullptr);
    using K = QORPanelElementSubKind;

    auto max = button (bank, K::setMaximum);
    auto min = button (bank, K::setMinimum);
    actions::RandomSource random (99);

    ASSERT_EQ (max->parameterNumbers.count, 14);
    // Minimum goes first: from bands at their maximum, each parameter has to change and sends one
    // frame. Maximum then changes them all back, which makes its count exact too.
    EXPECT_EQ (framesAfter (*min, random), (size_t) min->parameterNumbers.count) << "the bands start at their maximum";

    for (int i = 0; i < min->parameterNumbers.count; ++i)
        EXPECT_EQ (values (*min)[(size_t) i], min->findParameter (i)->minimum);

    EXPECT_EQ (framesAfter (*max, random), (size_t) max->parameterNumbers.count);

    for (int i = 0; i < max->parameterNumbers.count; ++i)
        EXPECT_EQ (values (*max)[(size_t) i], max->findParameter (i)->maximum);

    // Random values from one seed, then the same seed again: nothing new to send.
    auto rnd = button (ctrl, K::randomise);
    // Two sources with one seed act as two clicks drawing the same values, so the second click
    // finds nothing to change.
    actions::RandomSource first (4242), second (4242);
    EXPECT_GT (framesAfter (*rnd, first), 0u);

    for (auto v : values (*rnd))
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (v, 127));

    EXPECT_EQ (framesAfter (*rnd, second), 0u) << "two clicks in one second";

    // Clear puts the defaults back; a second clear sends nothing.
    auto clr = button (seq, K::clear);
    // Built on the clear button's element with its action replaced, so it covers the same
    // parameters and moves them off their defaults before the clear.
    auto seqMax = std::make_unique<QORExtraButtonComponent> (&editor, slotOf (0), sectionOf (0, 1), seq, clr->element);
    seqMax->action = K::setMaximum;
    framesAfter (*seqMax, random);
    EXPECT_GT (framesAfter (*clr, random), 0u);

    for (int i = 0; i < clr->parameterNumbers.count; ++i)
        EXPECT_EQ (values (*clr)[(size_t) i], clr->findParameter (i)->defaultValue);

    EXPECT_EQ (framesAfter (*clr, random), 0u);
}

TEST_F (ExtraButtonWithInstrument, ButtonsOfMissingOrStaleModulesSendNothing)
{
    auto* m = addModuleAndUpload (0, 1, vocoder);
    auto* other = addModuleAndUpload (0, 1, filterBank, 20);
    ASSERT_TRUE (m != nullptr && other != nullptr);
    actions::RandomSource random (1);

    // Parameter numbers the module does not have are skipped.
    auto e = firstElement (*m, QORPanelElementKind::extraButton, QORPanelElementSubKind::invert);
    // Entry 0 comes from parameter and the extra parameters follow, so extraParameters[3] is entry
    // 4. Those two become the missing entries checked below.
    e.parameter = 200;
    e.extraParameters[3] = -1;
    // More than a button can hold; the constructor limits the total to maxParameters.
    e.extraParameterCount = 40;
    QORExtraButtonComponent partial (&editor, slotOf (0), sectionOf (0, 1), m, e);
    EXPECT_EQ (partial.parameterNumbers.count, QORExtraButtonComponent::maxParameters);
    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (partial.findParameter (0), nullptr);
        EXPECT_EQ (partial.findParameter (4), nullptr);
        EXPECT_NE (partial.findParameter (1), nullptr);
    }
    // The log length before the click. An edit attempted for a missing parameter would be refused
    // and logged, so an unchanged length shows it was skipped earlier.
    const auto logged = getLog().size();
    framesAfter (partial, random);
    EXPECT_EQ (getLog().size(), logged) << "no edit refused: " << getLog().joinIntoString ("\n");

    // The module is deleted: the button acts on nothing.
    auto deleted = button (m, QORPanelElementSubKind::straight);
    int patchId = 0;

    {
        const juce::ScopedLock sl (editor.lock);
        patchId = editor.synth->getSlot (0)->patchId;
    }

    ASSERT_TRUE (editor.deleteModule (0, patchId, 1, m->index));
    expectSlotInstrumentEqual (0);
    sim.clearTrace();
    EXPECT_EQ (deleted->perform (random), 0);

    // The slot gets a new patch: the old patch's buttons act on nothing.
    auto stale = button (other, QORPanelElementSubKind::setMaximum);
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    expectSlotInstrumentEqual (0);
    // Cleared once the new patch has arrived, so frames from loading are not taken for frames of
    // the click.
    sim.clearTrace();
    EXPECT_EQ (stale->perform (random), 0);
    // Frames still in the queue would be missed if the trace were examined at once.
    EXPECT_TRUE (waitForQueue());
    EXPECT_TRUE (parameterFrames().empty());
}

TEST_F (ExtraButtonWithInstrument, DrawsALabelledRaisedButton)
{
    auto* m = addModuleAndUpload (0, 1, vocoder);
    ASSERT_NE (m, nullptr);
    auto b = button (m, QORPanelElementSubKind::invert);
    // The pixel positions below depend on this size: the right edge is column 23 and the bottom
    // edge row 11.
    b->setSize (24, 12);
    const auto image = drawOffscreen (*b);

    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xffbababa)) << "the face inside the edges";
    EXPECT_GT (image.getPixelAt (0, 6).getBrightness(), image.getPixelAt (23, 6).getBrightness()) << "light left, dark right";
    EXPECT_GT (image.getPixelAt (12, 0).getBrightness(), image.getPixelAt (12, 11).getBrightness()) << "light top, dark bottom";

    int textPixels = 0;

    // Stays clear of the shaded edges and counts dark pixels. The face, 0xba of 0xff, has a
    // brightness of about 0.73, so it is not counted; what falls under 0.5 is the label's text.
    for (int x = 3; x < 21; ++x)
        for (int y = 2; y < 10; ++y)
            textPixels += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;

    EXPECT_GT (textPixels, 3) << "the label";
}
} // namespace
