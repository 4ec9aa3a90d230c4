/*  Drawings of the program's own windows on the (virtual) desktop: what a
    message box shows beside its text, and the windows a popup menu uncovers.
*/
#include "UiTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "helpers/XErrors.h"
#include "view/QORLookAndFeel.h"
#include "view/QORMenus.h"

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
    EXPECT_TRUE (uitest::savePicture (alert, "warning-box").existsAsFile());
    alert.setLookAndFeel (nullptr);
}

using desktoppointer::clickAt;
using desktoppointer::itemCentre;
using desktoppointer::menuWindows;
using desktoppointer::moveTo;

TEST (PopupMenu, AChoiceInASubmenuHasTheWindowsUnderTheMenusDrawnAgain)
{
    xerrors::keepXErrorsHarmless();

    // A window of the program under the menus, counting how often it is drawn.
    struct Counted final : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::darkgreen);
        }

        int paints = 0;
    } window;

    window.setBounds (100, 100, 600, 400);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (uitest::pumpUntil ([&window]
                                    { return window.isShowing() && window.paints > 0; }));

    // A click on the window first: a menu of a program in the background closes at once.
    ASSERT_TRUE (clickAt ({ 140, 140 }));

    juce::PopupMenu first, second, menu;
    first.addItem (11, "First one");
    first.addItem (12, "First two");
    second.addItem (21, "Second one");
    second.addItem (22, "Second two");
    menu.addSubMenu ("First", first);
    menu.addSubMenu ("Second", second);

    int chosen = -1, menusLeft = -1, paintsAtChoice = -1;
    QORMenus::showAsync (window, menu, juce::PopupMenu::Options().withTargetScreenArea ({ 150, 150, 1, 1 }),
                         [&] (int id)
                         {
                             chosen = id;
                             menusLeft = menuWindows (false).size();
                             paintsAtChoice = window.paints;
                         });

    // The first submenu opened and left for the second, whose second item is clicked.
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return menuWindows (true).size() == 1; }));
    juce::Component::SafePointer<juce::Component> root (menuWindows (true)[0]);
    ASSERT_TRUE (moveTo (itemCentre (*root, 0)));
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return menuWindows (true).size() == 2; }));
    juce::Component::SafePointer<juce::Component> firstSubmenu (menuWindows (true)[1]);
    ASSERT_TRUE (root != nullptr);
    ASSERT_TRUE (moveTo (itemCentre (*root, 1)));
    ASSERT_TRUE (uitest::pumpUntil ([&firstSubmenu]
                                    { return firstSubmenu == nullptr && menuWindows (true).size() == 2; }));
    // Clicked again while the framework ignores clicks on a window just shown.
    juce::Component::SafePointer<juce::Component> sub (menuWindows (true)[1]);

    for (int attempt = 0; attempt < 10 && chosen < 0 && sub != nullptr; ++attempt)
    {
        ASSERT_TRUE (clickAt (itemCentre (*sub, 1)));
        uitest::pumpUntil ([&chosen]
                           { return chosen >= 0; },
                           1000);
    }

    ASSERT_GE (chosen, 0);
    EXPECT_EQ (chosen, 22);
    EXPECT_EQ (menusLeft, 0);

    // Drawn again where the menus were, the pointer not moving.
    EXPECT_TRUE (uitest::pumpUntil ([&]
                                    { return window.paints > paintsAtChoice; }));
    EXPECT_TRUE (uitest::savePicture (window, "after-submenu-choice").existsAsFile());
}
} // namespace
