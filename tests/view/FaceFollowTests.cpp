#include "FaceTestHelpers.h"

#include "helpers/MessagePump.h"
#include "view/QORLookAndFeel.h"
#include "view/QORSectionComponent.h"

/*  The read-outs, graphs and extra buttons of a module face against the
    simulated instrument: what the instrument reports shows at the next refresh
    of the section view, and a face whose module was deleted, with another made
    at its index since (often at its very address), reads and edits nothing of
    the new one. The address sanitizer build catches a read through a pointer
    kept from the build.
*/
using namespace facetest;

namespace
{
using Sub = QORPanelElementSubKind;
using Kind = QORPanelElementKind;

/** One kind of face element on a module type that has it. */
struct ElementKind
{
    const char* name;
    int type;
    int elementKind;
    int subKind;

    /** The parameter the tests turn; it changes what the element shows or sets. */
    int parameter;
};

const ElementKind elementKinds[] = {
    { "read-out with three formats", 10, Kind::valueDisplay, -1, 0 },
    { "note sequencer graph", 90, Kind::customView, Sub::noteSequencerB, 3 },
    { "envelope graph", 20, Kind::customView, Sub::adsr, 1 },
    { "vocoder routing button", 108, Kind::extraButton, Sub::straight, 0 },
    { "minimum button", 32, Kind::extraButton, Sub::setMinimum, 0 },
};

class FaceFollowsTheModel : public FaceEditorWithInstrument
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        FaceEditorWithInstrument::SetUp();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        FaceEditorWithInstrument::TearDown();
    }

    static QORPanelElement elementOf (const QORModule& m, const ElementKind& k)
    {
        return firstElement (m, k.elementKind, k.subKind);
    }

    /** The element's component, built as the module face builds it. */
    std::unique_ptr<juce::Component> build (const ElementKind& k, QORModule* m, QORSlot* slot, QORSection* section)
    {
        const juce::ScopedLock sl (editor.lock);
        const auto e = elementOf (*m, k);
        std::unique_ptr<juce::Component> c;

        if (k.elementKind == Kind::valueDisplay)
            c = std::make_unique<QORValueLabelComponent> (&editor, slot, section, m, e);
        else if (k.elementKind == Kind::customView)
            c = std::make_unique<QORCustomView> (&editor, slot, section, m, e);
        else
            c = std::make_unique<QORExtraButtonComponent> (&editor, slot, section, m, e);

        c->setBounds (e.x, e.y, e.width, e.height);
        return c;
    }

    std::unique_ptr<juce::Component> build (const ElementKind& k, QORModule* m) { return build (k, m, slotOf (0), sectionOf (0, 1)); }

    /** The same element on a face of the section view. */
    static juce::Component* onFace (QORModuleComponent& face, const ElementKind& k)
    {
        if (k.elementKind == Kind::valueDisplay)
            return face.valueLabels.getFirst();

        if (k.elementKind == Kind::customView)
            return face.customView.get();

        for (auto* b : face.extraButtons)
            if (b->action == k.subKind)
                return b;

        return nullptr;
    }

    /** What the element shows: the text of a read-out, the values a graph draws. */
    static std::string shown (juce::Component& c)
    {
        if (auto* label = dynamic_cast<QORValueLabelComponent*> (&c))
            return label->getText().toStdString();

        std::string s;

        if (auto* view = dynamic_cast<QORCustomView*> (&c))
        {
            for (int i = 0; i < view->parameterNumbers.count; ++i)
                s += (view->shownPresent[(size_t) i] ? std::to_string (view->shownValues[(size_t) i]) : "-") + " ";

            s += "zoom " + std::to_string (view->zoom) + " offset " + std::to_string (view->offset);
        }

        return s;
    }

    /** The polled refresh; a button shows no value and has none. */
    static bool refresh (juce::Component& c)
    {
        if (auto* label = dynamic_cast<QORValueLabelComponent*> (&c))
            return label->update();

        if (auto* view = dynamic_cast<QORCustomView*> (&c))
            return view->update();

        return false;
    }

    /** The element's click: what it hands to the editor core (0 for nothing). */
    static int click (juce::Component& c)
    {
        if (auto* label = dynamic_cast<QORValueLabelComponent*> (&c))
            return label->stepDisplayMode() ? 1 : 0;

        if (auto* view = dynamic_cast<QORCustomView*> (&c))
            return view->handleClick ({ 198, 5 }, false) ? 1 : 0; // the sequencer's up button

        QORExtraButtonActions::RandomSource random (5);
        return dynamic_cast<QORExtraButtonComponent&> (c).perform (random);
    }

    int patchId()
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (0)->patchId;
    }

    /** Every parameter and custom value of the module, as the model holds them. */
    std::vector<int> valuesOf (const QORModule& m)
    {
        const juce::ScopedLock sl (editor.lock);
        std::vector<int> v;

        for (auto* p : m.parameters)
            v.push_back (p->value);

        v.insert (v.end(), m.customValues.begin(), m.customValues.end());
        return v;
    }

    int valueOf (const QORModule& m, int parameter)
    {
        const juce::ScopedLock sl (editor.lock);
        return m.parameters[parameter]->value;
    }

    /** Edits written to the instrument since the trace was cleared: values and patch data. */
    size_t editsWritten() { return parameterFrames().size() + (size_t) customValueFrames(); }

    QORLookAndFeel lookAndFeel;
};

TEST_F (FaceFollowsTheModel, AValueTheInstrumentReportsShowsAtTheNextRefreshOfTheSectionView)
{
    for (auto& k : elementKinds)
    {
        if (k.elementKind == Kind::extraButton)
            continue; // shows no value: its click follows the model (below)

        SCOPED_TRACE (k.name);
        auto* m = addModuleAndUpload (0, 1, k.type, 0);
        ASSERT_NE (m, nullptr);
        const auto index = m->index;

        QORSectionComponent canvas (&editor, slotOf (0), sectionOf (0, 1));
        canvas.update();
        canvas.update(); // nothing moved: a skipped pass
        ASSERT_EQ (canvas.moduleComponents.size(), 1);
        auto* element = onFace (*canvas.moduleComponents[0], k);
        ASSERT_NE (element, nullptr);
        const auto before = shown (*element);

        const auto value = valueOf (*m, k.parameter) == 1 ? 2 : 1;
        sim.turnKnob (0, 1, index, k.parameter, value);
        ASSERT_TRUE (messagepump::pumpUntil ([&]
                                             { return valueOf (*m, k.parameter) == value; }));
        EXPECT_EQ (shown (*element), before) << "nothing calls the face but the refresh";

        canvas.update();
        EXPECT_NE (shown (*element), before);
        EXPECT_EQ (shown (*element), shown (*build (k, m))) << "it shows what a face built now shows";

        ASSERT_TRUE (editor.deleteModule (0, patchId(), 1, index));
        ASSERT_TRUE (waitForQueue());
    }
}

TEST_F (FaceFollowsTheModel, AButtonClickedAfterTheInstrumentChangedAValueActsOnTheValueAsItStands)
{
    const auto& k = elementKinds[3];
    auto* m = addModuleAndUpload (0, 1, k.type, 0);
    ASSERT_NE (m, nullptr);

    QORSectionComponent canvas (&editor, slotOf (0), sectionOf (0, 1));
    canvas.update();
    auto* button = onFace (*canvas.moduleComponents[0], k);
    ASSERT_NE (button, nullptr);
    click (*button);
    ASSERT_TRUE (waitForQueue());

    // One band turned on the instrument: the same click now sets that band back, and only it.
    const auto straight = valueOf (*m, 5);
    sim.turnKnob (0, 1, m->index, 5, 0);
    ASSERT_TRUE (messagepump::pumpUntil ([&]
                                         { return valueOf (*m, 5) == 0; }));
    canvas.update();
    sim.clearTrace();
    click (*button);
    ASSERT_TRUE (waitForQueue());
    const auto sent = parameterFrames();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].parameter, 5);
    EXPECT_EQ (sent[0].value, straight);
    expectSlotInstrumentEqual (0);
}

TEST_F (FaceFollowsTheModel, AFaceOfADeletedModuleReadsAndEditsNothingOfTheOneMadeAtItsIndex)
{
    for (auto& k : elementKinds)
    {
        SCOPED_TRACE (k.name);
        auto* m = addModuleAndUpload (0, 1, k.type, 0);
        ASSERT_NE (m, nullptr);
        const auto index = m->index;
        const auto oldAddress = reinterpret_cast<std::uintptr_t> (m);
        const auto oldValue = valueOf (*m, k.parameter);

        auto old = build (k, m);
        refresh (*old);
        const auto before = shown (*old);

        ASSERT_TRUE (editor.deleteModule (0, patchId(), 1, index));
        ASSERT_TRUE (waitForQueue());
        m = nullptr;

        // The module made next takes the freed index, and the allocator often hands it the freed memory too.
        auto* made = addModuleAndUpload (0, 1, k.type, 0);
        ASSERT_NE (made, nullptr);
        ASSERT_EQ (made->index, index);
        SCOPED_TRACE (reinterpret_cast<std::uintptr_t> (made) == oldAddress ? "made at the same address" : "made elsewhere");
        ASSERT_TRUE (editor.setParameterValue (0, patchId(), 1, index, k.parameter, oldValue == 0 ? 1 : 0));
        ASSERT_TRUE (waitForQueue());
        const auto values = valuesOf (*made);

        if (k.elementKind != Kind::extraButton)
        {
            ASSERT_NE (shown (*build (k, made)), before) << "a read of the new module would show";
        }

        sim.clearTrace();
        EXPECT_FALSE (refresh (*old));
        EXPECT_EQ (shown (*old), before);
        EXPECT_EQ (click (*old), 0);
        (void) facetest::drawOffscreen (*old); // paints what it last showed, reading nothing
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (editsWritten(), 0u);
        EXPECT_EQ (valuesOf (*made), values);

        // A face built for the old patch's module once the slot holds another
        // patch fails closed too: it reads and edits nothing.
        const QORPatch::Ptr replaced = slotOf (0)->patch;
        auto* section = sectionOf (0, 1);
        auto* slot = slotOf (0);
        ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
        ASSERT_TRUE (waitForQueue());
        auto late = build (k, made, slot, section);
        const auto lateShown = shown (*late);
        sim.clearTrace();
        EXPECT_FALSE (refresh (*late));
        EXPECT_EQ (shown (*late), lateShown);
        EXPECT_EQ (click (*late), 0);
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (editsWritten(), 0u);
        EXPECT_EQ (valuesOf (*made), values);
    }
}
//==============================================================================
/*  A section view between two refreshes still holds the faces, jacks and cables
    of what the model held at the last one. What went in the meantime (a module
    deleted and another made at its index, a cable pulled and another plugged
    into the same jacks, another patch given to the slot) must be neither read,
    nor drawn, nor edited through them; the next refresh shows what came after.
*/
class StaleViews : public FaceFollowsTheModel
{
protected:
    static constexpr int type = 61; // one audio input, one audio output
    static constexpr int location = QORSectionLocation::poly;

    enum Change
    {
        moduleRemade,
        cableRemade,
        patchReplaced
    };

    QORCable* firstCable()
    {
        const juce::ScopedLock sl (editor.lock);
        auto& nets = sectionOf (0, location)->connections.nets;
        return nets.isEmpty() || nets[0]->cables.isEmpty() ? nullptr : nets[0]->cables[0];
    }

    QORModule* moduleAt (int index)
    {
        const juce::ScopedLock sl (editor.lock);
        return sectionOf (0, location)->findModule (index);
    }

    juce::String nameOf (int index)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* m = sectionOf (0, location)->findModule (index);
        return m != nullptr ? m->name : juce::String();
    }

    bool plug (int from, int to)
    {
        return editor.connectCable (0, patchId(), location, from, 0, QORConnectorDirection::output, to, 0,
                                    QORConnectorDirection::input)
               && editor.setCableColour (0, patchId(), location, from, 0, QORConnectorDirection::output,
                                         QORCableColour::user1)
               && waitForQueue();
    }

    static bool drawsNothing (juce::Component& c)
    {
        const auto image = facetest::drawOffscreen (c);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    static juce::Point<int> jackOnCanvas (QORModuleComponent& face, int direction)
    {
        auto* jack = face.findJack (direction, 0);
        return jack != nullptr ? face.getPosition() + jack->getBounds().getCentre() : juce::Point<int>();
    }
};

TEST_F (StaleViews, AFaceJackAndCableOfWhatWentReadDrawAndEditNothingOfWhatCameAfter)
{
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        { "module deleted, another made at its index", moduleRemade },
        { "cable pulled, another plugged into the same jacks", cableRemade },
        { "the slot given another patch", patchReplaced },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
        auto* a = addModuleAndUpload (0, location, type, 0);
        auto* b = addModuleAndUpload (0, location, type, 10);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        const auto from = a->index, to = b->index;
        ASSERT_TRUE (editor.connectCable (0, patchId(), location, from, 0, QORConnectorDirection::output, to, 0,
                                          QORConnectorDirection::input));
        ASSERT_TRUE (waitForQueue());

        QORSectionComponent canvas (&editor, slotOf (0), sectionOf (0, location));
        canvas.update();
        ASSERT_EQ (canvas.moduleComponents.size(), 2);
        ASSERT_EQ (canvas.cableComponents.size(), 1);
        auto* face = canvas.moduleComponents[0]->getModuleIndex() == to ? canvas.moduleComponents[0] : canvas.moduleComponents[1];
        auto* cable = canvas.cableComponents[0];
        const auto oldName = face->nameLabel->getText();
        const auto oldColour = cable->colour;
        const auto input = jackOnCanvas (*face, QORConnectorDirection::input);
        ASSERT_FALSE (drawsNothing (*cable));

        // Between two refreshes of the canvas.
        if (c.change == moduleRemade)
        {
            ASSERT_TRUE (editor.deleteModule (0, patchId(), location, to));
            ASSERT_TRUE (waitForQueue());
            auto* made = addModuleAndUpload (0, location, type, 10);
            ASSERT_NE (made, nullptr);
            ASSERT_EQ (made->index, to);
            ASSERT_TRUE (plug (from, to));
        }
        else if (c.change == cableRemade)
        {
            ASSERT_TRUE (editor.disconnectConnector (0, patchId(), location, to, 0, QORConnectorDirection::input));
            ASSERT_TRUE (waitForQueue());
            ASSERT_TRUE (plug (from, to));
        }
        else
        {
            QORPatch::Ptr next (new QORPatch());
            {
                const juce::ScopedLock sl (editor.lock);
                ASSERT_NE (next->addModule (location, type, 0, 0, from), nullptr);
                ASSERT_NE (next->addModule (location, type, 0, 10, to), nullptr);
                ASSERT_TRUE (next->getSection (location)->addCable (from, 0, QORConnectorDirection::output, to, 0,
                                                                    QORConnectorDirection::input));
            }
            ASSERT_TRUE (editor.loadPatch (0, next).wasOk());
            ASSERT_TRUE (waitForQueue());
        }

        ASSERT_TRUE (editor.renameModule (0, patchId(), location, to, "Newcomer"));
        ASSERT_TRUE (waitForQueue());
        auto* newModule = moduleAt (to);
        auto* newCable = firstCable();
        ASSERT_TRUE (newModule != nullptr && newCable != nullptr);
        const auto before = modelPatch (0);

        {
            // The cable component is handed the cable standing in its place now.
            const juce::ScopedLock sl (editor.lock);
            EXPECT_FALSE (cable->updatePath (newCable));
        }

        EXPECT_EQ (cable->colour, oldColour);
        EXPECT_TRUE (drawsNothing (*cable));

        if (c.change != cableRemade)
        {
            {
                const juce::ScopedLock sl (editor.lock);
                EXPECT_NE (face->findModule(), newModule);
                face->update();
            }

            EXPECT_EQ (face->nameLabel->getText(), oldName);
            EXPECT_FALSE (face->renameModule ("Stale"));
            (void) facetest::drawOffscreen (*face); // paints what it copied, reading nothing

            // The old jack: no menu opens on it, and a double click pulls nothing out.
            EXPECT_FALSE (canvas.findJackMenuTarget (input).has_value());
            canvas.press (input, {}, 2);
            canvas.release (input);
        }

        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (modelPatch (0), before) << "nothing was edited";
        EXPECT_EQ (nameOf (to), "Newcomer");
        EXPECT_EQ (firstCable(), newCable);

        // The next refresh shows what came after; a canvas of the patch the slot
        // gave up waits for its slot window to replace it, and reads nothing.
        canvas.update();

        if (c.change == patchReplaced)
        {
            EXPECT_EQ (face->nameLabel->getText(), oldName);
            EXPECT_TRUE (drawsNothing (*cable));
            continue;
        }

        ASSERT_EQ (canvas.moduleComponents.size(), 2);
        ASSERT_EQ (canvas.cableComponents.size(), 1);
        auto* shownFace = canvas.moduleComponents[0]->getModuleIndex() == to ? canvas.moduleComponents[0] : canvas.moduleComponents[1];
        EXPECT_EQ (shownFace->nameLabel->getText(), "Newcomer");
        EXPECT_EQ (canvas.cableComponents[0]->cableSerial, newCable->serial);
        EXPECT_FALSE (drawsNothing (*canvas.cableComponents[0]));
    }
}
} // namespace
