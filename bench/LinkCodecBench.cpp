/*
 * Both benchmarks time their work on the same synthetic patch, which is built before the timed
 * loop starts and so costs nothing in the result. The encoding side builds packets from it
 * directly. The decoding side has no recorded dump to read: it runs the encoder once, cuts the
 * resulting bit stream at the section ends and wraps each piece as a frame for the parser. A
 * change to the encoder's section order therefore also changes what the decoding figure measures.
 */
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORFrameParser.h"
#include "link/QORPatchEncoder.h"

#include <benchmark/benchmark.h>

/*  Encoding a large patch into upload packets, and decoding the section dumps
    the instrument sends for it.
*/
namespace
{
constexpr int polyModules = 70, commonModules = 30;

/** A patch of about 100 modules of the catalogue's types, chained by cables where the types allow. */
QORPatch::Ptr makeLargePatch()
{
    buildModuleCatalogue();
    const auto types = getCatalogueTypeIds();
    QORPatch::Ptr patch (new QORPatch());
    int next = 0;

    for (auto [location, count] : { std::pair<int, int> { 1, polyModules }, std::pair<int, int> { 0, commonModules } })
    {
        for (int index = 1; index <= count; ++index)
        {
            for (int attempt = 0; attempt < types.size(); ++attempt)
            {
                // The cursor runs on across modules and both sections, so types rotate; a type
                // that addModule turns down is passed over, and each index tries the list at most
                // once.
                const auto type = types[next++ % types.size()];

                if (auto* m = patch->addModule (location, type, index % 8, (index / 8) * 10, index))
                {
                    m->name = "Module " + juce::String (index);
                    // The modulo keeps each value within 0 to the maximum: index 70 and parameter
                    // 3 with a maximum of 63 give 73 % 64 = 9.
                    for (auto* p : m->parameters)
                        p->value = (index + p->number) % (p->maximum + 1);
                    break;
                }
            }
        }

        auto* section = patch->getSection (location);
        for (int index = 1; index < count; ++index)
            section->addCable (index, 0, 1, index + 1, 0, 0);
    }

    return patch;
}

/** The code-30 frames of the patch's sections, as the instrument sends its dumps. */
std::vector<std::vector<juce::uint8>> makeDumpFrames (const QORPatch& patch)
{
    QORPatchEncoder encoder (patch);
    // Run for its effect on the encoder: the stream and section ends read below are filled by this
    // call, and its packets are dropped.
    encoder.encodePatch();
    const auto& stream = encoder.getStream();
    const auto& ends = encoder.getSectionEnds();
    std::vector<std::vector<juce::uint8>> frames;

    // Sections 2..15: modules, notes, cables, parameters, maps, custom values, names.
    for (int entry = 2; entry < 16; ++entry)
    {
        std::vector<juce::uint8> frame { 0xF0, 0x33, 0x78, 0x06, 0x05 };

        // A section starts where the one before it ends, hence entry - 1, and is cut into 7-bit
        // data bytes.
        for (int bit = ends[(size_t) entry - 1]; bit < ends[(size_t) entry]; bit += 7)
            frame.push_back ((juce::uint8) stream.peekBits (bit, 7));

        int sum = 0;
        for (auto b : frame)
            sum += b;

        // The sum covers the header too, but not the closing 0xF7. The five header bytes alone add
        // up to 422, which gives 38.
        frame.push_back ((juce::uint8) (sum & 0x7F));
        frame.push_back (0xF7);
        frames.push_back (std::move (frame));
    }

    return frames;
}

void encodeLargePatch (benchmark::State& state)
{
    const auto patch = makeLargePatch();
    size_t bytes = 0, packets = 0;

    for (auto _ : state)
    {
        auto frames = QORPatchEncoder (*patch).encodePatch();
        packets = frames.size();
        // Reset each pass, so the total stays that of one patch and can be multiplied by the
        // iterations afterwards.
        bytes = 0;
        for (auto& f : frames)
            bytes += f.bytes.size();
        benchmark::DoNotOptimize (frames);
    }

    state.counters["modules"] = patch->polySection.modules.size() + patch->commonSection.modules.size();
    state.counters["packets"] = (double) packets;
    state.counters["frameBytes"] = (double) bytes;
    state.SetBytesProcessed ((int64_t) bytes * (int64_t) state.iterations());
}

void decodeLargePatchDump (benchmark::State& state)
{
    const auto patch = makeLargePatch();
    const auto frames = makeDumpFrames (*patch);
    size_t bytes = 0;

    for (auto& f : frames)
        bytes += f.size();

    for (auto _ : state)
    {
        // A new parser for each pass keeps state from one dump out of the next, while the frames
        // of one dump share it.
        QORFrameParser parser;

        for (auto& f : frames)
        {
            auto result = parser.parse (f.data(), (int) f.size());
            benchmark::DoNotOptimize (result);
        }
    }

    state.counters["frames"] = (double) frames.size();
    state.counters["frameBytes"] = (double) bytes;
    state.SetBytesProcessed ((int64_t) bytes * (int64_t) state.iterations());
}

BENCHMARK (encodeLargePatch)->Unit (benchmark::kMicrosecond);
BENCHMARK (decodeLargePatchDump)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
