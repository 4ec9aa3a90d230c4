/*  The editor window, built for real (under Xvfb): its size and layout, its
    menus and their enable state, the main controller's registration with the
    editor core, and a picture of it for a person to look at.
*/
#include "AppTestHelpers.h"

#include "app/LumivorPlugInAudioProcessorEditor.h"

#include "helpers/RealPatches.h"
#include "helpers/XErrors.h"
#include "model/QORPatchFile.h"

namespace
{
using apptest::SimulatedRig;

struct EditorWindow : ::testing::Test
{
    // The slot windows are made on the desktop before they go into the main window.
    EditorWindow() { EXPECT_TRUE (xerrors::keepXErrorsHarmless()); }

    std::unique_ptr<LumivorPlugInAudioProcessorEditor> open()
    {
        return std::unique_ptr<LumivorPlugInAudioProcessorEditor> (
            dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()));
    }

    int registeredListeners()
    {
        const juce::ScopedLock sl (rig.core().lock);
        return rig.core().listeners.size();
    }

    SimulatedRig rig { juce::AudioProcessor::wrapperType_Standalone };
};

TEST_F (EditorWindow, IsLaidOutWithTheMenuBarOnTop)
{
    auto editor = open();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1400, 1100));
    EXPECT_EQ (editor->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1400, 24));
    EXPECT_EQ (editor->getMainController().getBounds(), juce::Rectangle<int> (0, 24, 1400, 1076));
    EXPECT_EQ (editor->getMenuBar().getModel(), &editor->getMainController());

    struct Case
    {
        int w, h;
        juce::Rectangle<int> menu, controller;
    };

    for (const auto& c : { Case { 800, 600, { 0, 0, 800, 24 }, { 0, 24, 800, 576 } },
                           Case { 1000, 20, { 0, 0, 1000, 20 }, { 0, 20, 1000, 0 } } })
    {
        editor->setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (editor->getMenuBar().getBounds(), c.menu) << c.w << " x " << c.h;
        EXPECT_EQ (editor->getMainController().getBounds(), c.controller) << c.w << " x " << c.h;
    }

    // The window keeps to its limits when it is resized as a window is.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (constrainer->getMinimumWidth(), 800);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        EXPECT_EQ (constrainer->getMaximumWidth(), juce::jmax (800, display->userArea.getWidth()));
        EXPECT_EQ (constrainer->getMaximumHeight(), juce::jmax (600, display->userArea.getHeight()));
    }

    editor->setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
}

/** A host's window that holds the editor the way JUCE's LV2 wrapper does: a
    resize of its own passes down to the editor, and a resize the editor makes
    itself is a request to the host, which this host grants, or refuses by
    squeezing the window again.
*/
struct HostWindow : juce::Component, juce::ComponentListener
{
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        editor.addComponentListener (this);
    }

    ~HostWindow() override { editor.removeComponentListener (this); }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> scope (resizing, true);
        dynamic_cast<juce::AudioProcessorEditor&> (editor).setBoundsConstrained (getLocalBounds());
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (resizing || ! wasResized)
            return;

        requests.add (editor.getLocalBounds());
        {
            const juce::ScopedValueSetter<bool> scope (resizing, true);
            setSize (editor.getWidth(), editor.getHeight());
        }

        if (insists)
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HostWindow> (this)]
                                             {
                                                 if (safe != nullptr)
                                                     safe->setSize (1, 1); });
    }

    juce::Component& editor;
    bool resizing = false, insists = false;
    juce::Array<juce::Rectangle<int>> requests;
};

TEST_F (EditorWindow, AWindowSqueezedBelowTheEditorsLimitsIsAskedForTheEditorsSizeAgain)
{
    auto editor = open();
    editor->setSize (1200, 900);

    {
        HostWindow host (*editor);

        // A host that sizes its window within the limits is obeyed; nothing is asked.
        host.setSize (1000, 700);
        ASSERT_TRUE (apptest::pumpPosted());
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1000, 700));
        EXPECT_TRUE (host.requests.isEmpty());

        // Squeezed to a pixel: the editor keeps its limits, then asks for the last
        // size its window showed whole, and the host grants it.
        host.setSize (1, 1);
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (800, 600));
        ASSERT_TRUE (apptest::pumpUntil ([&]
                                         { return ! host.requests.isEmpty(); },
                                         2000));
        EXPECT_EQ (host.getLocalBounds(), juce::Rectangle<int> (1000, 700));
        ASSERT_EQ (host.requests.size(), 1);
        EXPECT_EQ (host.requests[0], juce::Rectangle<int> (1000, 700));
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1000, 700));

        // A host that squeezes the window again at every request is asked a few
        // times at most.
        host.insists = true;
        host.setSize (1, 1);
        ASSERT_TRUE (apptest::pumpUntil ([&]
                                         { return host.requests.size() >= 3 && host.getWidth() == 1; }));

        // Squeezed after the third request: a fourth would be posted by now.
        ASSERT_TRUE (apptest::pumpPosted());
        EXPECT_EQ (host.requests.size(), 3);
        EXPECT_EQ (host.getWidth(), 1);
    }
}

TEST_F (EditorWindow, OpeningAndClosingKeepsOneControllerRegistered)
{
    const auto before = registeredListeners();

    for (int i = 0; i < 3; ++i)
    {
        auto editor = open();
        EXPECT_EQ (registeredListeners(), before + 1);
    }

    EXPECT_EQ (registeredListeners(), before);
}

TEST_F (EditorWindow, MenusFollowTheLink)
{
    auto editor = open();
    auto& controller = editor->getMainController();
    EXPECT_EQ (controller.getMenuBarNames().joinIntoString ("|"), "File|Setup|Tools|Windows");

    const auto itemsOf = [&controller] (int index)
    {
        juce::StringArray items;
        const auto menu = controller.getMenuForIndex (index, {});

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (disabled)"));

        return items.joinIntoString ("|");
    };

    EXPECT_EQ (itemsOf (0), "New  (disabled)|Open  (disabled)|Save (disabled)");
    EXPECT_EQ (itemsOf (1), "Midi");
    EXPECT_EQ (itemsOf (2), "Knob Floater (disabled)");
    EXPECT_EQ (itemsOf (3), "TileHorizontally (disabled)");
    EXPECT_TRUE (itemsOf (4).isEmpty());
    EXPECT_EQ (controller.getMainComponent().getShownSynth(), nullptr);

    ASSERT_TRUE (rig.connect());
    ASSERT_TRUE (editortest::waitUntil ([&controller]
                                        { return controller.isConnected(); }));
    EXPECT_EQ (itemsOf (0), "New |Open |Save");

    controller.refresh();
    const auto patchA = rig.core().getSlotPatch (0);
    ASSERT_NE (controller.getMainComponent().getSlotWindow (0), nullptr);
    EXPECT_EQ (controller.getMainComponent().getSlotWindow (0)->getName(), "SLOT A  ::  " + patchA->name);

    // The keys of the File menu.
    auto info = juce::ApplicationCommandInfo (QORMainController::newPatchCommand);
    controller.getCommandInfo (QORMainController::newPatchCommand, info);
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0));
}

TEST_F (EditorWindow, AConfirmedMidiSetupOpensTheChosenDevicesAndReconnects)
{
    auto editor = open();
    auto& controller = editor->getMainController();
    ASSERT_TRUE (rig.connect());
    ASSERT_TRUE (editortest::waitUntil ([&controller]
                                        { return controller.isConnected(); }));
    const auto* protocolBefore = rig.core().protocol.get();

    // The link is rebuilt on the devices chosen, and the commands wait for it.
    rig.sim.setResponding (false);
    controller.applyMidiSetup (rig.core().midi->getInputDevices()[0]->info.identifier,
                               rig.core().midi->getOutputDevices()[0]->info.identifier);
    EXPECT_NE (rig.core().protocol.get(), protocolBefore);
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), 0);
    EXPECT_EQ (rig.core().midi->getOpenOutputIndex(), 0);
    EXPECT_FALSE (controller.isConnected());

    juce::ApplicationCommandInfo info (QORMainController::openPatchCommand);
    controller.getCommandInfo (QORMainController::openPatchCommand, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    rig.sim.setResponding (true);
    ASSERT_TRUE (editortest::waitUntil ([&controller]
                                        { return controller.isConnected(); }));
    EXPECT_TRUE (rig.core().ready.load());
}

/** The notes of slot 0..3 in a saved state, or an empty text. */
juce::String savedNotes (LumivorPlugInAudioProcessor& processor, int slot)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    QORProcessorState::Restored restored;

    if (QORProcessorState::readState (state.getData(), (int) state.getSize(), restored).failed())
        return {};

    return restored.texts[(size_t) slot * 2].fromFirstOccurrenceOf ("[Notes]", false, false).upToFirstOccurrenceOf ("[/Notes]", false, false).trim();
}

// Notes being typed, the focus still in their editor, are in the state saved
// at that moment, before the editor has told anyone of the change, and in the
// state saved after the window has gone.
TEST_F (EditorWindow, NotesBeingTypedAreInEverySavedState)
{
    ASSERT_TRUE (rig.connect());

    // Made the processor's active editor, as the plug-in's and the standalone's wrappers make it.
    std::unique_ptr<LumivorPlugInAudioProcessorEditor> editor (
        dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->getMainController().refresh();
    auto* window = editor->getMainController().getMainComponent().getSlotWindow (1);
    ASSERT_NE (window, nullptr);

    window->buttonClicked (window->notesButton.get());
    auto& notes = *window->notesEditor;
    notes.setText ({}, false);
    notes.insertTextAtCaret ("Typed into slot B");
    EXPECT_EQ (savedNotes (*rig.processor, 1), "Typed into slot B");

    notes.insertTextAtCaret (", then the window closed");
    editor.reset();
    EXPECT_EQ (savedNotes (*rig.processor, 1), "Typed into slot B, then the window closed");
}

// A patch whose notes are 4 MB long is loaded into a slot while its window is
// open: the window follows it without holding up the link, the instrument's
// acknowledgement is seen in time, and the notes stay in the patch.
TEST_F (EditorWindow, APatchWithLongNotesIsUploadedWhileItsWindowFollows)
{
    ASSERT_TRUE (rig.connect());
    auto editor = open();
    auto& main = editor->getMainController().getMainComponent();
    editor->getMainController().refresh();
    ASSERT_NE (main.getSlotWindow (0), nullptr);

    auto read = readPatchFile (realpatches::file ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (read.wasOk()) << read.error;
    const auto longNotes = juce::String::repeatedString ("Slow attack, long release; the second LFO drifts the cutoff.\n", 4 * 1024 * 1024 / 64);
    read.patch->notes = longNotes;

    // The slot holds patch id 0 until the instrument acknowledges the upload.
    const auto acknowledged = [this]
    {
        const juce::ScopedLock sl (rig.core().lock);
        return rig.core().synth->getSlot (0)->patchId != 0 && rig.core().protocol->getSender().getNumQueued() == 0;
    };

    ASSERT_TRUE (rig.core().loadPatch (0, read.patch).wasOk());
    ASSERT_TRUE (apptest::pumpUntil ([&]
                                     {
                                         auto* window = main.getSlotWindow (0);
                                         return window != nullptr && window->shownPatch == read.patch
                                                && rig.sim.hasProcessedEverythingReceived() && acknowledged(); }));

    EXPECT_EQ (rig.logLines.count ("not acknowledged"), 0) << rig.logLines.lines.joinIntoString ("\n");
    EXPECT_EQ (rig.logLines.count ("gave up"), 0) << rig.logLines.lines.joinIntoString ("\n");
    EXPECT_EQ (rig.core().getSlotPatch (0), read.patch);
    EXPECT_FALSE (rig.core().isSlotBeingRead (0));

    const juce::ScopedLock sl (rig.core().lock);
    EXPECT_TRUE (read.patch->notes == longNotes);
}

TEST_F (EditorWindow, RendersAPicture)
{
    rig.sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (rig.connect());
    auto editor = open();
    editor->getMainController().refresh();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1400);

    // The slot windows stand in the slot area, over the window's background.
    const auto background = image.getPixelAt (2, 24 + 300);
    int differing = 0;

    for (int x = 60; x < 600; ++x)
        differing += image.getPixelAt (x, 24 + 4 + 108 + 10) != background ? 1 : 0;

    EXPECT_GT (differing, 20);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-editor-window.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// In a plug-in host whose instrument is away, the project's patches wait in the
// processor for it: the window names them, not the empty patches of a model
// that was never read.
TEST (EditorWindowWithoutInstrument, ShowsTheNamesOfTheProjectsPatchesItHolds)
{
    EXPECT_TRUE (xerrors::keepXErrorsHarmless());
    const auto held = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                            "e \xc3\xbc"
                                                            "ber Lead 2026 X"));

    struct Case
    {
        const char* what;
        bool namesDevices;
    };

    for (const auto& c : { Case { "the project's devices absent", true }, Case { "no devices named", false } })
    {
        SimulatedRig rig (juce::AudioProcessor::wrapperType_LV2);
        auto texts = apptest::textsFor ({ { 0, "nordmicromodular/4pete.pch" }, { 2, "nord-modular-book/909Snare.pch" } });
        texts[1] = held;
        const auto state = apptest::makeState (texts, nullptr, c.namesDevices, "virtual:Unplugged:in", "virtual:Unplugged:out");
        rig.processor->setStateInformation (state.getData(), (int) state.getSize());

        auto editor = std::unique_ptr<LumivorPlugInAudioProcessorEditor> (
            dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        auto& info = editor->getMainController().getMainComponent().getPatchInfo();

        const auto shownFor = [&] (int slot)
        {
            rig.core().selectSlot (slot);
            editor->getMainController().refresh();
            info.update();
            return info.getNameLabel().getText();
        };

        EXPECT_EQ (shownFor (2), "Saved C") << c.what;
        EXPECT_EQ (shownFor (1), "NO NAME") << c.what; // the project holds no patch for B
        EXPECT_EQ (shownFor (0), held) << c.what;
        EXPECT_FALSE (rig.core().connected.load()) << c.what;

        // What a save writes is still the project's patch, as it was held.
        EXPECT_EQ (rig.processor->getSavedPatches()[1], held) << c.what;

        if (c.namesDevices)
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-editor-window-no-instrument.png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
    }
}
} // namespace
