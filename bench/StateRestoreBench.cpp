#include "app/LumivorPlugInAudioProcessor.h"

#include <benchmark/benchmark.h>

/*  Restoring a saved state whose slot A text holds notes of many short lines
    (each line end is a character reference in the saved text): the time grows
    with the text's length alone. The argument is the size of the notes in
    kilobytes. Under the standalone wrapper, with no devices: the restore only
    reads and keeps the texts.
*/
namespace
{
juce::MemoryBlock stateWithNotes (int kilobytes)
{
    juce::String text ("[Header]\nVersion=Nord Modular patch 3.0\n[/Header]\n[Notes]\n");
    text += juce::String::repeatedString ("a note\n", kilobytes * 1024 / 7);
    text += "[/Notes]\n";

    juce::XmlElement state ("NMPatch");
    state.setAttribute ("slotAPatch", text);
    state.setAttribute ("slotAPatchName", "Long notes");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

void BM_RestoreStateWithLongNotes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    LumivorPlugInAudioProcessor processor { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
    processor.getEditorCore().setLog ([] (const juce::String&) {});
    const auto block = stateWithNotes ((int) state.range (0));

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
} // namespace

BENCHMARK (BM_RestoreStateWithLongNotes)->Arg (64)->Arg (1024)->Arg (8192)->Unit (benchmark::kMillisecond);
