#include "MainComponent.h"
#include "QORQueuedInputWake.h"

/*  The refresh and the rebuild of the instrument-dependent parts. Both run on
    the message thread and hold the editor core's lock for their whole pass, so
    they never see a message from the instrument half applied. Nothing here
    sends.
*/

void MainComponent::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! editor->connected.load())
    {
        followModelWithoutInstrument();
        return;
    }

    {
        const juce::ScopedLock sl (editor->lock);
        refreshUnderLock();
    }

    // A click made while the link was set up goes to the buttons in the pass that
    // built them, once it has let go of the editor's lock, as a click does: by
    // the time the window shows the instrument, the click is on its way, ahead
    // of anything the link reads or reports later.
    handClickToSlotButtons();

    if (onRefreshed != nullptr)
        onRefreshed();
}

void MainComponent::followModelWithoutInstrument()
{
    // With no instrument the model moves only when the host restores a
    // project or a preset (the names of the patches it holds); an idle window
    // reads nothing. Each panel reads the model only if it moved for it too.
    const auto revision = editor->modelRevision.load();

    if (revision == revisionFollowedAway)
        return;

    revisionFollowedAway = revision;
    patchInfo->update();
    portamentoPanel->update();
    morphPanel->update();
}

void MainComponent::refreshOnFrame()
{
    // While the model stands still, with the link as it was, a whole pass runs
    // on every fourth frame only: what moves without the model (a panel's delay
    // running out, a box no longer true) still shows within about a tenth of a
    // second, and the idle window costs less. Anything the instrument or the
    // musician changes moves the revision and is shown at the next frame.
    const Shown now { editor->modelRevision.load(), editor->connected.load(), editor->ready.load() };

    if (now == shownOnFrame && ++quietFrames < framesPerQuietPass)
        return;

    // A pointer move the framework read along with a paint reaches the
    // controls on this pass, not with the display's next event. Input comes
    // into that queue along with a paint: while the model moves (a drag
    // turning a value), every frame's pass looks; on a window at rest the
    // quiet passes do, a few times a second, and the idle window does not
    // look on every frame.
    QORQueuedInputWake::wakeIfQueued();

    shownOnFrame = now;
    quietFrames = 0;
    refresh();
}

void MainComponent::refreshUnderLock()
{
    if (editor->synth.get() != shownSynth.get())
        rebuildSynthPanel (editor->synth);

    if (shownSynth == nullptr)
        return;

    // Reloads its controls when the instrument changed them, and sends an
    // edit whose delay has run out.
    synthSettings->update();

    mirrorSlotButtons();
    synthPanel->update();

    for (int i = 0; i < slotCount(); ++i)
        if (auto* w = slotWindows[(size_t) i].get())
            w->update();

    // Each follows the selected slot by itself and sends what its edits of the
    // slot shown so far still hold back when that slot or its patch changes.
    patchInfo->update();
    portamentoPanel->update();
    morphPanel->update();

    if (shownSynth->selectedSlot != lastSelectedSlot)
    {
        lastSelectedSlot = shownSynth->selectedSlot;
        bringSelectedSlotToFront();
    }

    keepFocusWithSelectedSlot();

    if (knobFloater->isVisible() && knobFloater->getContent().isVisible())
        knobFloater->getContent().update();

    // The browser compares its bank with the model's by itself; the flag only
    // tells that the instrument has answered meanwhile.
    patchListDirty = false;
    synthBrowser->update();
}

void MainComponent::mirrorSlotButtons()
{
    if (slotButtons == nullptr)
        return;

    for (int i = 0; i < slotCount(); ++i)
    {
        const auto isActive = shownSynth->slots[(size_t) i]->active;

        if (isActive != shownActive[(size_t) i])
        {
            shownActive[(size_t) i] = isActive;
            slotButtons->setSlotActive (i, isActive);
        }
    }

    // Also when the model went elsewhere and back between two passes while a
    // click moved the buttons' own selection.
    if (shownSynth->selectedSlot != shownSelectedSlot || slotButtons->getSelectedSlot() != shownSelectedSlot)
    {
        shownSelectedSlot = shownSynth->selectedSlot;
        slotButtons->selectSlot (shownSelectedSlot);
    }
}

void MainComponent::rebuildSynthPanel (QORSynth::Ptr synth)
{
    const juce::ScopedLock sl (editor->lock);

    if (synth.get() == shownSynth.get())
        return;

    // The side panel the musician opened stays open, on the tab they chose,
    // when the instrument is read anew (after a return, as after a loss).
    const auto sideOpen = sideTabs != nullptr && sideTabs->isVisible();
    const auto sideTab = sideTabs != nullptr ? sideTabs->getCurrentTabIndex() : 0;

    if (shownSynth != nullptr)
    {
        shownSynth->removeListener (this);

        for (auto* c : std::initializer_list<juce::Component*> { synthPanel.get(), sideTabs.get() })
            removeChildComponent (c);

        for (auto& w : slotWindows)
            if (w != nullptr)
                slotArea->removeChildComponent (w.get());

        // The patch panels start afresh with the new model; the old ones send
        // what they still hold back as they go.
        if (synth != nullptr)
        {
            for (auto* c : std::initializer_list<juce::Component*> { patchInfo.get(), portamentoPanel.get(), morphPanel.get() })
                removeChildComponent (c);

            // A patch name typed goes to its patch; one that waits for its
            // slot to be read goes on waiting in the new panel.
            patchInfo->takeTypedName();
            auto nameWaiting = patchInfo->takeWaitingName();
            makePatchPanels();
            patchInfo->adoptWaitingName (std::move (nameWaiting));

            auto z = 0;

            // Made after the window took its look and feel: the parts a
            // component makes from it (a slider's step arrows) are made again.
            for (auto* c : std::initializer_list<juce::Component*> { patchInfo.get(), portamentoPanel.get(), morphPanel.get() })
            {
                addAndMakeVisible (c, z++);
                c->sendLookAndFeelChange();
            }
        }
    }

    shownSynth = synth;

    if (shownSynth == nullptr)
        return;

    ++rebuilds;
    lastSelectedSlot = shownSynth->selectedSlot;
    shownModel = shownSynth->model;

    // The synth panel holds the slot buttons; their clicks come here and go
    // on to it.
    synthPanel = std::make_unique<QORSynthComponent> (shownSynth, *editor);
    synthPanel->setName ("synth");
    auto buttons = std::make_unique<QORSlotButtons> (shownModel);
    slotButtons = buttons.get();
    slotButtons->addListener (this);
    synthPanel->setSlotButtons (std::move (buttons));
    // A new row shows no slot's state yet (its LEDs are dark): every slot's
    // flag is mirrored into it, slot A's too, so that an active slot's LED is
    // lit from the start and stays lit when the selection moves on.
    for (int i = 0; i < slotCount(); ++i)
        shownActive[(size_t) i] = ! shownSynth->slots[(size_t) i]->active;

    shownSelectedSlot = 0;
    mirrorSlotButtons();
    addAndMakeVisible (*synthPanel);

    synthSettings = std::make_unique<QORSynthSettingsComponent> (*editor, shownSynth);
    synthSettings->setName ("synth settings");
    // The browser goes on with the model read anew: a store or delete made
    // in it still waits for its answer there, and is told.
    if (synthBrowser != nullptr)
        synthBrowser->followModel (shownSynth);
    else
        makeSynthBrowser();

    shownSynth->addListener (this);

    // The old tabs go first: the browser they showed moves to the new ones.
    sideTabs.reset();
    sideTabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    const auto colour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    sideTabs->addTab ("Settings", colour, synthSettings.get(), false);
    sideTabs->addTab ("Synth", colour, synthBrowser.get(), false);
    sideTabs->addTab ("File", colour, fileTab.get(), false);
    sideTabs->setCurrentTabIndex (sideTab, false);
    addChildComponent (*sideTabs);
    sideTabs->setVisible (sideOpen);

    if (sideOpen)
        synthSettings->reload();

    // Made after the window took its look and feel: the parts a component
    // makes from it (the number boxes' step arrows) are made again.
    for (auto* c : std::initializer_list<juce::Component*> { synthPanel.get(), sideTabs.get() })
        c->sendLookAndFeelChange();
    menuButton->setShape (sideOpen ? closeShape : menuShape, true, true, false);

    // After a reconnect the windows stand where the musician left them.
    std::array<juce::Rectangle<int>, 4> keptBounds;

    for (int i = 0; i < 4; ++i)
    {
        if (slotWindows[(size_t) i] != nullptr)
            keptBounds[(size_t) i] = slotWindows[(size_t) i]->getBounds();

        slotWindows[(size_t) i].reset();
    }

    for (int i = 0; i < slotCount(); ++i)
    {
        slotWindows[(size_t) i] = std::make_unique<QORSlotComponent> (editor, shownSynth->getSlot (i));

        if (! keptBounds[(size_t) i].isEmpty())
            slotWindows[(size_t) i]->setBounds (keptBounds[(size_t) i]);
    }

    for (int i = 0; i < slotCount(); ++i)
        slotArea->addAndMakeVisible (*slotWindows[(size_t) i]);

    bringSelectedSlotToFront();

    for (auto& w : slotWindows)
        if (w != nullptr)
            w->selectOnActivate = true;

    resized();
    repaint();
}

void MainComponent::makeSynthBrowser()
{
    synthBrowser = std::make_unique<QORSynthBrowser> (*editor, shownSynth);
    synthBrowser->setName ("patch-memory browser");

    // Its boxes stand in the window's one line of boxes, when the window has one.
    synthBrowser->ask = [this, ownBox = synthBrowser->ask] (const juce::String& question, std::function<void (bool)> answer)
    {
        if (onQuestion)
            onQuestion ("Patch memory", question, std::move (answer));
        else
            ownBox (question, std::move (answer));
    };

    synthBrowser->tell = [this, ownBox = synthBrowser->tell] (const juce::String& text)
    {
        if (onFailure)
            onFailure ("Patch memory", text);
        else
            ownBox (text);
    };
}

void MainComponent::bringSlotWindowToFront (int slot)
{
    if (shownSynth == nullptr)
        return;

    const auto index = shownModel == 2 ? 0 : slot;

    if (juce::isPositiveAndBelow (index, 4))
        if (auto* w = slotWindows[(size_t) index].get())
        {
            w->setVisible (true);
            w->toFront (true);
        }
}

void MainComponent::keepFocusWithSelectedSlot()
{
    // The display hands the keyboard focus back, at the first click after a
    // box took it, to the window that held it then, which may no longer be
    // the selected slot's: the focus goes on to the window of the selected
    // slot, where the musician's edits go.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* holder = focused != nullptr ? focused->findParentComponentOfClass<QORSlotComponent>() : nullptr;

    if (holder == nullptr && focused != nullptr)
        holder = dynamic_cast<QORSlotComponent*> (focused);

    if (holder == nullptr || holder->getParentComponent() != slotArea.get())
        return;

    const auto index = shownModel == 2 ? 0 : lastSelectedSlot;
    auto* selected = juce::isPositiveAndBelow (index, 4) ? slotWindows[(size_t) index].get() : nullptr;

    if (selected != nullptr && selected != holder && selected->isShowing())
        selected->toFront (true);
}

void MainComponent::tileSlotWindows()
{
    if (shownSynth == nullptr)
        return;

    const auto w = slotArea->getWidth();
    const auto h = slotArea->getHeight();

    if (shownModel == 2)
    {
        slotWindows[0]->setBounds (0, 0, w, h);
        return;
    }

    const auto hw = w / 2;
    const auto hh = h / 2;
    const juce::Rectangle<int> tiles[] = { { 0, 0, hw, hh }, { hw, 0, w - hw, hh }, { 0, hh, hw, h - hh }, { hw, hh, w - hw, h - hh } };

    for (size_t i = 0; i < 4; ++i)
        if (slotWindows[i] != nullptr)
        {
            slotWindows[i]->setVisible (true);
            slotWindows[i]->setBounds (tiles[i]);
        }
}

void MainComponent::showKnobFloater()
{
    if (knobFloaterUnplaced)
    {
        if (auto* top = getTopLevelComponent())
            knobFloater->setCentrePosition (top->getScreenBounds().getCentre());

        knobFloaterUnplaced = false;
    }

    // Put on the desktop when first shown, not before: most sessions never show it.
    if (! knobFloater->isOnDesktop())
        knobFloater->addToDesktop();

    knobFloater->setVisible (true);
    knobFloater->toFront (false);

    // The command comes from a menu that closes as the floater opens: the
    // window below the menu is painted anew, or the closed menu stays drawn.
    if (auto* top = getTopLevelComponent())
        top->repaint();

    // Shows the selected slot's knobs at once, not only at the next poll.
    if (editor->connected.load())
    {
        const juce::ScopedLock sl (editor->lock);
        knobFloater->getContent().update();
    }
}

void MainComponent::buttonClicked (juce::Button*)
{
    if (shownSynth == nullptr || sideTabs == nullptr)
        return;

    sideTabs->setVisible (! sideTabs->isVisible());
    synthSettings->reload();
    menuButton->setShape (sideTabs->isVisible() ? closeShape : menuShape, true, true, false);
    resized();
    repaint();
}

juce::Result MainComponent::loadIntoSelectedSlot (const juce::File& file)
{
    int slot = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        slot = editor->synth->selectedSlot;
    }

    return editor->loadPatchFile (slot, file.getFullPathName());
}

void MainComponent::fileDoubleClicked (const juce::File& file)
{
    const auto result = loadIntoSelectedSlot (file);

    if (result.failed() && onFailure)
        onFailure ("Open", result.getErrorMessage());
}
