#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"
#include "helpers/XErrors.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"
#include "ui/MainComponent.h"
#include "view/QORLookAndFeel.h"

#include <benchmark/benchmark.h>

/*  One pass of the main window's refresh, as the display's frames run it while
    nothing changes: the instrument's panel, the patch panels and four slot
    windows holding the largest real patches. The instrument is taken as
    connected without a link, so that the pass alone is measured.
*/
namespace
{
const char* const largePatches[] = { "nord-modular-book/cellularautomata.pch", "nord-modular-book/LFOAdditive.pch",
                                     "nord-modular-book/x=gx(1-x).pch", "nord-modular-book/arpeggiator!.pch" };

void BM_MainWindowRefreshWithNothingChanged (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    xerrors::keepXErrorsHarmless();
    buildModuleCatalogue();
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    {
        QOREditor editor { { std::make_shared<QORVirtualMidiDevice>() } };

        for (int slot = 0; slot < 4; ++slot)
        {
            auto read = readPatchFile (realpatches::file (largePatches[slot]));

            if (! read.wasOk())
            {
                state.SkipWithError ("a real patch could not be read");
                juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
                return;
            }

            const juce::ScopedLock sl (editor.lock);
            editor.synth->replaceSlotPatch (slot, read.patch, 0);
        }

        editor.connected = true;
        editor.ready = true;

        MainComponent main (&editor);
        main.setBounds (0, 0, 1900, 1100);
        main.addToDesktop (0);
        main.setVisible (true);

        // The first passes build the instrument's panel and the slot windows.
        for (int i = 0; i < 3; ++i)
            main.refresh();

        main.tileSlotWindows();
        main.refresh();
        const auto rebuildsBefore = main.getNumRebuilds();

        for (auto _ : state)
            main.refresh();

        state.counters["rebuilds"] = main.getNumRebuilds() - rebuildsBefore;
        int windows = 0;

        for (int slot = 0; slot < 4; ++slot)
            if (auto* w = main.getSlotWindow (slot))
                windows += w->isShowing() ? 1 : 0;

        state.counters["windowsShown"] = windows;
        editor.connected = false;
        editor.ready = false;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (BM_MainWindowRefreshWithNothingChanged)->Unit (benchmark::kMicrosecond);
} // namespace
