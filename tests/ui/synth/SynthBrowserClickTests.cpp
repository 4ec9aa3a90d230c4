#include "SynthPanelTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "helpers/XErrors.h"
#include "ui/synth/QORSynthBrowser.h"

/*  The browser on the (virtual) desktop, worked by the pointer as a musician
    works it: xdotool moves and clicks on the display, and the framework's own
    popup menu and confirmation box take the clicks. Nothing here calls the
    browser's commands or answers its questions directly.
*/
using namespace synthtest;

namespace
{
using desktoppointer::clickAt;
using desktoppointer::itemCentre;
using desktoppointer::menuWindows;
using desktoppointer::moveTo;

juce::AlertWindow* alertWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); a != nullptr && a->isShowing())
            return a;

    return nullptr;
}

juce::Button* buttonOf (juce::Component& parent, const juce::String& text)
{
    for (auto* c : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
            return b;

    return nullptr;
}

class ClickedBrowser : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        xerrors::keepXErrorsHarmless();
        qorsim::Patch stored;
        stored.name = "Kept Bass";
        sim.setMemoryPatch (2, 6, stored);
        connect();

        browser = std::make_unique<QORSynthBrowser> (editor, editor.getSynth());
        browser->setSize (500, 600);
        browser->setTopLeftPosition (100, 100);
        browser->addToDesktop (0);
        browser->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this]
                                { return browser->isShowing() && browser->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        browser = nullptr;
        messagepumpFlush();
        EditorWithInstrument::TearDown();
    }

    static void messagepumpFlush()
    {
        pumpUntil ([]
                   { return menuWindows().isEmpty() && alertWindow() == nullptr; },
                   2000);
    }

    /** Clicks (again, as the framework ignores clicks the moment a window
        shows) until the condition holds.
    */
    static bool clickUntil (const std::function<juce::Point<int>()>& where, const std::function<bool()>& condition, int button = 1)
    {
        // Each attempt waits longer: on a loaded machine a window may take
        // seconds to show, and a click before it has would close it again.
        for (int attempt = 1; attempt <= 8; ++attempt)
        {
            if (! clickAt (where(), button))
                return false;

            if (pumpUntil (condition, 1000 * attempt))
                return true;
        }

        return false;
    }

    juce::Point<int> rowCentre (int row)
    {
        auto& list = browser->getListBox();
        return list.localPointToGlobal (list.getRowPosition (row, true).getCentre());
    }

    std::unique_ptr<QORSynthBrowser> browser;
};

TEST_F (ClickedBrowser, StoreChosenFromTheRealMenuAndConfirmedInTheRealBoxReplacesTheStoredPatch)
{
    ASSERT_TRUE (editor.setPatchName (1, "Clicked Pad"));
    ASSERT_TRUE (waitForQueue());

    // "Bank 3", then a right click on the row numbered 7, where "Kept Bass" is.
    auto* bank3 = dynamic_cast<juce::Button*> (browser->findChildWithID ("3"));
    ASSERT_NE (bank3, nullptr);
    ASSERT_TRUE (clickUntil ([bank3]
                             { return bank3->getScreenBounds().getCentre(); },
                             [this]
                             { return browser->getSelectedBank() == 2 && browser->getShownEntry (6).used; }));
    ASSERT_TRUE (clickUntil ([this]
                             { return rowCentre (6); },
                             [] // the menu, and its submenu if it opens under the pointer
                             { return ! menuWindows().isEmpty(); },
                             3));

    // "Save SLot" opens its submenu under the pointer; " B :: " is its second item.
    auto* menu = menuWindows()[0];
    ASSERT_EQ (menu->getNumChildComponents(), 2);
    ASSERT_TRUE (moveTo (itemCentre (*menu, 0)));
    ASSERT_TRUE (pumpUntil ([]
                            { return menuWindows().size() == 2; }));
    auto* slots = menuWindows()[1];
    ASSERT_EQ (slots->getNumChildComponents(), 4);
    EXPECT_TRUE (saveSnapshot (*menu, "synth-browser-menu").existsAsFile());
    EXPECT_TRUE (saveSnapshot (*slots, "synth-browser-menu-slots").existsAsFile());
    ASSERT_TRUE (moveTo (itemCentre (*slots, 1)));
    ASSERT_TRUE (clickUntil ([slots]
                             { return itemCentre (*slots, 1); },
                             []
                             { return alertWindow() != nullptr; }));

    // The box names what is replaced; until OK is clicked nothing is stored.
    auto* box = alertWindow();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (saveSnapshot (*box, "synth-browser-confirm-store").existsAsFile());
    EXPECT_TRUE (box->getDescription().contains ("Replace \"Kept Bass\" at bank 3, location 7")) << box->getDescription();
    EXPECT_TRUE (box->getDescription().contains ("Clicked Pad")) << box->getDescription();
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getMemoryEntry (2, 6).patch.name, "Kept Bass");

    auto* ok = buttonOf (*box, "OK");
    ASSERT_NE (ok, nullptr);
    ASSERT_TRUE (clickUntil ([ok]
                             { return ok->getScreenBounds().getCentre(); },
                             []
                             { return alertWindow() == nullptr; }));

    EXPECT_TRUE (waitUntil ([this]
                            { return sim.getMemoryEntry (2, 6).patch.name == "Clicked Pad"; }));
    EXPECT_TRUE (pumpUntil ([this]
                            {
                                browser->update();
                                return browser->getShownEntry (6).name == "Clicked Pad"; }));
    EXPECT_FALSE (sim.getMemoryEntry (2, 5).used);
    EXPECT_FALSE (sim.getMemoryEntry (2, 7).used);
}

TEST_F (ClickedBrowser, CancelInTheRealBoxLeavesTheStoredPatch)
{
    browser->selectBank (2);
    ASSERT_TRUE (pumpUntil ([this]
                            {
                                browser->update();
                                return browser->getShownEntry (6).used; }));
    ASSERT_TRUE (clickUntil ([this]
                             { return rowCentre (6); },
                             [] // the menu, and its submenu if it opens under the pointer
                             { return ! menuWindows().isEmpty(); },
                             3));

    // "Delete patch from synth memory", the menu's second item.
    auto* menu = menuWindows()[0];
    ASSERT_TRUE (clickUntil ([menu]
                             { return itemCentre (*menu, 1); },
                             []
                             { return alertWindow() != nullptr; }));
    auto* box = alertWindow();
    EXPECT_TRUE (box->getDescription().contains ("Delete \"Kept Bass\"")) << box->getDescription();

    auto* cancel = buttonOf (*box, "Cancel");
    ASSERT_NE (cancel, nullptr);
    const auto commands = memoryCommandsReceived (sim);
    ASSERT_TRUE (clickUntil ([cancel]
                             { return cancel->getScreenBounds().getCentre(); },
                             []
                             { return alertWindow() == nullptr; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (memoryCommandsReceived (sim), commands);
    EXPECT_EQ (sim.getMemoryEntry (2, 6).patch.name, "Kept Bass");
}
} // namespace
