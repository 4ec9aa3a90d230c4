/*  Drawings of the program's own windows on the (virtual) desktop: what a
    message box shows beside its text.
*/
#include "UiTestFixture.h"

#include "view/QORLookAndFeel.h"

namespace
{
/** The box's pixels that differ from its background, inside its outline. */
juce::Rectangle<int> areaDrawnOver (const juce::Image& image, juce::Colour background)
{
    juce::Rectangle<int> drawn;

    for (int y = 3; y < image.getHeight() - 3; ++y)
        for (int x = 3; x < image.getWidth() - 3; ++x)
            if (image.getPixelAt (x, y) != background)
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

    return drawn;
}

TEST (MessageBox, ItsIconStaysWholeInTheColumnLeftOfTheTitle)
{
    // The window leaves 80 pixels left of its title and text for the icon.
    constexpr int iconColumn = 80;
    QORLookAndFeel lnf;

    for (auto type : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                       juce::MessageBoxIconType::QuestionIcon })
    {
        SCOPED_TRACE ((int) type);
        juce::AlertWindow alert ({}, {}, type);
        alert.setLookAndFeel (&lnf);
        alert.setSize (400, 160);
        juce::TextLayout noText;

        auto image = juce::Image (juce::Image::ARGB, 400, 160, true);
        {
            juce::Graphics g (image);
            lnf.drawAlertBox (g, alert, { 0, 0, 400, 160 }, noText);
        }

        const auto icon = areaDrawnOver (image, alert.findColour (juce::AlertWindow::backgroundColourId));
        alert.setLookAndFeel (nullptr);

        EXPECT_GE (icon.getHeight(), 40) << icon.toString();
        EXPECT_GE (icon.getX(), 8) << icon.toString();
        EXPECT_GE (icon.getY(), 8) << icon.toString();
        EXPECT_LE (icon.getRight(), iconColumn) << icon.toString();
    }

    // As the musician sees one.
    juce::AlertWindow alert ("Patch memory", "The patch of slot B could not be stored at bank 3, location 7.",
                             juce::MessageBoxIconType::WarningIcon);
    alert.setLookAndFeel (&lnf);
    alert.addButton ("OK", 1);
    alert.setVisible (true);
    uitest::pumpFor (50);
    EXPECT_TRUE (uitest::savePicture (alert, "warning-box").existsAsFile());
    alert.setLookAndFeel (nullptr);
}
} // namespace
