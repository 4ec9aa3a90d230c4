#include "catalogue/QORModuleCatalogue.h"
#include "editor/QOREditor.h"
#include "model/QORModuleTable.h"
#include "model/QORSection.h"
#include "view/QORLookAndFeel.h"
#include "view/QORParameterComponent.h"

#include <benchmark/benchmark.h>

/*  The parameter controls off screen: drawing one knob (morph-assigned, the
    most work of a control), a drag step that changes nothing (the check under
    the editor's lock that every gesture makes) and building the assignment
    menu with every controller held by another parameter (the most names to
    look up). No link: the editor's model only.
*/
namespace
{
struct Controls
{
    Controls()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        editor.setLog ([] (const juce::String&) {});

        const juce::ScopedLock sl (editor.lock);
        auto& patch = *editor.synth->getSlot (0)->patch;

        // OSC A has a knob on parameter 0; forty of them hold the controllers.
        for (int i = 0; i < 40; ++i)
            patch.addModule (1, 7, i / 20, (i % 20) * 6, i + 1);

        for (int c = 0, i = 0; c <= 120; ++c)
            if (c != 32 && c != 64 && c != 5)
                patch.assignMidiController (1, 2 + (i++ % 39), 0, c);

        auto* m = patch.findModule (1, 1);
        patch.morphMap.addAssignment (1, 1, 0, 2, 40, m->parameters[0]);

        QORPanelElement e;
        e.kind = QORPanelElementKind::knob;
        e.width = e.height = 29;
        e.parameter = 0;
        control = std::make_unique<QORParameterComponent> (&editor, editor.synth->getSlot (0), &patch.polySection, m, m->parameters[0], e);
    }

    ~Controls()
    {
        control.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    QORLookAndFeel lookAndFeel;
    QOREditor editor { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
    std::unique_ptr<QORParameterComponent> control;
};

Controls* current = nullptr;

Controls& controls() { return *current; }

void paintMorphedKnob (benchmark::State& state)
{
    auto& c = controls();
    juce::Image image (juce::Image::ARGB, 29, 29, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.control->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (14, 14));
    }
}

void dragWithoutChange (benchmark::State& state)
{
    auto& c = controls();
    c.control->press ({ 5.0f, 0.0f }, {});
    c.control->drag ({ 5.0f, -1000.0f }, {}); // to the top

    for (auto _ : state)
        c.control->drag ({ 5.0f, -1000.0f }, {});

    c.control->release();
}

void buildAssignmentMenu (benchmark::State& state)
{
    auto& c = controls();

    for (auto _ : state)
    {
        auto menu = c.control->buildAssignmentMenu();
        benchmark::DoNotOptimize (menu.getNumItems());
    }
}
} // namespace

BENCHMARK (paintMorphedKnob);
BENCHMARK (dragWithoutChange);
BENCHMARK (buildAssignmentMenu);

// The framework is set up before the controls and shut down after them.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    buildModuleCatalogue();
    benchmark::Initialize (&argc, argv);

    {
        Controls c;
        current = &c;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }

    benchmark::Shutdown();
    return 0;
}
