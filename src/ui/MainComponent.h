#pragma once

#include "QORFileTab.h"
#include "QORFrameClock.h"
#include "QORHoverTooltips.h"
#include "QORModuleMenuComponent.h"
#include "QORSlotButtons.h"
#include "panels/QORMorphSectionComponent.h"
#include "panels/QORPatchInfoComponent.h"
#include "panels/QORPortamentoAndBenderComponent.h"
#include "synth/QORKnobMapComponent.h"
#include "synth/QORSynthBrowser.h"
#include "synth/QORSynthComponent.h"
#include "synth/QORSynthSettingsComponent.h"

#include "editor/QOREditor.h"
#include "view/QORSlotComponent.h"

#include <array>
#include <atomic>
#include <optional>

/*  The content of the main window under the menu bar: the top strip (patch
    information, palette, morph, portamento and the synth panel with the slot
    buttons), the left column with the menu button over the side tabs
    ("Settings", "Synth", "File"), and the slot area that holds the four slot
    windows.

    A 33 ms refresh on the message thread is the main window's one poll of the
    model (run on the display's frames while the window is shown, so that it
    wakes the program no more often than the frames do): while the instrument
    has not answered it only has the patch panels follow a model the host
    restored (reading nothing while the model stays as it was), rebuilds the instrument-dependent parts
    when the editor core holds another model object, and otherwise changes
    only what differs. It never sends anything; the slot buttons' clicks do,
    through the editor core.
*/
class MainComponent final : public juce::Component,
                            public juce::DragAndDropContainer,
                            private juce::Timer,
                            private juce::FileBrowserListener,
                            private juce::Button::Listener,
                            private QORSynth::Listener,
                            private juce::AsyncUpdater,
                            private QORSlotButtons::Listener
{
public:
    explicit MainComponent (QOREditor* editorToUse);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One refresh pass (what the timer runs). Message thread. */
    void refresh();

    /** Lays the slot windows out over the slot area; nothing without a shown model. */
    void tileSlotWindows();

    /** Shows the knob floater, centred on the application window the first time. */
    void showKnobFloater();

    /** What a double click in the "File" tab does: loads the file into the selected slot.
        @returns the editor core's result (a failure says why)
    */
    juce::Result loadIntoSelectedSlot (const juce::File& file);

    /** Called with the reason when something the user asked for failed. */
    std::function<void (const juce::String& title, const juce::String& message)> onFailure;

    /** Called to ask the musician a question; answer(true) when confirmed. The
        patch-memory browser asks and tells through this and onFailure, so that
        its boxes stand in the window's turn with the others.
    */
    std::function<void (const juce::String& title, const juce::String& question, std::function<void (bool confirmed)> answer)> onQuestion;

    /** Called after each refresh pass while the link is up, outside the editor's lock. */
    std::function<void()> onRefreshed;

    //==============================================================================
    QORSynth* getShownSynth() const noexcept { return shownSynth.get(); }
    QORSlotComponent* getSlotWindow (int slot) const noexcept { return slotWindows[(size_t) slot].get(); }
    QORSlotButtons* getSlotButtons() const noexcept { return slotButtons; }
    QORModuleMenuComponent& getPalette() const noexcept { return *modulePalette; }
    juce::Component& getSlotArea() const noexcept { return *slotArea; }
    juce::TabbedComponent* getSideTabs() const noexcept { return sideTabs.get(); }
    juce::ShapeButton& getMenuButton() const noexcept { return *menuButton; }
    /** The side panel's file browser; null until its tab has been shown. */
    juce::FileBrowserComponent* getFileBrowser() const noexcept { return fileTab->getBrowser(); }
    QORKnobMapWindow& getKnobFloater() const noexcept { return *knobFloater; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow->getWindow(); }
    juce::Component& getPanel (const juce::String& name) const;
    QORPatchInfoComponent& getPatchInfo() const noexcept { return *patchInfo; }
    QORPortamentoAndBenderComponent& getPortamentoPanel() const noexcept { return *portamentoPanel; }
    QORMorphSectionComponent& getMorphPanel() const noexcept { return *morphPanel; }

    // Null until a model is shown.
    QORSynthComponent* getSynthPanel() const noexcept { return synthPanel.get(); }
    QORSynthBrowser* getSynthBrowser() const noexcept { return synthBrowser.get(); }
    QORSynthSettingsComponent* getSynthSettings() const noexcept { return synthSettings.get(); }

    /** How many slots the instrument shown has (four until one is shown). */
    int getSlotCount() const noexcept { return slotCount(); }

    /** Sends at once the edits the panels of this window and of its slot
        windows still hold back. Message thread.
        @returns true when anything was waiting
    */
    bool flushPendingEdits();

    /** Notes typed into the slot windows go to their patches, the focus left
        where it is: a save takes them along. Message thread.
    */
    void storeTypedNotes();

    // Set when a model is shown and the refresh has rebuilt for it; counts the rebuilds.
    int getNumRebuilds() const noexcept { return rebuilds; }

    void buttonClicked (juce::Button*) override;

    /** Until the instrument's model is shown (a link being set up), the work
        area says so; a click meanwhile waits for the slot buttons and is
        handed to them once they stand.
    */
    void mouseDown (const juce::MouseEvent& e) override;

    /** What the work area says while no model is shown (empty once one is). */
    juce::String getConnectingNotice() const;

private:
    void timerCallback() override { refreshClock->timerFired(); }
    void handleAsyncUpdate() override { refresh(); }

    void refreshOnFrame();
    void refreshUnderLock();
    void followModelWithoutInstrument();
    void rebuildSynthPanel (QORSynth::Ptr synth);
    void makePatchPanels();
    void bringSelectedSlotToFront() { bringSlotWindowToFront (lastSelectedSlot); }
    void bringSlotWindowToFront (int slot);
    void keepFocusWithSelectedSlot();
    void mirrorSlotButtons();
    void makeSynthBrowser();
    int slotCount() const noexcept { return shownSynth != nullptr && shownModel == 2 ? 1 : 4; }

    // FileBrowserListener
    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    // QORSynth::Listener: on the thread that changed the model; they only hand over.
    void patchListChanged() override { patchListDirty = true; }
    void synthChanged (QORSynth*) override {}
    void slotPatchChanged (QORSlot*) override { triggerAsyncUpdate(); }

    // QORSlotButtons::Listener: the synth panel holding the buttons sends the clicks.
    // The slot's window comes forward at the click, shown again if it was closed.
    void slotSelected (QORSlotButtons*, int slot) override
    {
        if (synthPanel == nullptr)
            return;

        synthPanel->slotSelected (slot);
        bringSlotWindowToFront (slot);
    }

    void slotActiveChanged (QORSlotButtons*, int slot, bool isActive) override
    {
        if (synthPanel != nullptr)
            synthPanel->slotActiveChanged (slot, isActive);
    }

    QOREditor* editor;
    QORSynth::Ptr shownSynth;

    // The instrument model number of shownSynth, copied under the editor's lock
    // when the parts were built: the MIDI thread rewrites the model's copy at
    // every handshake reply, so the layout never reads it unlocked.
    int shownModel = 0;

    // The editor's model revision the patch panels last followed without an
    // instrument (a host's restore moves it). Message thread.
    juce::uint64 revisionFollowedAway = 0;
    std::array<std::unique_ptr<QORSlotComponent>, 4> slotWindows;
    std::unique_ptr<QORPatchInfoComponent> patchInfo;
    std::unique_ptr<QORPortamentoAndBenderComponent> portamentoPanel;
    std::unique_ptr<QORMorphSectionComponent> morphPanel;
    std::unique_ptr<QORModuleMenuComponent> modulePalette;
    std::unique_ptr<QORSynthComponent> synthPanel;
    QORSlotButtons* slotButtons = nullptr; // owned by synthPanel
    std::unique_ptr<juce::Component> slotArea;
    std::unique_ptr<QORKnobMapWindow> knobFloater;
    bool knobFloaterUnplaced = true;
    int lastSelectedSlot = -1;
    std::unique_ptr<QORFileTab> fileTab;
    std::unique_ptr<juce::ShapeButton> menuButton;
    juce::Path closeShape, menuShape;
    juce::Rectangle<int> leftArea, mainArea, topArea;
    std::unique_ptr<juce::TabbedComponent> sideTabs;
    std::unique_ptr<QORSynthSettingsComponent> synthSettings;
    std::unique_ptr<QORSynthBrowser> synthBrowser;
    std::unique_ptr<QORHoverTooltips> tooltipWindow;
    std::atomic<bool> patchListDirty { false };

    // What the slot buttons show, as last mirrored from the model.
    std::array<bool, 4> shownActive {};
    int shownSelectedSlot = -1;
    int rebuilds = 0;

    // A click made while no model was shown, in this component's coordinates.
    std::optional<std::pair<juce::Point<int>, juce::ModifierKeys>> clickWhileConnecting;
    void handClickToSlotButtons();

    // Last, so that it stops first.
    std::unique_ptr<QORFrameClock> refreshClock;

    // What the last pass run by a frame saw (refreshOnFrame).
    struct Shown
    {
        juce::uint64 revision = 0;
        bool connected = false, ready = false;
        bool operator== (const Shown& o) const noexcept { return revision == o.revision && connected == o.connected && ready == o.ready; }
    };

    static constexpr int framesPerQuietPass = 4;
    Shown shownOnFrame;
    int quietFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
