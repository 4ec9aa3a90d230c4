/*  A plug-in's window that its host hides sets aside what it opened, and
    brings it back when it shows again: the chooser first, then the boxes
    that waited. However the chooser brought back is answered, what waited
    is shown next, and the window's commands work again after it.
*/
#include "UiTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "ui/QORFindInside.h"

namespace
{
// Finds the chooser through the framework's modal state, so the test can tell a chooser in front
// from one set aside.
struct BoxesComeBack : uitest::ControllerFixture
{
    static juce::FileChooserDialogBox* chooserInFront()
    {
        // Null when nothing is modal and also when what is modal is something else, such as a
        // Problem box.
        return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }
};

// Each round opens the chooser, hides the window, reports a problem, shows the window again and
// answers the chooser; the problem's box must then follow, and a command must open its dialog.
TEST_F (BoxesComeBack, WhatWaitedIsShownWhateverAnswersTheChooserBroughtBack)
{
    ASSERT_TRUE (connectAndShow());
    controller->followHostWindow();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! controller->isWindowHidden() && controller->isShowing(); }));

    const struct
    {
        const char* what;
        // False when the button or window to act on is missing, which ends the test at the
        // assertion on the answer.
        std::function<bool (juce::FileChooserDialogBox&)> answer;
    } answers[] = {
        { "Cancel clicked", [] (juce::FileChooserDialogBox& chooser)
          {
              auto* cancel = findInside<juce::Button> (chooser, [] (const juce::Button& b)
                                                       { return b.getButtonText() == "Cancel"; });

              if (cancel == nullptr)
                  return false;

              uitest::clickOnScreen (chooser, cancel->getScreenBounds().getCentre());
              return true;
          } },
        { "Escape at its own window", [] (juce::FileChooserDialogBox& chooser)
          {
              auto* peer = chooser.getPeer();

              if (peer == nullptr)
                  return false;

              // xdotool takes a window id as a decimal number, so the native handle is turned into
              // an integer and printed.
              const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
              // The key goes to whichever window has the focus; --sync waits for the focus to
              // change before Escape is sent.
              return desktoppointer::xdotool ({ "windowfocus", "--sync", window, "key", "Escape" });
          } },
    };

    // Both rounds use the same controller, so each must leave no box standing for the next.
    for (const auto& a : answers)
    {
        SCOPED_TRACE (a.what);
        controller->getCommandManager().invokeDirectly (QORMainController::openPatchCommand, false);
        ASSERT_TRUE (uitest::pumpUntil ([]
                                        { return chooserInFront() != nullptr; }));

        controller->setShownByHost (false);
        ASSERT_TRUE (postedWorkDone());
        ASSERT_EQ (chooserInFront(), nullptr);
        // The answer's name is part of the text, so a message left from the first round cannot
        // pass for the second's.
        const auto told = juce::String ("Told while the window was hidden (") + a.what + ").";
        controller->problemReported (told);
        ASSERT_TRUE (postedWorkDone());

        controller->setShownByHost (true);
        // Being modal is not enough here: the click and the key both need the chooser's window on
        // the screen.
        ASSERT_TRUE (uitest::pumpUntil ([]
                                        { return chooserInFront() != nullptr && chooserInFront()->isShowing(); }));
        // The problem must still wait while the chooser stands; the chooser itself does not count
        // as a box.
        EXPECT_EQ (uitest::boxesShown(), 0);
        ASSERT_TRUE (a.answer (*chooserInFront()));

        // What waited comes next, on the screen.
        EXPECT_TRUE (uitest::pumpUntil ([this]
                                        {
                                            auto* box = controller->getDialog();
                                            return box != nullptr && box->getName() == "Problem" && uitest::standsOnScreen (*box); },
                                        10000))
            << "on top: " << boxOnTop() << ", waiting " << controller->getNumBoxesWaiting();
        EXPECT_TRUE (controller->getShownProblems().contains (told)) << controller->getShownProblems();

        // The expectations above do not stop the test, so OK is clicked only if the box did come.
        if (boxOnTop() == "Problem")
            ASSERT_TRUE (uitest::clickBoxButton ("OK"));

        // And the window's commands work again.
        controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false);
        EXPECT_TRUE (uitest::pumpUntil ([]
                                        { return boxOnTop() == "Midi"; }))
            << "on top: " << boxOnTop() << ", waiting " << controller->getNumBoxesWaiting();

        // Cancel closes the setup without applying it, so the next round starts with the same
        // devices.
        if (boxOnTop() == "Midi")
            ASSERT_TRUE (uitest::clickBoxButton ("Cancel"));

        ASSERT_TRUE (postedWorkDone());
        EXPECT_EQ (uitest::boxesShown(), 0);
    }
}
} // namespace
