#include "AppTestHelpers.h"

#include "app/LumivorPlugInAudioProcessorEditor.h"

#include "helpers/XErrors.h"

/*  A plug-in's editor window, built for real (under Xvfb), and a slot whose
    held patch carries edits the instrument never confirmed: while the window
    is open the musician is asked which patch the slot keeps (the host's
    values for the slot are held back meanwhile, and the log says so); once
    it closes, nobody can answer, so the slot takes the instrument's patch and
    the held one is set aside; a window opened later offers it.
*/
namespace
{
using apptest::pumpUntil;
using apptest::SimulatedRig;
using apptest::SlotBChangedWhileAway;

struct UnaskedSlotWindow : ::testing::Test
{
    UnaskedSlotWindow() { EXPECT_TRUE (xerrors::keepXErrorsHarmless()); }

    /** The editor window, on the display: its boxes wait for it to be there. */
    std::unique_ptr<LumivorPlugInAudioProcessorEditor> open()
    {
        std::unique_ptr<LumivorPlugInAudioProcessorEditor> editor (
            dynamic_cast<LumivorPlugInAudioProcessorEditor*> (rig.processor->createEditor()));

        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }

        return editor;
    }

    /** Waits for the window's box of this title, closing (as cancelled) any other box before it. */
    bool waitForBox (LumivorPlugInAudioProcessorEditor& window, const juce::String& title)
    {
        auto& controller = window.getMainController();
        return pumpUntil ([&controller, &title]
                          {
                              if (auto* box = controller.getDialog(); box != nullptr && box->getName() != title)
                                  box->exitModalState (0);

                              return controller.getDialog() != nullptr && controller.getDialog()->getName() == title; },
                          60000);
    }

    juce::String logText() const { return rig.logLines.lines.joinIntoString ("\n"); }

    SimulatedRig rig { juce::AudioProcessor::wrapperType_VST3 };
    SlotBChangedWhileAway away { rig };
};

TEST_F (UnaskedSlotWindow, AnOpenWindowAsksAndOnceItClosesTheHeldPatchIsSetAsideAndOfferedByTheNext)
{
    auto window = open();
    away.run();
    ASSERT_FALSE (HasFatalFailure());
    auto& core = rig.core();

    // The window asks; the slot waits for the answer, and nothing is set aside.
    ASSERT_TRUE (waitForBox (*window, "Patch in Slot B")) << logText();
    EXPECT_TRUE (core.isSlotAwaitingChoice (1));
    EXPECT_TRUE (core.getDisplacedPatches().empty());

    // A host value meanwhile (the link ready) is held back, and the log says why.
    ASSERT_TRUE (rig.waitReady());
    ASSERT_TRUE (core.isSlotAwaitingChoice (1));
    away.hostKnob().setValueNotifyingHost (64.0f / 127.0f);
    ASSERT_TRUE (pumpUntil ([this]
                            { return rig.logLines.count ("a host value for slot B's knob " + juce::String (away.knob + 1) + " is not sent while the musician is asked") == 1; }))
        << logText();
    EXPECT_EQ (away.instrumentValue(), away.instrumentHas);

    // Closed unanswered: nobody can be asked now.
    window.reset();
    ASSERT_TRUE (pumpUntil ([&core]
                            { return core.getDisplacedPatches().size() == 1 && ! core.isSlotBeingRead (1); },
                            60000))
        << logText();
    EXPECT_FALSE (core.isSlotAwaitingChoice (1));

    {
        const juce::ScopedLock sl (core.lock);
        EXPECT_EQ (core.getSlotPatch (1)->name, "On The Panel");
        EXPECT_EQ (core.getDisplacedPatches()[0].patch->name, away.heldName);
    }

    // The host shows what the instrument holds, and its values reach it again.
    ASSERT_NO_FATAL_FAILURE (away.expectHostFollowsAndReachesTheInstrument());

    // The next window offers the patch set aside.
    window = open();
    ASSERT_TRUE (waitForBox (*window, "Patch Set Aside from Slot B")) << logText();

    // Discarded, it is let go.
    window->getMainController().getDialog()->exitModalState (2);
    ASSERT_TRUE (pumpUntil ([&core]
                            { return core.getDisplacedPatches().empty(); }));
}
} // namespace
