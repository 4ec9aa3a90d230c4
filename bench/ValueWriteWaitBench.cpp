#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "editor/QOREditor.h"
#include "helpers/RealPatches.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <thread>

/*  A knob turned in the window, or a value written from the host's values
    thread, while the link is busy with other work.

    BM_WriteWhileTheSenderWritesALongFrame: the sender thread writes the
    upload of the largest real patch into slot B, again and again. Each
    iteration holds the sender between its decision to write one of the
    upload's packets and the write for as long as the packet takes on a MIDI
    cable (3125 bytes a second), as pacing after stray replies or a slow
    output would, and meanwhile makes one kind of write made at once (a value
    of slot A's first morph knob, a morph range of slot A, a store in memory,
    a delete from memory). "longest_ms" is the longest such call: the time it
    holds the editor's lock, which the window's refresh and the instrument's
    replies wait for. It must stay under a display frame (16 ms).

    BM_ValueToTheWireDuringAnUpload and BM_ValueToTheWireDuringAConnect: with
    the link's own timing, the time from a turn of slot A's first morph knob
    to the frame's arrival at the simulated instrument, while the largest
    real patch is uploaded into slot B (each turn made while the sender is
    about to write one of its packets, let go as soon as the turn returned),
    or while the other slots and the memory names are read after a connect.
    "longest_ms" must stay within 50 ms.
*/
namespace
{
constexpr double msPerByte = 1000.0 / 3125.0;

juce::File largestRealPatchFile()
{
    juce::File largest;

    for (auto& f : realpatches::files())
        if (f.getSize() > largest.getSize() && readPatchFile (f).wasOk())
            largest = f;

    return largest;
}

/** A real patch with a morph assignment, for slot A's morph ranges. */
QORPatch::Ptr realPatchWithMorphs()
{
    for (auto& f : realpatches::files())
        if (auto result = readPatchFile (f); result.wasOk() && ! result.patch->morphMap.assignments.isEmpty())
            return result.patch;

    return nullptr;
}

/** The editor linked to a simulated instrument, the link ready. */
struct Linked
{
    Linked()
    {
        editor.setLog ([] (const juce::String&) {});
        editor.midi->openDevice (true, 0);
        editor.midi->openDevice (false, 0);
        editor.resetConnection();
        waitFor ([this]
                 { return editor.ready.load(); });
    }

    template <typename Condition>
    static bool waitFor (Condition condition, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    /** Turns slot A's first morph knob; the milliseconds until the instrument
        received a value frame (5000 when none came), or -1 when refused.
    */
    double turnToWire (int value, const std::function<void()>& afterTurn = {})
    {
        sim.clearTrace();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto taken = editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, value);

        if (afterTurn != nullptr)
            afterTurn();

        if (! taken)
            return -1.0;

        double arrived = 0.0;

        // A value is the one direct frame (command 19) the link writes.
        waitFor ([this, &arrived]
                 {
                     for (auto& e : sim.getTrace())
                         if (e.fromSystem && e.bytes.size() > 2 && ((e.bytes[2] >> 2) & 0x1F) == 19)
                         {
                             arrived = e.timeMs;
                             return true;
                         }

                     return false; },
                 5000);

        return arrived > 0.0 ? arrived - start : 5000.0;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const bool catalogueBuilt = (buildModuleCatalogue(), true);
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    QOREditor editor { { device } };
};

/** Uploads a patch into slot B again and again while it lives. */
struct Uploads
{
    Uploads (QOREditor& e, const juce::File& file)
        : editor (e), thread ([this, file]
                              {
                                  while (! stop)
                                  {
                                      editor.loadPatch (1, readPatchFile (file).patch);

                                      while (! stop && editor.protocol->getSender().hasPendingFor (1))
                                          juce::Thread::sleep (5);
                                  } })
    {
    }

    ~Uploads()
    {
        stop = true;
        thread.join();
    }

    QOREditor& editor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** Holds the sender thread, when asked, between its decision to write one of
    slot B's upload packets and the write, as a frame on its way over the
    cable would: every write measured then finds the sender holding the stream.
*/
struct Gate
{
    explicit Gate (QORProtocolMessageSender& s) : sender (s)
    {
        sender.setHoldBeforeWrite ([this] (const QORSendMessage& m)
                                   {
                                       if (m.getSlot() != 1 || m.getType() != QORMessageType::patch || ! armed.exchange (false))
                                           return;

                                       holding = true;
                                       release.wait (holdFor ? juce::roundToInt (m.getLength() * msPerByte) : 5000);
                                       holding = false; });
    }

    ~Gate()
    {
        release.signal();
        sender.setHoldBeforeWrite (nullptr);
    }

    /** Holds the next packet; true once the sender stands held. */
    bool hold()
    {
        Linked::waitFor ([this]
                         { return ! holding.load(); });
        armed = true;
        return Linked::waitFor ([this]
                                { return holding.load(); },
                                5000);
    }

    QORProtocolMessageSender& sender;
    bool holdFor = true; // for the packet's time on a MIDI cable, else until released
    std::atomic<bool> armed { false }, holding { false };
    juce::WaitableEvent release;
};

void BM_WriteWhileTheSenderWritesALongFrame (benchmark::State& state)
{
    Linked link;
    const auto upload = largestRealPatchFile();
    const auto morphs = realPatchWithMorphs();

    if (! upload.existsAsFile() || morphs == nullptr)
    {
        state.SkipWithError ("no real patch");
        return;
    }

    auto& editor = link.editor;
    editor.loadPatch (0, morphs);
    Linked::waitFor ([&editor]
                     { return ! editor.protocol->getSender().hasPendingFor (0); });
    const auto ranged = morphs->morphMap.assignments.getFirst();

    std::array<double, 4> longest {};
    int value = 0, kind = 0;

    {
        Uploads uploads (editor, upload);
        Gate gate (editor.protocol->getSender());

        for (auto _ : state)
        {
            // Each write is made while an upload packet is held for its time on the cable.
            state.PauseTiming();
            const auto held = gate.hold();
            state.ResumeTiming();

            if (! held)
                continue;

            const auto start = juce::Time::getHighResolutionTicks();

            switch (kind)
            {
                case 0: editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, value); break;
                case 1: editor.setMorphRange (0, 0, ranged.location, ranged.moduleIndex, ranged.parameterNumber, value - 64); break;
                case 2: editor.storePatchInMemory (0, 8, 98); break;
                default: editor.deletePatchFromMemory (8, 98); break;
            }

            const auto took = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
            longest[(size_t) kind] = juce::jmax (longest[(size_t) kind], took * 1000.0);
            kind = (kind + 1) % 4;
            value = (value + 7) % 128;
        }
    }

    state.counters["value_ms"] = longest[0];
    state.counters["morph_range_ms"] = longest[1];
    state.counters["store_ms"] = longest[2];
    state.counters["delete_ms"] = longest[3];
    state.counters["longest_ms"] = *std::max_element (longest.begin(), longest.end());
}

void reportLatencies (benchmark::State& state, std::vector<double> latencies)
{
    if (latencies.empty())
    {
        state.SkipWithError ("no value was turned");
        return;
    }

    std::sort (latencies.begin(), latencies.end());
    state.counters["turns"] = (double) latencies.size();
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["longest_ms"] = latencies.back();
}

void BM_ValueToTheWireDuringAnUpload (benchmark::State& state)
{
    Linked link;
    const auto upload = largestRealPatchFile();

    if (! upload.existsAsFile())
    {
        state.SkipWithError ("no real patch");
        return;
    }

    std::vector<double> latencies;
    int value = 0;

    {
        Uploads uploads (link.editor, upload);
        Gate gate (link.editor.protocol->getSender());
        gate.holdFor = false;

        for (auto _ : state)
        {
            // Turned while the sender is about to write one of the upload's
            // packets: the value finds it holding the stream, and leaves once
            // the packet is written.
            if (! gate.hold())
                continue;

            if (const auto ms = link.turnToWire (value = (value + 7) % 128, [&gate]
                                                 { gate.release.signal(); });
                ms >= 0.0)
                latencies.push_back (ms);
        }
    }

    reportLatencies (state, latencies);
}

void BM_ValueToTheWireDuringAConnect (benchmark::State& state)
{
    Linked link;
    auto& editor = link.editor;
    auto sender = [&editor]() -> QORProtocolMessageSender&
    { return editor.protocol->getSender(); };
    std::vector<double> latencies;
    int value = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        editor.resetConnection();

        // Slot A read whole, the other slots or the names still to come.
        Linked::waitFor ([&editor, &sender]
                         { return editor.connected.load() && ! editor.ready.load() && ! editor.isSlotBeingRead (0)
                                  && ! sender().isReadingSlot (0) && sender().getNumQueued() > 2; });
        state.ResumeTiming();

        while (! editor.ready.load())
        {
            if (const auto ms = link.turnToWire (value = (value + 7) % 128); ms >= 0.0)
                latencies.push_back (ms);

            juce::Thread::sleep (20);
        }
    }

    reportLatencies (state, latencies);
}
} // namespace

BENCHMARK (BM_WriteWhileTheSenderWritesALongFrame)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (BM_ValueToTheWireDuringAnUpload)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (BM_ValueToTheWireDuringAConnect)->Unit (benchmark::kMillisecond)->Iterations (4);
