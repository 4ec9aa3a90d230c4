#pragma once

#include "EditorTestHelpers.h"
#include "simulator/SimCompare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/*  The editor core against the simulated instrument on a virtual MIDI pair,
    with the real threads: the fixture of the edit tests. After an edit has gone
    out, the instrument's own state of a slot is compared with the editor's
    model of it, both in the instrument's terms and in a fixed order.
*/
namespace edittest
{
using editortest::waitUntil;

/** The real patch files used by the tests, sorted; only files the reader takes. */
const juce::Array<juce::File>& realPatchFiles();

/** The largest of the real patch files by size, so that its upload takes several packets. */
juce::File largestRealPatchFile();

/** A knob of a poly module of a patch, and a value it does not have. */
struct Turn
{
    int module = -1;
    int value = 0;
};

/** The first poly module of the patch with a parameter; module -1 when there is none. */
Turn turnOf (const qorsim::Patch& patch);

using qorsim::difference;
using qorsim::normalised;

/** Holds the link's sender thread before it writes the first queued frame
    that `picks` takes, until let go (or 30 s have passed), as a thread the
    system does not run for a while would stand there: a frame written at
    once meanwhile finds the stream busy and is queued. Lets go when it goes.
*/
class SenderHold
{
public:
    ~SenderHold() { letGo(); }

    void arm (QORProtocolMessageSender& sender, std::function<bool (const QORSendMessage&)> picks)
    {
        state->released.reset();
        state->armed = true;
        sender.setHoldBeforeWrite ([s = state, picks = std::move (picks)] (const QORSendMessage& m)
                                   {
                                       if (! picks (m) || ! s->armed.exchange (false))
                                           return;

                                       s->holding = true;
                                       s->released.wait (30000);
                                       s->holding = false; });
    }

    bool isHolding() const noexcept { return state->holding.load(); }
    void letGo() { state->released.signal(); }

private:
    struct State
    {
        std::atomic<bool> armed { false }, holding { false };
        juce::WaitableEvent released;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

/** What the editor core tells the musician (any thread). */
struct ProblemListener final : QOREditor::Listener
{
    void connectionStateChanged (bool) override {}

    void problemReported (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        problems.add (message);
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return problems;
    }

    /** Every message so far, one a line. */
    juce::String all() { return get().joinIntoString ("\n"); }

    std::mutex mutex;
    juce::StringArray problems;
};

//==============================================================================
class EditorWithInstrument : public ::testing::Test
{
private:
    // Declared before the editor, so that they outlive the link's threads that log.
    mutable juce::CriticalSection logLock;
    juce::StringArray logLines;

protected:
    EditorWithInstrument();

    /** The same with the link's own intervals (e.g. a longer wait for replies). */
    explicit EditorWithInstrument (QORProtocolTiming timing);
    ~EditorWithInstrument() override;

    /** Fails the test on every violation the instrument recorded that unexpectedViolations() keeps. */
    void TearDown() override;

    /** The violations the test may not see: all the instrument recorded,
        unless a test knows of a price its faults exact.
    */
    virtual juce::StringArray unexpectedViolations() const;

    /** Opens the pair, reconnects and waits until the link is ready. */
    void connect();

    /** Waits until the editor core knows the instrument stopped answering. */
    void waitForLoss();

    /** The instrument answers again: waits until the link is ready and its queue settled. */
    void bringBack();

    /** Gives the simulated instrument's four slots the patch files named, before a connect. */
    void putPatchFilesInSlots (const std::function<juce::File (int slot)>& fileOfSlot);

    /** Gives the first four places of the instrument's first memory bank the patch files named. */
    void putPatchFilesInMemory (const std::function<juce::File (int position)>& fileOfPosition);

    /** Two real patches in turn in the four slots, then connect. */
    void connectWithRealPatches();

    /** Waits until every queued message has been written and acknowledged. */
    bool waitForQueue (int timeoutMs = 10000);

    /** The model's patch of a slot in the instrument's terms, read under the editor's lock. */
    qorsim::Patch modelPatch (int slot);

    /** The parameter a turn moves, in a patch of the model (read under the editor's lock); -1 when it has none. */
    int valueIn (const QORPatch::Ptr& patch, const Turn& turn);

    /** The slot's patch on the instrument equals the model's; the patch ids agree. */
    void expectSlotInstrumentEqual (int slot);

    /** Log lines of the editor core so far. */
    juce::StringArray getLog() const;

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    QOREditor editor;
};
} // namespace edittest
