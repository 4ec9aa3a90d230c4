#pragma once

#include "editor/QOREditor.h"
#include "link/QORFrameParser.h"
#include "link/QORVirtualMidiDevice.h"

#include "link/TransportTestHelpers.h"

#include "simulator/SimFrames.h"
#include "simulator/SimModel.h"
#include "simulator/SimulatedInstrument.h"

#include <gtest/gtest.h>

#include <mutex>

/*  Helpers shared by the editor core's tests: an editor whose link is not
    started, fed with frames written by the simulated instrument's own writers
    and parsed by the system's parser; an editor linked to the simulated
    instrument on a virtual MIDI pair; listeners that count what they are told.
*/
namespace editortest
{
/** The protocol's own pacing; shorter waits for what the instrument does not answer. */
QORProtocolTiming testTiming();

/** The link tests' wait, with the longer default a whole slot read needs. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return linktest::waitUntil (condition, timeoutMs);
}

/** A real patch file read with the system's reader, as the instrument holds it. */
qorsim::Patch realPatch (const char* relativePath);

/** The largest real patch (by the number of modules and cables), as the instrument holds it. */
qorsim::Patch largestRealPatch();

/** The instrument loses the next cable dumps it is asked for, this many
    (each read of a slot asks for two: poly and common).
*/
void loseCableDumps (qorsim::SimulatedInstrument& sim, int count);

/** The instrument loads the largest real patch, stored at bank 0 position 4, into
    the slot on its panel, and every read of it loses its cable dumps: the editor
    core reads it again, gives up and marks the slot incomplete.
*/
void loadOnPanelLosingEveryRead (qorsim::SimulatedInstrument& sim, int slot);

/** As loadOnPanelLosingEveryRead, losing this many cable dumps (each read asks
    for two: six are all of three reads'; none, a load read whole).
*/
void loadOnPanelLosingCableDumps (qorsim::SimulatedInstrument& sim, int slot, int lost);

/** The model's patch as the instrument would hold it (taken under the editor's lock). */
qorsim::Patch patchOf (QOREditor& editor, int slot);

/** The link has caught up with the instrument: the send queue is empty, the
    instrument has handled every frame it got and its replies have arrived,
    and the queue is still empty after that (a reply applied may queue more).
*/
bool linkCaughtUp (QOREditor& editor, const qorsim::SimulatedInstrument& sim, const QORVirtualMidiDevice& device);

//==============================================================================
/** Counts the model notifications (any thread). */
struct CountingModelListener final : QORSynth::Listener
{
    void patchListChanged() override { ++patchLists; }
    void synthChanged (QORSynth*) override { ++synthChanges; }
    void slotPatchChanged (QORSlot*) override { ++slotPatches; }

    std::atomic<int> patchLists { 0 }, synthChanges { 0 }, slotPatches { 0 };
};

/** Records what the editor core tells its listeners. */
struct RecordingEditorListener final : QOREditor::Listener
{
    void connectionStateChanged (bool isConnected) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        told.push_back (isConnected);
    }

    std::vector<bool> get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return told;
    }

    std::mutex mutex;
    std::vector<bool> told;
};

/** Records the delegate's calls. */
struct RecordingDelegate final : QOREditor::Delegate
{
    struct Call
    {
        int slot, knob, value;
        bool operator== (const Call& o) const { return slot == o.slot && knob == o.knob && value == o.value; }
    };

    void knobValueChanged (int slot, int knob, int value) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        calls.push_back ({ slot, knob, value });
    }

    std::vector<Call> get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return calls;
    }

    std::mutex mutex;
    std::vector<Call> calls;
};

/** Collects log lines (any thread). */
struct LogLines
{
    std::function<void (const juce::String&)> sink()
    {
        return [this] (const juce::String& line)
        {
            const std::lock_guard<std::mutex> g (mutex);
            lines.add (line);
        };
    }

    int count (const juce::String& fragment)
    {
        const std::lock_guard<std::mutex> g (mutex);
        int n = 0;

        for (auto& l : lines)
            n += l.contains (fragment) ? 1 : 0;

        return n;
    }

    std::mutex mutex;
    juce::StringArray lines;
};

//==============================================================================
/** An editor core whose link never starts; frames reach it as the protocol
    front would pass them, parsed by the system's parser.
*/
class UnlinkedEditor : public ::testing::Test
{
protected:
    UnlinkedEditor();
    ~UnlinkedEditor() override;

    /** Parses the frame and hands the message to the editor as a reply or a report. */
    void deliver (const qorsim::frames::Frame& frame);

    /** The eighteen replies of a slot read of this patch (patch id given). */
    void deliverSlotRead (int slot, int patchId, const qorsim::Patch& patch);

    QORSynth& synth() { return *editor.synth; }
    QORPatch& patch (int slot) { return *editor.synth->getSlot (slot)->patch; }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    LogLines logLines;
    QOREditor editor { { device }, testTiming() };
    QORFrameParser parser;
    CountingModelListener modelListener;
    RecordingDelegate delegate;
};

//==============================================================================
/** An editor core linked to the simulated instrument on a virtual MIDI pair. */
class LinkedEditor : public ::testing::Test
{
protected:
    LinkedEditor();
    ~LinkedEditor() override;

    /** Opens the pair, reconnects and waits until the link is ready. */
    bool connect();

    /** True when the model's patch in the slot equals the instrument's. */
    bool slotMatches (int slot);

    /** Every slot equals the instrument's. */
    ::testing::AssertionResult allSlotsMatch();

    /** Reads the live model under the editor's lock: the link's thread writes it. */
    template <typename Reader>
    auto inModel (Reader&& read)
    {
        const juce::ScopedLock sl (editor->lock);
        return read (static_cast<const QORSynth&> (*editor->synth));
    }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    LogLines logLines;
    RecordingEditorListener listener;
    RecordingDelegate delegate;
    std::unique_ptr<QOREditor> editor;
};
} // namespace editortest
