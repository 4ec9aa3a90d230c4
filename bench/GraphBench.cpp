#include "catalogue/QORModuleCatalogue.h"
#include "view/QORCustomView.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

/*  One repaint of a module-face graph into an image of its element's size, as
    the section refresh causes when a value changes: the busiest graphs (the
    note sequencer's grid and steps, the vocoder's sixteen lines, the filter
    response, the multi-stage envelope and the LFO shape). Each iteration
    changes one bound value first, so the geometry is rebuilt every time.
*/
namespace
{
void repaintGraph (benchmark::State& state, int type)
{
    juce::ScopedJuceInitialiser_GUI juce;
    buildModuleCatalogue();
    QORModule module (1, type, 0, 0, 1);

    const QORPanelElement* element = nullptr;

    for (int i = 0; i < module.definition.elementCount; ++i)
        if (module.definition.elements[(size_t) i].kind == QORPanelElementKind::customView)
            element = &module.definition.elements[(size_t) i];

    if (element == nullptr)
    {
        state.SkipWithError ("the type has no graph");
        return;
    }

    QORCustomView view (nullptr, nullptr, nullptr, &module, *element);
    view.setBounds (element->x, element->y, element->width, element->height);
    juce::Image image (juce::Image::ARGB, element->width, element->height, true);
    auto* changed = QORModuleFaceBinding::findParameter (module, view.parameterNumbers[0]);
    int step = 0;

    for (auto _ : state)
    {
        if (changed != nullptr)
            changed->value = (changed->value + 1 + step++) % juce::jmax (1, changed->maximum + 1);

        view.update();
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
} // namespace

BENCHMARK_CAPTURE (repaintGraph, noteSequencer, 90)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (repaintGraph, vocoder, 108)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (repaintGraph, filterE, 51)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (repaintGraph, multiEnvelope, 52)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (repaintGraph, lfoA, 24)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (repaintGraph, waveWrap, 74)->Unit (benchmark::kMicrosecond);
