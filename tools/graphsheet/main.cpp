/*  graphsheet OUTPUT-DIRECTORY

    Renders every graph sub-kind of the module faces twice, at a new module's
    values ("a") and at a second set chosen to show what the values do ("b"),
    each at the size its module type's element gives it, to
    graph-<sub-kind in hex>-<a|b>.png. Sub-kinds that no type uses are drawn on
    the element of a type that has a graph of the same size.
*/
#include "catalogue/QORModuleCatalogue.h"
#include "view/QORCustomView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

namespace
{
using Sub = QORPanelElementSubKind;

// One row yields two pictures: -a with the module's initial values, -b with the values given here.
struct Sheet
{
    int subKind;
    int type;                 // whose element gives size and parameters
    // Matched by position to the view's parameter numbers, not to the module's. A shorter list
    // leaves the remaining parameters at their initial values, and an empty one changes none.
    std::vector<int> valuesB; // p0, p1, ... for picture b
    // Applied only to modules with at least two custom values; a row that gives none gets 3 and
    // 52.
    std::array<int, 2> customB { { 3, 52 } };
};

// clang-format off
const Sheet sheets[] = {
    { Sub::adsr,              20,  { 40, 60, 50, 70, 1 } },
    { Sub::ahd,               46,  { 127, 127, 127 } },
    { Sub::ad,                84,  { 90, 40 } },
    { Sub::multiEnvelope,     52,  { 100, 40, 90, 20, 30, 30, 30, 30, 30, 2, 0 } },
    { Sub::filterE,           51,  { 0, 80, 100, 1 } },
    { Sub::overdrive,         62,  { 127 } },
    { Sub::clip,              61,  { 80 } },
    { Sub::waveWrap,          74,  { 64 } },
    { 0x20009,                20,  {} },
    { 0x2000a,                20,  {} },
    { Sub::vocoder,           108, { 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 } },
    { Sub::lfoA,              24,  { 2, 96 } },
    { Sub::lfoB,              25,  { 32 } },
    { Sub::phaser,            102, { 5, 100, 127 } },
    { Sub::noteVelocityScale, 115, { 36, 40, 12 } },
    { Sub::eqMid,             103, { 64, 110, 40 } },
    { Sub::eqShelving,        104, { 40, 20, 1 } },
    { Sub::filterF,           92,  { 2, 90, 127 } },
    { Sub::noteSequencerB,    90,  { 40, 43, 46, 49, 52, 55, 58, 61, 64, 67, 70, 73, 76, 79, 82, 85 }, { { 2, 30 } } },
};
// clang-format on

const QORPanelElement* findGraph (const QORModule& m)
{
    // The loop runs to the end, so the last custom view wins when a type has several; null means
    // it has none.
    const QORPanelElement* found = nullptr;

    for (int i = 0; i < m.definition.elementCount; ++i)
        if (m.definition.elements[(size_t) i].kind == QORPanelElementKind::customView)
            found = &m.definition.elements[(size_t) i];

    return found;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Without this the stream would append to the picture of an earlier run.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image render (QORCustomView& view)
{
    // One pixel per unit, cleared to transparent, so whatever the view leaves unpainted stays
    // transparent.
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: graphsheet OUTPUT-DIRECTORY\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Comes before the first module is built, since findGraph relies on the module's definition.
    buildModuleCatalogue();

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "graphsheet: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int written = 0;

    for (auto& sheet : sheets)
    {
        for (bool second : { false, true })
        {
            // A new module for every picture keeps the values of one -b picture out of the next
            // -a.
            QORModule module (1, sheet.type, 0, 0, 1);
            const auto* graph = findGraph (module);

            // A row whose type has no custom view ends the run with status 1; pictures already
            // written stay.
            if (graph == nullptr)
            {
                std::cerr << "graphsheet: type " << sheet.type << " has no graph\n";
                return 1;
            }

            // A copy, because the sub-kind is replaced: type 20 serves three rows, and each needs
            // the catalogue's element unchanged.
            auto element = *graph;
            element.subKind = sheet.subKind;

            // Custom values are set before the view is built on the module; the parameters have to
            // wait, as their numbers come from the view.
            if (second && module.customValueCount >= 2)
                module.customValues = sheet.customB;

            QORCustomView view (nullptr, nullptr, nullptr, &module, element);
            // Only width and height shape the picture, since render paints the view in its own
            // coordinates.
            view.setBounds (element.x, element.y, element.width, element.height);

            if (second)
            {
                // Stops at the shorter of the two lists and passes over numbers the module has no
                // parameter for. The overdrive row has one value, so only the view's first
                // parameter becomes 127.
                for (size_t i = 0; i < sheet.valuesB.size() && (int) i < view.parameterNumbers.count; ++i)
                    if (auto* p = QORModuleFaceBinding::findParameter (module, view.parameterNumbers[(int) i]))
                        p->value = sheet.valuesB[i];

                // The parameters changed after the view was built, so it is told to take in the
                // new values before it is painted.
                view.update();
            }

            // Sub-kind 0x20009 gives graph-20009-a.png and graph-20009-b.png.
            const auto name = "graph-" + juce::String::toHexString (sheet.subKind) + (second ? "-b" : "-a") + ".png";

            if (! writePng (render (view), folder.getChildFile (name)))
            {
                std::cerr << "graphsheet: cannot write " << name << "\n";
                return 1;
            }

            ++written;
        }
    }

    // Reached only when every picture was written, so the count is twice the number of rows: 38
    // for the 19 above.
    std::cout << written << " pictures written to " << folder.getFullPathName() << "\n";
    return 0;
}
