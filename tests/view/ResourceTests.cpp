/*
 * Checks the embedded resources by name: palette buttons, state pictures, panel drawings and the
 * text of an empty patch. lookUp() fetches the bytes, expectPng() and decode() examine pictures,
 * and the lists of ids and sizes here say what must exist. The module table decides which ids
 * count as defined and how high a drawing must be, so the suite builds the catalogue before its
 * first test. One test then compares the full list of names with everything the others expect.
 */
#include "view/resources/QOREmbeddedResources.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORModuleTable.h"
#include "model/QORPatchFile.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Blob
{
    const char* data = nullptr;
    // Starts at -1, so that a look-up that leaves the size alone can be told from one that sets it
    // to 0.
    int size = -1;
};

Blob lookUp (const std::string& name)
{
    Blob b;
    b.data = getEmbeddedResource (name.c_str(), b.size);
    return b;
}

std::vector<int> panelTypeIds()
{
    std::vector<int> ids;
    // Both ends belong to the range: 7 to 39 adds 33 ids. All the ranges and single ids together
    // come to 94.
    auto addRange = [&] (int first, int last)
    { for (int i = first; i <= last; ++i) ids.push_back (i); };

    addRange (7, 39);
    addRange (44, 54);
    ids.insert (ids.end(), { 57, 58, 61, 62, 64, 66 });
    addRange (68, 88);
    addRange (90, 92);
    addRange (94, 99);
    addRange (102, 108);
    addRange (110, 114);
    ids.insert (ids.end(), { 117, 118 });
    return ids;
}

struct StatePicture
{
    const char* name;
    int width, height;
};

const StatePicture statePictures[] = {
    { "wf_sine_png", 11, 9 },
    { "wf_tri_png", 11, 9 },
    { "wf_saw_png", 11, 9 },
    { "wf_square_png", 11, 9 },
    { "wf_saw_inv_png", 11, 9 },
    { "diode_half_png", 11, 9 },
    { "diode_full_png", 11, 9 },
    { "env_log_png", 11, 9 },
    { "env_lin_png", 11, 9 },
    { "env_exp_png", 11, 9 },
    { "env_inv_png", 15, 7 },
    { "env_multi_bipolar_png", 11, 9 },
    { "env_multi_uniexp_png", 11, 9 },
    { "env_multi_unilin_png", 11, 9 },
    { "lev_shift_noshift_png", 11, 9 },
    { "lev_shift_up_png", 11, 9 },
    { "lev_shift_down_png", 11, 9 },
    { "shaper_exp1_png", 11, 9 },
    { "shaper_exp2_png", 11, 9 },
    { "shaper_lin_png", 11, 9 },
    { "shaper_log1_png", 11, 9 },
    { "shaper_log2_png", 11, 9 },
    { "loop_on_png", 15, 7 },
    { "rec_off_png", 9, 9 },
    { "stop_png", 9, 9 },
    { "vocoder_emp_png", 11, 9 },
};

std::uint32_t bigEndian32 (const char* p)
{
    // Plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
    // higher bits. The bytes 0, 0, 0, 13 give 13.
    auto* u = reinterpret_cast<const unsigned char*> (p);
    return (std::uint32_t) u[0] << 24 | (std::uint32_t) u[1] << 16 | (std::uint32_t) u[2] << 8 | u[3];
}

/** Checks the PNG container by hand (signature, IHDR first, IEND last), then
    decodes it with the framework's own reader, as the program does.
*/
void expectPng (const std::string& name, int width, int height, int colourType)
{
    SCOPED_TRACE (name);
    const auto b = lookUp (name);
    ASSERT_NE (b.data, nullptr);
    // The signature takes 8 bytes, the IHDR chunk 25 and the IEND chunk 12. That makes 45 without
    // any image data, so a real picture must be larger.
    ASSERT_GT (b.size, 45);
    EXPECT_EQ (b.data[b.size], 0) << "the block is followed by a zero byte";

    EXPECT_EQ (std::memcmp (b.data, "\x89PNG\r\n\x1a\n", 8), 0);
    // A chunk starts with its length and type, and IHDR always holds 13 bytes. Its width is
    // therefore at offset 16, its height at 20, the bit depth at 24 and the colour type at 25.
    EXPECT_EQ (bigEndian32 (b.data + 8), 13u);
    EXPECT_EQ (std::memcmp (b.data + 12, "IHDR", 4), 0);
    EXPECT_EQ (bigEndian32 (b.data + 16), (std::uint32_t) width);
    EXPECT_EQ (bigEndian32 (b.data + 20), (std::uint32_t) height);
    EXPECT_EQ (b.data[24], 8) << "bit depth";
    EXPECT_EQ (b.data[25], colourType);
    // The last 12 bytes are a zero length, the type and its checksum. A size that is too large or
    // too small by even one byte would not match here.
    EXPECT_EQ (std::memcmp (b.data + b.size - 12, "\0\0\0\0IEND\xae\x42\x60\x82", 12), 0) << "the size ends with IEND";

    juce::PNGImageFormat png;
    juce::MemoryInputStream in (b.data, (size_t) b.size, false);
    auto image = png.decodeImage (in);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), width);
    EXPECT_EQ (image.getHeight(), height);
    // Colour type 6 is RGB with alpha, and type 2 is RGB alone.
    EXPECT_EQ (image.hasAlphaChannel(), colourType == 6);
}

juce::Image decode (const std::string& name)
{
    const auto b = lookUp (name);
    // A negative size would turn into a huge one in the cast, so it is raised to 0 first. The
    // stream reads the block in place without copying it.
    juce::MemoryInputStream in (b.data, (size_t) juce::jmax (0, b.size), false);
    return juce::PNGImageFormat().decodeImage (in);
}

class EmbeddedResources : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The tests that read moduleDefinitions need the table filled
    // before they start.
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};
} // namespace

//==============================================================================
TEST_F (EmbeddedResources, EveryPaletteIdHasASixteenByFifteenRgbPicture)
{
    for (int id = 0; id <= 129; ++id)
        expectPng ("moduleid" + std::to_string (id) + "_png", 16, 15, 2);
}

TEST_F (EmbeddedResources, UnusedIdsShareOnePlainButtonThatNoModuleTypeShows)
{
    auto bytesOf = [] (int id)
    {
        const auto b = lookUp ("moduleid" + std::to_string (id) + "_png");
        return std::string (b.data, (size_t) juce::jmax (0, b.size));
    };

    // Id 6 stands for the unused ids. Its picture must be there, or the comparisons below would be
    // made with an empty string.
    const auto unused = bytesOf (6);
    ASSERT_FALSE (unused.empty());

    for (int id = 0; id <= 129; ++id)
    {
        // The range is tested first, so the table is not asked about ids beyond its end. The
        // comparison works both ways: an undefined id must have the plain button, and a defined
        // one must not.
        const bool defined = id < QORModuleDefinitionTable::numTypes && moduleDefinitions.isDefined (id);
        EXPECT_EQ (bytesOf (id) == unused, ! defined) << id;
    }
}

TEST_F (EmbeddedResources, StatePicturesAreBlackArtOnTransparentGroundAtTheirSizes)
{
    for (const auto& s : statePictures)
    {
        expectPng (s.name, s.width, s.height, 6);

        auto image = decode (s.name);
        int opaque = 0, clear = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto c = image.getPixelAt (x, y);
                // A partly transparent pixel adds to neither count but must still be black.
                opaque += c.getAlpha() == 255;
                clear += c.getAlpha() == 0;

                if (c.getAlpha() != 0)
                {
                    EXPECT_EQ (c.getRed() + c.getGreen() + c.getBlue(), 0) << s.name << " at " << x << "," << y;
                }
            }
        }

        EXPECT_GT (opaque, 0) << s.name;
        EXPECT_GT (clear, 0) << s.name;
    }
}

TEST_F (EmbeddedResources, PanelDrawingsFitTheirTypesAndParseAsSvg)
{
    for (int id : panelTypeIds())
    {
        const auto name = "module" + std::to_string (id) + "_svg";
        SCOPED_TRACE (name);
        const auto b = lookUp (name);
        ASSERT_NE (b.data, nullptr);
        EXPECT_EQ (b.data[b.size], 0);

        const std::string text (b.data, (size_t) b.size);
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n", 0), 0u);
        ASSERT_GE (text.size(), 2u);
        EXPECT_EQ (text.substr (text.size() - 2), "\r\n");

        // Each line feed needs a carriage return before it and each carriage return a line feed
        // after it. The index tests keep both looks inside the text.
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '\n')
            {
                ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
            }
            else if (text[i] == '\r')
            {
                ASSERT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << "bare carriage return at byte " << i;
            }
        }

        // The drawing is 250 wide and as high as the face less 6, so that it
        // sits centred on the 256 x 15 x rows face.
        const int rows = moduleDefinitions[id].height;
        // 2 rows give 24 and 10 rows give 144, so the limits below allow faces of 2 to 10 rows, in
        // steps of 15 pixels.
        const int height = 15 * rows - 6;
        EXPECT_TRUE (height >= 24 && height <= 144 && (height - 24) % 15 == 0) << height;

        auto xml = juce::parseXML (juce::String::fromUTF8 (b.data, b.size));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        EXPECT_EQ (xml->getStringAttribute ("width"), "250");
        EXPECT_EQ (xml->getIntAttribute ("height"), height);

        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        EXPECT_GT (drawable->getNumChildComponents(), 0);

        auto bounds = drawable->getDrawableBounds();
        EXPECT_FALSE (bounds.isEmpty());
        // Leaves half a pixel of room on every side of the 250 by height area.
        EXPECT_TRUE (juce::Rectangle<float> (-0.5f, -0.5f, 251.0f, (float) height + 1.0f).contains (bounds))
            << bounds.toString();

        // It draws something where the program draws it.
        juce::Image image (juce::Image::ARGB, 250, height, true);
        {
            // The graphics context ends with this block, so the drawing is finished before the
            // pixels are read.
            juce::Graphics g (image);
            drawable->draw (g, 1.0f);
        }
        bool inked = false;

        for (int y = 0; y < height && ! inked; ++y)
            for (int x = 0; x < 250 && ! inked; ++x)
                inked = image.getPixelAt (x, y).getAlpha() > 0;

        EXPECT_TRUE (inked);
    }
}

TEST_F (EmbeddedResources, DefinedTypesWithoutPanelArtAndUnusedIdsHaveNoDrawing)
{
    std::set<int> withDrawing;

    for (int id : panelTypeIds())
        withDrawing.insert (id);

    // A set drops repeated ids, so this size also shows that the ranges do not overlap.
    EXPECT_EQ (withDrawing.size(), 94u);

    // Goes one past each end of the palette ids 0 to 129. A miss must give both a null pointer and
    // a size of 0.
    for (int id = -1; id <= 130; ++id)
    {
        if (withDrawing.count (id) != 0)
            continue;

        const auto b = lookUp ("module" + std::to_string (id) + "_svg");
        EXPECT_EQ (b.data, nullptr) << id;
        EXPECT_EQ (b.size, 0) << id;
    }
}

TEST_F (EmbeddedResources, EmptyPatchTextReadsAsAPatchWithNoModules)
{
    const auto b = lookUp ("new_pch");
    ASSERT_NE (b.data, nullptr);
    EXPECT_EQ (b.size, 492);
    EXPECT_EQ (b.data[b.size], 0);

    const juce::String text (b.data, (size_t) b.size);
    // With every CR LF pair removed, any CR or LF that is left stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").containsAnyOf ("\r\n"), false) << "CR LF line ends only";

    auto lines = juce::StringArray::fromLines (text);
    EXPECT_EQ (lines[2], "0 127 0 127 2 0 0 1 600 2 1 1 1 1 1 1 1 1 1 1 1 1 1 ");
    EXPECT_TRUE (lines.contains ("64 0 0 64 0 0 "));

    for (auto* tag : { "ModuleDump", "CableDump", "ParameterDump", "CustomDump", "NameDump" })
    {
        const juce::String open = juce::String ("[") + tag + "]";
        // Each kind of dump comes twice in a row, first for area 1 and then for area 0. Both are
        // empty, so each takes three lines and the pair takes six.
        const int first = lines.indexOf (open);
        ASSERT_GE (first, 0) << tag;
        EXPECT_EQ (lines[first + 1].trim(), "1") << tag;
        EXPECT_EQ (lines[first + 2], juce::String ("[/") + tag + "]");
        EXPECT_EQ (lines[first + 3], open);
        EXPECT_EQ (lines[first + 4].trim(), "0") << tag;
        EXPECT_EQ (lines[first + 5], juce::String ("[/") + tag + "]");
    }

    auto read = readPatchText (text, "new");
    // The patch is used below, so a failed read must end the test here.
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_TRUE (read.warnings.isEmpty()) << read.warnings.joinIntoString ("; ");

    for (int location : { 0, 1 })
        EXPECT_EQ (read.patch->getSection (location)->modules.size(), 0) << location;

    // Written back, the header and current notes come out as they went in.
    auto written = juce::StringArray::fromLines (writePatchText (*read.patch));
    EXPECT_EQ (written[2], lines[2]);
    EXPECT_TRUE (written.contains ("64 0 0 64 0 0 "));
}

TEST_F (EmbeddedResources, TheWholeTableIsTheNamedSetAndFiveSparePictures)
{
    std::set<std::string> expected;

    for (int id = 0; id <= 129; ++id)
        expected.insert ("moduleid" + std::to_string (id) + "_png");

    for (int id : panelTypeIds())
        expected.insert ("module" + std::to_string (id) + "_svg");

    for (const auto& s : statePictures)
        expected.insert (s.name);

    expected.insert ("new_pch");

    int count = 0;
    auto* names = getEmbeddedResourceNames (count);
    // 130 palette buttons, 94 drawings, 26 state pictures and the patch text make 251 names, and
    // the five spare pictures bring them to 256.
    ASSERT_EQ (count, 256);
    std::multiset<std::pair<int, int>> spareSizes;

    for (int i = 0; i < count; ++i)
    {
        const std::string name (names[i]);
        const auto b = lookUp (name);
        EXPECT_NE (b.data, nullptr) << name << " does not find itself";
        EXPECT_GT (b.size, 0) << name;

        // Found names are struck off the expected set. One that is not in it, or that comes a
        // second time, is counted as a spare picture and must decode with an alpha channel.
        if (expected.erase (name) == 0)
        {
            auto image = decode (name);
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_TRUE (image.hasAlphaChannel()) << name;
            spareSizes.insert ({ image.getWidth(), image.getHeight() });
        }
    }

    // The first missing name is read only when there is one, since an empty set has no first
    // element.
    EXPECT_TRUE (expected.empty()) << "missing, e.g. " << (expected.empty() ? "" : *expected.begin());
    EXPECT_EQ (spareSizes, (std::multiset<std::pair<int, int>> { { 17, 11 }, { 17, 11 }, { 11, 9 }, { 9, 9 }, { 9, 9 } }));
}

TEST_F (EmbeddedResources, LookupRefusesEverythingButAnExactName)
{
    struct Case
    {
        const char* name;
        bool found;
    };

    // "nPduleid0_png" has the key of "moduleid0_png" ('m' + 1, 'o' - 31), and
    // must not be taken for it.
    const Case cases[] = {
        { "moduleid0_png", true },
        { "moduleid129_png", true },
        { "moduleid130_png", false },
        { "module7_svg", true },
        { "module1_svg", false },
        { "module6_svg", false },
        { "ModuleId0_png", false },
        { "moduleid0_PNG", false },
        { "Module7_svg", false },
        { "moduleid0", false },
        { "moduleid0_png ", false },
        { "nPduleid0_png", false },
        { "moduleid-1_png", false },
        { "new_pch", true },
        { "\xff\x80", false },
    };

    for (const auto& c : cases)
    {
        // Starts at a value that no look-up here should give, so a miss passes only if the call
        // really sets the size to 0.
        int size = 12345;
        auto* data = getEmbeddedResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found) << c.name;
        EXPECT_EQ (size > 0, c.found) << c.name;

        if (! c.found)
        {
            EXPECT_EQ (size, 0) << c.name;
        }
    }

    // A null name must be refused like an empty one, and the size must be cleared for both.
    for (const char* empty : { (const char*) nullptr, "" })
    {
        int size = 7;
        EXPECT_EQ (getEmbeddedResource (empty, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}
