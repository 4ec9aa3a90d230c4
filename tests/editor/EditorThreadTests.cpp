#include "EditorTestHelpers.h"

#include "link/QORPatchReportMessages.h"

#include <thread>

/*  The editor core across threads: replaced patches and models stay valid for
    whoever still holds them, listener walks and removals, and the delegate
    called without the model lock. Meant to run under ThreadSanitizer too.
*/
using namespace editortest;
using namespace qorsim;

namespace
{
/** Reads a whole patch, as a view or the saving of state would. */
int readAll (const QORPatch& p)
{
    int sum = p.name.length() + p.separatorPosition;

    for (auto* section : { &p.polySection, &p.commonSection })
        for (auto* m : section->modules)
        {
            sum += m->index + m->column + m->name.length();

            for (auto* parameter : m->parameters)
                sum += parameter->value;
        }

    return sum;
}

/** Tries the model lock from another thread: false when someone else holds it. */
bool lockIsFree (QOREditor& editor)
{
    bool free = false;
    std::thread probe ([&]
                       {
                           if (editor.lock.tryEnter())
                           {
                               free = true;
                               editor.lock.exit();
                           } });
    probe.join();
    return free;
}

struct LockProbingDelegate final : QOREditor::Delegate
{
    explicit LockProbingDelegate (QOREditor& e) : editor (e) {}

    void knobValueChanged (int, int, int) override
    {
        ++calls;

        if (! lockIsFree (editor))
            ++callsUnderLock;
    }

    QOREditor& editor;
    std::atomic<int> calls { 0 }, callsUnderLock { 0 };
};

using EditorThreads = UnlinkedEditor;
} // namespace

TEST_F (EditorThreads, AnOldPatchHeldOnOneThreadOutlivesItsReplacementOnAnother)
{
    const auto p = realPatch ("nord-modular-book/CS40M.pch");
    deliverSlotRead (0, 1, p);

    std::atomic<bool> done { false };
    std::atomic<int> oldPatchesRead { 0 };

    // The MIDI input thread: new patches in slot A, each read in full.
    std::thread midiThread ([&]
                            {
                                for (int i = 0; i < 40; ++i)
                                {
                                    const juce::ScopedLock sl (editor.midi->lock);
                                    deliver (frames::newPatchInSlot (false, 0, 2 + i));
                                    deliverSlotRead (0, 2 + i, p);
                                }

                                done = true; });

    // A view: takes the patch under the lock, then keeps reading it without the
    // lock once it has been replaced, as a window not yet rebuilt does.
    int sum = 0;

    while (! done)
    {
        QORPatch::Ptr held = editor.getSlotPatch (0);

        if (waitUntil ([&]
                       { return editor.getSlotPatch (0) != held || done; },
                       2000)
            && editor.getSlotPatch (0) != held)
        {
            sum += readAll (*held);
            ++oldPatchesRead;
        }
    }

    midiThread.join();
    EXPECT_GT (oldPatchesRead.load(), 0);
    EXPECT_GT (sum, 0);
    EXPECT_TRUE (patchOf (editor, 0) == p);
    EXPECT_EQ (modelListener.slotPatches.load(), 40);
}

TEST_F (EditorThreads, TheDelegateIsToldWithoutTheModelLock)
{
    const auto p = realPatch ("nord-modular-book/CS40M.pch");
    deliverSlotRead (1, 3, p);

    LockProbingDelegate probing (editor);
    editor.delegate = &probing;

    int knob = 0;

    while (! p.knobs[(size_t) knob].assigned)
        ++knob;

    const auto& k = p.knobs[(size_t) knob];

    std::thread midiThread ([&]
                            {
                                const juce::ScopedLock sl (editor.midi->lock);
                                deliver (frames::knobChange (1, 3, k.location, k.module, k.parameter, 33)); });
    midiThread.join();

    EXPECT_EQ (probing.calls.load(), 1);
    EXPECT_EQ (probing.callsUnderLock.load(), 0);
    editor.delegate = nullptr;
}

//==============================================================================
namespace
{
struct SlowListener final : QOREditor::Listener
{
    void connectionStateChanged (bool) override
    {
        ++calls;
        entered.signal();
        juce::Thread::sleep (100);
        finished = true;
    }

    juce::WaitableEvent entered;
    std::atomic<int> calls { 0 };
    std::atomic<bool> finished { false };
};

struct SelfRemovingListener final : QOREditor::Listener
{
    explicit SelfRemovingListener (QOREditor& e) : editor (e) {}

    void connectionStateChanged (bool) override
    {
        ++calls;
        editor.removeListener (this);
    }

    QOREditor& editor;
    std::atomic<int> calls { 0 };
};
} // namespace

TEST_F (EditorThreads, RemovingAListenerWaitsForTheWalkThatCallsIt)
{
    SlowListener slow;
    editor.addListener (&slow);

    std::thread sender ([&]
                        { editor.protocolReady(); });
    ASSERT_TRUE (slow.entered.wait (5000));

    editor.removeListener (&slow);
    EXPECT_TRUE (slow.finished.load());
    sender.join();

    editor.protocolReady();
    EXPECT_EQ (slow.calls.load(), 1);
}

TEST_F (EditorThreads, ListenersAreToldLastAddedFirstAndMayLeaveFromInsideTheirCall)
{
    RecordingEditorListener processor, controller;
    SelfRemovingListener leaving (editor);

    editor.addListener (&processor);
    editor.addListener (&leaving);
    editor.addListener (&leaving);
    editor.addListener (nullptr);
    editor.addListener (&controller);
    EXPECT_EQ (editor.listeners.size(), 3);

    editor.connectionStateChanged (true); // not ready yet: nobody is told
    EXPECT_TRUE (controller.get().empty());

    editor.protocolReady();
    EXPECT_EQ (controller.get(), std::vector<bool> { true });
    EXPECT_EQ (processor.get(), std::vector<bool> { true });
    EXPECT_EQ (leaving.calls.load(), 1);

    editor.removeListener (&controller);
    editor.protocolReady();
    EXPECT_EQ (controller.get().size(), 1u);
    EXPECT_EQ (processor.get().size(), 2u);
    EXPECT_EQ (leaving.calls.load(), 1);

    editor.removeListener (&processor);
}

TEST_F (EditorThreads, AWalkOfOneEditorCoreDoesNotExcuseAnotherFromWaiting)
{
    // A second editor core in the same process, as a second processor has.
    QOREditor other { { std::make_shared<QORVirtualMidiDevice>() }, editortest::testTiming() };
    SlowListener slow;
    other.addListener (&slow);

    // Told by this editor core, a listener leaves the other one: the other's walk
    // on another thread is still calling it, and must be waited for.
    struct Leaver final : QOREditor::Listener
    {
        void connectionStateChanged (bool) override
        {
            target->removeListener (leaving);
            finishedWhenRemoved = leaving->finished.load();
            ++calls;
        }

        QOREditor* target = nullptr;
        SlowListener* leaving = nullptr;
        std::atomic<bool> finishedWhenRemoved { false };
        std::atomic<int> calls { 0 };
    } leaver;

    leaver.target = &other;
    leaver.leaving = &slow;
    editor.addListener (&leaver);

    std::thread otherSender ([&]
                             { other.protocolReady(); });
    ASSERT_TRUE (slow.entered.wait (5000));

    editor.protocolReady();
    EXPECT_EQ (leaver.calls.load(), 1);
    EXPECT_TRUE (leaver.finishedWhenRemoved.load());
    otherSender.join();

    other.protocolReady();
    EXPECT_EQ (slow.calls.load(), 1);
    editor.removeListener (&leaver);
}

TEST_F (EditorThreads, SlotSelectionAndActivationQueueTheirFrames)
{
    editor.setSlotActive (0, true);
    editor.setSlotActive (2, true);
    const auto before = modelListener.synthChanges.load();
    editor.setSlotActive (3, true);
    EXPECT_EQ (modelListener.synthChanges.load() - before, 1);

    editor.selectSlot (0);
    editor.selectSlot (2);
    EXPECT_EQ (synth().selectedSlot, 2);
    EXPECT_TRUE (synth().getSlot (2)->selected);
    EXPECT_FALSE (synth().getSlot (0)->selected);

    editor.selectSlot (4);
    editor.setSlotActive (-1, true);
    EXPECT_EQ (synth().selectedSlot, 2);

    // Activation 1, 0, 1, 1 = 0x0B; then the selections of slots A and C.
    EXPECT_EQ (editor.protocol->getSender().getNumQueued(), 5);
}
