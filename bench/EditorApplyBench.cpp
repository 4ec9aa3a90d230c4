#include "simulator/SimFrames.h"
#include "simulator/SimModel.h"
#include "catalogue/QORModuleCatalogue.h"
#include "editor/QOREditor.h"
#include "helpers/RealPatches.h"
#include "link/QORFrameParser.h"
#include "link/QORVirtualMidiDevice.h"

#include <benchmark/benchmark.h>

/*  Applying a slot read to the model: the eighteen replies of one slot holding
    the largest real patch, parsed and applied by the editor core as they arrive
    from the instrument, without the link's pacing. Each pass begins with the
    report of a new patch in the slot, which gives it a fresh empty patch.
*/
namespace
{
struct LargestPatch
{
    qorsim::Patch patch;
    juce::String file;
    size_t size = 0;
};

LargestPatch largestRealPatch()
{
    LargestPatch largest;

    for (auto& f : realpatches::files())
    {
        qorsim::Patch p;
        juce::String error;

        if (! qorsim::loadPatchFile (f, p, error))
            continue;

        const auto size = p.poly.modules.size() + p.common.modules.size() + p.poly.cables.size() + p.common.cables.size();

        if (size > largest.size)
            largest = { p, f.getFileName(), size };
    }

    return largest;
}

std::vector<std::vector<juce::uint8>> slotReadFrames (int slot, int id, const qorsim::Patch& p)
{
    std::vector<std::vector<juce::uint8>> bytes;

    for (auto& f : qorsim::frames::slotRead (slot, id, p))
        bytes.emplace_back (f.begin(), f.end());

    return bytes;
}

void BM_ApplySlotReadOfLargestRealPatch (benchmark::State& state)
{
    buildModuleCatalogue();
    const auto largest = largestRealPatch();
    const auto frames = slotReadFrames (0, 5, largest.patch);

    QOREditor editor ({ std::make_shared<QORVirtualMidiDevice>() });
    QORFrameParser parser;
    int refused = 0;

    for (auto _ : state)
    {
        for (auto& f : frames)
        {
            auto result = parser.parse (f.data(), (int) f.size());

            if (result.hasMessage())
                editor.messageReceived (result.message.get());
            else
                ++refused;
        }
    }

    const auto read = qorsim::patchFromModel (*editor.getSlotPatch (0));

    if (refused > 0 || ! (read == largest.patch))
        state.SkipWithError ("the slot read did not give the instrument's patch");

    state.SetLabel ((largest.file + ", " + juce::String ((int) largest.size) + " modules and cables").toStdString());
}
} // namespace

BENCHMARK (BM_ApplySlotReadOfLargestRealPatch)->Unit (benchmark::kMicrosecond);
