/*  The editor window on the desktop (under Xvfb) closed the way some hosts
    close it, by hiding it or taking it off the display and keeping the editor
    for later, while what the window opened stands; then shown again. And the
    names the project gave, kept through a MIDI setup that finds no instrument.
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

Editor makeEditor (SimulatedRig& rig)
{
    return Editor (dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()));
}

int boxesOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    int boxes = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        boxes += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

    return boxes;
}

void savePicture (juce::Component& window, const juce::String& name)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The editor as a host holds it: on the desktop itself, or as the content of
    a window of the host's.
*/
struct HostedEditor
{
    HostedEditor (SimulatedRig& rig, bool inHostWindow)
        : editor (makeEditor (rig))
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
    { "the patch-memory browser's row menu", [] (LumivorPlugInAudioProcessorEditor& e)
      {
          auto* browser = dynamic_cast<QORSynthBrowser*> (&e.getMainController().getMainComponent().getPanel ("patch-memory browser"));

          if (browser == nullptr)
              return false;

          browser->showRowMenu (3);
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

struct EditorWindowHidden : ::testing::Test
{
    EditorWindowHidden() { EXPECT_TRUE (xerrors::keepXErrorsHarmless()); }

    ~EditorWindowHidden() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        apptest::pumpPosted();
    }

    // No instrument: a MIDI setup confirmed here would set the link up.
    SimulatedRig rig { juce::AudioProcessor::wrapperType_LV2 };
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
            EXPECT_TRUE (apptest::pumpUntil ([]
                                             { return menuWindows (false).isEmpty() && boxesOnDesktop() == 0; }));
            ASSERT_TRUE (apptest::pumpPosted());
            EXPECT_TRUE (menuWindows (false).isEmpty());
            EXPECT_EQ (boxesOnDesktop(), 0);
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
            EXPECT_EQ (controller.getMidiComponent(), nullptr);
            EXPECT_FALSE (controller.getMainComponent().getKnobFloater().isVisible());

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
