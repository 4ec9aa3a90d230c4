/*
 * Lays out the main window and ties its panels to the connection state. The constructor builds the
 * panels that need no instrument; the synth panel, slot buttons and side tabs may be absent, so
 * the code checks for null before using them. resized() computes the three framed areas that
 * paint() draws. Until shownSynth is set, paint() shows a connecting notice and mouseDown() keeps
 * a click, which handClickToSlotButtons() later replays. A frame clock and a 33 ms timer drive the
 * refresh, and flushPendingEdits() pushes out what panels and slot windows still hold back.
 */
#include "MainComponent.h"

#include "view/QORNameLabel.h"

#include "panels/QORPatchSettingsComponent.h"

namespace
{
juce::Path barsShape()
{
    juce::Path p;

    for (int x : { 0, 8, 16 })
        p.addRectangle ((float) x, 0.0f, 4.0f, 20.0f);

    return p;
}

juce::Path crossShape()
{
    juce::Path p;
    p.addRectangle (8.0f, 0.0f, 4.0f, 20.0f);
    p.addRectangle (0.0f, 8.0f, 20.0f, 4.0f);
    // About 45 degrees, turned around the origin rather than the cross's centre, so the path also
    // shifts. A ShapeButton scales its path to fit its bounds, so only the form matters.
    p.applyTransform (juce::AffineTransform::rotation (0.785f));
    return p;
}

// The next piece of a length: never more than what is left.
int take (int& left, int wanted)
{
    // With 40 left and 104 wanted this gives 40, and later calls give 0. A negative remainder also
    // yields 0 and stays as it is.
    const auto n = juce::jlimit (0, juce::jmax (left, 0), wanted);
    left -= n;
    return n;
}
} // namespace

//==============================================================================
MainComponent::MainComponent (QOREditor* editorToUse)
    : editor (editorToUse)
{
    // An opaque component must cover its whole area, which the fillAll in paint() does.
    setOpaque (true);
    tooltipWindow = std::make_unique<QORHoverTooltips> (*this, 500);

    // The slot windows this component builds show the real settings panel,
    // one per patch object.
    QORSlotComponent::setSettingsPanelFactory ([] (QOREditor* e, QORSlot* s, QORPatch* p)
                                               { return std::make_unique<QORPatchSettingsComponent> (e, s, p); });

    // Must come before the loop below, which adds these panels as children.
    makePatchPanels();

    menuButton = std::make_unique<juce::ShapeButton> ("menu button", juce::Colours::lightgrey, juce::Colours::lightgrey, juce::Colours::white);
    menuShape = barsShape();
    closeShape = crossShape();
    menuButton->setShape (menuShape, true, true, false);
    addAndMakeVisible (*menuButton);
    menuButton->addListener (this);

    modulePalette = std::make_unique<QORModuleMenuComponent>();
    slotArea = std::make_unique<juce::Component> ("slot area");
    slotArea->setSize (800, 480);

    for (auto* c : std::initializer_list<juce::Component*> { patchInfo.get(), portamentoPanel.get(), morphPanel.get(), modulePalette.get(), slotArea.get() })
        addAndMakeVisible (c);

    fileTab = std::make_unique<QORFileTab> (static_cast<juce::FileBrowserListener&> (*this));

    knobFloater = std::make_unique<QORKnobMapWindow> (*editor, false);

    // Setting the size calls resized() at once, and that uses the menu button, palette, slot area
    // and patch panels without null checks, so they must all exist by now.
    setSize (1400, 1140);
    juce::Timer& timer = *this;
    refreshClock = std::make_unique<QORFrameClock> (
        *this, timer, [this]
        { refreshOnFrame(); },
        33);
    startTimer (33);
}

MainComponent::~MainComponent()
{
    // The clock's callback captures this, so it goes first; the timer and any queued async update
    // follow before the panels they could reach are taken down.
    refreshClock.reset();
    stopTimer();
    cancelPendingUpdate();
    fileTab.reset();
    rebuildSynthPanel (nullptr);
    removeAllChildren();
    knobFloater.reset();
}

void MainComponent::makePatchPanels()
{
    patchInfo = std::make_unique<QORPatchInfoComponent> (editor);
    patchInfo->setName ("patch information");
    portamentoPanel = std::make_unique<QORPortamentoAndBenderComponent> (editor);
    portamentoPanel->setName ("portamento");
    morphPanel = std::make_unique<QORMorphSectionComponent> (editor);
    morphPanel->setName ("morph");
}

// Returns true if anything was still waiting, so a caller can tell whether this call had something
// to send.
bool MainComponent::flushPendingEdits()
{
    // A name typed and not yet confirmed (the patch's, a module's) is given
    // as the held-back edits are.
    auto nameTyped = patchInfo->takeTypedName();
    // The call stands left of the || so that it runs even when a patch name was already taken; the
    // other way round, typed module names would be skipped.
    nameTyped = QORNameLabel::giveTypedNames (*this) || nameTyped;
    std::vector<QORDelayedPatchSend*> sends { &patchInfo->getDelayedSend() };
    const auto settingsWaiting = synthSettings != nullptr && synthSettings->flushPendingSend();

    // Windows that are null, or whose settings panel is of another type, add nothing to the list.
    for (auto& w : slotWindows)
        if (w != nullptr)
            if (auto* settings = dynamic_cast<QORPatchSettingsComponent*> (w->settingsPanel.get()))
                sends.push_back (&settings->getDelayedSend());

    bool anyWaiting = settingsWaiting || nameTyped;

    for (auto* send : sends)
    {
        // Asked before flush(), which would clear the answer. Every send is flushed, whether or
        // not an earlier one was pending.
        anyWaiting = anyWaiting || send->isPending();
        send->flush();
    }

    return anyWaiting;
}

void MainComponent::storeTypedNotes()
{
    for (auto& w : slotWindows)
        if (w != nullptr)
            w->storeNotes();
}

// Finds a panel by its exact component name, skipping those not built. An unknown name asserts in
// debug builds and otherwise yields the slot area, so the reference is valid.
juce::Component& MainComponent::getPanel (const juce::String& name) const
{
    for (auto* p : std::initializer_list<juce::Component*> { patchInfo.get(), portamentoPanel.get(), morphPanel.get(), synthPanel.get(), synthBrowser.get(), synthSettings.get() })
        if (p != nullptr && p->getName() == name)
            return *p;

    jassertfalse;
    return *slotArea;
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (findColour (juce::ComboBox::outlineColourId));

    for (const auto& r : { topArea, leftArea, mainArea })
        g.drawRect (r);

    if (const auto notice = getConnectingNotice(); notice.isNotEmpty())
    {
        g.setColour (findColour (juce::Label::textColourId));
        g.setFont (juce::Font (18.0f));
        g.drawFittedText (notice, mainArea.reduced (20), juce::Justification::centred, 4);
    }
}

// Empty once a synth is shown, which makes paint() leave the main area bare. A missing input or
// output takes precedence over the connecting text.
juce::String MainComponent::getConnectingNotice() const
{
    if (shownSynth != nullptr)
        return {};

    if (editor->midi == nullptr || editor->midi->getOpenInputIndex() < 0 || editor->midi->getOpenOutputIndex() < 0)
        return "No MIDI input and output are open: choose the instrument's in Setup > Midi.";

    return juce::String ("Connecting to the instrument...")
           + (clickWhileConnecting.has_value() ? "\nThe click is taken once it is connected." : "");
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    // The slot buttons stand only once the instrument's model is known: the
    // musician's click on their place is kept until then, the last one only.
    if (shownSynth != nullptr || e.eventComponent != this)
        return;

    clickWhileConnecting = std::make_pair (e.getPosition(), e.mods);
    // The notice gains its second line once a click is kept.
    repaint();
}

void MainComponent::handClickToSlotButtons()
{
    if (! clickWhileConnecting.has_value() || slotButtons == nullptr)
        return;

    // Copied and cleared before the replay, so the click is handed over once even if clickAt()
    // leads back here.
    const auto [point, mods] = *clickWhileConnecting;
    clickWhileConnecting.reset();
    slotButtons->clickAt (slotButtons->getLocalPoint (this, point), mods);
}

void MainComponent::resized()
{
    const auto w = getWidth();
    auto h = getHeight();

    // At 1400 x 1140 the top takes 104 and the gap 2, so the body starts at y 106 and is 1034
    // high.
    const auto topHeight = take (h, 104);
    const auto gap = take (h, 2);
    const auto y0 = topHeight + gap;
    const auto body = juce::jmax (h, 0);
    topArea = { 0, 0, w, topHeight };

    auto widthLeft = w;
    const auto tabsShown = shownSynth != nullptr && sideTabs != nullptr && sideTabs->isVisible();
    const auto left = take (widthLeft, tabsShown ? 350 : 40);
    const auto leftGap = take (widthLeft, 2);
    leftArea = { 0, y0, left, body };
    mainArea = { left + leftGap, y0, widthLeft, body };

    const auto innerW = juce::jmax (left - 4, 0);
    const auto innerH = juce::jmax (body - 4, 0);
    const auto squareW = juce::jmin (32, innerW);
    const auto squareH = juce::jmin (32, innerH);
    // Centres the 16 pixel button in a square of up to 32: with a full square, x is 2 + 8 = 10.
    menuButton->setBounds (2 + (squareW - 16) / 2, y0 + 2 + (squareH - 16) / 2, 16, 16);

    if (shownSynth != nullptr && sideTabs != nullptr)
        sideTabs->setBounds (2, y0 + 2 + squareH, innerW, innerH - squareH);

    slotArea->setBounds (mainArea.reduced (2).withWidth (juce::jmax (mainArea.getWidth() - 4, 0)).withHeight (juce::jmax (mainArea.getHeight() - 4, 0)));

    auto tw = juce::jmax (w - 4, 0);
    const auto th = juce::jmax (topHeight - 4, 0);
    const auto a = take (tw, 750);
    take (tw, 4);
    const auto p = take (tw, 150);
    take (tw, 4);
    // Narrow windows squeeze the rightmost panel first: at width 1400, 1396 - 750 - 4 - 150 - 4
    // leaves 488 of the 500 wanted.
    const auto s = take (tw, 500);

    auto rowLeft = th;
    const auto infoHeight = take (rowLeft, 32);
    take (rowLeft, 4);
    patchInfo->setBounds (2, 2, a, infoHeight);

    auto lowerWidth = a;
    const auto palette = take (lowerWidth, 500);
    const auto morphGap = take (lowerWidth, 24);
    // The full 750 width leaves 226 here, since palette and gap have used 524.
    const auto morph = take (lowerWidth, 236);
    // With th at 100, rowLeft is 64 by now, so the lower row starts at 2 + 100 - 64 = 38.
    const auto lowerY = 2 + th - rowLeft;
    modulePalette->setBounds (2, lowerY, palette, rowLeft);
    morphPanel->setBounds (2 + palette + morphGap, lowerY, morph, rowLeft);

    portamentoPanel->setBounds (2 + a + 4, 2, p, th);

    if (synthPanel != nullptr)
        synthPanel->setBounds (2 + a + 4 + p + 4, 2, s, th);
}
