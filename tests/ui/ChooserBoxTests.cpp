/*  The boxes the save chooser opens itself (its New Folder box) stand in
    front of the program's window, drawn, and answer the mouse and the
    keyboard, after a click on the window's menu bar: the framework brings
    every modal window forward at such a click, the chooser's window (the
    program's own) last, and that must not put the box under it. What the
    screen shows is read from the display.
*/
#include "UiTestFixture.h"

#include "../app/ScreenCheck.h"

namespace
{
using uitest::ControllerFixture;
using uitest::pumpPosted;
using uitest::pumpUntil;

// The mean colours of an 8 x 8 grid over what a component draws, as the
// display's are read (RRGGBB, row by row).
juce::String drawnGrid (juce::Component& c)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    constexpr auto cells = ScreenCheck::cells;
    juce::StringArray colours;

    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            const auto x0 = image.getWidth() * column / cells, x1 = image.getWidth() * (column + 1) / cells;
            const auto y0 = image.getHeight() * row / cells, y1 = image.getHeight() * (row + 1) / cells;
            juce::int64 r = 0, g = 0, b = 0, n = 0;

            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    r += colour.getRed();
                    g += colour.getGreen();
                    b += colour.getBlue();
                    ++n;
                }

            n = juce::jmax ((juce::int64) 1, n);
            colours.add (juce::String::toHexString ((int) ((r / n) << 16 | (g / n) << 8 | (b / n))).paddedLeft ('0', 6));
        }

    return colours.joinIntoString (" ");
}

// The program's window as it stands in the program: the menu bar over the controller.
struct ChooserBoxes : ControllerFixture
{
    ChooserBoxes()
    {
        controller->removeFromDesktop();
        window.setBounds (0, 0, 1400, 1324);
        window.addAndMakeVisible (menuBar);
        window.addAndMakeVisible (*controller);
        menuBar.setBounds (0, 0, 1400, 24);
        controller->setBounds (0, 24, 1400, 1300);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    ~ChooserBoxes() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->exitModalState (0);
            pumpPosted();
        }

        window.removeChildComponent (controller.get());
    }

    // The box standing on its own window in front of the program's, as the display shows it.
    juce::String whyNotSeen (juce::Component& box)
    {
        if (! box.isShowing() || box.getPeer() == nullptr)
            return "it is not showing";

        const auto bounds = box.getScreenBounds();
        const auto shown = screen.colourGrid (ScreenCheck::Area { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
        const auto drawn = drawnGrid (box);

        if (! ScreenCheck::gridsMatch (shown, drawn))
            return "the display shows " + shown + " where it draws " + drawn;

        return {};
    }

    // Waits until the box stands seen; says why not after the bound.
    juce::String waitUntilSeen (juce::Component& box)
    {
        juce::String why;
        pumpUntil ([&]
                   { return (why = whyNotSeen (box)).isEmpty(); },
                   5000);
        return why;
    }

    juce::Component window;
    juce::MenuBarComponent menuBar { controller.get() };
    ScreenCheck screen;
    uitest::TempFolder temp;
};

juce::AlertWindow* newFolderBox()
{
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    return box != nullptr && box->getName() == "New Folder" && box->isShowing() ? box : nullptr;
}

TEST_F (ChooserBoxes, TheNewFolderBoxStandsInFrontDrawnAndAnswersAfterAClickOnTheMenuBar)
{
    ASSERT_TRUE (screen.isOpen());
    ASSERT_TRUE (connectAndShow());

    enum class Answer
    {
        returnKey,
        createButton
    };

    for (const auto answer : { Answer::returnKey, Answer::createButton })
    {
        const auto name = answer == Answer::returnKey ? juce::String ("typed") : juce::String ("clicked");
        SCOPED_TRACE (name.toStdString());

        controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);
        juce::FileChooserDialogBox* chooser = nullptr;
        ASSERT_TRUE (pumpUntil ([&]
                                { return (chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }));

        juce::FileBrowserComponent* browser = nullptr;
        juce::Button* newFolder = nullptr;
        std::function<void (juce::Component&)> look = [&] (juce::Component& c)
        {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
                browser = b;
            else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getButtonText() == "New Folder")
                newFolder = button;

            for (auto* child : c.getChildren())
                look (*child);
        };
        look (*chooser);
        ASSERT_NE (browser, nullptr);
        ASSERT_NE (newFolder, nullptr);
        browser->setRoot (temp.folder);

        uitest::clickOnScreen (*newFolder, newFolder->getScreenBounds().getCentre());
        juce::Component::SafePointer<juce::AlertWindow> box;
        ASSERT_TRUE (pumpUntil ([&]
                                { return (box = newFolderBox()) != nullptr; }));
        EXPECT_EQ (waitUntilSeen (*box), "") << "as it opens";

        // The musician clicks File on the menu bar while the box stands.
        const auto file = menuBar.getScreenBounds().getTopLeft() + juce::Point<int> (20, 12);
        uitest::clickOnScreen (menuBar, file);
        ASSERT_TRUE (pumpPosted());
        ASSERT_NE (box, nullptr) << "the click left the box standing";
        ASSERT_EQ (newFolderBox(), box.getComponent());
        EXPECT_EQ (waitUntilSeen (*box), "") << "after a click on the menu bar";

        auto* field = box->getTextEditor ("Folder Name");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (pumpUntil ([&]
                                { return box->isParentOf (juce::Component::getCurrentlyFocusedComponent()); }))
            << "the keyboard goes to the box";
        field->setText (name, true);

        if (answer == Answer::returnKey)
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE (focused, nullptr);
            focused->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            juce::Button* create = nullptr;

            for (auto* c : box->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == "Create Folder")
                    create = b;

            ASSERT_NE (create, nullptr);
            uitest::clickOnScreen (*create, create->getScreenBounds().getCentre());
        }

        EXPECT_TRUE (pumpUntil ([&]
                                { return temp.folder.getChildFile (name).isDirectory(); }))
            << "the box's answer made the folder";
        EXPECT_TRUE (pumpUntil ([&]
                                { return box == nullptr || ! box->isShowing(); }));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), chooser) << "the chooser stands on";

        ASSERT_TRUE (uitest::closeDialog (0));
    }
}
} // namespace
