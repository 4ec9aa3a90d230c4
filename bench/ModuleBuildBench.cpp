#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"
#include "view/QORLookAndFeel.h"
#include "view/QORModuleComponent.h"

#include <benchmark/benchmark.h>

/*  Building the module faces of the largest real patch (cellularautomata.pch),
    as a section canvas builds them when a slot shows the patch: one module
    component for each module of the poly and the common area, built and
    destroyed per pass, under the editor's lock.
*/
namespace
{
struct Faces
{
    Faces()
    {
        buildModuleCatalogue();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        auto read = readPatchFile (realpatches::file ("nord-modular-book/cellularautomata.pch"));

        if (read.wasOk())
        {
            const juce::ScopedLock sl (editor.lock);
            editor.synth->replaceSlotPatch (0, read.patch, 0);
        }
    }

    ~Faces() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    int countModules() const
    {
        auto patch = editor.getSlotPatch (0);
        return patch->polySection.modules.size() + patch->commonSection.modules.size();
    }

    QORLookAndFeel lookAndFeel;
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    QOREditor editor { { device } };
};

void BM_BuildModuleComponentsOfLargestPatch (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Faces faces;
    const auto modules = faces.countModules();

    if (modules == 0)
    {
        state.SkipWithError ("cellularautomata.pch could not be read");
        return;
    }

    for (auto _ : state)
    {
        const juce::ScopedLock sl (faces.editor.lock);
        auto* slot = faces.editor.synth->getSlot (0);
        juce::OwnedArray<QORModuleComponent> built;

        for (auto* section : { &slot->patch->polySection, &slot->patch->commonSection })
            for (auto* module : section->modules)
                built.add (new QORModuleComponent (&faces.editor, slot, section, module, nullptr));

        benchmark::DoNotOptimize (built.size());
    }

    state.counters["modules"] = modules;
}
} // namespace

BENCHMARK (BM_BuildModuleComponentsOfLargestPatch)->Unit (benchmark::kMillisecond);
