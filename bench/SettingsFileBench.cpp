#include "app/QORSettingsFile.h"

#include "helpers/RepeatedText.h"

#include <benchmark/benchmark.h>

/*  Opening the standalone program's settings file, as it starts: files of many
    values or of one value of many entities (the argument is their count,
    shapes the program never writes), and files keeping a processor state of
    growing size (the argument in megabytes of state) that the program reads.
    None may take time growing faster than the file.
*/
namespace
{
using repeatedtext::repeated;

std::string settingsText (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string valuesOf (int shape, int count)
{
    if (shape == 0)
        return repeated ("  <VALUE name=\"v#\" val=\"1\"/>\n", count);

    if (shape == 1)
        return "  <VALUE name=\"v\" val=\"" + repeated ("&amp;", count) + "\"/>\n";

    // A state whose slot A holds notes of this many megabytes.
    juce::XmlElement state ("NMPatch");
    state.setAttribute ("slotAPatch", juce::String::repeatedString ("a note\n", count * 1024 * 1024 / 7));
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        state.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto length = (juce::uint32) block.getSize() - 9;
    block.copyFrom (&length, 4, 4);
    return "  <VALUE name=\"filterState\" val=\"" + block.toBase64Encoding().toStdString() + "\"/>\n";
}

void BM_OpenSettingsFile (benchmark::State& state)
{
    const juce::TemporaryFile file (".settings");
    const auto text = settingsText (valuesOf ((int) state.range (0), (int) state.range (1)));
    file.getFile().replaceWithData (text.data(), text.size());
    juce::PropertiesFile::Options options;
    options.applicationName = "Lumivor";
    options.millisecondsBeforeSaving = -1;
    options.doNotSave = true;

    // A shape the program never writes is set aside as damaged when opened:
    // each open finds the file as written.
    for (auto _ : state)
    {
        state.PauseTiming();
        file.getFile().replaceWithData (text.data(), text.size());
        state.ResumeTiming();

        auto opened = QORSettingsFile::open (file.getFile(), options);
        benchmark::DoNotOptimize (opened.settings);
    }

    for (const auto& aside : file.getFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFile().getFileName() + " (damaged*"))
        aside.deleteFile();

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
} // namespace

BENCHMARK (BM_OpenSettingsFile)
    ->ArgsProduct ({ { 0, 1 }, { 25000, 50000, 100000 } })
    ->ArgsProduct ({ { 2 }, { 4, 8, 16 } })
    ->Unit (benchmark::kMillisecond);
