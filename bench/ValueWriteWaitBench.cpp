#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "editor/QOREditor.h"
#include "helpers/RealPatches.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

/*  A knob turned in the window, or a value written from the host's values
    thread, while the sender thread writes long frames: the upload of the
    largest real patch into slot B, again and again. The sender holds the
    stream from its decision to write a frame to the write; here it holds it
    for as long as the frame takes on a MIDI cable (3125 bytes a second), as
    pacing after stray replies or a slow output would. Each value is written to
    slot A's first morph knob, and "longest_ms" is the longest such write: the
    time it holds the editor's lock, which the window's refresh and the
    instrument's replies wait for. It must stay under a display frame (16 ms).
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

void BM_ValueWriteWhileTheSenderWritesALongFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    buildModuleCatalogue();
    const auto upload = largestRealPatchFile();

    if (! upload.existsAsFile())
    {
        state.SkipWithError ("no real patch");
        return;
    }

    auto device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim (device);
    QOREditor editor ({ device });
    editor.setLog ([] (const juce::String&) {});
    editor.midi->openDevice (true, 0);
    editor.midi->openDevice (false, 0);
    editor.resetConnection();

    while (! editor.ready.load())
        juce::Thread::sleep (5);

    // Only the upload's frames are long; each is held for its time on the cable.
    editor.protocol->getSender().setHoldBeforeWrite ([] (const QORSendMessage& m)
                                                     {
                                                         if (m.getSlot() == 1 && m.getLength() > 64)
                                                             juce::Thread::sleep (juce::roundToInt (m.getLength() * msPerByte)); });

    std::atomic<bool> stop { false };
    std::thread uploads ([&]
                         {
                             while (! stop)
                             {
                                 editor.loadPatch (1, readPatchFile (upload).patch);

                                 while (! stop && editor.protocol->getSender().hasPendingFor (1))
                                     juce::Thread::sleep (5);
                             } });

    double longest = 0.0;
    int value = 0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        editor.setParameterValue (0, 0, QORSectionLocation::morph, 1, 0, value);
        const auto took = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        longest = juce::jmax (longest, took);
        value = (value + 7) % 128;

        // A knob turned by hand sends a value every few milliseconds.
        juce::Thread::sleep (2);
    }

    stop = true;
    uploads.join();
    editor.protocol->getSender().setHoldBeforeWrite (nullptr);
    state.counters["longest_ms"] = longest * 1000.0;
}
} // namespace

BENCHMARK (BM_ValueWriteWhileTheSenderWritesALongFrame)->Unit (benchmark::kMillisecond);
