/*
 * Builds module faces from type definitions and compares the resulting child components, their
 * bounds and their painted pixels with the definition. A test adds a module through the fixture,
 * gets its face from faceOf, and then inspects the face's lists or takes a snapshot.
 * expectChildrenInElementOrder is the shared check, run over the catalogue types and over a type
 * that ModuleFacesOfATestType installs. That fixture changes the shared module table, so it fills
 * the table before the base SetUp and resets it after the base TearDown. The last test drives two
 * knobs and follows the value bubble on the canvas.
 */
#include "ModuleFaceFixture.h"

#include "helpers/TestModuleTypes.h"
#include "view/resources/QOREmbeddedResources.h"

/*  The module face built from the definitions: one child per panel element in
    element order, at the element's rectangle; jacks; the name label; the
    panel drawing; the painted face; renaming through the editor core.
*/
using modulefaces::ModuleFaces;

namespace
{
// Relies on the control kinds being numbered without a break from knob to defaultMarker. Toggle is
// among them, so a toggle without a parameter is expected as a placeholder button. A new kind
// numbered inside this range would be treated as a control here.
bool isControlKind (int kind)
{
    return kind >= QORPanelElementKind::knob && kind <= QORPanelElementKind::defaultMarker;
}

juce::Rectangle<int> rectOf (const QORPanelElement& e) { return { e.x, e.y, e.width, e.height }; }

/** Walks the elements of a face's definition and checks each against the next entry of its list. */
void expectChildrenInElementOrder (QORModuleComponent& face)
{
    const auto& d = face.findModule()->definition;
    // The face keeps a separate list for each sort of part, so each list has its own counter,
    // which moves on only when an element of that sort is met. Comparing the counters with the
    // list sizes after the loop finds entries that no element asked for.
    int controls = 0, placeholders = 0, extras = 0, leds = 0, meters = 0, labels = 0, values = 0;
    // Starts below the first valid index, so a child at index 0 passes. JUCE returns -1 for a
    // component that is not a child, which therefore fails even as the first one.
    int lastChildIndex = -1;
    const QORPanelElement* lastGraph = nullptr;

    auto inOrder = [&] (juce::Component* c)
    {
        const auto index = face.getIndexOfChildComponent (c);
        EXPECT_GT (index, lastChildIndex) << "later elements lie above earlier ones";
        lastChildIndex = index;
        EXPECT_TRUE (c->isVisible());
    };

    for (int i = 0; i < d.elementCount; ++i)
    {
        const auto& e = d.elements[(size_t) i];
        SCOPED_TRACE ("element " + std::to_string (i));
        juce::Component* made = nullptr;

        if (isControlKind (e.kind))
        {
            // The index decides what the control becomes. With the two parameters of the test
            // type, element parameter 0 gives a parameter component, while 7 and -1 both give a
            // placeholder button that only carries the element's text.
            if (juce::isPositiveAndBelow (e.parameter, face.findModule()->parameters.size()))
            {
                auto* c = face.parameterComponents[controls++];
                // A fatal assertion leaves only this helper, which has to return void for it; the
                // calling test goes on, for instance with its next type.
                ASSERT_NE (c, nullptr);
                EXPECT_EQ (c->findParameter(), face.findModule()->parameters[e.parameter]);
                made = c;
            }
            else
            {
                auto* b = face.placeholderButtons[placeholders++];
                ASSERT_NE (b, nullptr);
                EXPECT_EQ (b->getButtonText(), e.strings[0]);
                made = b;
            }
        }
        else if (e.kind == QORPanelElementKind::extraButton)
            made = face.extraButtons[extras++];
        else if (e.kind == QORPanelElementKind::led)
            made = face.leds[leds++];
        else if (e.kind == QORPanelElementKind::meter)
            made = face.meters[meters++];
        else if (e.kind == QORPanelElementKind::valueDisplay)
            made = face.valueLabels[values++];
        else if (e.kind == QORPanelElementKind::label)
        {
            // Panel labels are records that the face paints itself, not child components. They
            // have no place in the child order, so text and rectangle are compared here and made
            // stays null.
            auto* l = face.panelLabels[labels++];
            ASSERT_NE (l, nullptr);
            EXPECT_EQ (l->text, e.strings[0]);
            EXPECT_EQ (juce::Rectangle<int> (l->x, l->y, l->width, l->height), rectOf (e));
        }
        else if (e.kind == QORPanelElementKind::customView)
            lastGraph = &e;

        if (made != nullptr)
        {
            // Labels and graphs do not get here: a label has no component, and a graph may have
            // been replaced by a later one, so its bounds are checked after the loop.
            EXPECT_EQ (made->getBounds(), rectOf (e));
            inOrder (made);
        }
    }

    EXPECT_EQ (controls, face.parameterComponents.size());
    EXPECT_EQ (placeholders, face.placeholderButtons.size());
    EXPECT_EQ (extras, face.extraButtons.size());
    EXPECT_EQ (leds, face.leds.size());
    EXPECT_EQ (meters, face.meters.size());
    EXPECT_EQ (labels, face.panelLabels.size());
    EXPECT_EQ (values, face.valueLabels.size());
    EXPECT_EQ (lastGraph != nullptr, face.customView != nullptr);

    // The expectation above does not stop the function when it fails, so both pointers are tested
    // again before they are used.
    if (lastGraph != nullptr && face.customView != nullptr)
    {
        EXPECT_EQ (face.customView->getBounds(), rectOf (*lastGraph));
    }

    // The jacks: inputs by index, then outputs, above every element; 13 x 13 at
    // the connector, leaving presses to the canvas.
    int jack = 0;

    // The index runs over the module's connector counts, and findConnector looks up the connector
    // by direction and index. An index without a connector expects no jack and leaves the jack
    // counter alone, so the face's list has no gaps. lastChildIndex carries on from the elements,
    // which is what proves that the jacks lie above them.
    for (auto direction : { QORConnectorDirection::input, QORConnectorDirection::output })
        for (int i = 0; i < (direction == 0 ? face.findModule()->numInputs : face.findModule()->numOutputs); ++i)
            if (auto* c = face.findModule()->findConnector (direction, i))
            {
                auto* j = face.connectorComponents[jack++];
                ASSERT_NE (j, nullptr);
                EXPECT_EQ (j->getBounds(), juce::Rectangle<int> (c->x, c->y, 13, 13));
                bool self = true, children = true;
                j->getInterceptsMouseClicks (self, children);
                EXPECT_FALSE (self || children);
                inOrder (j);
            }

    EXPECT_EQ (jack, face.connectorComponents.size());
    // The name label comes last of all, above the jacks, so no other part checked here can cover
    // it.
    EXPECT_GT (face.getIndexOfChildComponent (face.nameLabel.get()), lastChildIndex);
}
} // namespace

//==============================================================================
TEST_F (ModuleFaces, EveryTypeGetsOneChildPerElementInElementOrder)
{
    for (auto type : getCatalogueTypeIds())
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        auto* module = addModule (type);
        ASSERT_NE (module, nullptr);
        auto face = faceOf (*module);
        expectChildrenInElementOrder (*face);
    }
}

TEST_F (ModuleFaces, StandsOnTheGridAtItsColumnAndRow)
{
    struct Case
    {
        int type, column, row;
    };

    // One row high, two rows high (Keyboard), and far down the canvas.
    for (auto c : { Case { 5, 0, 0 }, Case { 1, 2, 3 }, Case { 7, 9, 120 } })
    {
        SCOPED_TRACE ("type " + std::to_string (c.type));
        auto* module = addModule (c.type, c.column, c.row);
        ASSERT_NE (module, nullptr);
        auto face = faceOf (*module);
        // A column is 256 pixels wide and a row 15 high, so type 7 at column 9, row 120 stands at
        // x 2304, y 1800. The height comes from the type's definition, counted in rows.
        EXPECT_EQ (face->getBounds(),
                   juce::Rectangle<int> (c.column * 256, c.row * 15, 256, moduleDefinitions[c.type].height * 15));
        EXPECT_TRUE (face->isOpaque());
    }
}

TEST_F (ModuleFaces, NameLabelShowsTheNameAndEditsOnOneClick)
{
    auto* module = addModule (7);
    ASSERT_NE (module, nullptr);
    // The name is set before the face is made, so the label has to pick it up while the face is
    // being built.
    module->name = "Lead";
    auto face = faceOf (*module);

    EXPECT_EQ (face->nameLabel->getName(), "moduleName");
    EXPECT_EQ (face->nameLabel->getText(), "Lead");
    EXPECT_EQ (face->nameLabel->getBounds(), juce::Rectangle<int> (0, 0, 80, 15));
    EXPECT_TRUE (face->nameLabel->isEditableOnSingleClick());
    EXPECT_FALSE (face->nameLabel->isEditableOnDoubleClick());
    // Leaving the editor by clicking elsewhere keeps the typed name instead of dropping it.
    EXPECT_FALSE (face->nameLabel->doesLossOfFocusDiscardChanges());
    EXPECT_EQ (face->nameLabel->findColour (juce::Label::textColourId), juce::Colour (0xff000000));
    EXPECT_EQ (face->nameLabel->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff555555));
}

TEST_F (ModuleFaces, PanelDrawingIsTheTypesEmbeddedDrawingWhereThereIsOne)
{
    int withDrawing = 0, without = 0;

    for (auto type : getCatalogueTypeIds())
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        int size = 0;
        // Resources are looked up by a name made from the type number, such as module7_svg. The
        // temporary string lives until the end of this statement, so its raw pointer is valid
        // during the call but must not be kept.
        const auto* data = getEmbeddedResource (("module" + juce::String (type) + "_svg").toRawUTF8(), size);
        auto face = faceOf (*addModule (type));
        EXPECT_EQ (face->background != nullptr, data != nullptr && size > 0);
        // The conditional picks one of the two counters itself, not a copy, so the increment
        // reaches the variable.
        ++(face->background != nullptr ? withDrawing : without);
    }

    // Some types come with a drawing and some (the in and out types) without.
    EXPECT_GT (withDrawing, 0);
    EXPECT_GT (without, 0);
}

TEST_F (ModuleFaces, FaceIsTheModuleColourInsideARaisedFrame)
{
    // "1 Output" has no panel drawing: its face shows the plain colour.
    auto face = faceOf (*addModule (5));
    ASSERT_EQ (face->background, nullptr);
    const auto image = snapshot (*face);
    // The frame is two pixels wide: white then light grey on the left and top, black then mid grey
    // on the right and bottom. The probes sit halfway along the edges, away from the corners where
    // light and dark sides meet. The last one, at h - 6, is inside the frame and shows the module
    // colour.
    const auto w = image.getWidth(), h = image.getHeight();

    EXPECT_EQ (image.getPixelAt (0, h / 2), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (w / 2, 0), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (w - 1, h / 2), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (w / 2, h - 1), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (1, h / 2), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (image.getPixelAt (w / 2, 1), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (image.getPixelAt (w - 2, h / 2), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (w / 2, h - 2), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (100, h - 6), juce::Colour (0xffcbcbcb));
}

TEST_F (ModuleFaces, StaticTextsStandWithTheirBaselineSevenPixelsBelowTheElementTop)
{
    // "1 Output": the label "Mix" above its input, "Level" over its knob.
    auto face = faceOf (*addModule (5));

    // The face's own drawing alone, without the controls and jacks over it.
    for (auto* child : face->getChildren())
        child->setVisible (false);

    const auto image = snapshot (*face);

    for (auto* label : face->panelLabels)
    {
        SCOPED_TRACE (label->text.toStdString());
        int dark = 0, firstRow = 1000, lastRow = -1;

        // Scans from four rows above the element to eleven below its top, without going above the
        // image. Below 0.4 brightness counts as text: the face colour 0xcb is about 0.8 and the
        // inner frame's 0x80 about 0.5, so neither is counted.
        for (int y = juce::jmax (0, label->y - 4); y < label->y + 12; ++y)
            for (int x = label->x; x < label->x + label->width + 4; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.4f)
                {
                    ++dark;
                    firstRow = juce::jmin (firstRow, y);
                    lastRow = juce::jmax (lastRow, y);
                }

        // This check has to stand beside the two below: with no dark pixel at all firstRow stays
        // 1000 and lastRow -1, and both of those would pass. For a label at y 20 the text must lie
        // within rows 18 to 28. The limit suits "Mix" and "Level", which have no descenders.
        EXPECT_GT (dark, 0) << "the text is drawn";
        EXPECT_GE (firstRow, label->y - 2) << "capitals rise about seven pixels above the baseline";
        EXPECT_LE (lastRow, label->y + 8) << "nothing hangs below the baseline";
    }
}

//==============================================================================
/*  A type of the tests' own, without a panel drawing: a control whose parameter
    the module lacks, two graphs, an image naming no picture, an LED, a meter
    and two inputs and an output.
*/
class ModuleFacesOfATestType : public ModuleFaces
{
protected:
    static constexpr int type = testtypes::unassigned;

    void SetUp() override
    {
        QORModuleTableTestAccess::reset();
        QORModuleDefinition d;
        d.height = 4;
        d.shortName = d.longName = "Test";
        d.parameterCount = 2;
        d.parameters[0] = { 7, 127, 0, 0, "level", 64, 1, {} };
        d.parameters[1] = { 7, 127, 0, 1, "rate", 10, 1, {} };
        d.inputCount = 2;
        d.outputCount = 1;
        // The record holds input 1 before input 0. A face that simply followed the record would
        // put the jack at x 30 first, whereas the test below expects 10, 30, 240.
        d.connectors[0] = { false, QORSignalKind::audio, 1, 30, 40, "in 1" };
        d.connectors[1] = { false, QORSignalKind::audio, 0, 10, 40, "in 0" };
        d.connectors[2] = { true, QORSignalKind::audio, 0, 240, 40, "out" };
        d.hasLeds = d.hasMeters = true;

        // Takes the next free element and raises elementCount, so the order of the calls is the
        // element order that the face must follow. The returned pointer leads into d and lets the
        // caller set a field that only some kinds need, such as subKind or meterKind.
        auto add = [&d] (int kind, int x, int y, int w, int h, int parameter, const char* text)
        {
            auto& e = d.elements[(size_t) d.elementCount++];
            e.kind = kind;
            e.x = x, e.y = y, e.width = w, e.height = h;
            e.parameter = parameter;
            e.strings[0] = text;
            e.stringCount = 1;
            return &e;
        };

        add (QORPanelElementKind::knob, 100, 10, 29, 29, 0, "");
        add (QORPanelElementKind::knob, 140, 10, 29, 29, 7, "Missing"); // the module has no parameter 7
        add (QORPanelElementKind::toggle, 180, 10, 15, 15, -1, "Off");
        // Both graphs name parameters that exist, so the first one disappears only because a
        // second follows it.
        add (QORPanelElementKind::customView, 10, 15, 60, 20, 0, "")->subKind = QORPanelElementSubKind::lfoA;
        add (QORPanelElementKind::customView, 70, 15, 25, 20, 1, "")->subKind = QORPanelElementSubKind::lfoB;
        add (QORPanelElementKind::image, 200, 20, 20, 20, -1, "no_such_picture_png");
        add (QORPanelElementKind::led, 230, 5, 7, 7, -1, "");
        add (QORPanelElementKind::meter, 200, 45, 40, 8, -1, "")->meterKind = QORMeterKind::stereoLevel;
        add (QORPanelElementKind::label, 100, 45, 30, 9, -1, "Level");
        // The type and the flag are both in place before the base SetUp runs.
        QORModuleTableTestAccess::install (type, d);
        buildCatalogue = false; // the table holds this type alone
        ModuleFaces::SetUp();
    }

    void TearDown() override
    {
        // The base is torn down first, while the table still holds the type its modules were made
        // from. Resetting the table earlier would take the definition away under them.
        ModuleFaces::TearDown();
        resetModuleTable();
    }
};

TEST_F (ModuleFacesOfATestType, ElementsWithoutTheirParameterOrPictureStayInert)
{
    auto* module = addModule (type, 1, 2);
    ASSERT_NE (module, nullptr);
    auto face = faceOf (*module);

    expectChildrenInElementOrder (*face);
    ASSERT_EQ (face->placeholderButtons.size(), 2);
    // The placeholders follow element order too: the knob with parameter 7 comes before the toggle
    // with -1.
    EXPECT_EQ (face->placeholderButtons[0]->getButtonText(), "Missing");
    EXPECT_EQ (face->placeholderButtons[0]->getName(), "Missing");
    EXPECT_EQ (face->placeholderButtons[1]->getButtonText(), "Off");
    EXPECT_EQ (face->parameterComponents.size(), 1);
    EXPECT_TRUE (face->images.isEmpty());
    EXPECT_EQ (face->background, nullptr);

    // The later graph replaced the earlier one, which is gone from the face.
    ASSERT_NE (face->customView, nullptr);
    EXPECT_EQ (face->customView->getBounds(), juce::Rectangle<int> (70, 15, 25, 20));
    int graphs = 0;

    // Counting among the children shows that the earlier graph was really removed; the customView
    // pointer alone would look right even if the old component were still on the face.
    for (auto* child : face->getChildren())
        graphs += dynamic_cast<QORCustomView*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (graphs, 1);

    // Jacks: input 0, input 1, output 0, whatever order the record holds them in.
    ASSERT_EQ (face->connectorComponents.size(), 3);
    EXPECT_EQ (face->connectorComponents[0]->getX(), 10);
    EXPECT_EQ (face->connectorComponents[1]->getX(), 30);
    EXPECT_EQ (face->connectorComponents[2]->getX(), 240);

    // A plain face with the frame, the text and the controls drawn over it.
    const auto image = snapshot (*face);
    // The face is 4 * 15 = 60 pixels high and its frame takes rows 58 and 59, so row 57 is the
    // last one inside. At x 60 no element or jack covers it.
    EXPECT_EQ (image.getPixelAt (60, 57), juce::Colour (0xffcbcbcb));
}

TEST_F (ModuleFacesOfATestType, LedStartsOffAtItsElement)
{
    auto face = faceOf (*addModule (type));
    ASSERT_EQ (face->leds.size(), 1);
    EXPECT_EQ (face->leds[0]->value, 0);
    EXPECT_TRUE (face->leds[0]->isOpaque());
    EXPECT_EQ (face->leds[0]->getBounds(), juce::Rectangle<int> (230, 5, 7, 7));
    ASSERT_EQ (face->meters.size(), 1);
    // Zero is not dark on a level meter: it lights the first segment of both rows.
    EXPECT_EQ (face->meters[0]->value1, 0);
    EXPECT_EQ (face->meters[0]->value2, 0);
}

//==============================================================================
TEST_F (ModuleFaces, TurningAKnobShowsOneBubbleUnderThatKnob)
{
    // OSC A: knobs "Coarse" and "Fine" side by side.
    auto face = faceOf (*addModule (7, 1, 2));
    ASSERT_GE (face->parameterComponents.size(), 2);
    auto* first = face->parameterComponents[0];
    auto* second = face->parameterComponents[1];
    ASSERT_EQ (first->element.kind, QORPanelElementKind::knob);
    ASSERT_EQ (second->element.kind, QORPanelElementKind::knob);

    // Calls the knob's own press, drag and release instead of sending mouse events. The drag ends
    // 20 pixels above the centre. The bubble is inspected after the release, so it has to outlast
    // the gesture.
    auto turn = [] (QORParameterComponent& knob)
    {
        const auto centre = knob.getLocalBounds().toFloat().getCentre();
        knob.press (centre, {});
        knob.drag (centre.translated (0, -20), {});
        knob.release();
    };

    // Taken once and used for both knobs, so the second turn must move this same bubble. It is not
    // used after face.reset() below.
    auto& bubble = *face->valueBubble;

    for (auto* knob : { first, second })
    {
        SCOPED_TRACE (knob->findParameter()->name.toStdString());
        turn (*knob);
        ASSERT_EQ (bubble.getParentComponent(), &canvas) << "the bubble stands beside the module, not in it";
        EXPECT_TRUE (bubble.isVisible());
        EXPECT_TRUE (bubble.isAlwaysOnTop());

        // The knob's bounds are relative to its parent and the bubble's to the canvas, so the knob
        // is converted to canvas coordinates before the two are compared. The centres may differ
        // by 2 pixels.
        const auto knobOnCanvas = canvas.getLocalArea (knob, knob->getLocalBounds());
        EXPECT_GE (bubble.getY(), knobOnCanvas.getBottom()) << "below the control";
        EXPECT_NEAR (bubble.getBounds().getCentreX(), knobOnCanvas.getCentreX(), 2);
    }

    int bubbles = 0;

    for (auto* child : canvas.getChildren())
        bubbles += dynamic_cast<juce::BubbleMessageComponent*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (bubbles, 1);

    // Gone from the canvas with its face.
    face.reset();
    // The bubble is a child of the canvas, so it does not leave along with the face's own
    // children; the face has to see to its removal when it is destroyed.
    EXPECT_EQ (canvas.getNumChildComponents(), 0);
}
