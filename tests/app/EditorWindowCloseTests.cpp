/*  The editor window on the desktop (under Xvfb) closed the way a host
    closes it, by deleting it, while a menu of it stands; and the open window
    following what the host restores while no instrument answers.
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
} // namespace
