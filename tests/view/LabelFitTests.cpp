#include "catalogue/QORModuleCatalogue.h"
#include "model/QORModuleTable.h"
#include "view/QORFonts.h"

#include <gtest/gtest.h>

/*  The panels are laid out for Arial: every static caption of every module
    type fits on one line in the room its element gives it, with the font the
    faces draw it in (Arial, or Liberation Sans with the same widths).
*/
namespace
{
TEST (LabelFit, TheFacesFontHasArialsWidths)
{
    const auto font = QORFonts::arial (9.0f);
    const auto name = font.getTypefacePtr()->getName();
    EXPECT_TRUE (name == "Arial" || name == "Liberation Sans") << name;

    // Arial's digits are 0.556 em wide; the framework's height is ascent plus
    // descent, 1.117 em.
    EXPECT_NEAR (font.getStringWidthFloat ("0000000000") / 10.0f / font.getHeight(), 0.556f / 1.117f, 0.005f);
}

TEST (LabelFit, EveryCaptionOfEveryModuleTypeFitsItsElementOnOneLine)
{
    buildModuleCatalogue();
    const auto font = QORFonts::arial (9.0f);
    juce::StringArray tooWide;
    int checked = 0;

    for (int t = 0; t < QORModuleDefinitionTable::numTypes; ++t)
    {
        if (! moduleDefinitions.isDefined (t))
            continue;

        const auto& d = moduleDefinitions[t];

        for (int i = 0; i < juce::jlimit (0, QORModuleDefinition::maxElements, d.elementCount); ++i)
        {
            const auto& e = d.elements[(size_t) i];

            if (e.kind != QORPanelElementKind::label)
                continue;

            // The face wraps a caption at its element's width plus 4 pixels.
            for (auto& line : juce::StringArray::fromLines (e.strings[0]))
            {
                ++checked;

                if (font.getStringWidthFloat (line) > (float) (e.width + 4))
                    tooWide.add (juce::String (t) + " " + d.shortName + ": \"" + line + "\" "
                                 + juce::String (font.getStringWidthFloat (line), 1) + " > " + juce::String (e.width + 4));
            }
        }
    }

    EXPECT_GT (checked, 100);
    EXPECT_TRUE (tooWide.isEmpty()) << tooWide.size() << " too wide:\n"
                                    << tooWide.joinIntoString ("\n");
}
} // namespace
