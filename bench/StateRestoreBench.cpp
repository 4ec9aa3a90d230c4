#include "app/LumivorPlugInAudioProcessor.h"

#include "helpers/RepeatedText.h"

#include <benchmark/benchmark.h>

/*  Restoring a saved state whose slot A text holds notes of many short lines
    (each line end is a character reference in the saved text): the time grows
    with the text's length alone. The argument is the size of the notes in
    kilobytes. Under the standalone wrapper, with no devices: the restore only
    reads and keeps the texts.

    Restoring states of shapes the program never writes (many siblings, texts
    or attributes; the argument is their count), and reading texts of many
    siblings into elements without any limit on their count: neither may grow
    faster than the text.
*/
#include "app/QORXmlTextCheck.h"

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

using repeatedtext::repeated;

std::string hostileShape (int shape, int count)
{
    switch (shape)
    {
        case 0:
            return "<NMPatch>" + repeated ("<a/>x", count) + "</NMPatch>";
        case 1:
            return "<NMPatch>" + repeated ("x<!---->", count) + "</NMPatch>";
        default:
            return "<NMPatch" + repeated (" a#=\"\"", count) + "/>";
    }
}

juce::MemoryBlock wrapped (const std::string& text)
{
    juce::MemoryBlock block;
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size()) };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size() + 1);
    return block;
}

void BM_RestoreStateOfAShapeNeverWritten (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    LumivorPlugInAudioProcessor processor { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
    processor.getEditorCore().setLog ([] (const juce::String&) {});
    const auto block = wrapped (hostileShape ((int) state.range (0), (int) state.range (1)));

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}

void BM_ReadManySiblingsIntoElements (benchmark::State& state)
{
    const auto text = "<r>" + repeated ("<a/>x", (int) state.range (0)) + "</r>";
    const QORXmlTextCheck::Limits unlimited { text.size(), 4 };

    for (auto _ : state)
    {
        auto result = juce::Result::ok();
        benchmark::DoNotOptimize (QORXmlTextCheck::parseDocument (text.data(), text.size(), unlimited, result));
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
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
BENCHMARK (BM_RestoreStateOfAShapeNeverWritten)
    ->ArgsProduct ({ { 0, 1, 2 }, { 25000, 50000, 100000 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReadManySiblingsIntoElements)->Arg (25000)->Arg (50000)->Arg (100000)->Unit (benchmark::kMillisecond);
