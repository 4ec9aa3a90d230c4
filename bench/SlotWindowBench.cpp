/*
 * Measures building patch views and refreshing them, on one shared fixture. Slots reads four patch
 * files into the slots of an editor and opens views on them; each benchmark gives up with an error
 * when its ok flag is false. The first benchmark builds a view anew in each iteration, while the
 * second builds four once, updates them untimed, and then times further updates.
 */
#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"
#include "view/QORLookAndFeel.h"
#include "view/QORPatchComponent.h"

#include <benchmark/benchmark.h>

/*  The patch view of a slot window, built without a display: opening the
    largest real patch (every module and cable component of both areas), and
    one pass of the 33 ms refresh over four slots holding large real patches
    when nothing has changed.
*/
namespace
{
// The index is the slot number, so the constructor's loop needs four entries; entry 0 is the patch
// the opening benchmark shows.
const char* const largePatches[] = { "nord-modular-book/cellularautomata.pch", "nord-modular-book/LFOAdditive.pch",
                                     "nord-modular-book/x=gx(1-x).pch", "nord-modular-book/arpeggiator!.pch" };

struct Slots
{
    Slots()
    {
        buildModuleCatalogue();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        for (int slot = 0; slot < 4; ++slot)
        {
            auto read = readPatchFile (realpatches::file (largePatches[slot]));
            // One failed read keeps ok false for good, though the remaining slots are still
            // filled.
            ok = ok && read.wasOk();

            if (read.wasOk())
            {
                const juce::ScopedLock sl (editor.lock);
                editor.synth->replaceSlotPatch (slot, read.patch, 0);
            }
        }
    }

    // The destructor body runs before the members are destroyed, so the default is reset while
    // lookAndFeel still exists.
    ~Slots() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    std::unique_ptr<QORPatchComponent> open (int slot)
    {
        auto* s = editor.synth->getSlot (slot);
        // The view is built on raw pointers reached through editor, so callers declare it after
        // their Slots and it is destroyed first.
        return std::make_unique<QORPatchComponent> (&editor, s, s->patch.get());
    }

    bool ok = true;
    QORLookAndFeel lookAndFeel;
    // Must stay above editor, whose initialiser uses it: members are initialised in declaration
    // order.
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    QOREditor editor { { device } };
};

void BM_OpenLargestPatchInASlotView (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Slots slots;

    if (! slots.ok)
    {
        state.SkipWithError ("a real patch could not be read");
        return;
    }

    int components = 0;

    for (auto _ : state)
    {
        // The view is destroyed at the end of each pass, so the time includes tearing it down.
        auto view = slots.open (0);
        components = view->polyView->moduleComponents.size() + view->polyView->cableComponents.size()
                     + view->commonView->moduleComponents.size() + view->commonView->cableComponents.size();
        benchmark::DoNotOptimize (view.get());
    }

    state.counters["components"] = components;
}
BENCHMARK (BM_OpenLargestPatchInASlotView)->Unit (benchmark::kMillisecond);

void BM_RefreshFourSlotViewsWithNothingChanged (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Slots slots;

    if (! slots.ok)
    {
        state.SkipWithError ("a real patch could not be read");
        return;
    }

    std::vector<std::unique_ptr<QORPatchComponent>> views;

    for (int slot = 0; slot < 4; ++slot)
        views.push_back (slots.open (slot));

    for (auto& v : views) // the first refresh settles what building left to it
    {
        v->polyView->update();
        v->commonView->update();
    }

    // One iteration is eight updates: two areas in each of four views.
    for (auto _ : state)
        for (auto& v : views)
        {
            v->polyView->update();
            v->commonView->update();
        }

    state.counters["rebuilds"] = views[0]->polyView->moduleBuilds + views[0]->polyView->cableBuilds;
}
BENCHMARK (BM_RefreshFourSlotViewsWithNothingChanged)->Unit (benchmark::kMicrosecond);
} // namespace
