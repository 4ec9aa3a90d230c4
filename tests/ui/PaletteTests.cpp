/*  The module palette: its pages and buttons, their tooltips, and the drag a
    press starts.
*/
#include "UiTestFixture.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORModuleTable.h"

#include <set>

namespace
{
// Checks the module palette against the tables that describe the modules: moduleFamilies for the
// types on each page and their order, moduleDefinitions for names and resources. The constructor
// builds the catalogue before each test body, so a palette is never created ahead of it. Most
// tests use a palette on its own, without window or instrument. The drag test puts one into a
// container on the desktop, because a drag needs a container above the button and a native window
// to receive the mouse.
struct Palette : ::testing::Test
{
    Palette() { buildModuleCatalogue(); }
};

TEST_F (Palette, HoldsTheFamiliesTypesInOrderOnTenPages)
{
    QORModuleMenuComponent palette;
    // This must stop the test on failure, because the loop below uses each page number as a tab
    // index.
    ASSERT_EQ (palette.getTabs().getNumTabs(), QORModuleMenuComponent::numPages);
    EXPECT_EQ (palette.getTabs().getCurrentTabIndex(), 0);
    EXPECT_EQ (palette.getTabs().getTabNames().joinIntoString ("|"), "InOut|Osc|LFO|Env|Filter|Mixer|Audio|Ctrl|Logic|Seq");

    // Collects the types over all pages, so a type that appears on two different pages is found as
    // well.
    std::set<int> seen;
    size_t total = 0;

    for (int page = 0; page < QORModuleMenuComponent::numPages; ++page)
    {
        // The same type ids as the add-module menu's family, in its order.
        std::vector<int> family;
        const auto& f = moduleFamilies[(size_t) page];

        // Type ids that are undefined or not above zero are left out, and the rest keep the
        // family's order. The comparison below therefore fails on a wrong order as well as on a
        // missing type.
        for (int i = 0; i < f.count; ++i)
            if (moduleDefinitions.isDefined (f.typeIds[(size_t) i]) && f.typeIds[(size_t) i] > 0)
                family.push_back (f.typeIds[(size_t) i]);

        std::vector<int> shown;
        const auto& buttons = palette.getPage (page).getButtons();

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            shown.push_back (buttons[i]->moduleType);
            // Buttons are 24 pixels wide and start every 26, which leaves a gap of 2. Button 15
            // starts at 4 + 26 * 15 = 394.
            EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (4 + 26 * (int) i, 4, 24, 24));
            EXPECT_TRUE (seen.insert (buttons[i]->moduleType).second) << "type " << buttons[i]->moduleType << " twice";
        }

        EXPECT_EQ (shown, family) << QORModuleMenuComponent::getPageName (page);
        EXPECT_EQ (palette.getTabs().getTabContentComponent (page), &palette.getPage (page));
        total += buttons.size();
    }

    // A new type added to a family changes this total, so the number has to be changed along with
    // the tables.
    EXPECT_EQ (total, 109u);

    // The 16th button of the "Osc" page.
    const auto& last = *palette.getPage (1).getButtons()[15];
    EXPECT_EQ (last.moduleType, 58);
    EXPECT_EQ (last.getX(), 394);
    EXPECT_EQ (last.getRight(), 418);

    // The tabs keep a margin of 4 on each side, so this is a palette of 450 by 52 before any
    // resize. At 500 by 64 they get 492 by 56.
    EXPECT_EQ (palette.getTabs().getBounds(), juce::Rectangle<int> (4, 4, 442, 44));
    palette.setSize (500, 64);
    EXPECT_EQ (palette.getTabs().getBounds(), juce::Rectangle<int> (4, 4, 492, 56));
    palette.setSize (5, 5);
    // A side of 5 less two margins would be -3, so the size has to stop at zero.
    EXPECT_EQ (palette.getTabs().getBounds(), juce::Rectangle<int> (4, 4, 0, 0));
}

TEST_F (Palette, TooltipsNameTheTypeAndItsCyclesWithOneDecimal)
{
    QORModuleMenuComponent palette;
    bool sawZero = false;

    for (int page = 0; page < QORModuleMenuComponent::numPages; ++page)
        for (const auto& button : palette.getPage (page).getButtons())
        {
            const auto& definition = moduleDefinitions[button->moduleType];
            // The first resource entry is the figure shown in the tooltip, as a percentage.
            const auto cycles = definition.resources[0];
            EXPECT_EQ (button->getTooltip(), definition.longName + " (" + juce::String (cycles, 1) + "%)");
            // The search starts at the last bracket, since a module's name could hold one too. The
            // pattern wants exactly one character after the point, so "3.5" fits while "3" and
            // "3.50" do not.
            EXPECT_TRUE (button->getTooltip().fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf ("%", false, false).matchesWildcard ("*.?", false));
            EXPECT_TRUE (button->getNormalImage().isValid()) << button->moduleType;
            sawZero = sawZero || cycles == 0.0;

            if (cycles == 0.0)
            {
                // A module without cycles still shows its figure, rather than leaving the brackets
                // out.
                EXPECT_TRUE (button->getTooltip().endsWith (" (0.0%)")) << button->getTooltip();
            }
        }

    // The keyboard-style types take no cycles; at least one is in the palette.
    EXPECT_TRUE (sawZero);
}

TEST_F (Palette, APressStartsADragOfTheTypeIdAndAPressOutsideAContainerDoesNothing)
{
    // The smallest component that can host a drag; JUCE looks for such a container among the
    // parents of the component being dragged.
    struct Container final : juce::Component, juce::DragAndDropContainer
    {
    };

    Container container;
    QORModuleMenuComponent palette;
    container.setBounds (0, 0, 600, 100);
    container.addAndMakeVisible (palette);
    // Being on the desktop gives the container a peer, and the mouse events below are sent through
    // that.
    container.addToDesktop (0);
    container.setVisible (true);

    auto& button = *palette.getPage (0).getButtons()[3];
    auto* peer = container.getPeer();
    ASSERT_NE (peer, nullptr);

    // The mouse as the window system reports it: pressed over the button, not moved.
    const auto at = container.getLocalPoint (&button, button.getLocalBounds().getCentre()).toFloat();
    const auto send = [peer] (juce::Point<float> p, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // Without a container above it, a press starts nothing.
    QORModuleMenuComponent alone;
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (alone.getPage (0).getButtons()[0].get()), nullptr);

    send (at, juce::ModifierKeys::leftButtonModifier);
    // No move is sent, so the press alone must have started the drag. What it carries is the type
    // id as a plain number.
    EXPECT_TRUE (container.isDragAndDropActive());
    EXPECT_EQ ((int) container.getCurrentDragDescription(), button.moduleType);
    // The button must not stay pressed, as the mouse now belongs to the drag.
    EXPECT_FALSE (button.isDown());

    // Released at once, over the palette: nothing takes it.
    send (at, juce::ModifierKeys());
    // The end of the drag is waited for, since it need not be complete when the release event
    // returns.
    EXPECT_TRUE (uitest::pumpUntil ([&container]
                                    { return ! container.isDragAndDropActive(); },
                                    5000));

    // The palette is taken out and the window closed while both objects still exist. Messages
    // already posted are then handled before the locals are destroyed.
    container.removeChildComponent (&palette);
    container.removeFromDesktop();
    EXPECT_TRUE (uitest::pumpPosted());
}

TEST_F (Palette, IsDrawn)
{
    QORModuleMenuComponent palette;
    palette.setSize (500, 64);
    // Page 1 is the "Osc" page, whose 16 buttons reach x = 418 and so fit the 492 pixels the tabs
    // have at this size.
    palette.getTabs().setCurrentTabIndex (1);
    EXPECT_TRUE (uitest::savePicture (palette, "palette").existsAsFile());
}
} // namespace
