#include "view/QORLookAndFeel.h"
#include "view/QORSlotNotes.h"

#include <benchmark/benchmark.h>

/*  The notes of a slot window laid out in their editor (as wide as the notes
    panel), for notes of growing length: one long word, and ordinary words in
    lines. The time should grow in proportion to the length, up to the last
    size (eight times the one before) too.
*/
namespace
{
juce::String makeNotes (bool oneWord, int length)
{
    if (oneWord)
        return juce::String::repeatedString ("x", length);

    const juce::String line ("Slow attack, long release; the second LFO drifts the cutoff.\n");
    return juce::String::repeatedString (line, length / line.length() + 1).substring (0, length);
}

void BM_ShowNotes (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const auto notes = makeNotes (state.range (0) != 0, (int) state.range (1));
    int lines = 0;

    for (auto _ : state)
    {
        QORNotesEditor editor;
        editor.setMultiLine (true, true);
        editor.setSize (300, 600);
        editor.showNotes (notes);
        lines = editor.getTextHeight();
        benchmark::DoNotOptimize (lines);
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * notes.length());
    state.counters["height"] = lines;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (BM_ShowNotes)
    ->ArgNames ({ "oneWord", "chars" })
    ->ArgsProduct ({ { 1, 0 }, { 8 * 1024, 16 * 1024, 32 * 1024, 256 * 1024 } })
    ->Unit (benchmark::kMillisecond);
} // namespace
