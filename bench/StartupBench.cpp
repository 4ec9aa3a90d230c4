#include "ProgramRun.h"

#include "link/QORProtocolMessageSender.h"

#include <benchmark/benchmark.h>

/*  Start-up of the real standalone program with the simulated instrument:
    the time from starting the process to the link being ready with four full
    slots read, against the floor the link's pacing allows for the same
    exchanges (the first handshake, then 20 ms before every later frame; see
    LinkConnectBench). Each run starts with a home folder of its own, so it is
    a first start with no saved state. Needs a display (run it under Xvfb).
*/
namespace
{
void startToReadyLink (benchmark::State& state)
{
    const QORProtocolTiming timing;
    double floorMs = 0.0, totalMs = 0.0, totalFloorMs = 0.0;
    int runs = 0;

    for (auto _ : state)
    {
        const auto home = juce::File::createTempFile ("lumivor-bench-home");
        home.createDirectory();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        ProgramRun run ({ { "--simulated-instrument", "--quit-when-ready" }, home });

        if (! run.waitForOutput ("Link ready after", 120000))
        {
            state.SkipWithError (("the link did not get ready: " + run.getOutput()).toRawUTF8());
            home.deleteRecursively();
            break;
        }

        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime (elapsedMs / 1000.0);

        // "Link ready after N ms, F frames to the instrument: ..."
        const auto line = run.lineStartingWith ("Link ready after");
        const auto frames = line.fromFirstOccurrenceOf (", ", false, false).getIntValue();
        floorMs = timing.handshakeInterval + (frames - 1) * timing.pacing;
        totalMs += elapsedMs;
        totalFloorMs += floorMs;
        ++runs;

        run.waitForExit (60000);
        home.deleteRecursively();
    }

    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = totalFloorMs > 0.0 ? totalMs / totalFloorMs : 0.0;
    state.counters["runs"] = runs;
}
} // namespace

BENCHMARK (startToReadyLink)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
