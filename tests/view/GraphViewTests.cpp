/*
 * Checks the custom graph views against real modules held by an offline editor. The fixture adds a
 * module through the editor, looks up its graph element and builds a view on it. A test then
 * changes the model directly, calls update so that the view copies the values, and reads pixels
 * from an off-screen render. Clicks travel the other way: the view writes the module and the
 * patch's list of custom values and queues a message. Direct writes to the model hold the editor's
 * lock, and a new value shows in a picture only after update.
 */
#include "catalogue/QORModuleCatalogue.h"
#include "editor/QOREditor.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORSection.h"
#include "model/QORSynth.h"
#include "view/QORCustomView.h"

#include <gtest/gtest.h>

/*  The graphs built on the real module types: the parameters each binds, what
    it paints off screen at given values, the refresh, and what the note
    sequencer's clicks store in the model and queue for the instrument.
*/
using Sub = QORPanelElementSubKind;

namespace
{
/** Views on modules of the real types, in slot A's poly area of an editor
    whose link never starts, so that what a click stores and queues can be read.
*/
class GraphViews : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { buildModuleCatalogue(); }

    /** A module of a type added through the editor core at a free row. */
    QORModule* addModule (int type)
    {
        // Four modules go side by side before the next row of them starts 18 further on: the first
        // is put at 0, 0, the fifth at 0, 18 and the nineteenth at 2, 72. The counter moves on
        // even when adding fails, so a refused place is not tried again.
        const auto index = editor.addModule (0, 0, 1, type, placed % 4, (placed / 4) * 18);
        ++placed;
        const juce::ScopedLock sl (editor.lock);
        // A negative index means that nothing was added; the caller gets null and has to check for
        // it.
        return index < 0 ? nullptr : section().findModule (index);
    }

    QORSlot& slot() { return *editor.synth->getSlot (0); }
    QORSection& section() { return slot().patch->polySection; }

    /** The last custom-view element of the module's type: the one its face keeps. */
    static const QORPanelElement* graphElement (const QORModule& m)
    {
        const QORPanelElement* found = nullptr;

        // The loop has no early exit, so a later custom view replaces an earlier one; a type
        // without one gives null.
        for (int i = 0; i < m.definition.elementCount; ++i)
            if (m.definition.elements[(size_t) i].kind == QORPanelElementKind::customView)
                found = &m.definition.elements[(size_t) i];

        return found;
    }

    std::unique_ptr<QORCustomView> makeView (QORModule* m, const QORPanelElement& element)
    {
        // The constructor is handed live pointers into the model, so the model must not change
        // until it is done.
        const juce::ScopedLock sl (editor.lock);
        auto view = std::make_unique<QORCustomView> (&editor, &slot(), &section(), m, element);
        // The element's size also decides the size of the image that render makes; pixel positions
        // in the tests count from the view's top left corner.
        view->setBounds (element.x, element.y, element.width, element.height);
        return view;
    }

    static juce::Image render (QORCustomView& view)
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        return image;
    }

    static int pixelsOtherThan (const juce::Image& image, juce::Colour colour)
    {
        // The comparison is exact, so pixels that antialiasing has only tinted count too; zero
        // means that the whole image has the given colour.
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) != colour ? 1 : 0;

        return n;
    }

    void setValue (QORModule* m, int parameter, int value)
    {
        // The write itself queues no message and tells no view, which lets a test see whether
        // update finds the change. The parameter must exist, because its pointer is not checked.
        const juce::ScopedLock sl (editor.lock);
        m->parameters[parameter]->value = value;
    }

    // Tests compare this with a count taken just before the click, since adding modules may have
    // left messages waiting.
    int queued() { return editor.protocol->getSender().getNumQueued(); }

    // Declared before the editor, because members are initialised in this order and the editor's
    // initialiser uses the device.
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    QOREditor editor { { device } };
    int placed = 0;
};

const juce::Colour background (0xff009090);
} // namespace

TEST_F (GraphViews, EveryGraphTypeBindsItsParametersAndDrawsAtItsDefaults)
{
    // Module type number and the sub-kind its graph element must have. Some types share a drawing:
    // 20 and 23 are both adsr, 24 and 80 both lfoA.
    const std::pair<int, int> types[] = {
        { 20, Sub::adsr },
        { 23, Sub::adsr },
        { 46, Sub::ahd },
        { 84, Sub::ad },
        { 52, Sub::multiEnvelope },
        { 51, Sub::filterE },
        { 62, Sub::overdrive },
        { 61, Sub::clip },
        { 74, Sub::waveWrap },
        { 108, Sub::vocoder },
        { 24, Sub::lfoA },
        { 80, Sub::lfoA },
        { 25, Sub::lfoB },
        { 102, Sub::phaser },
        { 115, Sub::noteVelocityScale },
        { 103, Sub::eqMid },
        { 104, Sub::eqShelving },
        { 92, Sub::filterF },
        { 90, Sub::noteSequencerB },
    };

    for (auto [type, subKind] : types)
    {
        SCOPED_TRACE (type);
        auto* m = addModule (type);
        ASSERT_NE (m, nullptr);
        auto* element = graphElement (*m);
        ASSERT_NE (element, nullptr);
        ASSERT_EQ (element->subKind, subKind);

        auto view = makeView (m, *element);
        // Entry 0 is the element's own parameter and entry i its further parameter i - 1, so three
        // further ones would give four entries. The count is asserted because the loop below
        // indexes by it.
        ASSERT_EQ (view->parameterNumbers.count, 1 + element->extraParameterCount);
        EXPECT_EQ (view->parameterNumbers[0], element->parameter);
        EXPECT_TRUE (view->shownPresent[0]);

        for (int i = 1; i < view->parameterNumbers.count; ++i)
        {
            const auto number = element->extraParameters[(size_t) i - 1];
            ASSERT_NE (m->parameters[number], nullptr);
            EXPECT_EQ (view->parameterNumbers[i], number);
            EXPECT_TRUE (view->shownPresent[(size_t) i]);
            // No update has been called yet, so the values must already have been copied when the
            // view was made.
            EXPECT_EQ (view->shownValues[(size_t) i], m->parameters[number]->value);
        }

        EXPECT_EQ (view->scrollBar != nullptr, subKind == Sub::noteSequencerB);
        EXPECT_TRUE (view->isOpaque());

        const auto image = render (*view);
        // The sequencer paints on white, the other graphs on the shared background; measured
        // against the wrong one, an empty picture would count as drawn.
        const auto ground = subKind == Sub::noteSequencerB ? juce::Colours::white : background;
        EXPECT_GT (pixelsOtherThan (image, ground), 10) << "the graph draws over its ground";
    }
}

TEST_F (GraphViews, UnknownParametersAndValuesOutsideATableDrawTheGroundOnly)
{
    auto* lfo = addModule (24);
    ASSERT_NE (lfo, nullptr);

    // Parameter numbers the module does not have, and more further parameters than fit.
    QORPanelElement wild = *graphElement (*lfo);
    // The element asks for 1 + 31 = 32 parameters. The view must cut the list to its maximum, mark
    // each entry absent and draw without reading a missing parameter.
    wild.parameter = 40;
    wild.extraParameterCount = 31;
    wild.extraParameters.fill (-3);
    auto view = makeView (lfo, wild);
    EXPECT_EQ (view->parameterNumbers.count, QORCustomView::maxParameters);

    for (auto present : view->shownPresent)
        EXPECT_FALSE (present);

    EXPECT_EQ (pixelsOtherThan (render (*view), background), 0);
    // With no parameter present there is nothing to compare, so a refresh reports no change.
    EXPECT_FALSE (view->update());

    // A waveform of 5 to 7 names no shape.
    auto lfoView = makeView (lfo, *graphElement (*lfo));
    setValue (lfo, 2, 5);
    // The change is still reported like any other; it is the drawing that leaves the value out.
    EXPECT_TRUE (lfoView->update());
    EXPECT_EQ (pixelsOtherThan (render (*lfoView), background), 0);

    // Filter E's type 4 or more draws no response.
    auto* filter = addModule (51);
    auto filterView = makeView (filter, *graphElement (*filter));
    EXPECT_EQ (render (*filterView).getPixelAt (3, 30).getARGB(), 0xff00ffffu) << "the open low-pass outline is filled";
    // The pixel just checked shows that this view does draw at its default type, so the empty
    // picture after the change comes from the value 4.
    setValue (filter, 0, 4);
    filterView->update();
    EXPECT_EQ (pixelsOtherThan (render (*filterView), background), 0);

    // A sub-kind without a graph, and one that is no graph at all.
    for (int subKind : { 0x20009, 0x2000a, (int) Sub::randomise })
    {
        // The sub-kind is changed on a copy, so the catalogue's element stays as it is for other
        // tests.
        auto other = *graphElement (*lfo);
        other.subKind = subKind;
        EXPECT_EQ (pixelsOtherThan (render (*makeView (lfo, other)), background), 0) << subKind;
    }
}

TEST_F (GraphViews, AnInvertedEnvelopeIsTheSamePictureUpsideDown)
{
    auto* adsr = addModule (20);
    ASSERT_NE (adsr, nullptr);
    auto view = makeView (adsr, *graphElement (*adsr));

    // Parameters 1 to 4 become 30, 60, 90 and 120, so that none of them is left at zero.
    for (int p : { 1, 2, 3, 4 })
        setValue (adsr, p, 30 * p);

    view->update();
    const auto upright = render (*view);
    setValue (adsr, 5, 1); // Invert
    EXPECT_TRUE (view->update());
    const auto inverted = render (*view);

    int worst = 0;

    for (int y = 0; y < upright.getHeight(); ++y)
        for (int x = 0; x < upright.getWidth(); ++x)
        {
            const auto a = upright.getPixelAt (x, y);
            // Each row is compared with its mirror row: in a picture 40 pixels high, row 0 with
            // row 39. The largest difference in a colour channel is kept.
            const auto b = inverted.getPixelAt (x, upright.getHeight() - 1 - y);
            worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
        }

    // Antialiased edges may round differently when flipped, so a channel may be off by up to 8 of
    // 255. The second check rules out two empty pictures, which would match perfectly.
    EXPECT_LE (worst, 8);
    EXPECT_GT (pixelsOtherThan (upright, background), 100);
}

TEST_F (GraphViews, RefreshCopiesChangedValuesOnly)
{
    auto* vocoder = addModule (108);
    auto view = makeView (vocoder, *graphElement (*vocoder));
    EXPECT_FALSE (view->update());

    // Band 1 routed to itself: a vertical light-green line at x 5.5 covers column 5.
    const auto before = render (*view);
    EXPECT_EQ (before.getPixelAt (5, 20).getARGB(), 0xff90ee90u);

    setValue (vocoder, 0, 0);
    EXPECT_TRUE (view->update());
    EXPECT_EQ (view->shownValues[0], 0);
    // The first update took over the new value, so the second finds nothing; a caller can repaint
    // on true alone.
    EXPECT_FALSE (view->update());
    EXPECT_EQ (render (*view).getPixelAt (5, 20), background);
}

TEST_F (GraphViews, SequencerDrawsItsStepsAndScrollStrip)
{
    auto* seq = addModule (90);
    ASSERT_NE (seq, nullptr);
    // Custom value 0 is the zoom and 1 the offset; a new module starts at 3 and 52, and the view
    // takes both over.
    EXPECT_EQ (seq->customValues[0], 3);
    EXPECT_EQ (seq->customValues[1], 52);

    auto view = makeView (seq, *graphElement (*seq));
    EXPECT_EQ (view->zoom, 3);
    EXPECT_EQ (view->offset, 52);
    // The limit of the offset for each zoom, indexed by the zoom itself: at zoom 3 it is 105.
    EXPECT_EQ (view->zoomLimits, (std::array<int, 7> { { 0, 53, 93, 105, 111, 114, 117 } }));
    EXPECT_EQ (view->scrollBar->upButton, juce::Rectangle<int> (194, 1, 9, 9));
    EXPECT_EQ (view->scrollBar->downButton, juce::Rectangle<int> (194, 62, 9, 9));

    // Note 64 at zoom 3 and offset 52: a black bar over rows 35 to 37, halfway up.
    const auto image = render (*view);
    EXPECT_EQ (image.getPixelAt (6, 36).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (6, 32).getARGB(), 0xffffffffu);
    // Column 193 lies just left of the scroll buttons, which start at x 194.
    EXPECT_EQ (image.getPixelAt (204 - 11, 40).getARGB(), 0xff555555u);
    // The thumb's top runs from 51 at offset 0 up to 10 at the zoom's limit. Here 41 x 52 / 105 is
    // about 20.3, which puts it near 30.7.
    EXPECT_NEAR (view->scrollBar->thumbTop, 51.0f - 41.0f * 52.0f / 105.0f, 0.001f);

    // A step changed and the custom values changed elsewhere are both picked up.
    setValue (seq, 3, 70);
    {
        const juce::ScopedLock sl (editor.lock);
        seq->customValues = { { 1, 0 } };
    }
    EXPECT_TRUE (view->update());
    EXPECT_EQ (view->shownValues[3], 70);
    EXPECT_EQ (view->zoom, 1);
    EXPECT_EQ (view->offset, 0);

    // A zoom the instrument never stores is drawn as its nearest, with the thumb kept on its track.
    {
        const juce::ScopedLock sl (editor.lock);
        seq->customValues = { { 0, 200 } };
    }
    EXPECT_TRUE (view->update());
    // The stored 0 is drawn as zoom 1, whose limit is 53. For the thumb the offset 200 counts as
    // 53, so its top is 51 - 41 = 10, where the up button ends.
    EXPECT_EQ (view->getShownZoom(), 1);
    const auto wild = render (*view);
    EXPECT_FLOAT_EQ (view->scrollBar->thumbTop, 10.0f);
    EXPECT_EQ (wild.getPixelAt (6, 36).getARGB(), 0xffffffffu) << "the steps lie below the range shown";
}

TEST_F (GraphViews, SequencerClicksStoreBothCustomValuesOnlyWhenChanged)
{
    auto* seq = addModule (90);
    ASSERT_NE (seq, nullptr);
    auto view = makeView (seq, *graphElement (*seq));
    const auto location = section().location;
    const auto index = seq->index;

    // Finds the patch's own entry for this module by section and index and returns a copy, which
    // stays usable once the lock is released. Without a match a default entry comes back.
    auto listed = [&]
    {
        const juce::ScopedLock sl (editor.lock);

        for (auto& c : slot().patch->customValues)
            if (c.location == location && c.moduleIndex == index)
                return c;

        return QORCustomValues {};
    };

    struct Step
    {
        const char* name;
        juce::Point<int> at;
        bool control;
        int zoom, offset;
        bool stores;
    };

    // The steps build on each other from zoom 3 and offset 52, so their order counts. A scroll
    // button moves the offset by 6, to 58 and later back to 52; a plain click in the graph adds
    // one to the zoom and a control-click takes one off.
    const Step steps[] = {
        { "up button", { 198, 5 }, false, 3, 58, true },
        { "thumb", { 198, juce::roundToInt (view->scrollBar->thumbTop) + 1 }, false, 3, 58, false },
        { "graph zooms in", { 40, 40 }, false, 4, 58, true },
        { "down button", { 198, 65 }, false, 4, 52, true },
        { "control-click zooms out", { 40, 40 }, true, 3, 52, true },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        const auto queuedBefore = queued();
        EXPECT_EQ (view->handleClick (s.at, s.control), s.stores);
        EXPECT_EQ (view->zoom, s.zoom);
        EXPECT_EQ (view->offset, s.offset);
        // A storing click queues one message for zoom and offset together; the thumb click leaves
        // the queue as it was.
        EXPECT_EQ (queued(), queuedBefore + (s.stores ? 1 : 0));

        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (seq->customValues[0], s.zoom);
        EXPECT_EQ (seq->customValues[1], s.offset);
        // The lambda takes the lock again while this scope holds it, which works because a
        // juce::CriticalSection can be re-entered by its own thread. The entry must hold both
        // values even when the click changed just one.
        const auto entry = listed();
        EXPECT_EQ (entry.count, 2);
        EXPECT_EQ (entry.values[0], s.zoom);
        EXPECT_EQ (entry.values[1], s.offset);
    }

    // Any other graph ignores clicks.
    auto* adsr = addModule (20);
    auto adsrView = makeView (adsr, *graphElement (*adsr));
    // Counted after the module is added, so that the click alone is measured.
    const auto queuedBefore = queued();
    EXPECT_FALSE (adsrView->handleClick ({ 10, 10 }, false));
    EXPECT_EQ (queued(), queuedBefore);
}

TEST_F (GraphViews, AViewOfADeletedModuleOrAReplacedPatchReadsAndStoresNothing)
{
    auto* seq = addModule (90);
    ASSERT_NE (seq, nullptr);
    auto view = makeView (seq, *graphElement (*seq));
    auto* lfo = addModule (24);
    ASSERT_NE (lfo, nullptr);
    auto lfoView = makeView (lfo, *graphElement (*lfo));

    // The slot gets a new patch before the canvas rebuilt its faces: a click
    // would otherwise store zoom and offset into the new patch's module.
    const QORPatch::Ptr oldPatch = slot().patch;
    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->replaceSlotPatch (0, new QORPatch(), 0);
    }

    const auto queuedBefore = queued();
    // In a live view this point is the up button and stores offset 58. Here the slot no longer
    // holds the view's patch, so the click is refused.
    EXPECT_FALSE (view->handleClick ({ 198, 5 }, false));
    EXPECT_EQ (queued(), queuedBefore);

    // The old patch lives on with the views; a module deleted from it is not read.
    {
        const juce::ScopedLock sl (editor.lock);
        // From here on the test must not use lfo, as the section may have freed it.
        oldPatch->polySection.removeModule (lfo->index);
    }

    EXPECT_FALSE (lfoView->update());
}

TEST_F (GraphViews, TheMouseHandlerForwardsThePositionAndTheControlKey)
{
    auto* seq = addModule (90);
    ASSERT_NE (seq, nullptr);
    auto view = makeView (seq, *graphElement (*seq));

    auto click = [&view] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        // The view is both target and origin of the event, so the position is already in its own
        // coordinates. The left button is added to whatever modifiers the caller passes.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, view.get(), view.get(), now, at, now, 1, false);
        view->mouseDown (e);
    };

    // Control takes the zoom from 3 to 2, and the plain click after it brings back 3.
    click ({ 40.0f, 40.0f }, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (view->zoom, 2);
    click ({ 40.7f, 40.2f }, {});
    EXPECT_EQ (view->zoom, 3);
    // Truncated or rounded, this position stays within the up button, x 194 to 202 and y 1 to 9,
    // so the offset goes from 52 to 58.
    click ({ 198.9f, 5.9f }, {});
    EXPECT_EQ (view->offset, 58);

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (seq->customValues[0], 3);
    EXPECT_EQ (seq->customValues[1], 58);
}
