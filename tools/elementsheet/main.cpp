/*  elementsheet OUTPUT_DIRECTORY

    Draws the small faces of module panels, each on a patch of panel grey at
    four times their size, into PNG files for review: both kinds of meter, the
    LED in each of its states, the jack of every direction and signal kind,
    every extra button of the module types (with the values a click writes),
    and value read-outs of modules and of the morph area. Elements that show a
    value are drawn at two sets of values, named -a and -b.
*/
#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatch.h"
#include "view/QORExtraButtonComponent.h"
#include "view/QORInOutComponent.h"
#include "view/QORLedComponent.h"
#include "view/QORLookAndFeel.h"
#include "view/QORMeterComponent.h"
#include "view/QORValueLabelComponent.h"

#include <iostream>

namespace
{
// Component units are multiplied by this only in save; sizes and margins elsewhere are in unscaled
// units.
constexpr float scale = 4.0f;
constexpr int margin = 3;
constexpr int noteHeight = 12;
const juce::Colour panelGrey (0xffcbcbcb);

// Set once in main before the first drawing, because save builds its file paths from it.
juce::File outputDirectory;
// Both are counted in save; main prints the first and turns the second into the exit status.
int written = 0, failed = 0;

/** Draws a component on panel grey, scaled, with an optional line of text under it. */
void save (juce::Component& c, const juce::String& name, const juce::String& note = {})
{
    // An LED of 7 x 7 with a note gives w = 7 + 6 = 13 and h = 7 + 6 + 12 = 25, so its picture is
    // 25 * 4 = 100 pixels high.
    const int w = c.getWidth() + 2 * margin, h = c.getHeight() + 2 * margin + (note.isEmpty() ? 0 : noteHeight);
    // A note wider than the component widens the picture, so it is measured at the same font
    // height of 9 that draws it below.
    const int width = juce::jmax (w, note.isEmpty() ? 0 : (int) juce::Font (9.0f).getStringWidthFloat (note) + 2 * margin);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) h * scale), true);

    {
        // The block ends the graphics context before the image is encoded.
        juce::Graphics g (image);
        g.fillAll (panelGrey);
        g.addTransform (juce::AffineTransform::scale (scale));

        if (note.isNotEmpty())
        {
            g.setColour (juce::Colour (0xff222222));
            g.setFont (9.0f);
            // The note goes in before the origin and clip change; after them it would be shifted
            // and cut off at the component's bounds.
            g.drawText (note, margin, h - noteHeight, width - 2 * margin, noteHeight, juce::Justification::centredLeft);
        }

        // A component's fillAll covers the whole clip region, so the clip is its own bounds.
        g.setOrigin (margin, margin);
        // Local bounds start at 0, 0, so the origin has to be moved first for the clip to fall on
        // the component.
        g.reduceClipRegion (c.getLocalBounds());
        c.paintEntireComponent (g, true);
    }

    auto file = outputDirectory.getChildFile (name + ".png");
    // A FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream))
        ++written;
    else
    {
        std::cerr << "elementsheet: cannot write " << file.getFullPathName() << "\n";
        ++failed;
    }
}

// Gives a copy of the first element of the type that matches, or a default-built element when
// there is none. A negative subKind matches every sub-kind.
QORPanelElement elementOf (int type, int kind, int subKind = -1)
{
    const auto& d = moduleDefinitions[type];

    for (int i = 0; i < d.elementCount; ++i)
        if (d.elements[(size_t) i].kind == kind && (subKind < 0 || d.elements[(size_t) i].subKind == subKind))
            return d.elements[(size_t) i];

    return {};
}

//==============================================================================
void drawMeters()
{
    struct Case
    {
        const char* name;
        int type; // the module whose meter element gives the size
        // Index 0 holds the value for picture -a, index 1 the one for -b: the compressor row draws
        // 3, 0 and then 16, 0.
        int value1[2], value2[2];
    };

    const Case cases[] = {
        { "meter-step-noteseqa", 15, { 0, 11 }, { 0, 0 } },
        { "meter-step-compressor", 21, { 3, 16 }, { 0, 0 } },
        { "meter-level-audioin", 2, { 20, 56 }, { 63, 7 } },
        { "meter-level-polyareain", 127, { 0, -1 }, { 40, 8 } },
    };

    for (auto& c : cases)
    {
        const auto e = elementOf (c.type, QORPanelElementKind::meter);

        for (int set = 0; set < 2; ++set)
        {
            // The element supplies the meter kind and size, while the values are written straight
            // into the component, so no module or patch is needed.
            QORMeterComponent meter (e.meterKind);
            meter.setSize (e.width, e.height);
            meter.value1 = c.value1[set];
            meter.value2 = c.value2[set];
            save (meter, juce::String (c.name) + (set == 0 ? "-a" : "-b"),
                  "values " + juce::String (meter.value1) + ", " + juce::String (meter.value2));
        }
    }
}

void drawLeds()
{
    for (int value : { 0, 1, 2, 3, 9 })
    {
        QORLedComponent led;
        // The size is fixed here, not taken from a catalogue element as it is for the meters.
        led.setSize (7, 7);
        led.value = value;
        save (led, "led-" + juce::String (value), juce::String (value));
    }
}

void drawJacks()
{
    const std::pair<int, const char*> kinds[] = { { 0, "audio" }, { 1, "control" }, { 2, "logic" }, { 3, "slave" }, { 7, "unknown" } };

    for (auto [kind, name] : kinds)
        for (int direction : { QORConnectorDirection::input, QORConnectorDirection::output })
        {
            // Declared before the jack that points to it, so it is destroyed after the jack.
            QORConnector connector;
            connector.direction = direction;
            connector.signalKind = kind;
            QORInOutComponent jack (&connector);
            // The name takes direction 0 as input, so it depends on QORConnectorDirection::input
            // being 0.
            save (jack, juce::String ("jack-") + (direction == 0 ? "in-" : "out-") + name);
        }
}

// Adds at most one module for each type, and only when the type has an extra button; the type's
// further buttons share it.
void drawExtraButtons (QORPatch& patch)
{
    // Advances per button, not per module: if the first module has two buttons it gets 1 and the
    // next module gets 3. The numbers have gaps but do not repeat.
    int index = 1;

    for (int type = 0; type < QORModuleDefinitionTable::numTypes; ++type)
    {
        const auto& d = moduleDefinitions[type];
        QORModule* module = nullptr;

        for (int i = 0; i < d.elementCount; ++i)
        {
            const auto& e = d.elements[(size_t) i];

            if (e.kind != QORPanelElementKind::extraButton)
                continue;

            if (module == nullptr)
                module = patch.addModule (1, type, 0, index, index);

            // Without a module none of this type's buttons can be drawn, so the loop goes on to
            // the next type.
            if (module == nullptr)
                break;

            ++index;
            QORExtraButtonComponent button (nullptr, nullptr, &patch.polySection, module, e);
            // A new source for each button, so that state left by one button does not carry over
            // to the next.
            QORExtraButtonActions::RandomSource random (1);
            juce::StringArray values;

            // Starts as all null pointers; entries from the button's parameter count on stay null.
            std::array<QORParameter*, QORExtraButtonComponent::maxParameters> parameters {};

            for (int p = 0; p < button.parameterNumbers.count; ++p)
                parameters[(size_t) p] = button.findParameter (p);

            // The values only go into the note; nothing here writes them back to the module.
            for (auto& v : QORExtraButtonActions::computeValues (button.action, parameters, button.parameterNumbers.count, random))
                values.add (juce::String (v.value));

            save (button, "button-" + juce::String (type) + "-" + d.shortName + "-" + e.strings[0],
                  values.joinIntoString (" "));
        }
    }
}

void drawValueLabels (QORPatch& patch)
{
    struct Case
    {
        const char* name;
        int type;
        // Per picture: value goes to the element's own parameter, linked to its first extra
        // parameter and mode to the module's first custom value.
        int value[2], linked[2], mode[2];
    };

    // Rows differ in what they vary. The LFO row goes from 64 with linked 0 to 127 with linked 2,
    // while the last row keeps the value at 76 and changes only the mode, from 5 to -1.
    const Case cases[] = {
        { "value-osca-frequency-note", 7, { 69, 60 }, { 0, 0 }, { 0, 1 } },
        { "value-oscslvb-ratio-semitones", 10, { 76, 71 }, { 0, 0 }, { 0, 1 } },
        { "value-oscslvb-ratio-frequency", 10, { 40, 127 }, { 0, 0 }, { 0, 2 } },
        { "value-lfoa-rate-by-range", 24, { 64, 127 }, { 0, 2 }, { 0, 0 } },
        { "value-filtere-cutoff-note", 51, { 65, 127 }, { 0, 0 }, { 0, 1 } },
        { "value-constant-level-by-mode", 43, { 0, 127 }, { 0, 1 }, { 0, 0 } },
        { "value-oscslvb-mode-outside-formats", 10, { 76, 76 }, { 0, 0 }, { 5, -1 } },
    };

    // These modules join the same section of the patch that drawExtraButtons numbers from 1, so
    // the two ranges stay apart as long as the buttons use fewer than 60 numbers.
    int index = 60;

    for (auto& c : cases)
    {
        auto* module = patch.addModule (1, c.type, 1, index, index);

        if (module == nullptr)
            continue;

        ++index;
        const auto e = elementOf (c.type, QORPanelElementKind::valueDisplay);

        for (int set = 0; set < 2; ++set)
        {
            // The module is shared by both pictures, so set b overwrites set a. All values are in
            // place before the label is built on them.
            module->parameters[e.parameter]->value = c.value[set];

            // Not every element need have a linked parameter, and indexing extraParameters without
            // one would pick an arbitrary parameter.
            if (e.extraParameterCount > 0)
                module->parameters[e.extraParameters[0]]->value = c.linked[set];

            if (module->customValueCount > 0)
                module->customValues[0] = c.mode[set];

            QORValueLabelComponent label (nullptr, nullptr, &patch.polySection, module, e);
            save (label, juce::String (c.name) + (set == 0 ? "-a" : "-b"),
                  "value " + juce::String (c.value[set]) + ", linked " + juce::String (c.linked[set]) + ", mode "
                      + juce::String (c.mode[set]));
        }
    }

    // A morph knob's read-out in the morph panel: its value, then its knob.
    auto* morph = patch.morphSection.modules[0];
    // Built by hand instead of looked up in the catalogue; parameter 2 is the morph parameter
    // changed in the loop below.
    QORPanelElement e;
    e.kind = QORPanelElementKind::valueDisplay;
    e.width = 40;
    e.height = 16;
    e.parameter = 2;

    for (int set = 0; set < 2; ++set)
    {
        auto& knob = *morph->parameters[2];
        knob.value = set == 0 ? -37 : 90;
        knob.knobAssigned = set == 1;
        // Knob indices count from 0, so index 2 is the "knob 3" of the note; -1 goes with no
        // assigned knob.
        knob.knobIndex = set == 1 ? 2 : -1;
        QORValueLabelComponent label (nullptr, nullptr, &patch.morphSection, morph, e);
        save (label, juce::String ("value-morph-knob") + (set == 0 ? "-a" : "-b"),
              set == 0 ? "value -37" : "value 90, knob 3");
    }
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: elementsheet OUTPUT_DIRECTORY\n";
        return 2;
    }

    // Has to exist before any component, font or image is made, and to outlive them all.
    juce::ScopedJuceInitialiser_GUI juce;
    QORLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Must precede the drawing functions, which read moduleDefinitions for sizes, kinds and
    // buttons.
    buildModuleCatalogue();

    // A relative argument is resolved against the working directory; an absolute path is used as
    // it is.
    outputDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    // A directory that already exists counts as success.
    if (! outputDirectory.createDirectory())
    {
        std::cerr << "elementsheet: cannot make " << outputDirectory.getFullPathName() << "\n";
        return 1;
    }

    {
        // The block releases the patch before the look-and-feel is reset. Buttons and value labels
        // add their modules to this one patch.
        QORPatch::Ptr patch (new QORPatch());
        drawMeters();
        drawLeds();
        drawJacks();
        drawExtraButtons (*patch);
        drawValueLabels (*patch);
    }

    // JUCE keeps only a pointer to the default look-and-feel, so it is cleared before the local
    // object is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    std::cout << written << " pictures in " << outputDirectory.getFullPathName() << "\n";
    return failed == 0 ? 0 : 1;
}
