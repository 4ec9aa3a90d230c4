#include "catalogue/QORModuleCatalogue.h"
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

/** A file's characters: UTF-8, or Latin-1 where its bytes are not UTF-8 (as the reader takes them). */
juce::String loadText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    juce::String latin1;
    latin1.preallocateBytes ((size_t) size * 2);

    for (int i = 0; i < size; ++i)
        latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);

    return latin1;
}

/** The current-format real patches, loaded once; every one must read. */
const std::vector<PatchText>& realPatchTexts()
{
    static const auto texts = []
    {
        buildModuleCatalogue();
        std::vector<PatchText> loaded;
        juce::Array<juce::File> files;

        for (auto& entry : juce::RangedDirectoryIterator (juce::File (QOR_REALPATCHES_DIR), true, "*.pch"))
            if (! entry.getFile().getFullPathName().contains ("/_not-v3.0/"))
                files.add (entry.getFile());

        files.sort();

        for (auto& file : files)
        {
            PatchText t { patchNameFromPath (file.getFileName()), loadText (file), file.getSize() };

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
