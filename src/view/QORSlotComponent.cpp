#include "QORSlotComponent.h"

#include <optional>

namespace
{
/** Two interlocking gear wheels, filled. */
juce::Path makeGearsIcon()
{
    juce::Path p;

    auto addGear = [&p] (float cx, float cy, float radius, int teeth, float phase)
    {
        juce::Path gear;
        const auto inner = radius * 0.72f;

        for (int i = 0; i < teeth * 2; ++i)
        {
            const auto r = (i % 2 == 0) ? radius : inner;
            const auto a0 = phase + juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 2);
            const auto a1 = phase + juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) (teeth * 2);

            for (auto a : { a0, a1 })
            {
                const juce::Point<float> q (cx + r * std::sin (a), cy - r * std::cos (a));

                if (i == 0 && a == a0)
                    gear.startNewSubPath (q);
                else
                    gear.lineTo (q);
            }
        }

        gear.closeSubPath();
        gear.addEllipse (cx - radius * 0.3f, cy - radius * 0.3f, radius * 0.6f, radius * 0.6f);
        gear.setUsingNonZeroWinding (false);
        p.addPath (gear);
    };

    addGear (8.0f, 8.0f, 7.5f, 8, 0.0f);
    addGear (17.0f, 16.0f, 5.5f, 6, 0.3f);
    p.setUsingNonZeroWinding (false);
    return p;
}

/** A sheet with text lines and a pencil across it, filled. */
juce::Path makeNotesIcon()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 16.0f, 20.0f);

    for (int i = 0; i < 5; ++i)
        p.addRectangle (3.0f, 3.5f + (float) i * 3.2f, 10.0f, 1.2f);

    juce::Path pencil;
    pencil.startNewSubPath (11.0f, 20.0f);
    pencil.lineTo (12.0f, 16.0f);
    pencil.lineTo (21.0f, 7.0f);
    pencil.lineTo (24.0f, 10.0f);
    pencil.lineTo (15.0f, 19.0f);
    pencil.closeSubPath();
    p.addPath (pencil);
    p.setUsingNonZeroWinding (false);
    return p;
}

/** Until the main window gives the real settings panel: a plain one that names itself. */
class PlaceholderSettingsPanel final : public QORSlotPanel
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffd3d3d3));
        g.setColour (juce::Colours::black);
        g.drawRect (getLocalBounds());
        g.setFont (15.0f);
        g.drawText ("Patch settings", getLocalBounds(), juce::Justification::centred);
    }
};

QORSlotComponent::SettingsPanelFactory& settingsPanelFactory()
{
    static QORSlotComponent::SettingsPanelFactory factory;
    return factory;
}

std::unique_ptr<juce::ShapeButton> makeTitleButton (const juce::String& name, const juce::Path& icon)
{
    auto button = std::make_unique<juce::ShapeButton> (name, juce::Colour (0xffd3d3d3), juce::Colour (0xffd3d3d3),
                                                       juce::Colour (0xffffffff));
    button->setShape (icon, true, true, false);
    button->setSize (20, 20);
    return button;
}
} // namespace

//==============================================================================
void QORSlotComponent::setSettingsPanelFactory (SettingsPanelFactory factory) { settingsPanelFactory() = std::move (factory); }

juce::String QORSlotComponent::makeTitle (int index, const juce::String& name)
{
    return "SLOT " + juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, index))) + "  ::  " + name;
}

QORSlotComponent::QORSlotComponent (QOREditor* e, QORSlot* s)
    : juce::DocumentWindow ("untitled", juce::Colour (0xff808080), juce::DocumentWindow::allButtons, true),
      editor (e),
      slotIndex (s != nullptr ? s->index : 0)
{
    jassert (editor != nullptr && s != nullptr);

    {
        const juce::ScopedLock sl (editor->lock);
        shownSynth = editor->synth;
        shownPatch = s->patch;
        shownName = shownPatch->name;
    }

    dragConstrainer.setMinimumOnscreenAmounts (0xffffff, 0xffffff, 255, 255);

    settingsButton = makeTitleButton ("Settings", makeGearsIcon());
    notesButton = makeTitleButton ("Notes", makeNotesIcon());

    slotTitle = makeTitle (slotIndex, {}).upToFirstOccurrenceOf ("  ::  ", false, false);
    setName (slotTitle + "  ::  " + shownName);

    buildViews();

    setSize (1024, 768);
    setMinimumSize (512, 256);
    setMaximumSize (2048, 1200);
    setConstrainer (this);

    for (auto* button : { settingsButton.get(), notesButton.get() })
    {
        Component::addAndMakeVisible (button);
        button->addListener (this);
    }

    readingNotice = std::make_unique<juce::Label> ("reading", "Reading the patch from the instrument...");
    readingNotice->setJustificationType (juce::Justification::centred);
    readingNotice->setColour (juce::Label::backgroundColourId, juce::Colour (0xe0202830));
    readingNotice->setColour (juce::Label::textColourId, juce::Colours::white);
    readingNotice->setColour (juce::Label::outlineColourId, juce::Colour (0xff808080));
    readingNotice->setInterceptsMouseClicks (false, false);
    Component::addChildComponent (*readingNotice);
    showReading (editor->isSlotBeingRead (slotIndex), editor->isSlotHeld (slotIndex));

    setResizable (true, true);
    setOpaque (true);
    setWantsKeyboardFocus (false);

    // A click on something of the main window that takes no focus hands the
    // focus to the first focusable control of the whole window, which may lie
    // in any slot window: activating that window would select its slot. The
    // focus enters a slot window only by a click or a key inside it.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

QORSlotComponent::~QORSlotComponent()
{
    // A window closed with the focus still in its notes: what was typed stays.
    storeNotes();
    dropViews();
    notesButton.reset();
    settingsButton.reset();
}

void QORSlotComponent::buildViews()
{
    // The slot of the model the window was built for, found by its index.
    auto* slot = shownSynth != nullptr ? shownSynth->getSlot (slotIndex) : nullptr;
    patchComponent = std::make_unique<QORPatchComponent> (editor, slot, shownPatch.get());
    patchComponent->setTopLeftPosition (100, 100);

    if (auto& factory = settingsPanelFactory())
        settingsPanel = factory (editor, slot, shownPatch.get());

    if (settingsPanel == nullptr)
        settingsPanel = std::make_unique<PlaceholderSettingsPanel>();

    settingsPanel->setSize (640, 420);
    patchComponent->addChildComponent (*settingsPanel);

    setContentNonOwned (patchComponent.get(), true);

    // The editor is made when the notes are first shown (makeNotesEditor).
    notesPanel = std::make_unique<QORNotesPanel> ("Patch Notes", 300, false);
    patchComponent->addChildComponent (*notesPanel);

    // The notes are laid out only once they are shown: the window is built
    // under the editor core's lock (the refresh holds it), and long notes take
    // the framework a while.
    notesLoaded = false;
    refreshSettingsPanelLook();
}

void QORSlotComponent::refreshSettingsPanelLook()
{
    // The settings panel's number boxes made their step arrows from the look
    // and feel they found when built, before the panel stood in this window
    // (or the window in the editor's).
    if (settingsPanel != nullptr)
        settingsPanel->sendLookAndFeelChange();
}

void QORSlotComponent::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    refreshSettingsPanelLook();
}

void QORSlotComponent::dropViews()
{
    if (notesEditor != nullptr)
        notesEditor->removeListener (this);

    // The framework's side panel keeps the view it lies on and talks to it when
    // destroyed, even after it was taken off it: it goes while the view stands.
    notesPanel.reset();

    if (patchComponent != nullptr && settingsPanel != nullptr)
        patchComponent->removeChildComponent (settingsPanel.get());

    clearContentComponent();
    patchComponent.reset();
    notesEditor.reset();
    settingsPanel.reset();
}

//==============================================================================
void QORSlotComponent::update()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (dragStarted || ! isVisible())
        return;

    std::optional<juce::String> newName;
    bool reading = false, held = false;
    {
        const juce::ScopedLock sl (editor->lock);
        auto* current = editor->synth != nullptr ? editor->synth->getSlot (slotIndex) : nullptr;

        // A reconnect's new model: the main window replaces this window; until then
        // nothing of the old one is shown as if it were the instrument's.
        if (editor->synth != shownSynth || current == nullptr)
            return;

        if (current->patch != shownPatch)
        {
            // The notes typed into the old patch stay with it.
            storeNotes();
            dropViews();
            shownPatch = current->patch;
            buildViews();
            patchComponent->polyView->update();
            patchComponent->commonView->update();
            setName (slotTitle + "  ::  " + shownPatch->name);
            shownName = shownPatch->name;
            resized();
        }

        // Copied only when the title must change: this runs on every refresh pass.
        if (shownPatch->name != shownName)
            newName = shownPatch->name;

        reading = editor->isSlotBeingRead (slotIndex);
        held = reading && editor->isSlotHeld (slotIndex);
    }

    showReading (reading, held);

    patchComponent->polyView->update();
    patchComponent->commonView->update();

    if (newName.has_value())
    {
        shownName = *newName;
        setName (slotTitle + "  ::  " + shownName);
    }

    if (settingsPanel->isVisible())
        settingsPanel->update();
}

void QORSlotComponent::showReading (bool reading, bool held)
{
    if (held != readingOverHeldPatch)
    {
        readingOverHeldPatch = held;
        readingNotice->setText (held ? "Reading the patch from the instrument...\n"
                                       "Shown as the editor held it; the instrument's may differ."
                                     : "Reading the patch from the instrument...",
                                juce::dontSendNotification);
        placeReadingNotice();
    }

    if (reading != readingNotice->isVisible())
        readingNotice->setVisible (reading);

    // A patch view built since stands in front of it.
    if (reading && getChildren().getLast() != readingNotice.get())
        readingNotice->toFront (false);
}

void QORSlotComponent::storeNotes()
{
    // Notes never shown are not in the editor, and notes shown in pieces are not
    // the text: neither replaces the patch's notes.
    if (notesEditor == nullptr || shownPatch == nullptr || ! notesLoaded || ! notesEditor->holdsNotesAsTheyAre())
        return;

    // Compared outside the lock: long notes never hold up the link.
    const auto typed = notesEditor->getText();
    juce::String stored;

    {
        const juce::ScopedLock sl (editor->lock);
        stored = shownPatch->notes;
    }

    if (typed == stored)
        return;

    editor->setPatchNotes (shownPatch, typed);
}

void QORSlotComponent::makeNotesEditor()
{
    // Made only when first shown: every editor of the framework, from when it
    // is made, has the desktop poll the pointer ten times a second, a cost the
    // idle program would carry for notes nobody looks at.
    if (notesEditor != nullptr || notesPanel == nullptr)
        return;

    notesEditor = std::make_unique<QORNotesEditor>();
    notesEditor->setMultiLine (true, true);
    notesEditor->setReturnKeyStartsNewLine (true);
    notesPanel->setContent (notesEditor.get(), false);
    notesEditor->addListener (this);
}

void QORSlotComponent::loadNotes()
{
    makeNotesEditor();

    if (notesLoaded || notesEditor == nullptr || shownPatch == nullptr)
        return;

    juce::String notes;

    {
        const juce::ScopedLock sl (editor->lock);
        notes = shownPatch->notes;
    }

    notesEditor->showNotes (notes);
    notesLoaded = true;
}

//==============================================================================
void QORSlotComponent::resized()
{
    juce::DocumentWindow::resized();

    const auto title = getTitleBarArea();
    const auto side = title.getHeight();

    // Counted from the window's own buttons rather than from the title bar's
    // end, which they take: there, ours would lie hidden under them.
    auto right = title.getRight() - side;

    for (auto* own : { getCloseButton(), getMaximiseButton(), getMinimiseButton() })
        if (own != nullptr && own->isVisible())
            right = juce::jmin (right, own->getX());

    right -= 8;

    if (settingsButton != nullptr)
        settingsButton->setBounds (juce::Rectangle<int> (right - side, title.getY(), side, side).reduced (4));

    right -= side + 8;

    if (notesButton != nullptr)
        notesButton->setBounds (juce::Rectangle<int> (right - side, title.getY(), side, side).reduced (4));

    if (settingsPanel != nullptr)
        settingsPanel->setTopLeftPosition ((getWidth() - settingsPanel->getWidth()) / 2, title.getBottom() + 2);

    placeReadingNotice();
}

void QORSlotComponent::placeReadingNotice()
{
    if (readingNotice == nullptr)
        return;

    if (readingOverHeldPatch)
        readingNotice->setBounds (juce::Rectangle<int> (420, 48).withCentre ({ getWidth() / 2, getHeight() - 60 }));
    else
        readingNotice->setBounds (juce::Rectangle<int> (360, 36).withCentre ({ getWidth() / 2, getTitleBarArea().getBottom() + 60 }));
}

void QORSlotComponent::buttonClicked (juce::Button* button)
{
    if (button == settingsButton.get() && settingsPanel != nullptr)
        settingsPanel->setVisible (! settingsPanel->isVisible());
    else if (button == notesButton.get() && notesPanel != nullptr)
    {
        const auto show = ! notesPanel->isPanelShowing();

        if (show)
            loadNotes();

        notesPanel->showOrHide (show);
    }
}

void QORSlotComponent::textEditorTextChanged (juce::TextEditor&) { storeNotes(); }

void QORSlotComponent::textEditorFocusLost (juce::TextEditor&) { storeNotes(); }

namespace
{
bool isHeldByThePointer (const juce::Component& window)
{
    // The display hands the main window its keyboard focus back at the first
    // click after a box took it, to the window that had it then: that window
    // turns active again while the click goes to another (a slot button, a
    // window behind). Only a press on this window is the musician choosing it.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* under = source.getComponentUnderMouse(); under == &window || window.isParentOf (under))
                return true;

    return false;
}
} // namespace

void QORSlotComponent::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    if (! isActiveWindow() || ! selectOnActivate || ! isHeldByThePointer (*this))
        return;

    bool selected = true;
    {
        const juce::ScopedLock sl (editor->lock);
        auto* current = editor->synth != nullptr ? editor->synth->getSlot (slotIndex) : nullptr;
        selected = editor->synth != shownSynth || current == nullptr || current->selected;
    }

    if (! selected)
        editor->selectSlot (slotIndex);
}

void QORSlotComponent::closeButtonPressed()
{
    const juce::ScopedLock sl (editor->lock);

    if (shownSynth != nullptr && shownSynth->model == 2)
        return;

    setVisible (false);
}

//==============================================================================
void QORSlotComponent::mouseDown (const juce::MouseEvent& e)
{
    setBufferedToImage (true);

    if (canDrag && ! isFullScreen())
    {
        dragStarted = true;
        dragger.startDraggingComponent (this, e);
    }
}

void QORSlotComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted)
        dragger.dragComponent (this, e, &dragConstrainer);
}

void QORSlotComponent::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
    setBufferedToImage (false);
}
