/*  What the musician opened stays open across an outage: the side panel
    stands open on the tab they chose while the instrument is away and once it
    is back and read anew, and a store made there that waited for its answer
    when the instrument went is told once what became of it is known.
*/
#include "UiTestFixture.h"

#include "ui/synth/QORSynthBrowser.h"

namespace
{
constexpr int storeRequest = 0x0B;

struct SidePanelAcrossAnOutage : uitest::ControllerFixture
{
    bool sidePanelOpenOn (const juce::String& tab)
    {
        auto* tabs = main().getSideTabs();
        return tabs != nullptr && tabs->isShowing() && tabs->getCurrentTabName() == tab
               && main().getSynthBrowser() != nullptr && (tab != "Synth" || main().getSynthBrowser()->isShowing());
    }
};

TEST_F (SidePanelAcrossAnOutage, StaysOpenAndAStoreThatWaitedThereIsTold)
{
    sim.clearMemory (0, 12);
    ASSERT_TRUE (connectAndShow());

    // Opened as the musician opens it, on the memory browser.
    auto& menu = main().getMenuButton();
    uitest::clickOnScreen (*controller, menu.getScreenBounds().getCentre());
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getSideTabs() != nullptr && main().getSideTabs()->isShowing(); }));
    main().getSideTabs()->setCurrentTabIndex (1);
    ASSERT_TRUE (sidePanelOpenOn ("Synth"));
    auto* browser = main().getSynthBrowser();
    browser->selectBank (0);
    ASSERT_TRUE (uitest::pumpUntil ([browser]
                                    {
                                        browser->update();
                                        return browser->isShownRowKnown (12) && ! browser->getShownEntry (12).used; }));

    // The store's answer is lost, and the instrument falls silent right after it.
    qorsim::Fault dropped;
    dropped.kind = qorsim::Fault::Kind::drop;
    dropped.requestKind = storeRequest;
    sim.addFault (dropped);
    browser->storeSlotAt (0, 12);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return sim.getNumPendingFaults() == 0; }));
    sim.setResponding (false);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return ! controller->isConnected() && boxOnTop() == "Communication Lost"; },
                                    30000));
    EXPECT_TRUE (sidePanelOpenOn ("Synth")) << "while the instrument is away";
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));

    // Back, and read anew.
    sim.setResponding (true);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->isConnected() && editor->ready.load() && main().getShownSynth() == editor->getSynth().get(); },
                                    30000));
    EXPECT_TRUE (sidePanelOpenOn ("Synth")) << "once the instrument is back";

    // The store that waited is told, on the screen, with what the instrument holds there now.
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    {
                                        auto* box = controller->getDialog();

                                        // Another box first: answered, and gone with it.
                                        if (box != nullptr && box->getName() != "Patch memory")
                                        {
                                            uitest::clickBoxButton ("OK");
                                            return false;
                                        }

                                        return box != nullptr && box->getName() == "Patch memory" && uitest::standsOnScreen (*box); },
                                    30000))
        << "last told: " << controller->getLastFailure();
    EXPECT_TRUE (controller->getLastFailure().contains ("bank 1, location 13")) << controller->getLastFailure();
    EXPECT_TRUE (sidePanelOpenOn ("Synth"));
}
} // namespace
