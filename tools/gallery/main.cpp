/*  gallery OUTPUT-DIR

    Renders the face of every module type the catalogue defines, built as a
    module of a real patch is built (a module of the type added to a section of
    a patch in slot A of an editor core whose link never starts), once with its
    default values and once with values that move every control and graph:
    OUTPUT-DIR/<family>/<type>-a.png and <type>-b.png. Each family also gets
    OUTPUT-DIR/<family>.txt, one "file|caption" line per picture, for the
    contact sheets that scripts/gallery.sh lays out.

    Then some faces in their states (turned, morph-assigned, knob-assigned, a
    lit LED, moving meters) into OUTPUT-DIR/states/, listed in states.txt.
*/
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORVirtualMidiDevice.h"
#include "view/QORLookAndFeel.h"
#include "view/QORModuleComponent.h"

#include <functional>
#include <iostream>

namespace
{
constexpr float renderScale = 2.0f;

/** "In | Out" gives "inout": a family name as a file name. */
juce::String slugOf (const juce::String& familyName)
{
    return familyName.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}

/** A value other than the default that sits well inside the parameter's range,
    different from parameter to parameter so that neighbouring controls differ.
*/
int movedValue (const QORParameter& p)
{
    const auto range = p.maximum - p.minimum;

    if (range <= 0)
        return p.minimum;

    const int steps[] = { 3, 1, 2 }; // quarters of the range
    auto v = p.minimum + (range * steps[p.number % 3] + 2) / 4;

    if (v == p.defaultValue)
        v = p.defaultValue == p.maximum ? p.minimum : p.maximum;

    return v;
}

//==============================================================================
/** One module of one type in a patch of its own, shown in slot A. */
class Gallery
{
public:
    using Adjust = std::function<void (QORPatch&, QORModule&)>;
    using AdjustFace = std::function<void (QORModuleComponent&)>;

    Gallery()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    ~Gallery()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Renders a module of the type after the changes to the model and to the face. */
    juce::Image render (int type, const Adjust& adjustModel = {}, const AdjustFace& adjustFace = {})
    {
        const juce::ScopedLock sl (editor.lock);
        QORPatch::Ptr patch (new QORPatch());
        // Type 127 belongs to the common area only.
        const int location = type == 127 ? QORSectionLocation::common : QORSectionLocation::poly;
        auto* module = patch->addModule (location, type, 0, 0, 1);

        if (module == nullptr)
            return {};

        if (adjustModel)
            adjustModel (*patch, *module);

        editor.synth->replaceSlotPatch (0, patch, 0);
        auto* slot = editor.synth->getSlot (0);
        QORModuleComponent face (&editor, slot, patch->getSection (location), module, nullptr);

        if (adjustFace)
            adjustFace (face);

        return face.createComponentSnapshot (face.getLocalBounds(), true, renderScale);
    }

private:
    QORLookAndFeel lookAndFeel;
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    QOREditor editor { { device } };
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return false;

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Sets every parameter to its moved value, and the custom values (display
    modes, a sequencer's zoom and scroll) to their largest.
*/
void moveEverything (QORPatch& patch, QORModule& m)
{
    for (auto* p : m.parameters)
        p->value = movedValue (*p);

    if (m.customValueCount > 0)
    {
        std::array<int, 2> values {};

        for (int i = 0; i < juce::jmin (m.customValueCount, 2); ++i)
            values[(size_t) i] = m.definition.customValues[(size_t) i].maximum;

        patch.setCustomValues (m.location, m.index, m.customValueCount, values);
    }
}

/** The first catalogue type for which the test holds, or -1. */
int findType (const std::function<bool (const QORModuleDefinition&)>& test)
{
    for (auto t : getCatalogueTypeIds())
        if (test (moduleDefinitions[t]))
            return t;

    return -1;
}

bool hasElement (const QORModuleDefinition& d, int kind, int meterKind = 0)
{
    for (int i = 0; i < d.elementCount; ++i)
        if (d.elements[(size_t) i].kind == kind && (meterKind == 0 || d.elements[(size_t) i].meterKind == meterKind))
            return true;

    return false;
}

int typeCaption (int type, juce::String& caption)
{
    const auto& d = moduleDefinitions[type];
    caption = juce::String (type) + " " + d.longName;
    return type;
}

//==============================================================================
int renderFamilies (Gallery& gallery, const juce::File& outDir)
{
    int pictures = 0;

    for (auto& family : moduleFamilies)
    {
        const auto slug = slugOf (family.name);
        auto dir = outDir.getChildFile (slug);
        dir.createDirectory();
        juce::StringArray listing;

        for (int i = 0; i < family.count; ++i)
        {
            const auto type = family.typeIds[(size_t) i];

            if (type <= 0 || ! moduleDefinitions.isDefined (type))
                continue;

            juce::String caption;
            typeCaption (type, caption);

            const std::pair<const char*, Gallery::Adjust> versions[] = {
                { "a", {} },
                { "b", moveEverything },
            };

            for (auto& [suffix, adjust] : versions)
            {
                auto file = dir.getChildFile (juce::String (type) + "-" + suffix + ".png");

                if (! writePng (gallery.render (type, adjust), file))
                {
                    std::cerr << "gallery: type " << type << " could not be drawn\n";
                    continue;
                }

                listing.add (file.getFullPathName() + "|" + caption + (juce::String (suffix) == "a" ? " (default)" : " (moved)"));
                ++pictures;
            }
        }

        outDir.getChildFile (slug + ".txt").replaceWithText (listing.joinIntoString ("\n") + "\n");
    }

    return pictures;
}

//==============================================================================
/** A face in a state: what it shows and how to bring it there. */
struct State
{
    juce::String what;
    int type;
    Gallery::Adjust adjustModel;
    Gallery::AdjustFace adjustFace;
};

std::vector<State> makeStates()
{
    const auto oscillator = findType ([] (auto& d)
                                      { return d.shortName.containsIgnoreCase ("osc") && hasElement (d, QORPanelElementKind::knob)
                                               && hasElement (d, QORPanelElementKind::selector); });
    const auto withToggle = findType ([] (auto& d)
                                      { return hasElement (d, QORPanelElementKind::toggle); });
    const auto withLed = findType ([] (auto& d)
                                   { return d.hasLeds && hasElement (d, QORPanelElementKind::led); });
    const auto withLevelMeter = findType ([] (auto& d)
                                          { return d.hasMeters && hasElement (d, QORPanelElementKind::meter, QORMeterKind::stereoLevel); });
    const auto withStepMeter = findType ([] (auto& d)
                                         { return d.hasMeters && hasElement (d, QORPanelElementKind::meter, QORMeterKind::stepIndicator); });
    const auto withSlider = findType ([] (auto& d)
                                      { return hasElement (d, QORPanelElementKind::verticalSlider); });
    const auto withGraph = findType ([] (auto& d)
                                     { return hasElement (d, QORPanelElementKind::customView) && d.parameterCount > 3; });

    auto morphAll = [] (int range)
    {
        return [range] (QORPatch& patch, QORModule& m)
        {
            for (auto* p : m.parameters)
                if (p->number < 4 && p->maximum > p->minimum)
                    patch.addMorphAssignment (m.location, m.index, p->number, p->number % 4, p->number % 2 == 0 ? range : -range);
        };
    };

    auto knobsOnAll = [] (QORPatch& patch, QORModule& m)
    {
        for (auto* p : m.parameters)
            if (p->number < 6)
                patch.assignKnob (-1, m.location, m.index, p->number, p->number);
    };

    auto ledsOn = [] (int value)
    {
        return [value] (QORModuleComponent& face)
        {
            for (auto* led : face.leds)
                led->value = value;
        };
    };

    auto metersAt = [] (int v1, int v2)
    {
        return [v1, v2] (QORModuleComponent& face)
        {
            for (auto* meter : face.meters)
            {
                meter->value1 = v1;
                meter->value2 = v2;
            }
        };
    };

    return {
        { "turned", oscillator, moveEverything, {} },
        { "morph-assigned, ranges up and down", oscillator, morphAll (40), {} },
        { "morph-assigned, turned", withSlider, [morphAll] (QORPatch& p, QORModule& m)
          { moveEverything (p, m); morphAll (-30) (p, m); },
          {} },
        { "knob-assigned", oscillator, knobsOnAll, {} },
        { "toggles on", withToggle, [] (QORPatch&, QORModule& m)
          { for (auto* p : m.parameters) p->value = p->maximum; },
          {} },
        { "LED on", withLed, {}, ledsOn (1) },
        { "LED off", withLed, {}, ledsOn (0) },
        { "level meters moving", withLevelMeter, {}, metersAt (90, 40) },
        { "step meter moving", withStepMeter, {}, metersAt (5, 0) },
        { "graph turned", withGraph, moveEverything, {} },
    };
}

int renderStates (Gallery& gallery, const juce::File& outDir)
{
    auto dir = outDir.getChildFile ("states");
    dir.createDirectory();
    juce::StringArray listing;
    int n = 0;

    for (auto& state : makeStates())
    {
        if (state.type < 0)
        {
            std::cerr << "gallery: no type for the state \"" << state.what << "\"\n";
            continue;
        }

        auto file = dir.getChildFile (juce::String (++n).paddedLeft ('0', 2) + ".png");

        if (writePng (gallery.render (state.type, state.adjustModel, state.adjustFace), file))
        {
            juce::String caption;
            typeCaption (state.type, caption);
            listing.add (file.getFullPathName() + "|" + caption + ": " + state.what);
        }
    }

    outDir.getChildFile ("states.txt").replaceWithText (listing.joinIntoString ("\n") + "\n");
    return listing.size();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: gallery OUTPUT-DIR\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    buildModuleCatalogue();

    const juce::File outDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! outDir.createDirectory())
    {
        std::cerr << "gallery: cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    Gallery gallery;
    const auto faces = renderFamilies (gallery, outDir);
    const auto states = renderStates (gallery, outDir);
    std::cout << faces << " faces and " << states << " states drawn into " << outDir.getFullPathName() << "\n";
    return 0;
}
