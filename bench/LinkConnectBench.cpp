#include "simulator/SimModel.h"
#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORProtocol.h"

#include <benchmark/benchmark.h>

#include <atomic>

/*  Connecting: the time from opening the ports to the link being ready with
    four full slots read from the simulated instrument, against the floor the
    pacing allows: the first handshake plus 20 ms for every exchange after it.
*/
namespace
{
struct ReadyFlag final : QORProtocol::Listener
{
    void messageReceived (QORReceiveMessage*) override {}
    void spontaneousMessageReceived (QORReceiveMessage*) override {}
    void connectionStateChanged (bool) override {}
    void protocolReady() override { ready = true; }
    std::atomic<bool> ready { false };
};

std::vector<qorsim::Patch> fourPatches()
{
    std::vector<qorsim::Patch> patches;
    auto files = juce::File (QOR_REALPATCHES_DIR).getChildFile ("nord-modular-book").findChildFiles (juce::File::findFiles, false, "*.pch");
    files.sort();

    for (auto& f : files)
    {
        qorsim::Patch p;
        juce::String error;

        if (patches.size() < 4 && qorsim::loadPatchFile (f, p, error))
            patches.push_back (p);
    }

    return patches;
}

void connectWithFourSlots (benchmark::State& state, int handshakeInterval)
{
    juce::ScopedJuceInitialiser_GUI juce;
    buildModuleCatalogue();
    const auto patches = fourPatches();
    QORProtocolMessageSender::Timing timing;
    timing.handshakeInterval = handshakeInterval;
    double exchanges = 0.0, floorMs = 0.0;

    for (auto _ : state)
    {
        auto device = std::make_shared<QORVirtualMidiDevice>();
        qorsim::SimulatedInstrument sim (device);

        for (int s = 0; s < 4; ++s)
            sim.setSlotPatch (s, patches[(size_t) s]);

        for (int i = 0; i < 20; ++i)
            sim.setMemoryPatch (i / 10, i % 10, patches[(size_t) i % 4]);

        QORMIDI midi ({ device });
        ReadyFlag flag;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
        QORProtocol protocol (midi, timing);
        protocol.addListener (&flag);
        protocol.getSender().setLog ([] (const juce::String&) {});
        protocol.start();

        while (! flag.ready)
            juce::Thread::sleep (1);

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);

        exchanges = 0.0;

        for (auto& e : sim.getTrace())
            if (e.fromSystem)
                ++exchanges;

        // The first handshake leaves one interval after the start; each later write
        // waits more than 20 ms after the reply before it.
        floorMs = handshakeInterval + (exchanges - 1.0) * timing.pacing;

        if (! sim.getViolations().isEmpty())
            state.SkipWithError (sim.getViolations()[0].toRawUTF8());
    }

    state.counters["exchanges"] = exchanges;
    state.counters["floor_ms"] = floorMs;
}
} // namespace

BENCHMARK_CAPTURE (connectWithFourSlots, protocolTiming, 2000)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (connectWithFourSlots, shortHandshake, 100)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
