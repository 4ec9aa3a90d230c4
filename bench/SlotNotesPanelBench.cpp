#include "catalogue/QORModuleCatalogue.h"
#include "helpers/XErrors.h"
#include "link/QORVirtualMidiDevice.h"
#include "view/QORLookAndFeel.h"
#include "view/QORSlotComponent.h"

#include <benchmark/benchmark.h>

/*  Opening the Notes panel of a slot window, as its Notes button does (the
    notes handed to the editor, the panel placed and the notes laid out at
    its width), for notes of growing length made of runs without a space: as
    long as the editor shows as they are (2048 characters), and twice that,
    which it shows in pieces. The time should grow no faster than the length
    (16 times the notes, at most about 16 times the time): runs as long as
    allowed cost the most per character while they are shown as they are,
    and past about 64 KB of them the notes are shown in pieces, which costs
    far less. The panel slides in through the framework's animator, which
    needs a display: it runs under Xvfb.
*/
namespace
{
juce::String makeNotes (int runLength, int length)
{
    const auto run = juce::String::repeatedString ("x", runLength) + " ";
    return juce::String::repeatedString (run, length / run.length() + 1).substring (0, length);
}

void BM_OpenNotesPanel (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (! xerrors::keepXErrorsHarmless())
    {
        state.SkipWithError ("the display's errors could not be made harmless");
        return;
    }

    buildModuleCatalogue();
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    QOREditor editor { { std::make_shared<QORVirtualMidiDevice>() } };
    const auto notes = makeNotes ((int) state.range (0), (int) state.range (1));
    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->getSlot (0)->patch->notes = notes;
    }

    int height = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto window = std::make_unique<QORSlotComponent> (&editor, editor.synth->getSlot (0));
        state.ResumeTiming();

        window->buttonClicked (window->notesButton.get());
        height = window->notesEditor->getTextHeight();
        benchmark::DoNotOptimize (height);

        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * notes.length());
    state.counters["height"] = height;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (BM_OpenNotesPanel)
    ->ArgNames ({ "run", "chars" })
    ->ArgsProduct ({ { 2048, 4096 }, { 4 * 1024, 64 * 1024, 1024 * 1024 } })
    ->Unit (benchmark::kMillisecond);
} // namespace
