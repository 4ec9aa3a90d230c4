#include "editor/EditTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "helpers/MessagePump.h"
#include "helpers/XErrors.h"
#include "model/QORModuleTable.h"
#include "view/QORBubblePlacement.h"
#include "view/QORLookAndFeel.h"
#include "view/QORParameterGesture.h"
#include "view/QORSlotComponent.h"

/*  Slot windows as the main window holds them: children of one slot area on
    the (virtual) desktop, linked to the simulated instrument, worked with the
    pointer through the area's window on the display (its peer), as the
    display's own events reach it: the framework finds the component under the
    pointer, brings it forward, hands on the keyboard focus and so activates
    the window. Activating a window selects its slot on the
    instrument once the main window allows it, and only when that slot is not
    selected already; a window held by its title bar moves within the area
    (its top and left edges inside, at least 255 pixels of it inside at the
    right and the bottom) and its views skip their refresh until it is let go.
*/
using namespace edittest;

namespace
{
class SlotWindowsOnTheDesktop : public EditorWithInstrument
{
protected:
    static constexpr int areaWidth = 1400, areaHeight = 1000;
    static constexpr int windowWidth = 600, windowHeight = 400;

    void SetUp() override
    {
        ASSERT_TRUE (xerrors::keepXErrorsHarmless());
        connect();

        area.setBounds (0, 0, areaWidth, areaHeight);
        area.addToDesktop (0);
        area.setVisible (true);

        for (int i = 0; i < 4; ++i)
        {
            auto* w = windows.add (new QORSlotComponent (&editor, editor.synth->getSlot (i)));
            area.addAndMakeVisible (*w);
            w->setBounds (placeOf (i));
        }

        // The display gives the program its keyboard focus, as a click on it would.
        auto* peer = area.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->grabFocus();
        ASSERT_TRUE (messagepump::pumpUntil ([]
                                             { return juce::Process::isForegroundProcess(); }));
    }

    void TearDown() override
    {
        windows.clear();
        area.removeFromDesktop();
        EditorWithInstrument::TearDown();
    }

    /** Four windows side by side, none covering another's title bar. */
    static juce::Rectangle<int> placeOf (int slot)
    {
        return { (slot % 2) * (windowWidth + 50), (slot / 2) * (windowHeight + 50), windowWidth, windowHeight };
    }

    /** A point of the title bar that no button takes. */
    static juce::Point<int> titleOf (QORSlotComponent& w) { return w.getScreenPosition() + juce::Point<int> (120, 10); }

    void allowSelecting()
    {
        for (auto* w : windows)
            w->selectOnActivate = true;
    }

    int selectedInModel()
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->selectedSlot;
    }

    /** The select-slot frames the instrument received since its trace was cleared. */
    int selectFramesReceived()
    {
        int count = 0;

        for (auto& e : sim.getTrace())
            if (e.fromSystem && e.bytes.size() == 9 && e.bytes[5] == 0x09)
                ++count;

        return count;
    }

    /** The pointer at a point of the screen, with these buttons down, as the
        display reports it to the area's window.
    */
    void pointerAt (juce::Point<int> screen, juce::ModifierKeys buttons = {})
    {
        auto* peer = area.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void press (juce::Point<int> screen)
    {
        pointerAt (screen);
        pointerAt (screen, juce::ModifierKeys::leftButtonModifier);
    }

    void dragTo (juce::Point<int> screen) { pointerAt (screen, juce::ModifierKeys::leftButtonModifier); }

    void release (juce::Point<int> screen) { pointerAt (screen); }

    /** Clicks a window's title bar and waits until it is the active window. */
    bool activate (int slot)
    {
        auto& w = *windows[slot];
        const auto at = titleOf (w);
        press (at);
        release (at);
        return messagepump::pumpUntil ([&w]
                                       { return w.isActiveWindow(); });
    }

    /** Adds a module to a slot's poly area through the editor core, at a row of its own. */
    bool addModuleTo (int slot)
    {
        static int row = 20;
        row += 10;

        int patchId = 0;
        {
            const juce::ScopedLock sl (editor.lock);
            patchId = editor.synth->getSlot (slot)->patchId;
        }

        return editor.addModule (slot, patchId, QORSectionLocation::poly, 7, 9, row) >= 0 && waitForQueue();
    }

    juce::Component area;
    juce::OwnedArray<QORSlotComponent> windows;
};

TEST_F (SlotWindowsOnTheDesktop, ActivatingAWindowSelectsItsSlotOnTheInstrumentOnceAllowedAndNotSelected)
{
    ASSERT_EQ (sim.getSettings().selectedSlot, 0);
    ASSERT_EQ (selectedInModel(), 0);

    // Before the main window allows it, activating a window selects nothing.
    sim.clearTrace();
    ASSERT_TRUE (activate (2));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (selectedInModel(), 0);
    EXPECT_EQ (selectFramesReceived(), 0);

    // Allowed: the window clicked selects its slot, on the instrument too.
    allowSelecting();
    ASSERT_TRUE (activate (1));
    EXPECT_TRUE (waitUntil ([this]
                            { return sim.getSettings().selectedSlot == 1; }));
    {
        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (editor.synth->selectedSlot, 1);
        EXPECT_TRUE (editor.synth->getSlot (1)->selected);
        EXPECT_FALSE (editor.synth->getSlot (0)->selected);
    }

    // The instrument's panel selects slot C: activating slot C's window sends nothing.
    sim.selectSlotOnPanel (2);
    ASSERT_TRUE (messagepump::pumpUntil ([this]
                                         { return selectedInModel() == 2; }));
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();
    ASSERT_TRUE (activate (2));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (selectFramesReceived(), 0);
    EXPECT_EQ (sim.getSettings().selectedSlot, 2);

    // And back to slot A by its window.
    ASSERT_TRUE (activate (0));
    EXPECT_TRUE (waitUntil ([this]
                            { return sim.getSettings().selectedSlot == 0; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (selectFramesReceived(), 1);
}

TEST_F (SlotWindowsOnTheDesktop, AWindowHeldByItsTitleMovesWithinTheAreaAndItsViewsWaitForTheRelease)
{
    // Slot D's window (at 650, 450), held by its title 120 pixels right of its
    // corner and 10 below: where the pointer is let go, and where the window's
    // corner stands then.
    const struct
    {
        const char* name;
        juce::Point<int> to;
        juce::Point<int> expected;
    } drags[] = {
        { "a short move", { 807, 483 }, { 687, 473 } },
        { "past the right and bottom edges: 255 pixels stay inside", { 1919, 1199 }, { areaWidth - 255, areaHeight - 255 } },
        { "past the top and left edges: they stay inside", { 0, 0 }, { 0, 0 } },
        { "back into the middle", { 500, 400 }, { 380, 390 } },
    };

    allowSelecting();

    for (auto& d : drags)
    {
        SCOPED_TRACE (d.name);
        auto& w = *windows[3];
        auto& poly = *w.patchComponent->polyView;
        const auto facesBefore = poly.moduleComponents.size();

        press (titleOf (w));
        ASSERT_TRUE (w.dragStarted);
        EXPECT_NE (w.getCachedComponentImage(), nullptr) << "drawn from a cached image while held";
        dragTo ((titleOf (w) + d.to) / 2);
        dragTo (d.to);
        EXPECT_EQ (w.getPosition(), d.expected);

        // Held: a module added meanwhile is not shown by its views.
        ASSERT_TRUE (addModuleTo (3));
        w.update();
        EXPECT_EQ (poly.moduleComponents.size(), facesBefore);

        release (d.to);
        EXPECT_FALSE (w.dragStarted);
        EXPECT_EQ (w.getCachedComponentImage(), nullptr);
        EXPECT_EQ (w.getPosition(), d.expected);
        EXPECT_EQ (w.getWidth(), windowWidth);
        EXPECT_EQ (w.getHeight(), windowHeight);
        w.update();
        EXPECT_EQ (poly.moduleComponents.size(), facesBefore + 1) << "caught up at the first refresh after the release";
        EXPECT_TRUE (area.getLocalBounds().contains (w.getBounds().withSize (255, 255)));
    }
}
TEST_F (SlotWindowsOnTheDesktop, ANameBeingTypedWhenItsSlotIsReadAgainIsToldAndTheReturnAfterPressesNothing)
{
    ProblemListener problems;
    editor.addListener (&problems);
    ASSERT_TRUE (addModuleTo (0));
    auto& w = *windows[0];
    w.update();
    auto& poly = *w.patchComponent->polyView;
    ASSERT_FALSE (poly.moduleComponents.isEmpty());
    auto& label = *poly.moduleComponents.getLast()->nameLabel;

    // The musician double-clicks the name and types, without Return yet.
    label.showEditor();
    auto* field = label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (messagepump::pumpUntil ([field]
                                         { return field->hasKeyboardFocus (false); }));
    field->setText ("NoiseX", juce::sendNotificationSync);

    // Meanwhile the instrument's panel loads another patch into slot A.
    sim.setMemoryPatch (0, 4, sim.getSlotPatch (3));
    sim.loadPatchOnPanel (0, 0, 4);
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotBeingRead (0); }));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (0); },
                            20000));
    const auto told = problems.get().size();
    w.update();
    ASSERT_NE (w.patchComponent, nullptr);
    ASSERT_NE (&poly, w.patchComponent->polyView.get()) << "the views were built anew for the patch read";

    EXPECT_EQ (problems.get().size(), told + 1) << problems.all();
    EXPECT_EQ (problems.get()[told], "The name \"NoiseX\" was not given to the module in slot A: the slot holds another patch now.");

    // The Return that ends the typing reaches no button of the window.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused == nullptr || dynamic_cast<juce::Button*> (focused) == nullptr)
        << "focus went to \"" << focused->getName() << "\"";
    area.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    messagepump::pumpUntil ([]
                            { return false; },
                            200);
    EXPECT_FALSE (w.notesPanel != nullptr && w.notesPanel->isPanelShowing()) << "the Patch Notes panel opened";
    editor.removeListener (&problems);
}

// A knob of slot A turned while the slot is read anew after an outage (the
// read held back until the knob has been turned):
// the editor core refuses each value, and the knob stays at the value the
// slot holds while the pointer still drags it, its bubble saying why. Once the
// read is in, the same drag turns it and the instrument follows.
TEST_F (SlotWindowsOnTheDesktop, AKnobTurnedWhileItsSlotIsReadStaysAtTheValueTheSlotHoldsAndSaysWhy)
{
    constexpr int headerRequest = 0x20;
    int patchId = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        patchId = editor.synth->getSlot (0)->patchId;
    }

    // A module with a knob over 0..127, near the window's corner: the knob
    // nearest to its module's left edge, whose bubble the edge would cut.
    int type = -1, knobParameter = -1, knobX = std::numeric_limits<int>::max();

    for (int t = 3; t < QORModuleDefinitionTable::numTypes; ++t)
    {
        if (t == 127 || ! moduleDefinitions.isDefined (t))
            continue;

        const auto& d = moduleDefinitions[t];

        for (int i = 0; i < d.elementCount; ++i)
        {
            const auto& e = d.elements[(size_t) i];

            if (e.kind == QORPanelElementKind::knob && juce::isPositiveAndBelow (e.parameter, d.parameterCount)
                && d.parameters[(size_t) e.parameter].minimum == 0 && d.parameters[(size_t) e.parameter].maximum == 127 && e.x < knobX)
            {
                type = t;
                knobParameter = e.parameter;
                knobX = e.x;
            }
        }
    }

    ASSERT_GE (type, 0);
    const auto index = editor.addModule (0, patchId, QORSectionLocation::poly, type, 0, 1);
    ASSERT_GE (index, 0);

    // Another of them below it, in no morph group.
    const auto unmorphed = editor.addModule (0, patchId, QORSectionLocation::poly, type, 0, 1 + juce::jmax (1, moduleDefinitions[type].height));
    ASSERT_GE (unmorphed, 0);

    // Its knob in morph group 1, its range to be turned too.
    ASSERT_TRUE (editor.addMorphAssignment (0, patchId, QORSectionLocation::poly, 0, index, knobParameter));
    ASSERT_TRUE (waitForQueue());

    // The read of slot A waits for the test once the instrument has been asked
    // for its header: the link's thread stands at its next pass, so the next
    // request of the read goes only once the test lets it. A held answer would
    // be given up at the link's reply time-out, and the link lost after three,
    // which a slow machine's steps below outlast; a request not yet written
    // waits on no time-out.
    struct HeldRead
    {
        std::atomic<bool> asked { false }, reached { false };
        juce::WaitableEvent letGo;
    };

    auto held = std::make_shared<HeldRead>();
    auto& sender = editor.protocol->getSender();
    sim.setBeforeAnswer ([held] (int slot, int kind)
                         {
                             if (slot == 0 && kind == headerRequest)
                                 held->asked = true; });
    sender.setHoldAtPass ([held]
                          {
                              if (held->asked.load() && ! held->reached.exchange (true))
                                  held->letGo.wait (600000); });

    struct Finally
    {
        ~Finally()
        {
            held->letGo.signal();
            sender.setHoldAtPass (nullptr);
            sim.setBeforeAnswer (nullptr);
        }

        std::shared_ptr<HeldRead> held;
        QORProtocolMessageSender& sender;
        qorsim::SimulatedInstrument& sim;
    } finally { held, sender, sim };

    sim.setResponding (false);
    waitForLoss();
    sim.setResponding (true);
    ASSERT_TRUE (messagepump::pumpUntil ([this, held]
                                         { return held->reached.load() && editor.isSlotBeingRead (0); },
                                         30000));

    // The model read anew after the outage gets a window of its own, as the
    // main window builds it.
    const auto synth = editor.getSynth();
    auto& w = *windows.set (0, new QORSlotComponent (&editor, synth->getSlot (0)), true);
    area.addAndMakeVisible (w);
    w.setBounds (placeOf (0));

    const auto findKnob = [&w, index, knobParameter] (int moduleIndex = -1) -> QORParameterComponent*
    {
        w.update();

        if (w.patchComponent == nullptr)
            return nullptr;

        for (auto* face : w.patchComponent->polyView->moduleComponents)
            if (face->getModuleIndex() == (moduleIndex < 0 ? index : moduleIndex))
                for (auto* c : face->parameterComponents)
                    if (c->getParameterNumber() == knobParameter)
                        return c;

        return nullptr;
    };

    const auto modelValue = [this, index] (const QORParameterComponent& c)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (0)->patch->findParameter (QORSectionLocation::poly, index, c.getParameterNumber())->value;
    };

    struct Texts final : QORParameterComponent::Listener
    {
        void parameterValueChanged (QORParameterComponent*, const juce::String& text) override { all.add (text); }
        juce::StringArray all;
    };

    // The musician drags the knob by twenty pixels and holds it there.
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto before = modelValue (*knob);
    ASSERT_EQ (knob->shownValue, before);
    Texts texts;
    knob->addListener (&texts);
    const auto centre = knob->getScreenBounds().getCentre();
    const auto step = juce::Point<int> (0, before < 64 ? -1 : 1); // up turns it up
    press (centre);

    for (int i = 1; i <= 20; ++i)
        dragTo (centre + step * i);

    EXPECT_TRUE (getLog().joinIntoString ("\n").contains ("slot 0 is being read from the instrument")) << "the drag reached the editor core";
    EXPECT_TRUE (editor.isSlotBeingRead (0));
    EXPECT_EQ (modelValue (*knob), before);
    EXPECT_EQ (knob->shownValue, before);
    EXPECT_FLOAT_EQ (knob->position, QORParameterGesture::positionOf (before, 127));
    ASSERT_FALSE (texts.all.isEmpty());
    EXPECT_EQ (texts.all[texts.all.size() - 1], "Not set: the slot is being read from the instrument");

    // The bubble that says so stands whole inside the window, though the knob
    // is at its left edge.
    const auto shownBubble = [&w]() -> juce::Component*
    {
        for (auto* face : w.patchComponent->polyView->moduleComponents)
            if (auto* canvas = face->getParentComponent())
                for (auto* child : canvas->getChildren())
                    if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (child); bubble != nullptr && bubble->isVisible())
                        return bubble;

        return nullptr;
    };

    const auto* bubble = shownBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_LT (knob->getScreenX() - w.getScreenX(), bubble->getWidth() / 2) << "the knob is near the window's left edge";
    EXPECT_TRUE (w.getScreenBounds().contains (bubble->getScreenBounds()))
        << bubble->getScreenBounds().toString() << " outside " << w.getScreenBounds().toString();
    EXPECT_TRUE (QORBubblePlacement::visibleArea (*bubble) == bubble->getLocalBounds()) << "the bubble is cut";

    // The window as the musician sees it then.
    {
        const auto picture = area.createComponentSnapshot (w.getBounds());
        auto file = juce::File (QOR_PICTURES_DIR).getChildFile ("knob-turned-while-read.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    release (centre + step * 20);

    // Its morph range, turned with ctrl held, stays as the slot holds it too.
    const auto ctrlDown = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    texts.all.clear();
    pointerAt (centre, juce::ModifierKeys::ctrlModifier);
    pointerAt (centre, ctrlDown);

    for (int i = 1; i <= 20; ++i)
        pointerAt (centre - juce::Point<int> (0, i), ctrlDown);

    int rangeHeld = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        rangeHeld = editor.synth->getSlot (0)->patch->findParameter (QORSectionLocation::poly, index, knobParameter)->morphRange;
    }

    EXPECT_EQ (rangeHeld, 0);
    EXPECT_FLOAT_EQ (knob->morphPosition, 0.0f);
    ASSERT_FALSE (texts.all.isEmpty());
    EXPECT_EQ (texts.all[texts.all.size() - 1], "Not set: the slot is being read from the instrument");
    bubble = shownBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (QORBubblePlacement::visibleArea (*bubble) == bubble->getLocalBounds()) << "the bubble is cut";
    pointerAt (centre - juce::Point<int> (0, 20));
    knob->removeListener (&texts);

    // A ctrl-click on the knob in no morph group gives it none while the slot
    // is read, and says why; the ctrl-drag after it sets and shows no range.
    auto* other = findKnob (unmorphed);
    ASSERT_NE (other, nullptr);
    other->addListener (&texts);
    texts.all.clear();
    const auto otherCentre = other->getScreenBounds().getCentre();
    pointerAt (otherCentre, juce::ModifierKeys::ctrlModifier);
    pointerAt (otherCentre, ctrlDown);
    ASSERT_EQ (texts.all.size(), 1);
    EXPECT_EQ (texts.all[0], "Not set: the slot is being read from the instrument");

    for (int i = 1; i <= 20; ++i)
        pointerAt (otherCentre - juce::Point<int> (0, i), ctrlDown);

    {
        const juce::ScopedLock sl (editor.lock);
        const auto* p = editor.synth->getSlot (0)->patch->findParameter (QORSectionLocation::poly, unmorphed, knobParameter);
        ASSERT_NE (p, nullptr);
        EXPECT_FALSE (p->morphAssigned);
        EXPECT_EQ (p->morphRange, 0);
    }

    EXPECT_FLOAT_EQ (other->morphPosition, 0.0f);

    for (const auto& text : texts.all)
        EXPECT_EQ (text, "Not set: the slot is being read from the instrument");

    pointerAt (otherCentre - juce::Point<int> (0, 20));
    other->removeListener (&texts);

    // The read goes on and ends; the same drag then turns the knob, and the instrument follows.
    held->letGo.signal();
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (0); },
                            30000));
    ASSERT_TRUE (waitForQueue());
    knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto read = modelValue (*knob);
    const auto at = knob->getScreenBounds().getCentre();
    press (at);

    for (int i = 1; i <= 20; ++i)
        dragTo (at + step * i);

    release (at + step * 20);
    EXPECT_NE (modelValue (*knob), read);
    EXPECT_EQ (knob->shownValue, modelValue (*knob));
    ASSERT_TRUE (waitForQueue());
    expectSlotInstrumentEqual (0);
}
} // namespace

TEST_F (SlotWindowsOnTheDesktop, ARightClickOnAModuleOpensItsMenuOnItsTitleAsAnywhereElseOnIt)
{
    auto& w = *windows[0];
    int patchId = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        patchId = editor.synth->getSlot (0)->patchId;
    }

    // Near the area's corner, where the window shows it.
    const auto index = editor.addModule (0, patchId, QORSectionLocation::poly, 7, 0, 1);
    ASSERT_GE (index, 0);
    ASSERT_TRUE (waitForQueue());
    w.update();

    auto& poly = *w.patchComponent->polyView;
    QORModuleComponent* face = nullptr;

    for (auto* f : poly.moduleComponents)
        if (f->getModuleIndex() == index)
            face = f;

    ASSERT_NE (face, nullptr);
    juce::String name;
    {
        const juce::ScopedLock sl (editor.lock);
        name = editor.synth->getSlot (0)->patch->polySection.findModule (index)->name;
    }

    // A point of the face below its title that no control or jack covers.
    auto body = face->getLocalBounds().getBottomLeft() + juce::Point<int> (3, -3);

    for (auto* c : face->getChildren())
        if (c->isVisible() && c->getBounds().contains (body))
            body = {};

    ASSERT_NE (body, juce::Point<int>()) << "no free point at the face's bottom left";

    const struct
    {
        const char* name;
        juce::Point<int> at; // in the face
    } places[] = {
        { "the title", face->nameLabel->getBounds().getCentre() },
        { "the face below it", body },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        const auto screen = face->localPointToGlobal (place.at);
        ASSERT_TRUE (face->getScreenBounds().contains (screen)) << "the face shows there";

        pointerAt (screen);
        pointerAt (screen, juce::ModifierKeys::rightButtonModifier);
        pointerAt (screen);

        ASSERT_TRUE (messagepump::pumpUntil ([]
                                             { return ! desktoppointer::menuWindows().isEmpty(); }));

        // The module's menu, named after the module.
        juce::StringArray items;

        for (auto* item : desktoppointer::menuWindows().getLast()->getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                items.add (handler->getTitle());

        EXPECT_TRUE (items.contains ("delete : " + name)) << items.joinIntoString (" | ");
        EXPECT_FALSE (face->nameLabel->isBeingEdited());

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (messagepump::pumpUntil ([]
                                             { return desktoppointer::menuWindows().isEmpty(); }));
        EXPECT_TRUE (messagepump::pumpPosted());
    }

    // A plain click on the title still names the module.
    const auto title = face->localPointToGlobal (face->nameLabel->getBounds().getCentre());
    press (title);
    release (title);
    EXPECT_TRUE (messagepump::pumpUntil ([face]
                                         { return face->nameLabel->isBeingEdited(); }));
    face->nameLabel->hideEditor (true);
}

namespace
{
/** A tooltip window that notes what it found for one component each time it looked. */
struct WatchedTips final : juce::TooltipWindow
{
    WatchedTips (juce::Component& parent, juce::Component& c) : juce::TooltipWindow (&parent, 50), watched (c) {}

    juce::String getTipFor (juce::Component& c) override
    {
        auto tip = juce::TooltipWindow::getTipFor (c);

        if (&c == &watched)
        {
            ++looks;
            lastTip = tip;
        }

        return tip;
    }

    juce::Component& watched;
    int looks = 0;
    juce::String lastTip;
};

void savePng (const juce::Image& picture, const juce::String& name)
{
    auto file = juce::File (QOR_PICTURES_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}
} // namespace

// A module named beyond what the instrument holds: the bubble under the name
// tells it, and the pointer resting on the name brings no tooltip over it
// while it stands; once it has gone, the tooltip tells the same.
TEST_F (SlotWindowsOnTheDesktop, AModuleNamesBubbleAndItsLabelsTooltipNeverStandOverEachOther)
{
    // In the window's view from the start: its first column, near the top.
    {
        int patchId = 0;
        {
            const juce::ScopedLock sl (editor.lock);
            patchId = editor.synth->getSlot (0)->patchId;
        }
        ASSERT_GE (editor.addModule (0, patchId, QORSectionLocation::poly, 7, 0, 2), 0);
        ASSERT_TRUE (waitForQueue());
    }

    // Drawn as the program draws them, bubble and tooltip alike.
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const std::unique_ptr<void, void (*) (void*)> defaultAgain (&lookAndFeel, [] (void*)
                                                                { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); });

    auto& w = *windows[0];
    w.update();
    auto& poly = *w.patchComponent->polyView;
    ASSERT_FALSE (poly.moduleComponents.isEmpty());
    auto* face = poly.moduleComponents.getLast();
    auto& label = *face->nameLabel;
    WatchedTips tips (area, label);
    ASSERT_TRUE (w.getScreenBounds().contains (label.getScreenBounds().getCentre())) << "the name is in the window's view";

    label.setText (juce::String::fromUTF8 (u8"Größenwahn Bässe überall"), juce::sendNotificationSync);
    ASSERT_TRUE (face->isNameBubbleShowing());
    const auto told = QORModuleComponent::describeHeldName (juce::String::fromUTF8 (u8"Größenwahn Bässe überall"));
    ASSERT_TRUE (told.isNotEmpty());

    // The pointer rests on the name while the bubble stands: the tooltip
    // window looks at the label again and again and shows nothing.
    juce::Desktop::setMousePosition (label.getScreenBounds().getCentre());
    pointerAt (label.getScreenBounds().getCentre());
    ASSERT_TRUE (messagepump::pumpUntil ([&tips]
                                         { return tips.looks >= 4 || tips.isVisible(); }));
    EXPECT_TRUE (face->isNameBubbleShowing());
    EXPECT_FALSE (tips.isVisible()) << "the tooltip stands over the bubble";
    EXPECT_EQ (tips.lastTip, juce::String());
    savePng (area.createComponentSnapshot (w.getBounds()), "module-name-bubble-alone");

    // The bubble's time up: the tooltip tells what it told, and only it stands.
    face->valueBubble->setVisible (false);
    ASSERT_TRUE (messagepump::pumpUntil ([&tips]
                                         { return tips.isVisible(); }));
    EXPECT_EQ (tips.lastTip, told);
    EXPECT_FALSE (face->isNameBubbleShowing());
    EXPECT_TRUE (w.getBounds().intersects (tips.getBounds())) << tips.getBounds().toString();
    savePng (area.createComponentSnapshot (w.getBounds()), "module-name-tooltip-alone");

    pointerAt (area.getScreenBounds().getBottomRight().translated (50, 50));
}
