#include "app/LumivorPlugInAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

/*  The host's parameter call as a host's audio thread makes it (the value set,
    then the listeners told), alone and while another thread holds the editor's
    model lock almost all the time, as long saves and uploads do. A 128-sample
    block at 48 kHz lasts 2.7 ms: the call must take far less whoever holds the
    lock. No link: the processor's own devices only.
*/
namespace
{
struct Host
{
    Host()
    {
        processor.getEditorCore().setLog ([] (const juce::String&) {});
    }

    void setParameter (int index, float value)
    {
        auto* p = processor.getParameters()[index];
        p->setValue (value);
        p->sendValueChangedMessageToListeners (value);
    }

    LumivorPlugInAudioProcessor processor { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
};

void run (benchmark::State& state, bool lockHeld)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Host host;
    std::atomic<bool> stop { false };

    // Holds the lock 20 ms at a time, letting go for a moment in between.
    std::thread holder ([&]
                        {
                            while (lockHeld && ! stop)
                            {
                                {
                                    const juce::ScopedLock sl (host.processor.getEditorCore().lock);
                                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                                }

                                std::this_thread::sleep_for (std::chrono::microseconds (50));
                            } });

    int i = 0;
    double longest = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        host.setParameter (i % 72, (float) (i % 128) / 127.0f);
        longest = juce::jmax (longest, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
        ++i;
    }

    stop = true;
    holder.join();
    state.counters["longest_us"] = longest * 1.0e6;
}

void BM_HostParameterCall (benchmark::State& state) { run (state, false); }
void BM_HostParameterCallWhileTheModelIsLocked (benchmark::State& state) { run (state, true); }
} // namespace

BENCHMARK (BM_HostParameterCall);
BENCHMARK (BM_HostParameterCallWhileTheModelIsLocked);
