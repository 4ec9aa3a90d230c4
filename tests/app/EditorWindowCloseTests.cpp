/*  The editor window on the desktop (under Xvfb) closed the way a host
    closes it, by deleting it, while a menu of it stands; closed the way some
    hosts close it, by hiding it or taking it off the display and keeping the
    editor for later, while what the window opened stands, then shown again;
    and the open window following what the host restores, and keeping the
    names the project gave through a MIDI setup, while no instrument answers.
*/
#include "AppTestHelpers.h"

#include "app/LumivorPlugInAudioProcessorEditor.h"
#include "ui/synth/QORSynthBrowser.h"

#include "helpers/DesktopPointer.h"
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
};

struct Standing
{
    const char* what;
    std::function<bool (LumivorPlugInAudioProcessorEditor&)> open;
    bool toldAgain; // a box that tells of something shows again with the window
};

bool midiDialogShows (QORMainController& c)
{
    return apptest::pumpUntil ([&c]
                               { return c.getDialog() != nullptr && c.getDialog()->isShowing() && c.getMidiComponent() != nullptr; });
}

const Standing standings[] = {
    { "the Setup menu", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          e.getMenuBar().showMenu (1);
          return apptest::pumpUntil ([]
                                     { return menuWindows().size() == 1; });
      },
      false },
    { "the Midi dialog with its list of inputs open", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto& c = e.getMainController();
          c.getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);

          if (! midiDialogShows (c))
              return false;

          c.getMidiComponent()->inputBox->showPopup();
          return apptest::pumpUntil ([]
                                     { return menuWindows().size() == 1; });
      },
      false },
    { "the knob floater", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto& floater = e.getMainController().getMainComponent().getKnobFloater();
          e.getMainController().getMainComponent().showKnobFloater();
          return apptest::pumpUntil ([&floater]
                                     { return floater.isShowing(); });
      },
      false },
    { "a box telling of a failure", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto& c = e.getMainController();
          c.showFailure ("Open", "The patch was not opened.");
          return apptest::pumpUntil ([&c]
                                     { return c.getDialog() != nullptr && c.getDialog()->isShowing(); });
      },
      true },
};

// No instrument: a MIDI setup confirmed here would set the link up.
struct EditorWindowHidden : EditorWindowClosed
{
};

// Whatever stands goes with the window, unchosen and cancelled: nothing is
// left on the display, the Midi dialog's OK sets up no link, and the window
// shown again is clean, its menus working; only a box that tells of
// something comes back with it, in front.
TEST_F (EditorWindowHidden, TakesWhatItOpenedAlongAndShowsCleanAgain)
{
    for (const auto& hiding : hidings)
    {
        for (const auto& standing : standings)
        {
            const auto what = juce::String (hiding.what) + ", " + standing.what;
            SCOPED_TRACE (what.toStdString());

            HostedEditor hosted (rig, hiding.inHostWindow);
            ASSERT_NE (hosted.editor, nullptr);
            auto& editor = *hosted.editor;
            auto& controller = editor.getMainController();
            ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                             { return editor.isShowing(); }));

            ASSERT_TRUE (standing.open (editor));
            const juce::Component::SafePointer<juce::AlertWindow> dialog (controller.getDialog());

            // A window taken off the display is told of by no event of the
            // framework's: the editor finds it so when it looks next.
            hiding.hide (hosted.window());
            auto& floater = controller.getMainComponent().getKnobFloater();
            EXPECT_TRUE (apptest::pumpUntil ([&floater]
                                             { return menuWindows (false).isEmpty() && boxesOnDesktop() == 0 && ! floater.isVisible(); }));
            ASSERT_TRUE (apptest::pumpPosted());
            EXPECT_TRUE (menuWindows (false).isEmpty());
            EXPECT_EQ (boxesOnDesktop(), 0);
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
            EXPECT_EQ (controller.getMidiComponent(), nullptr);

            // Its OK, were it still there to be clicked, sets up nothing.
            if (dialog != nullptr)
                dialog->exitModalState (1);

            ASSERT_TRUE (apptest::pumpPosted());
            EXPECT_FALSE (rig.core().isLinkStarted());

            hiding.show (hosted.window());
            ASSERT_TRUE (apptest::pumpUntil ([&editor]
                                             { return editor.isShowing(); }));
            ASSERT_TRUE (apptest::pumpPosted());

            if (standing.toldAgain)
            {
                ASSERT_TRUE (apptest::pumpUntil ([&controller]
                                                 { return controller.getDialog() != nullptr && controller.getDialog()->isShowing(); }));
                EXPECT_EQ (controller.getDialog()->getName(), "Open");
                controller.getDialog()->exitModalState (0);
                ASSERT_TRUE (apptest::pumpUntil ([&controller]
                                                 { return controller.getDialog() == nullptr; }));
            }

            EXPECT_EQ (controller.getDialog(), nullptr);
            EXPECT_EQ (boxesOnDesktop(), 0);
            EXPECT_TRUE (menuWindows (false).isEmpty());
            EXPECT_FALSE (controller.getMainComponent().getKnobFloater().isVisible());
            savePicture (hosted.window(), "lumivor-shown-again.png");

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
            EXPECT_FALSE (rig.core().isLinkStarted());
        }
    }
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
