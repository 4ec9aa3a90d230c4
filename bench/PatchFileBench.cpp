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
} // namespace
