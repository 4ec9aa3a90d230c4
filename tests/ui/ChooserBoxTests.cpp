/*  The boxes the save chooser opens itself (its New Folder box, and the box
    telling a folder could not be made) stand in front of the program's
    window, drawn with its look, and answer the mouse and the keyboard, after
    a click on the window's menu bar: the framework brings every modal window
    forward at such a click, the chooser's window (the program's own) last,
    and that must not put the box under it. Its New Folder button shows in
    every folder it goes to, whichever folder it opened on. What the screen
    shows is read from the display.
*/
#include "UiTestFixture.h"

#include "../app/ScreenCheck.h"
#include "ui/QORColourGrid.h"
#include "ui/QORFindInside.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using uitest::ControllerFixture;
using uitest::pumpPosted;
using uitest::pumpUntil;

// The mean colours of an 8 x 8 grid over what a component draws, as the
// display's are read (RRGGBB, row by row).
juce::String drawnGrid (juce::Component& c)
{
    return QORColourGrid::of (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), ScreenCheck::cells);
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

    // The Save chooser, opened by the command, and the parts of it the musician uses.
    struct SaveChooser
    {
        juce::FileChooserDialogBox* box = nullptr;
        juce::FileBrowserComponent* browser = nullptr;
        juce::Button* newFolder = nullptr;
    };

    SaveChooser openSaveChooser()
    {
        SaveChooser c;
        controller->getCommandManager().invokeDirectly (QORMainController::savePatchCommand, false);

        if (! pumpUntil ([&c]
                         { return (c.box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }))
            return {};

        c.browser = findInside<juce::FileBrowserComponent> (*c.box);
        c.newFolder = findInside<juce::Button> (*c.box, [] (const juce::Button& b)
                                                { return b.getButtonText() == "New Folder"; });
        return c;
    }

    // The musician clicks File on the menu bar while a box stands: the
    // framework brings the modal windows forward, the program's last.
    void clickOnTheMenuBar()
    {
        uitest::clickOnScreen (menuBar, menuBar.getScreenBounds().getTopLeft() + juce::Point<int> (20, 12));
        pumpPosted();
    }

    // What the display shows around the box and the chooser behind it, for a person to look at.
    void writeScreenPicture (juce::Component& box, juce::Component& chooser, const juce::String& name)
    {
        const auto image = uitest::grabScreen (box.getScreenBounds().getUnion (chooser.getScreenBounds()).expanded (20));
        auto file = juce::File (QOR_PICTURES_DIR).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (image.isValid() && out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    juce::Component window;
    juce::MenuBarComponent menuBar { controller.get() };
    ScreenCheck screen;
    uitest::TempFolder temp;
};

juce::AlertWindow* newFolderBox()
{
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    return box != nullptr && box->getName() == "New Folder" && box->getTextEditor ("Folder Name") != nullptr && box->isShowing() ? box : nullptr;
}

// The box the chooser opens when the folder named could not be made.
juce::AlertWindow* folderNotMadeBox()
{
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    return box != nullptr && box->getDescription().contains ("Couldn't create the folder") && box->isShowing() ? box : nullptr;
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

namespace
{
// The chooser opens on the folder last saved to; when that folder has gone
// since, the New Folder button shows all the same in the folder the
// musician goes to next, and a folder is made there.
TEST_F (ChooserBoxes, TheNewFolderButtonShowsInTheFolderGoneToAfterTheChooserOpenedOnAFolderSinceGone)
{
    ASSERT_TRUE (connectAndShow());

    // A patch saved into a folder that is then removed.
    const auto gone = temp.folder.getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory());
    auto first = openSaveChooser();
    ASSERT_NE (first.box, nullptr);
    ASSERT_NE (first.newFolder, nullptr);
    const auto saved = uitest::answerSaveChooser (gone, {}, "save-chooser-into-a-folder-then-removed");
    ASSERT_EQ (saved.chosen.getParentDirectory(), gone);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (pumpUntil ([&gone]
                            { return gone.getNumberOfChildFiles (juce::File::findFiles) == 1; }))
        << "the patch was saved there";
    ASSERT_EQ (controller->getLastFolder(), gone);

    while (controller->getDialog() != nullptr)
        ASSERT_TRUE (uitest::closeDialog (0));

    ASSERT_TRUE (gone.deleteRecursively());

    // The chooser opens on the nearest folder still there, and offers New Folder there.
    auto chooser = openSaveChooser();
    ASSERT_NE (chooser.box, nullptr);
    ASSERT_NE (chooser.browser, nullptr);
    ASSERT_NE (chooser.newFolder, nullptr);
    EXPECT_EQ (chooser.browser->getRoot(), temp.folder);
    EXPECT_TRUE (chooser.newFolder->isShowing()) << "in the nearest folder still there";

    // In a folder that is not there (the folder gone while the chooser stands) no folder is made.
    chooser.browser->setRoot (gone);
    EXPECT_FALSE (chooser.newFolder->isShowing()) << "no folder is made in a folder that is not there";

    // The musician names a folder that is there in the chooser's path box.
    auto* path = findInside<juce::ComboBox> (*chooser.browser);
    ASSERT_NE (path, nullptr);
    path->setText (temp.folder.getFullPathName(), juce::sendNotificationSync);
    ASSERT_EQ (chooser.browser->getRoot(), temp.folder);
    EXPECT_TRUE (chooser.newFolder->isShowing()) << "in the folder gone to";

    uitest::clickOnScreen (*chooser.newFolder, chooser.newFolder->getScreenBounds().getCentre());
    juce::Component::SafePointer<juce::AlertWindow> box;
    ASSERT_TRUE (pumpUntil ([&]
                            { return (box = newFolderBox()) != nullptr; }));
    EXPECT_EQ (waitUntilSeen (*box), "");
    box->getTextEditor ("Folder Name")->setText ("made", true);
    ASSERT_TRUE (uitest::clickBoxButton ("Create Folder"));
    EXPECT_TRUE (pumpUntil ([this]
                            { return temp.folder.getChildFile ("made").isDirectory(); }));

    // Back in a folder that is not there, the button goes again.
    chooser.browser->setRoot (gone);
    EXPECT_FALSE (chooser.newFolder->isShowing());
    ASSERT_TRUE (uitest::closeDialog (0));
}

// A folder the chooser cannot make (a file of that name stands there; a
// folder the musician may not write in) is told in a box drawn as the
// window's, standing in front of the chooser through a click on the menu bar,
// that the keyboard and the mouse answer; the chooser stands on after it.
TEST_F (ChooserBoxes, TheBoxTellingAFolderWasNotMadeStandsInFrontDrawnAndAnswers)
{
    ASSERT_TRUE (screen.isOpen());
    ASSERT_TRUE (connectAndShow());

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& folder, const juce::String& name)> make;
    };

    std::vector<Case> cases = {
        { "a file of that name", [] (const juce::File& folder, const juce::String& name)
          { return folder.createDirectory() && folder.getChildFile (name).replaceWithText ("not a folder"); } },
    };

    // The owner writes in a folder without write permission all the same.
    if (::geteuid() != 0)
        cases.push_back ({ "a folder not to be written in", [] (const juce::File& folder, const juce::String&)
                           { return folder.createDirectory() && ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0; } });

    enum class Answer
    {
        returnKey,
        okButton
    };

    int n = 0;

    for (const auto& c : cases)
        for (const auto answer : { Answer::returnKey, Answer::okButton })
        {
            const auto how = answer == Answer::returnKey ? juce::String ("Return") : juce::String ("OK clicked");
            SCOPED_TRACE (juce::String (c.what) + ", " + how);
            const auto folder = temp.folder.getChildFile ("in" + juce::String (++n));
            const juce::String name = "Pads";
            ASSERT_TRUE (c.make (folder, name));

            auto chooser = openSaveChooser();
            ASSERT_NE (chooser.box, nullptr);
            ASSERT_NE (chooser.browser, nullptr);
            ASSERT_NE (chooser.newFolder, nullptr);
            chooser.browser->setRoot (folder);
            ASSERT_TRUE (chooser.newFolder->isShowing());

            uitest::clickOnScreen (*chooser.newFolder, chooser.newFolder->getScreenBounds().getCentre());
            juce::Component::SafePointer<juce::AlertWindow> asked;
            ASSERT_TRUE (pumpUntil ([&]
                                    { return (asked = newFolderBox()) != nullptr; }));
            EXPECT_EQ (waitUntilSeen (*asked), "");

            if (n == 1)
                writeScreenPicture (*asked, *chooser.box, "chooser-new-folder-box");

            asked->getTextEditor ("Folder Name")->setText (name, true);
            ASSERT_TRUE (uitest::clickBoxButton ("Create Folder"));

            juce::Component::SafePointer<juce::AlertWindow> box;
            ASSERT_TRUE (pumpUntil ([&]
                                    { return (box = folderNotMadeBox()) != nullptr; }))
                << "the musician is told the folder was not made";
            EXPECT_FALSE (folder.getChildFile (name).isDirectory());
            EXPECT_EQ (&box->getLookAndFeel(), &controller->getWindowLookAndFeel()) << "drawn as the window's boxes";
            EXPECT_EQ (waitUntilSeen (*box), "") << "as it opens";

            clickOnTheMenuBar();
            ASSERT_NE (box, nullptr) << "the click left the box standing";
            ASSERT_EQ (folderNotMadeBox(), box.getComponent());
            EXPECT_EQ (waitUntilSeen (*box), "") << "after a click on the menu bar";

            if (n == 1)
                writeScreenPicture (*box, *chooser.box, "chooser-folder-not-made-box");

            ASSERT_TRUE (pumpUntil ([&]
                                    { return box->isParentOf (juce::Component::getCurrentlyFocusedComponent()) || box->hasKeyboardFocus (false); }))
                << "the keyboard goes to the box";

            if (answer == Answer::returnKey)
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                ASSERT_NE (focused, nullptr);
                ASSERT_NE (focused->getPeer(), nullptr);
                focused->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            }
            else
            {
                ASSERT_TRUE (uitest::clickBoxButton ("OK"));
            }

            EXPECT_TRUE (pumpUntil ([&]
                                    { return box == nullptr || ! box->isShowing(); }))
                << "answered";
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), chooser.box) << "the chooser stands on";
            EXPECT_FALSE (folder.getChildFile (name).isDirectory());
            ASSERT_TRUE (uitest::closeDialog (0));
        }
}
} // namespace
