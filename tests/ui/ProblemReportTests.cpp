/*  What the editor core reports from the link's threads reaches the musician:
    a box over the main window, one at a time, however many messages a burst
    of failures brings.
*/
#include "UiTestFixture.h"

#include <thread>

namespace
{
using uitest::ControllerFixture;

struct ProblemReports : ControllerFixture
{
    static int alertWindowsShown() { return uitest::boxesShown(); }
};

TEST_F (ProblemReports, AnIncompleteReadIsToldInOneBoxAtATime)
{
    ASSERT_TRUE (connectAndShow());

    // The core retries and gives up, telling of each attempt on the link's thread.
    editortest::loadOnPanelLosingEveryRead (sim, 2);

    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return sim.getNumPendingFaults() == 0 && ! editor->isSlotBeingRead (2); },
                                    20000));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getShownProblems().isNotEmpty(); }));
    ASSERT_TRUE (settle());

    EXPECT_EQ (alertWindowsShown(), 1);
    EXPECT_TRUE (controller->getShownProblems().contains ("The patch in slot C could not be read completely"))
        << controller->getShownProblems();
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "problem-box");

    // Closing shows what arrived meanwhile, all of it in the next box; the last word is the slot's state.
    juce::StringArray seen;

    while (controller->getShownProblems().isNotEmpty())
    {
        seen.add (controller->getShownProblems());
        EXPECT_LE (alertWindowsShown(), 1);
        ASSERT_TRUE (uitest::closeDialog (1));
        ASSERT_TRUE (settle());
    }

    EXPECT_LT (controller->getNumProblemBoxesOpened(), 4);
    EXPECT_TRUE (seen.joinIntoString ("\n").contains ("may lack parts")) << seen.joinIntoString ("\n");
    EXPECT_EQ (alertWindowsShown(), 0);
}

TEST_F (ProblemReports, EditsMadeForAPatchALoadReplacedAreNamedInTheBox)
{
    sim.setSlotPatch (2, editortest::largestRealPatch());
    ASSERT_TRUE (connectAndShow());

    const auto [id, module] = inModel ([] (const QORSynth& synth)
                                       {
                                           const auto& slot = *synth.getSlot (2);
                                           return std::pair { slot.patchId, slot.patch->getSection (1)->modules[0]->index }; });

    // The report of the load is lost; a move of the old patch's module waits behind it.
    qorsim::Fault fault;
    fault.requestKind = 0x0A;
    sim.addFault (fault);
    ASSERT_TRUE (editor->loadPatchFromMemory (2, 0, 4));
    ASSERT_TRUE (editor->moveModule (2, id, 1, module, 2, 9));

    // The boxes before the one that names the move are closed as the musician would.
    for (int box = 0; box < 4 && ! controller->getShownProblems().contains ("were not sent"); ++box)
    {
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return controller->getShownProblems().isNotEmpty(); },
                                        20000));

        if (! controller->getShownProblems().contains ("were not sent"))
        {
            ASSERT_TRUE (uitest::closeDialog (1));
        }
    }

    EXPECT_TRUE (controller->getShownProblems().contains ("a module move for slot C")) << controller->getShownProblems();
    auto* box = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (box, nullptr);
    uitest::savePicture (*box, "problem-box-edits-not-sent");
}

TEST_F (ProblemReports, ABurstFromAnyThreadIsOneBoxAndNoneOutlivesTheWindow)
{
    // Reports from a thread other than the message thread, many at once. The
    // thread is joined before the window goes, whatever the checks find.
    struct JoinedThread
    {
        std::thread thread;
        ~JoinedThread()
        {
            if (thread.joinable())
                thread.join();
        }
    } reporter { std::thread ([c = controller.get()]
                              {
                                  for (int i = 0; i < 30; ++i)
                                      c->problemReported ("Failure " + juce::String (i)); }) };

    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getShownProblems().contains ("Failure 0"); }));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! controller->getShownProblems().isEmpty() && alertWindowsShown() == 1; }));

    // Every report made and what each posted run: a second box would stand by now.
    reporter.thread.join();
    ASSERT_TRUE (uitest::pumpPosted());

    EXPECT_EQ (alertWindowsShown(), 1);
    int boxes = 0;

    while (controller->getShownProblems().isNotEmpty() && boxes < 40)
    {
        ++boxes;
        ASSERT_TRUE (uitest::closeDialog (1));
    }

    EXPECT_LE (boxes, 3);

    // A report whose post is still on its way when the window goes shows nothing.
    controller->problemReported ("Late");
    controller.reset();
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_EQ (alertWindowsShown(), 0);
}
} // namespace
