/*  Pictures of the main window with a real patch in the selected slot, and of a
    slot window with its settings panel open, written to the temporary folder
    for a person to look at; each first checks that what it draws shows that
    patch.
*/
#include "UiTestFixture.h"

#include "helpers/RealPatches.h"
#include "ui/panels/QORPatchSettingsComponent.h"

namespace
{
// Saves pictures of the main window and of one slot window once their widgets agree with the
// loaded patch or the instrument's settings. The fixture loads the patch into slot 1, selects it
// and keeps it in a member, so the tests compare the widgets with that one object. Each test opens
// what it needs, waits for the values to arrive, checks them and only then saves. A test passes
// when the values match and the picture file exists; the look of the picture is not judged here.
struct MainWindowPictures : uitest::ControllerFixture
{
    void SetUp() override
    {
        ASSERT_TRUE (connectAndShow());
        const auto file = realpatches::folder().getChildFile ("nord-modular-book/Juno-106%20A.pch");
        ASSERT_TRUE (editor->loadPatchFile (1, file.getFullPathName()).wasOk());
        editor->selectSlot (1);
        patch = editor->getSlotPatch (1);
        // Three things have to catch up before a test may start: the patch information panel, the
        // slot's own window and the instrument's copy of the patch. The panels are compared by
        // patch object, so an equal patch in another object would not do.
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return main().getPatchInfo().getShown().patch == patch
                                                 && main().getSlotWindow (1)->shownPatch == patch
                                                 && slotMatches (1); },
                                        15000));
    }

    QORPatch::Ptr patch;
};

TEST_F (MainWindowPictures, TheMainWindowWithARealPatchSelected)
{
    main().tileSlotWindows();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return main().getPatchInfo().getNameLabel().getText() == patch->name
                                             && main().getMorphPanel().getShown().patch == patch; }));

    EXPECT_EQ (main().getPatchInfo().getNameLabel().getText(), patch->name);
    // The voices and the bend range are not part of the wait above, so they must already be right
    // when the name and the morph panel are.
    EXPECT_EQ (main().getPatchInfo().getVoicesSlider().getValue(), (double) patch->requestedVoices);
    EXPECT_EQ (main().getMorphPanel().getShown().patch, patch);
    EXPECT_EQ (main().getPortamentoPanel().getBendSlider().getValue(), (double) patch->bendRange);
    EXPECT_TRUE (uitest::savePicture (*controller, "main-window-real-patch").existsAsFile());
}

TEST_F (MainWindowPictures, TheMainWindowWithTheGlobalSettingsOpen)
{
    main().getMenuButton().triggerClick();
    auto* settings = main().getSynthSettings();
    ASSERT_NE (settings, nullptr);
    // Index 0 is the settings tab. It is selected explicitly, so the test does not depend on which
    // tab was open last.
    main().getSideTabs()->setCurrentTabIndex (0);
    ASSERT_TRUE (uitest::pumpUntil ([settings]
                                    { return settings->isShowing(); }));
    // These values come from the instrument and not from the patch, so the fixture's wait does not
    // cover them.
    ASSERT_TRUE (uitest::pumpUntil ([this, settings]
                                    { return main().getSynthPanel()->getNameLabel().getText() == "Name : " + sim.getSettings().name
                                             && settings->getRateSlider().getValue() == (double) sim.getSettings().midiClockBpm; }));

    EXPECT_EQ (main().getSynthPanel()->getNameLabel().getText(), "Name : " + sim.getSettings().name);
    EXPECT_EQ (settings->getRateSlider().getValue(), (double) sim.getSettings().midiClockBpm);
    EXPECT_TRUE (uitest::savePicture (*controller, "main-window-global-settings").existsAsFile());
}

TEST_F (MainWindowPictures, ASlotWindowWithItsSettingsPanelOpen)
{
    auto* window = main().getSlotWindow (1);
    window->toFront (false);
    // The fixed size gives the picture the same dimensions on each run and sets the space the
    // settings panel must fit into.
    window->setBounds (0, 0, 1000, 640);
    // The click is only posted, so the panel is waited for below.
    window->settingsButton->triggerClick();
    auto* settings = dynamic_cast<QORPatchSettingsComponent*> (window->settingsPanel.get());
    ASSERT_NE (settings, nullptr);
    ASSERT_TRUE (uitest::pumpUntil ([settings]
                                    { return settings->isShowing(); }));
    ASSERT_TRUE (uitest::pumpUntil ([this, settings]
                                    { return settings->getVoicesSlider().getValue() == (double) patch->requestedVoices; }));

    EXPECT_EQ (settings->getVoicesSlider().getValue(), (double) patch->requestedVoices);
    // The panel's area is converted to the window's coordinates first. The check fails if the
    // panel sticks out over any edge, where the picture would cut it off.
    EXPECT_TRUE (window->getLocalBounds().contains (window->getLocalArea (settings, settings->getLocalBounds())));
    EXPECT_TRUE (uitest::savePicture (*window, "slot-window-settings").existsAsFile());
}
} // namespace
