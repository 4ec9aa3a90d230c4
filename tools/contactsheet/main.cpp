/*  contactsheet OUTPUT.png

    Draws every palette picture, state picture and panel drawing that the
    program carries onto one labelled sheet, decoded and rendered by the
    framework's own PNG and SVG readers, the way the program shows them.
    Panel drawings stand on a face of their module's size, with the face's
    controls outlined faintly and its jacks marked, so that the art can be
    judged against what will be drawn over it.
*/
#include "catalogue/QORModuleCatalogue.h"
#include "model/QORModuleTable.h"
#include "view/resources/QOREmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Six panel cells of 272 between two margins, 1664 in all. A cell is a 256 wide face and a gap of
// 16.
constexpr int sheetWidth = 2 * 16 + 6 * 272;
constexpr int margin = 16;
constexpr int labelHeight = 14;
const juce::Colour sheetColour (0xfff4f4f0);
const juce::Colour faceColour (0xffc8ccd0);

// Returns an invalid image when the name has no resource, so callers test isValid() before
// drawing. The stream reads the embedded bytes in place, without a copy.
juce::Image decodePng (const juce::String& name)
{
    int size = 0;
    auto* data = getEmbeddedResource (name.toRawUTF8(), size);

    if (data == nullptr)
        return {};

    juce::MemoryInputStream in (data, (size_t) size, false);
    return juce::PNGImageFormat().decodeImage (in);
}

// Returns null both for a name without a resource and for data that does not parse as XML.
std::unique_ptr<juce::Drawable> loadSvg (const juce::String& name)
{
    int size = 0;
    auto* data = getEmbeddedResource (name.toRawUTF8(), size);

    if (data == nullptr)
        return {};

    if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

/** Lays cells out in rows across the sheet, starting a new row when one is full. */
struct Flow
{
    int x = margin, y = 0, rowHeight = 0;

    // Returns the top left corner of the next cell; w and h must include the gaps, as none are
    // added here. With panel cells x runs 16, 288 and so on to 1376, where 1376 + 272 = 1648 just
    // meets the right margin and still fits; the seventh cell starts a new row below the tallest
    // cell of the last.
    juce::Point<int> place (int w, int h)
    {
        if (x + w > sheetWidth - margin)
        {
            x = margin;
            y += rowHeight;
            rowHeight = 0;
        }

        juce::Point<int> p (x, y);
        x += w;
        rowHeight = juce::jmax (rowHeight, h);
        return p;
    }

    // Includes the row still being filled; with nothing placed it is the starting y.
    int bottom() const { return y + rowHeight; }
};

// Moves y on by 30. The drawing functions add the same 30 themselves when they only measure, so
// the two numbers must change together.
void heading (juce::Graphics& g, int& y, const juce::String& text)
{
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (text, margin, y, sheetWidth - 2 * margin, 24, juce::Justification::centredLeft);
    y += 30;
}

void label (juce::Graphics& g, const juce::String& text, int x, int y, int w)
{
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (11.0f));
    g.drawText (text, x, y, w, labelHeight, juce::Justification::centredLeft, true);
}

void drawScaled (juce::Graphics& g, const juce::Image& image, int x, int y, int scale)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // nearest neighbour: every pixel shows
    g.drawImage (image, x, y, image.getWidth() * scale, image.getHeight() * scale,
                 0, 0, image.getWidth(), image.getHeight());
}

juce::Colour signalColour (int kind)
{
    switch (kind)
    {
        case QORSignalKind::audio: return juce::Colour (0xffc82222);
        case QORSignalKind::control: return juce::Colour (0xff2448d2);
        case QORSignalKind::logic: return juce::Colour (0xffe2be00);
        default: return juce::Colour (0xff8c8c8c);
    }
}

// With a null g this places the same cells but draws nothing, and returns the y where the next
// part starts. The state and panel functions work the same way, and the sheet's height rests on
// both passes giving equal results.
int drawPalette (juce::Graphics* g, int y)
{
    if (g != nullptr)
        heading (*g, y, "Palette pictures (moduleid<id>_png, 16 x 15, shown x3)");
    else
        y += 30;

    Flow flow;
    flow.y = y;

    for (int id = 0; id <= 129; ++id)
    {
        // Placed before the test for g, so that measuring and drawing advance alike. A picture is
        // 48 x 45 at three times its size and its label starts at 46; 25 such cells fit in a row.
        auto p = flow.place (64, 48 + labelHeight + 6);

        if (g == nullptr)
            continue;

        auto image = decodePng ("moduleid" + juce::String (id) + "_png");

        // An id without a picture keeps its cell and label, so gaps in the set show up on the
        // sheet.
        if (image.isValid())
            drawScaled (*g, image, p.x, p.y, 3);

        auto shortName = moduleDefinitions.isDefined (id) ? moduleDefinitions[id].shortName : juce::String ("-");
        label (*g, juce::String (id) + " " + shortName, p.x, p.y + 46, 62);
    }

    return flow.bottom() + margin;
}

int drawStates (juce::Graphics* g, int y)
{
    if (g != nullptr)
        heading (*g, y, "State and spare pictures (<name>_png, shown x4 on white and on the face colour)");
    else
        y += 30;

    Flow flow;
    flow.y = y;
    int count = 0;
    auto* names = getEmbeddedResourceNames (count);
    juce::StringArray shown;

    for (int i = 0; i < count; ++i)
    {
        juce::String name (names[i]);

        // Palette pictures have their own part above, so they are left out here along with
        // resources that are not PNGs.
        if (name.endsWith ("_png") && ! name.startsWith ("moduleid"))
            shown.add (name);
    }

    for (auto& name : shown)
    {
        auto image = decodePng (name);
        auto p = flow.place (200, 4 * 11 + labelHeight + 8);

        // The cell is already taken at this point, so a picture that fails to decode leaves an
        // empty space in both passes.
        if (g == nullptr || ! image.isValid())
            continue;

        // The three copies stand side by side, 6 apart. For a picture 11 wide, w is 44 and they
        // start at 0, 50 and 100 from the cell's left edge.
        const int w = image.getWidth() * 4, h = image.getHeight() * 4;
        g->setColour (juce::Colours::white);
        g->fillRect (p.x, p.y, w, h);
        drawScaled (*g, image, p.x, p.y, 4);
        g->setColour (faceColour);
        g->fillRect (p.x + w + 6, p.y, w, h);
        drawScaled (*g, image, p.x + w + 6, p.y, 4);
        g->drawImageAt (image, p.x + 2 * w + 12, p.y); // and at its real size
        label (*g, name + " " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()),
               p.x, p.y + 46, 196);
    }

    return flow.bottom() + margin;
}

int drawPanels (juce::Graphics* g, int y)
{
    if (g != nullptr)
        heading (*g, y, "Panel drawings (module<id>_svg) on a face of the module's size; controls outlined, jacks marked");
    else
        y += 30;

    Flow flow;
    flow.y = y;

    for (int id = 0; id < QORModuleDefinitionTable::numTypes; ++id)
    {
        auto drawable = loadSvg ("module" + juce::String (id) + "_svg");

        // Skipped before a cell is placed, unlike in the palette, so ids without a drawing take no
        // room. Measuring therefore has to load the drawings too.
        if (drawable == nullptr)
            continue;

        const auto& d = moduleDefinitions[id];
        // Module heights count in units of 15 pixels, so a height of 4 gives a face of 60.
        const int faceHeight = 15 * d.height;
        auto p = flow.place (272, faceHeight + labelHeight + 10);

        if (g == nullptr)
            continue;

        // Undoes the origin shift below at the end of each turn; without it the shifts would add
        // up from one panel to the next.
        juce::Graphics::ScopedSaveState state (*g);
        label (*g, "module" + juce::String (id) + "_svg  " + d.shortName, p.x, p.y, 256);
        // From here on coordinates are relative to the face, so the positions of elements and
        // connectors can be used as they stand.
        g->setOrigin (p.x, p.y + labelHeight + 2);
        g->setColour (faceColour);
        g->fillRect (0, 0, 256, faceHeight);

        // Centred and unscaled, as the module component draws it.
        drawable->drawAt (*g, 3.0f, 3.0f, 1.0f);

        // Mostly transparent, so that the art stays visible under the control outlines.
        g->setColour (juce::Colour (0x302060ff));

        for (int e = 0; e < d.elementCount; ++e)
        {
            const auto& el = d.elements[(size_t) e];
            g->drawRect (el.x, el.y, el.width, el.height, 1);
        }

        for (int c = 0; c < d.getConnectorCount(); ++c)
        {
            const auto& con = d.connectors[(size_t) c];
            g->setColour (signalColour (con.signalKind).withAlpha (0.7f));
            g->fillEllipse ((float) con.x + 2.0f, (float) con.y + 2.0f, 9.0f, 9.0f);
        }

        g->setColour (juce::Colours::black.withAlpha (0.5f));
        g->drawRect (0, 0, 256, faceHeight, 1);
    }

    return flow.bottom() + margin;
}

// Runs the three parts from top to bottom, each starting at the y the one before returned. The
// final y is the height the sheet needs.
int drawAll (juce::Graphics* g)
{
    int y = margin;
    y = drawPalette (g, y);
    y = drawStates (g, y);
    return drawPanels (g, y);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: contactsheet OUTPUT.png\n";
        return 2;
    }

    // Must outlive the drawing and image work below, which uses the framework's fonts and
    // graphics.
    juce::ScopedJuceInitialiser_GUI juce;
    buildModuleCatalogue();

    // First pass, measuring only: the image needs its height before there is anything to draw on.
    const int height = drawAll (nullptr);
    juce::Image sheet (juce::Image::RGB, sheetWidth, height, true);
    {
        // The graphics context ends with this block, so drawing is finished before the sheet is
        // encoded.
        juce::Graphics g (sheet);
        g.fillAll (sheetColour);
        drawAll (&g);
    }

    // A relative argument is taken from the working directory; an absolute path is used as given.
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));
    out.getParentDirectory().createDirectory();
    // The output stream appends to an existing file, so an old sheet has to go first or the new
    // PNG would land behind its bytes.
    out.deleteFile();
    juce::FileOutputStream stream (out);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (sheet, stream))
    {
        std::cerr << "contactsheet: cannot write " << out.getFullPathName() << "\n";
        // Exit codes differ: 1 when the sheet cannot be written, 2 for a wrong number of
        // arguments.
        return 1;
    }

    std::cout << out.getFullPathName() << " (" << sheetWidth << " x " << height << ")\n";
    return 0;
}
