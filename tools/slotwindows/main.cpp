/*  slotwindows OUTPUT-DIR FILE.pch...

    Opens each patch file in slot A of an editor core whose link never starts,
    shows it in a slot window on the display and draws:
    OUTPUT-DIR/<name>-window-poly.png and -window-common.png, the whole window
    with its poly (then common) area scrolled to where the file puts modules;
    OUTPUT-DIR/<name>-poly.png and -common.png, each canvas as far as its
    modules reach, and -every-colour.png the same with the cable colours the
    file hides shown; and OUTPUT-DIR/<name>.txt, what the file holds (modules with
    their grid places, cables with their ends and colours, the separator) to
    check the pictures against.
*/
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORVirtualMidiDevice.h"
#include "model/QORPatchFile.h"
#include "view/QORLookAndFeel.h"
#include "view/QORSlotComponent.h"

#include <dlfcn.h>
#include <iostream>

namespace
{
const char* colourNames[] = { "audio", "control", "logic", "slave", "user1", "user2", "white" };

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return false;

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Where the modules of a section lie on its canvas (empty when it has none). */
juce::Rectangle<int> modulesArea (const QORSection& section)
{
    juce::Rectangle<int> area;

    for (auto* m : section.modules)
        area = area.isEmpty() ? QORModuleComponent::getModuleBounds (*m) : area.getUnion (QORModuleComponent::getModuleBounds (*m));

    return area;
}

int ignoreXError (void*, void*) { return 0; }

/*  A bare virtual display has no window manager, so some of the window
    properties the framework sets name atoms nobody made; the default handler
    would end the program over them.
*/
void keepXErrorsHarmless()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (ignoreXError);
}

juce::String describe (const QORPatch& patch)
{
    juce::StringArray lines;
    lines.add ("separator " + juce::String (patch.separatorPosition));
    juce::StringArray shown;

    for (int k = 0; k < 7; ++k)
        if (patch.cableVisible[(size_t) k])
            shown.add (colourNames[k]);

    lines.add ("colours shown: " + shown.joinIntoString (" "));

    for (auto* section : { &patch.polySection, &patch.commonSection })
    {
        lines.add (section->location == 1 ? "poly" : "common");

        for (auto* m : section->modules)
            lines.add ("  module " + juce::String (m->index) + " \"" + m->name + "\" type " + juce::String (m->type) + " column "
                       + juce::String (m->column) + " row " + juce::String (m->row));

        for (auto* c : section->connections.getCables())
            lines.add ("  cable " + juce::String (c->from->moduleIndex) + "." + juce::String (c->from->index)
                       + (c->from->isOutput() ? "out" : "in") + " -> " + juce::String (c->to->moduleIndex) + "."
                       + juce::String (c->to->index) + (c->to->isOutput() ? "out" : "in") + " "
                       + (juce::isPositiveAndBelow (c->colour, 7) ? colourNames[c->colour] : "?"));
    }

    return lines.joinIntoString ("\n") + "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: slotwindows OUTPUT-DIR FILE.pch...\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    keepXErrorsHarmless();
    buildModuleCatalogue();
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const juce::File outDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! outDir.createDirectory())
    {
        std::cerr << "slotwindows: cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    auto device = std::make_shared<QORVirtualMidiDevice>();
    int drawn = 0;

    {
        QOREditor editor ({ device });

        for (int i = 2; i < argc; ++i)
        {
            const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
            auto read = readPatchFile (file);

            if (! read.wasOk())
            {
                std::cerr << "slotwindows: " << read.error << "\n";
                continue;
            }

            const auto name = file.getFileNameWithoutExtension();
            QORSlot* slot = nullptr;
            {
                const juce::ScopedLock sl (editor.lock);
                editor.synth->replaceSlotPatch (0, read.patch, 0);
                slot = editor.synth->getSlot (0);
                outDir.getChildFile (name + ".txt").replaceWithText (describe (*read.patch));
            }

            QORSlotComponent window (&editor, slot);
            window.setTopLeftPosition (0, 0);
            window.setSize (1600, 1200);
            window.setVisible (true);
            keepXErrorsHarmless();
            window.update();

            auto& view = *window.patchComponent;

            for (auto* canvas : { view.polyView.get(), view.commonView.get() })
            {
                const auto where = canvas->getShownSection()->location == 1 ? juce::String ("poly") : juce::String ("common");
                const auto area = modulesArea (*canvas->getShownSection());
                auto* viewport = canvas == view.polyView.get() ? view.polyViewport.get() : view.commonViewport.get();
                viewport->setViewPosition (juce::jmax (0, area.getX() - 8), juce::jmax (0, area.getY() - 8));

                writePng (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                          outDir.getChildFile (name + "-window-" + where + ".png"));

                const auto shown = area.isEmpty() ? juce::Rectangle<int> (0, 0, 512, 120)
                                                  : juce::Rectangle<int> (0, 0, area.getRight() + 8, area.getBottom() + 40);
                writePng (canvas->createComponentSnapshot (shown, true, 1.0f), outDir.getChildFile (name + "-" + where + ".png"));
                ++drawn;
            }

            // Again with the colours the file hides shown, so that every cable can be checked.
            {
                const juce::ScopedLock sl (editor.lock);
                read.patch->cableVisible.fill (true);
            }

            window.update();

            for (auto* canvas : { view.polyView.get(), view.commonView.get() })
            {
                const auto where = canvas->getShownSection()->location == 1 ? juce::String ("poly") : juce::String ("common");
                const auto area = modulesArea (*canvas->getShownSection());

                if (! area.isEmpty())
                    writePng (canvas->createComponentSnapshot ({ 0, 0, area.getRight() + 8, area.getBottom() + 40 }, true, 1.0f),
                              outDir.getChildFile (name + "-" + where + "-every-colour.png"));
            }
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    std::cout << drawn << " areas drawn into " << outDir.getFullPathName() << "\n";
    return 0;
}
