#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "model/QORPatchFile.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

/*  Reading and writing ".pch" text, measured over the real patch collection:
    one iteration reads one file's text into a patch and writes the patch back
    to text, cycling through the files, so the time per iteration is the time
    per file averaged over real patches of every size. The texts are loaded
    before timing starts: disk time is not measured.
*/
namespace
{
struct PatchText
{
    juce::String name, text;
    juce::int64 bytes = 0;
};

/** The current-format real patches, loaded once; every one must read. */
const std::vector<PatchText>& realPatchTexts()
{
    static const auto texts = []
    {
        buildModuleCatalogue();
        std::vector<PatchText> loaded;

        for (auto& file : realpatches::files())
        {
            PatchText t { patchNameFromPath (file.getFileName()), realpatches::textOf (file), file.getSize() };

            if (! readPatchText (t.text, t.name).wasOk())
                throw std::runtime_error ("a real patch does not read: " + file.getFullPathName().toStdString());

            loaded.push_back (std::move (t));
        }

        if (loaded.empty())
            throw std::runtime_error ("no real patches in " QOR_REALPATCHES_DIR);

        return loaded;
    }();

    return texts;
}

void readAndWriteOneRealPatch (benchmark::State& state)
{
    const auto& patches = realPatchTexts();
    size_t next = 0;
    juce::int64 bytes = 0;

    for (auto _ : state)
    {
        const auto& p = patches[next];
        auto result = readPatchText (p.text, p.name);
        auto written = writePatchText (*result.patch);
        benchmark::DoNotOptimize (written);
        bytes += p.bytes;
        next = (next + 1) % patches.size();
    }

    state.SetItemsProcessed (state.iterations());
    state.SetBytesProcessed (bytes);
    state.counters["files"] = (double) patches.size();
}

BENCHMARK (readAndWriteOneRealPatch)->Name ("read + write one real patch")->Unit (benchmark::kMicrosecond);

//==============================================================================
/*  Files near the reader's size limit (4 MB), each with one kind of line
    repeated: reading must grow with the file, not with its square, whatever
    the file is made of.
*/
enum class Filler
{
    notes,
    names,
    parameters,
    cables,
    morphs,
    currentNotes
};

constexpr size_t largeFileBytes = 3900 * 1000;

juce::String largeFile (Filler filler)
{
    std::string text = "[Header]\r\nVersion=Nord Modular patch 3.0\r\n"
                       "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \r\n[/Header]\r\n"
                       "[ModuleDump]\r\n1\r\n1 7 0 0\r\n2 7 1 0\r\n[/ModuleDump]\r\n";

    const char* opening = "";
    const char* line = "";
    const char* closing = "";

    switch (filler)
    {
        case Filler::notes:
            opening = "[Notes]";
            line = "a line of notes, as long as a line of prose may be";
            closing = "[/Notes]";
            break;
        case Filler::names:
            opening = "[NameDump]\r\n1";
            line = "1 Oscillator";
            closing = "[/NameDump]";
            break;
        case Filler::parameters:
            opening = "[ParameterDump]\r\n1";
            line = "1 7 3 64 0 127 ";
            closing = "[/ParameterDump]";
            break;
        case Filler::cables:
            opening = "[CableDump]\r\n1";
            line = "0 2 1 0 1 0 1";
            closing = "[/CableDump]";
            break;
        case Filler::morphs:
            opening = "[MorphMapDump]\r\n0 0 0 0";
            line = "1 1 0 0 64";
            closing = "[/MorphMapDump]";
            break;
        case Filler::currentNotes:
            opening = "[CurrentNoteDump]";
            line = "64 0 0 64 0 0 ";
            closing = "[/CurrentNoteDump]";
            break;
    }

    text.reserve (largeFileBytes + 1024);
    text += opening;
    text += "\r\n";

    while (text.size() < largeFileBytes)
    {
        text += line;
        text += "\r\n";
    }

    text += closing;
    text += "\r\n";
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void readLargeFile (benchmark::State& state)
{
    buildModuleCatalogue();
    const auto filler = (Filler) state.range (0);
    const auto text = largeFile (filler);

    for (auto _ : state)
    {
        auto result = readPatchText (text, "large");

        if (! result.wasOk())
            throw std::runtime_error (result.error.toStdString());

        benchmark::DoNotOptimize (result);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    static const char* const labels[] = { "notes", "name lines", "parameter lines", "cable lines", "morph lines", "current-note lines" };
    state.SetLabel (labels[(int) filler]);
}

BENCHMARK (readLargeFile)
    ->Name ("read a 3.9 MB file")
    ->DenseRange (0, (int) Filler::currentNotes)
    ->Unit (benchmark::kMillisecond);

void writeLargeNotes (benchmark::State& state)
{
    buildModuleCatalogue();
    const auto patch = readPatchText (largeFile (Filler::notes), "large").patch;

    for (auto _ : state)
    {
        auto text = toCrLf (writePatchText (*patch));
        benchmark::DoNotOptimize (text);
    }
}

BENCHMARK (writeLargeNotes)->Name ("write 3.9 MB of notes")->Unit (benchmark::kMillisecond);

/*  A file of many short [Notes] sections (the last one read is kept): each
    section costs what its own lines do, so the time per section stays the same
    from a thousand sections to the 131,072 (3 MB) a file under the limit holds,
    and the fit over the range is O(N).
*/
void readManyNotesSections (benchmark::State& state)
{
    buildModuleCatalogue();
    const auto sections = (int) state.range (0);
    std::string text = "[Header]\r\nVersion=Nord Modular patch 3.0\r\n"
                       "0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \r\n[/Header]\r\n";

    for (int i = 0; i < sections; ++i)
        text += "[Notes]\r\nnote " + std::to_string (i % 1000) + "\r\n[/Notes]\r\n";

    for (auto _ : state)
    {
        auto result = readPatchBytes (text.data(), text.size(), "sections", "sections");

        if (! result.wasOk())
            throw std::runtime_error (result.error.toStdString());

        benchmark::DoNotOptimize (result);
    }

    state.SetComplexityN (sections);
    state.SetItemsProcessed ((int64_t) state.iterations() * sections);
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

BENCHMARK (readManyNotesSections)
    ->Name ("read [Notes] sections")
    ->RangeMultiplier (8)
    ->Range (1 << 10, 1 << 17)
    ->Complexity (benchmark::oN)
    ->Unit (benchmark::kMillisecond);
} // namespace
