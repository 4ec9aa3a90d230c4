#pragma once

#include "view/QORPatchComponent.h"
#include "view/QORSlotNotes.h"

#include <functional>

/** A panel of a slot window that follows its patch: the patch settings panel. */
class QORSlotPanel : public juce::Component
{
public:
    /** The polled refresh, called while the panel is visible. */
    virtual void update() {}
};

/*  The window of one slot: its patch view (poly area, common area, the bar
    between), a Settings button that shows the patch settings panel and a
    Notes button that slides in the patch's notes. Activating the window
    selects its slot on the instrument, once the main window allows it.

    It learns of changes only through update(), which the main window's 33 ms
    timer calls: when the slot holds another patch object, every view of the
    old one is replaced before anything reads it. Message thread only.
*/
class QORSlotComponent final : public juce::DocumentWindow,
                               public juce::ComponentBoundsConstrainer,
                               public juce::Button::Listener,
                               public juce::TextEditor::Listener
{
public:
    /** The slot is read while the window is built, not kept. */
    QORSlotComponent (QOREditor* editor, QORSlot* slot);
    ~QORSlotComponent() override;

    /** The polled refresh. */
    void update();

    /** Makes the settings panel of a slot's patch; the main window gives the real
        one, and until it does a plain placeholder stands in.
    */
    using SettingsPanelFactory = std::function<std::unique_ptr<QORSlotPanel> (QOREditor*, QORSlot*, QORPatch*)>;
    static void setSettingsPanelFactory (SettingsPanelFactory factory);

    /** "SLOT A" to "SLOT D" + "  ::  " + the name. */
    static juce::String makeTitle (int slotIndex, const juce::String& name);

    /** What the notes editor holds goes to the shown patch when it differs:
        at every change, when the editor loses the focus, when the slot's patch
        is replaced, when the window goes, and when a save asks for it.
    */
    void storeNotes();

    /** Puts the shown patch's notes into the notes editor, once, before the
        notes are first shown. Never called with the editor core's lock held:
        the framework lays the text out here.
    */
    void loadNotes();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    bool selectOnActivate = false;
    QORPatch::Ptr shownPatch;
    QOREditor* editor;
    juce::String slotTitle;
    std::unique_ptr<QORPatchComponent> patchComponent;
    juce::String shownName;
    bool canDrag = true;
    bool dragStarted = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer dragConstrainer;
    std::unique_ptr<juce::ShapeButton> settingsButton;
    std::unique_ptr<QORSlotPanel> settingsPanel;
    std::unique_ptr<QORNotesPanel> notesPanel;
    std::unique_ptr<juce::ShapeButton> notesButton;
    /** Made when the notes are first shown; null until then. */
    std::unique_ptr<QORNotesEditor> notesEditor;

    /** True once the notes editor holds the shown patch's notes. */
    bool notesLoaded = false;

    /** Stands over the patch while the slot's patch is being read from the
        instrument: a new patch shows only what has come until the read ends;
        a patch read again stays shown as the editor held it, with the notice
        at the foot of the window, out of the way of its modules.
    */
    std::unique_ptr<juce::Label> readingNotice;

private:
    void buildViews();
    void makeNotesEditor();
    void refreshSettingsPanelLook();
    void showReading (bool reading, bool held);
    void placeReadingNotice();
    void dropViews();

    // The model the window was built for: its slot is found in it by index, and
    // after a reconnect the window shows nothing new until the main window
    // replaces it.
    QORSynth::Ptr shownSynth;
    const int slotIndex;

    // The notice stands over the patch the slot held before its read.
    bool readingOverHeldPatch = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSlotComponent)
};
