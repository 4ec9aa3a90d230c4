/*  The editor window on the desktop (under Xvfb) closed the way a host
    closes it, by deleting it, while a menu of it stands; closed the way some
    hosts close it, by hiding it, taking it off the display or having a window
    manager iconify it, and keeping the editor for later, while what the
    window opened stands, then shown again; a first open into a host's window
    not yet on the display; and the open window following what the host
    restores, and keeping the names the project gave through a MIDI setup,
    while no instrument answers.
*/
#include "AppTestHelpers.h"

#include "app/LumivorPlugInAudioProcessorEditor.h"
#include "ui/QORFindInside.h"
#include "ui/synth/QORSynthBrowser.h"

#include "helpers/DesktopPointer.h"
#include "helpers/WindowManagerIconic.h"
#include "helpers/XErrors.h"

namespace
{
using apptest::SimulatedRig;
using desktoppointer::menuWindows;
using Editor = std::unique_ptr<LumivorPlugInAudioProcessorEditor>;
using MenuPointer = juce::Component::SafePointer<juce::Component>;

Editor openOnDesktop (SimulatedRig& rig, juce::Point<int> at = {})
{
    Editor editor (dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()));

    if (editor != nullptr)
    {
        editor->setTopLeftPosition (at);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    return editor;
}

/** The one menu window showing once the opener has run (null if none came). */
MenuPointer openMenu (const std::function<void()>& opener)
{
    opener();

    if (! apptest::pumpUntil ([]
                              { return menuWindows().size() == 1; }))
        return {};

    return MenuPointer (menuWindows()[0]);
}

/** The first item of the menu chosen with the keys, as a musician would. */
void chooseFirstItem (juce::Component& menu)
{
    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

int boxesOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    int boxes = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        boxes += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

    return boxes;
}

struct EditorWindowClosed : ::testing::Test
{
    EditorWindowClosed() { EXPECT_TRUE (xerrors::keepXErrorsHarmless()); }

    ~EditorWindowClosed() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        apptest::pumpPosted();
    }

    SimulatedRig rig { juce::AudioProcessor::wrapperType_LV2 };
};

// The menu goes with the window, unchosen; a choice made in what stood of it
// afterwards reaches nothing of the window (the Setup menu's Midi item once
// reached its gone command manager and ended the host).
TEST_F (EditorWindowClosed, WhileAMenuStandsTakesTheMenuAlong)
{
    ASSERT_TRUE (rig.connect());

    struct Case
    {
        const char* what;
        std::function<void (LumivorPlugInAudioProcessorEditor&)> open;
    };

    const Case cases[] = {
        { "the Setup menu of the menu bar", [] (LumivorPlugInAudioProcessorEditor& e)
          { e.getMenuBar().showMenu (1); } },
        { "the patch-memory browser's row menu", [] (LumivorPlugInAudioProcessorEditor& e)
          {
              auto& main = e.getMainController().getMainComponent();
              if (auto* browser = dynamic_cast<QORSynthBrowser*> (&main.getPanel ("patch-memory browser")))
                  browser->showRowMenu (3);
          } },
    };

    for (const auto& c : cases)
    {
        auto editor = openOnDesktop (rig);
        ASSERT_NE (editor, nullptr) << c.what;
        editor->getMainController().refresh();
        ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                         { return editor->isShowing(); }))
            << c.what;

        auto menu = openMenu ([&]
                              { c.open (*editor); });
        ASSERT_NE (menu, nullptr) << c.what;

        editor.reset();
        ASSERT_TRUE (apptest::pumpPosted()) << c.what;

        // Left standing, it is clicked through as the musician would.
        if (menu != nullptr)
            chooseFirstItem (*menu);

        EXPECT_TRUE (apptest::pumpUntil ([&menu]
                                         { return menu == nullptr && menuWindows (false).isEmpty(); }))
            << c.what;
        ASSERT_TRUE (apptest::pumpPosted()) << c.what;
        EXPECT_EQ (boxesOnDesktop(), 0) << c.what;
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << c.what;
    }
}

// Two instances in one host: closing one window leaves the menu of the other
// standing and working, and the other's dialog goes with its own window.
TEST_F (EditorWindowClosed, LeavesTheMenusOfAnotherInstancesWindow)
{
    SimulatedRig other { juce::AudioProcessor::wrapperType_LV2 };
    auto kept = openOnDesktop (rig, { 0, 0 });
    auto closed = openOnDesktop (other, { 200, 100 });
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (closed, nullptr);
    ASSERT_TRUE (apptest::pumpUntil ([&]
                                     { return kept->isShowing() && closed->isShowing(); }));

    auto menu = openMenu ([&kept]
                          { kept->getMenuBar().showMenu (1); });
    ASSERT_NE (menu, nullptr);

    closed.reset();
    ASSERT_TRUE (apptest::pumpPosted());
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menu->isShowing());

    // Its Midi item opens the MIDI setup over its own window.
    chooseFirstItem (*menu);
    auto& controller = kept->getMainController();
    ASSERT_TRUE (apptest::pumpUntil ([&controller]
                                     { return controller.getDialog() != nullptr && controller.getDialog()->isShowing(); }));
    EXPECT_EQ (controller.getDialog()->getName(), "Midi");

    // Closed with its box standing: the box goes with it.
    kept.reset();
    ASSERT_TRUE (apptest::pumpPosted());
    EXPECT_EQ (boxesOnDesktop(), 0);
    EXPECT_TRUE (menuWindows (false).isEmpty());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

void savePicture (juce::Component& window, const char* name)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// With no instrument, a state the host restores (a preset, a session) while
// the window is open shows in it as the window's own refresh runs, as it
// would in a window opened afterwards.
TEST (EditorWindowWithoutInstrument, FollowsTheStateTheHostRestoresWhileOpen)
{
    EXPECT_TRUE (xerrors::keepXErrorsHarmless());
    SimulatedRig rig (juce::AudioProcessor::wrapperType_LV2);

    const auto restore = [&rig] (const char* nameA)
    {
        auto texts = apptest::textsFor ({ { 0, "nordmicromodular/4pete.pch" }, { 2, "nord-modular-book/909Snare.pch" } });
        texts[1] = nameA;
        const auto state = apptest::makeState (texts, nullptr, false, {}, {});
        rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    };

    restore ("Before Lead");
    auto editor = openOnDesktop (rig);
    ASSERT_NE (editor, nullptr);
    const auto& name = editor->getMainController().getMainComponent().getPatchInfo().getNameLabel();
    const auto shows = [&name] (const juce::String& text)
    {
        return apptest::pumpUntil ([&]
                                   { return name.getText() == text; });
    };

    ASSERT_TRUE (shows ("Before Lead")) << name.getText();
    savePicture (*editor, "lumivor-restored-before.png");

    // A preset, then a session: each one's name shows in the open window.
    for (const auto* restored : { "After Restore", "Session Pad" })
    {
        restore (restored);
        EXPECT_TRUE (shows (restored)) << name.getText();
        EXPECT_FALSE (rig.core().connected.load());
    }

    savePicture (*editor, "lumivor-restored-after.png");
}
//==============================================================================
/** The editor as a host holds it: on the desktop itself, or as the content of
    a window of the host's.
*/
struct HostedEditor
{
    HostedEditor (SimulatedRig& rig, bool inHostWindow)
        : editor (dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()))
    {
        if (editor == nullptr)
            return;

        if (inHostWindow)
        {
            hostWindow = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::darkgrey, 0);
            hostWindow->setUsingNativeTitleBar (false);
            hostWindow->setContentNonOwned (editor.get(), true);
            hostWindow->setTopLeftPosition (0, 0);
            hostWindow->setVisible (true);
        }
        else
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }
    }

    ~HostedEditor()
    {
        if (hostWindow != nullptr)
            hostWindow->clearContentComponent();

        hostWindow.reset();
        editor.reset();
    }

    juce::Component& window() { return hostWindow != nullptr ? static_cast<juce::Component&> (*hostWindow) : *editor; }

    Editor editor;
    std::unique_ptr<juce::DocumentWindow> hostWindow;
};

/** A window manager's own calls, on a connection of their own. */
wmiconic::WindowManagerCalls& windowManager()
{
    static wmiconic::WindowManagerCalls calls;
    return calls;
}

unsigned long nativeWindow (juce::Component& w)
{
    auto* peer = w.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

struct Hiding
{
    const char* what;
    bool inHostWindow;
    std::function<void (juce::Component&)> hide, show;
};

const Hiding hidings[] = {
    { "the window hidden", false, [] (juce::Component& w)
      { w.setVisible (false); },
      [] (juce::Component& w)
      { w.setVisible (true); } },
    { "the window taken off the display", false, [] (juce::Component& w)
      { w.removeFromDesktop(); },
      [] (juce::Component& w)
      {
          w.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
          w.setVisible (true);
      } },
    { "the host's window around it hidden", true, [] (juce::Component& w)
      { w.setVisible (false); },
      [] (juce::Component& w)
      { w.setVisible (true); } },
    // Iconified, moved to another desktop, or the host minimized: the
    // framework hears nothing of it, and finds it only when it asks.
    { "the host's window iconified by a window manager", true, [] (juce::Component& w)
      { EXPECT_TRUE (windowManager().iconify (nativeWindow (w))); },
      [] (juce::Component& w)
      { EXPECT_TRUE (windowManager().restore (nativeWindow (w))); } },
    // As a plug-in's window sees its host's hidden: only the display knows.
    { "the host's window unmapped behind the framework's back", true, [] (juce::Component& w)
      { EXPECT_TRUE (windowManager().unmap (nativeWindow (w))); },
      [] (juce::Component& w)
      { EXPECT_TRUE (windowManager().map (nativeWindow (w))); } },
};

struct Standing
{
    const char* what;
    std::function<bool (LumivorPlugInAudioProcessorEditor&)> open;

    // Once the window shows again: what stood is back as it was left (and is
    // then answered), or gone for good (a menu).
    std::function<void (LumivorPlugInAudioProcessorEditor&, SimulatedRig&)> expectBack;
};

bool midiDialogShows (QORMainController& c)
{
    return apptest::pumpUntil ([&c]
                               { return c.getDialog() != nullptr && c.getDialog()->isShowing() && c.getMidiComponent() != nullptr; });
}

bool boxShows (QORMainController& c, const juce::String& title)
{
    return apptest::pumpUntil ([&c, &title]
                               { return c.getDialog() != nullptr && c.getDialog()->isShowing() && c.getDialog()->getName() == title; });
}

const Standing standings[] = {
    { "the Setup menu", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          e.getMenuBar().showMenu (1);
          return apptest::pumpUntil ([]
                                     { return menuWindows().size() == 1; }); },
      [] (LumivorPlugInAudioProcessorEditor& e, SimulatedRig&)
      {
          EXPECT_TRUE (menuWindows (false).isEmpty());
          EXPECT_EQ (e.getMainController().getDialog(), nullptr);
      } },
    { "the Midi dialog with the devices picked and its list of inputs open", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto& c = e.getMainController();
          c.getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);

          if (! midiDialogShows (c))
              return false;

          auto& midi = *c.getMidiComponent();
          midi.inputBox->setSelectedItemIndex (0, juce::sendNotificationSync);
          midi.outputBox->setSelectedItemIndex (0, juce::sendNotificationSync);
          midi.inputBox->showPopup();
          return midi.getChosenIdentifier (true).isNotEmpty() && midi.getChosenIdentifier (false).isNotEmpty()
                 && apptest::pumpUntil ([]
                                        { return menuWindows().size() == 1; }); },
      [] (LumivorPlugInAudioProcessorEditor& e, SimulatedRig& rig)
      {
          // The list closed; the dialog with the devices picked: its OK sets them up.
          auto& c = e.getMainController();
          ASSERT_TRUE (midiDialogShows (c));
          EXPECT_TRUE (menuWindows (false).isEmpty());
          EXPECT_TRUE (e.getScreenBounds().contains (c.getDialog()->getScreenBounds().getCentre()));
          const auto& midi = *rig.core().midi;
          EXPECT_EQ (c.getMidiComponent()->getChosenIdentifier (true), midi.getInputDevices()[0]->info.identifier);
          EXPECT_EQ (c.getMidiComponent()->getChosenIdentifier (false), midi.getOutputDevices()[0]->info.identifier);
          c.getDialog()->exitModalState (1);
          EXPECT_TRUE (apptest::pumpUntil ([&rig, &c]
                                           { return rig.core().isLinkStarted() && c.getDialog() == nullptr; }));
          EXPECT_EQ (midi.getOpenInputIndex(), 0);
          EXPECT_TRUE (midi.isOutputOpen());
      } },
    { "the knob floater", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto& floater = e.getMainController().getMainComponent().getKnobFloater();
          e.getMainController().getMainComponent().showKnobFloater();
          return apptest::pumpUntil ([&floater]
                                     { return floater.isShowing(); }); },
      [] (LumivorPlugInAudioProcessorEditor& e, SimulatedRig&)
      {
          auto& floater = e.getMainController().getMainComponent().getKnobFloater();
          EXPECT_TRUE (apptest::pumpUntil ([&floater]
                                           { return floater.isShowing(); }));
          floater.setVisible (false);
      } },
    { "a box telling of a failure", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          e.getMainController().showFailure ("Open", "The patch was not opened.");
          return boxShows (e.getMainController(), "Open"); },
      [] (LumivorPlugInAudioProcessorEditor& e, SimulatedRig&)
      {
          auto& c = e.getMainController();
          ASSERT_TRUE (boxShows (c, "Open"));
          c.getDialog()->exitModalState (0);
          EXPECT_TRUE (apptest::pumpUntil ([&c]
                                           { return c.getDialog() == nullptr; }));
      } },
};

// No instrument: a MIDI setup confirmed here would set the link up.
struct EditorWindowHidden : EditorWindowClosed
{
};

/** Nothing of the window's stands on the display. */
bool nothingOfTheWindowShows (LumivorPlugInAudioProcessorEditor& editor)
{
    auto& floater = editor.getMainController().getMainComponent().getKnobFloater();
    return menuWindows (false).isEmpty() && boxesOnDesktop() == 0 && ! floater.isVisible()
           && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

// What the window opened hides with it, and nothing is cancelled: the window
// shown again shows it as the musician left it, the Midi dialog with the
// devices picked (its OK sets them up), the floater, a box that tells of
// something. Only a menu or a list, momentary, is gone for good. The window's
// menus work afterwards.
TEST_F (EditorWindowHidden, HidesWhatItOpenedAndShowsItAgainAsLeft)
{
    ASSERT_TRUE (windowManager().isConnected());

    for (const auto& hiding : hidings)
    {
        for (const auto& standing : standings)
        {
            const auto what = juce::String (hiding.what) + ", " + standing.what;
            SCOPED_TRACE (what.toStdString());

            SimulatedRig unlinked { juce::AudioProcessor::wrapperType_LV2 };
            HostedEditor hosted (unlinked, hiding.inHostWindow);
            ASSERT_NE (hosted.editor, nullptr);
            auto& editor = *hosted.editor;
            auto& controller = editor.getMainController();
            ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                             { return editor.isShowing(); }));

            ASSERT_TRUE (standing.open (editor));
            auto* midiDialog = controller.getMidiComponent();

            // A window hidden in ways the framework does not tell is found so
            // when the editor looks next.
            hiding.hide (hosted.window());
            EXPECT_TRUE (apptest::pumpUntil ([&editor]
                                             { return nothingOfTheWindowShows (editor); }));
            ASSERT_TRUE (apptest::pumpPosted());
            EXPECT_TRUE (nothingOfTheWindowShows (editor));
            EXPECT_EQ (controller.getMidiComponent(), midiDialog);
            EXPECT_FALSE (unlinked.core().isLinkStarted());

            hiding.show (hosted.window());
            ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                             { return editor.isShowing() && ! editor.getMainController().isHiddenNow(); }));
            ASSERT_NO_FATAL_FAILURE (standing.expectBack (editor, unlinked));
            savePicture (hosted.window(), "lumivor-shown-again.png");

            EXPECT_EQ (controller.getDialog(), nullptr);
            EXPECT_EQ (boxesOnDesktop(), 0);
            EXPECT_TRUE (menuWindows (false).isEmpty());

            // The menus work: Setup > Midi opens the dialog over the window.
            editor.getMenuBar().showMenu (1);
            ASSERT_TRUE (apptest::pumpUntil ([]
                                             { return menuWindows().size() == 1; }));
            menuWindows()[0]->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menuWindows()[0]->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (midiDialogShows (controller));
            EXPECT_TRUE (editor.getScreenBounds().contains (controller.getDialog()->getScreenBounds().getCentre()));
            controller.getDialog()->exitModalState (0);
            ASSERT_TRUE (apptest::pumpUntil ([&controller]
                                             { return controller.getDialog() == nullptr && controller.getMidiComponent() == nullptr; }));
        }
    }
}

//==============================================================================
/** The rig's processor holds a patch set aside from slot B, as a project gives it. */
void restoreSetAsidePatch (SimulatedRig& rig)
{
    const std::vector<QORProcessorState::SetAsidePatch> setAside { { 1, apptest::realPatchText ("nordmicromodular/4pete.pch"), "Aside Lead", true } };
    const auto project = QORProcessorState::createState ({}, nullptr, {}, setAside);
    juce::MemoryBlock block;
    QORProcessorState::writeState (*project, block);
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());
}

constexpr const char* setAsideTitle = "Patch Set Aside from Slot B";

juce::FileChooserDialogBox* chooserStanding()
{
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    return box != nullptr && box->isShowing() ? box : nullptr;
}

juce::Button* buttonOf (juce::Component& c, const juce::String& text)
{
    if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == text)
        return b;

    for (auto* child : c.getChildren())
        if (auto* found = buttonOf (*child, text))
            return found;

    return nullptr;
}

// The set-aside patch's "Save Patch..." chooser, in a folder of the musician's
// with a name typed, hides with the window and comes back as it was left, in
// its place; cancelled then, the box comes again, and its Save writes the
// file. Closed for good with the chooser standing, the next window offers the
// patch again.
TEST_F (EditorWindowHidden, ASetAsidePatchsChooserComesBackAsLeftAndItsBoxAfterIt)
{
    ASSERT_TRUE (windowManager().isConnected());
    const juce::TemporaryFile place;
    const auto folder = place.getFile();
    ASSERT_TRUE (folder.createDirectory());

    for (size_t i = 0; i < std::size (hidings); ++i)
    {
        const auto& hiding = hidings[i];
        const auto saves = i % 2 == 1;
        SCOPED_TRACE (juce::String (hiding.what) + (saves ? ", then saved" : ", then cancelled"));

        SimulatedRig unlinked { juce::AudioProcessor::wrapperType_VST3 };
        restoreSetAsidePatch (unlinked);
        ASSERT_EQ (unlinked.core().getDisplacedPatches().size(), 1u);

        auto hosted = std::make_unique<HostedEditor> (unlinked, hiding.inHostWindow);
        ASSERT_NE (hosted->editor, nullptr);
        auto* controller = &hosted->editor->getMainController();
        ASSERT_TRUE (boxShows (*controller, setAsideTitle));
        controller->getDialog()->exitModalState (1); // Save Patch...
        ASSERT_TRUE (apptest::pumpUntil ([]
                                         { return chooserStanding() != nullptr; }));

        // The musician's folder, a name typed, the chooser moved.
        auto* chooser = chooserStanding();
        auto* browser = findInside<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (folder);
        const auto typed = "Typed Name " + juce::String ((int) i);
        browser->setFileName (typed);
        const auto moved = chooser->getBounds().translated (-37, 21);
        chooser->setBounds (moved);

        hiding.hide (hosted->window());
        ASSERT_TRUE (apptest::pumpUntil ([]
                                         { return chooserStanding() == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        ASSERT_TRUE (apptest::pumpPosted());
        EXPECT_EQ (boxesOnDesktop(), 0);
        EXPECT_EQ (unlinked.core().getDisplacedPatches().size(), 1u);

        hiding.show (hosted->window());
        ASSERT_TRUE (apptest::pumpUntil ([]
                                         { return chooserStanding() != nullptr; }));
        chooser = chooserStanding();
        browser = findInside<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), folder);
        EXPECT_EQ (browser->getSelectedFile (0), folder.getChildFile (typed));
        EXPECT_EQ (chooser->getBounds(), moved);
        EXPECT_EQ (boxesOnDesktop(), 0);
        savePicture (hosted->window(), "lumivor-chooser-shown-again.png");

        if (saves)
        {
            auto* save = buttonOf (*chooser, "Save");
            ASSERT_NE (save, nullptr);
            save->triggerClick();
            EXPECT_TRUE (apptest::pumpUntil ([&unlinked]
                                             { return unlinked.core().getDisplacedPatches().empty(); }));
            EXPECT_TRUE (folder.getChildFile (typed + ".pch").existsAsFile());
            ASSERT_TRUE (apptest::pumpPosted());
            EXPECT_EQ (controller->getDialog(), nullptr);
            continue;
        }

        // Cancelled: the box comes again; its Save Patch... opens the chooser
        // again, and the window is closed for good with it standing.
        chooser->exitModalState (0);
        ASSERT_TRUE (boxShows (*controller, setAsideTitle));
        controller->getDialog()->exitModalState (1);
        ASSERT_TRUE (apptest::pumpUntil ([]
                                         { return chooserStanding() != nullptr; }));
        hosted.reset();
        ASSERT_TRUE (apptest::pumpPosted());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (unlinked.core().getDisplacedPatches().size(), 1u);

        hosted = std::make_unique<HostedEditor> (unlinked, hiding.inHostWindow);
        controller = &hosted->editor->getMainController();
        ASSERT_TRUE (boxShows (*controller, setAsideTitle));
        controller->getDialog()->exitModalState (2); // Discard
        EXPECT_TRUE (apptest::pumpUntil ([&unlinked]
                                         { return unlinked.core().getDisplacedPatches().empty(); }));
    }

    folder.deleteRecursively();
}

// A host that maps the editor into a window of its own before that window is
// on the display (its first open, with no window manager): the framework
// takes the editor for shown, the display does not. The set-aside patch's box
// waits until the window is on the display, then stands there in front of
// it and takes the musician's click.
TEST_F (EditorWindowHidden, ASetAsidePatchsBoxWaitsForTheWindowToBeOnTheDisplay)
{
    ASSERT_TRUE (windowManager().isConnected());
    SimulatedRig unlinked { juce::AudioProcessor::wrapperType_VST3 };
    restoreSetAsidePatch (unlinked);

    juce::DocumentWindow host ("Host", juce::Colours::darkgrey, 0);
    host.setUsingNativeTitleBar (false);
    host.setTopLeftPosition (0, 0);
    host.setSize (1400, 1130);
    host.setVisible (true);
    ASSERT_TRUE (windowManager().unmap (nativeWindow (host)));

    Editor editor (dynamic_cast<LumivorPlugInAudioProcessorEditor*> (unlinked.processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    host.setContentNonOwned (editor.get(), true);
    auto& controller = editor->getMainController();
    ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                     { return editor->isShowing(); }));

    // A problem told meanwhile waits too: none of its boxes is opened. The
    // framework's word alone would have shown them by now.
    controller.problemReported ("The instrument did not answer.");
    EXPECT_FALSE (apptest::pumpUntil ([&controller]
                                      { return boxesOnDesktop() > 0 || controller.getNumProblemBoxesOpened() > 0; },
                                      1500));
    EXPECT_EQ (controller.getDialog(), nullptr);

    ASSERT_TRUE (windowManager().map (nativeWindow (host)));
    ASSERT_TRUE (boxShows (controller, setAsideTitle));
    auto* box = controller.getDialog();
    EXPECT_TRUE (editor->getScreenBounds().contains (box->getScreenBounds().getCentre()));
    savePicture (host, "lumivor-set-aside-first-open.png");

    // A click of the display's pointer on Discard answers it.
    auto* discard = buttonOf (*box, "Discard");
    ASSERT_NE (discard, nullptr);
    box->toFront (true);
    ASSERT_TRUE (desktoppointer::clickAt (discard->getScreenBounds().getCentre()));
    EXPECT_TRUE (apptest::pumpUntil ([&unlinked]
                                     { return unlinked.core().getDisplacedPatches().empty(); }));

    // Then the problem, in its turn.
    ASSERT_TRUE (boxShows (controller, "Problem"));
    EXPECT_EQ (controller.getShownProblems(), "The instrument did not answer.");
    controller.getDialog()->exitModalState (0);
    EXPECT_TRUE (apptest::pumpUntil ([&controller]
                                     { return controller.getDialog() == nullptr; }));

    host.clearContentComponent();
    editor.reset();
}


// A menu of the window's panels, opened with the instrument read, goes too.
TEST_F (EditorWindowHidden, TakesThePanelsMenusAlong)
{
    ASSERT_TRUE (rig.connect());

    for (const auto& hiding : hidings)
    {
        SCOPED_TRACE (hiding.what);
        HostedEditor hosted (rig, hiding.inHostWindow);
        ASSERT_NE (hosted.editor, nullptr);
        auto& main = hosted.editor->getMainController().getMainComponent();
        hosted.editor->getMainController().refresh();
        ASSERT_TRUE (apptest::pumpUntil ([&hosted]
                                         { return hosted.editor->isShowing(); }));

        auto* browser = dynamic_cast<QORSynthBrowser*> (&main.getPanel ("patch-memory browser"));
        ASSERT_NE (browser, nullptr);
        auto menu = openMenu ([browser]
                              { browser->showRowMenu (3); });
        ASSERT_NE (menu, nullptr);

        hiding.hide (hosted.window());
        EXPECT_TRUE (apptest::pumpUntil ([&menu]
                                         { return menu == nullptr && menuWindows (false).isEmpty(); }));

        hiding.show (hosted.window());
        ASSERT_TRUE (apptest::pumpUntil ([&hosted]
                                         { return hosted.editor->isShowing(); }));
        ASSERT_TRUE (apptest::pumpPosted());
        EXPECT_TRUE (menuWindows (false).isEmpty());
        EXPECT_EQ (boxesOnDesktop(), 0);
    }
}

// Boxes that come while the window is hidden wait for it: none stands over
// nothing, and each shows once the window is back.
TEST_F (EditorWindowHidden, KeepsTheBoxesThatComeMeanwhileForWhenItShows)
{
    HostedEditor hosted (rig, false);
    ASSERT_NE (hosted.editor, nullptr);
    auto& controller = hosted.editor->getMainController();
    ASSERT_TRUE (apptest::pumpUntil ([&hosted]
                                     { return hosted.editor->isShowing(); }));

    hosted.window().setVisible (false);
    ASSERT_TRUE (apptest::pumpPosted());
    controller.showFailure ("Save", "The patch was not saved.");
    controller.problemReported ("The instrument did not answer.");
    ASSERT_TRUE (apptest::pumpPosted());
    EXPECT_EQ (controller.getDialog(), nullptr);
    EXPECT_EQ (boxesOnDesktop(), 0);

    // Keys and commands that reach a hidden window start nothing.
    controller.getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);
    ASSERT_TRUE (apptest::pumpPosted());
    EXPECT_EQ (controller.getMidiComponent(), nullptr);

    hosted.window().setVisible (true);

    for (const auto* title : { "Save", "Problem" })
    {
        ASSERT_TRUE (apptest::pumpUntil ([&controller]
                                         { return controller.getDialog() != nullptr && controller.getDialog()->isShowing(); }))
            << title;
        EXPECT_EQ (controller.getDialog()->getName(), title);
        controller.getDialog()->exitModalState (0);
        ASSERT_TRUE (apptest::pumpPosted());
    }

    EXPECT_TRUE (controller.getShownProblems().isEmpty());
    EXPECT_TRUE (apptest::pumpUntil ([&controller]
                                     { return controller.getDialog() == nullptr; }));
}

// With no instrument, confirming the MIDI setup sets the link up anew and finds
// nothing: the window goes on naming the patches the project gave, in each
// format, as the saved project still does.
TEST (EditorWindowWithoutInstrument, KeepsTheProjectsNamesThroughAMidiSetup)
{
    EXPECT_TRUE (xerrors::keepXErrorsHarmless());

    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        SimulatedRig rig (type);
        const auto texts = apptest::textsFor ({ { 0, "nordmicromodular/4pete.pch" }, { 2, "nord-modular-book/909Snare.pch" } });
        const auto state = apptest::makeState (texts, nullptr, false, {}, {});
        rig.processor->setStateInformation (state.getData(), (int) state.getSize());

        HostedEditor hosted (rig, false);
        ASSERT_NE (hosted.editor, nullptr);
        auto& controller = hosted.editor->getMainController();
        const auto shows = [&controller] (const juce::String& text)
        {
            return apptest::pumpUntil ([&]
                                       {
                                           controller.refresh();
                                           return controller.getMainComponent().getPatchInfo().getNameLabel().getText() == text; });
        };

        ASSERT_TRUE (shows (texts[1]));

        controller.getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);
        ASSERT_TRUE (midiDialogShows (controller));
        controller.getDialog()->exitModalState (1);
        ASSERT_TRUE (apptest::pumpUntil ([&rig, &controller]
                                         { return rig.core().isLinkStarted() && controller.getDialog() == nullptr; }));
        ASSERT_TRUE (apptest::pumpPosted());

        EXPECT_TRUE (shows (texts[1])) << controller.getMainComponent().getPatchInfo().getNameLabel().getText();
        EXPECT_FALSE (rig.core().connected.load());

        {
            const juce::ScopedLock sl (rig.core().lock);

            for (int slot = 0; slot < QORSynth::numSlots; ++slot)
                EXPECT_EQ (rig.core().synth->getSlot (slot)->patch->name,
                           texts[(size_t) slot * 2].isNotEmpty() ? texts[(size_t) slot * 2 + 1] : QORPatch().name)
                    << "slot " << slot;
        }

        savePicture (*hosted.editor, "lumivor-names-after-midi-setup.png");

        // And the project saved afterwards still holds them.
        juce::MemoryBlock saved;
        rig.processor->getStateInformation (saved);
        QORProcessorState::Restored again;
        ASSERT_TRUE (QORProcessorState::readState (saved.getData(), (int) saved.getSize(), again).wasOk());
        EXPECT_EQ (again.texts, texts);
    }
}
} // namespace
