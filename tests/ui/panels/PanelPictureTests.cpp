/*
 * Draws panels with the patch in slot 1 and saves a picture of each. A test builds its panel on
 * the stack, updates it and hands it to show(), which puts it in a titled window and takes the
 * snapshot. The window and the look and feel belong to the fixture and are released in TearDown,
 * after the panel has gone.
 */
#include "PanelTestFixture.h"

#include "ui/panels/QORMorphSectionComponent.h"
#include "ui/panels/QORPatchInfoComponent.h"
#include "ui/panels/QORPatchSettingsComponent.h"
#include "ui/panels/QORPortamentoAndBenderComponent.h"

#include "view/QORLookAndFeel.h"

#include "helpers/XErrors.h"


/*  Each panel in a window of its own on the virtual display, showing a real
    patch, drawn into a picture to look at beside its description.
*/
namespace paneltest
{
namespace
{
class PanelPictures : public PanelsWithInstrument
{
protected:
    void SetUp() override
    {
        // Set before the base set-up and the panels, so that components take it up from the start.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        PanelsWithInstrument::SetUp();
        select (1); // Juno-106 A: modules in both areas
    }

    void TearDown() override
    {
        window.reset();
        // The default must let go of the look and feel before this member is destroyed; null
        // brings back JUCE's own.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        PanelsWithInstrument::TearDown();
    }

    /** Shows a panel at a size in a window and saves it. */
    juce::File show (juce::Component& panel, int width, int height, const juce::String& name)
    {
        window = std::make_unique<juce::Component> (name);
        window->setSize (width, height);
        panel.setBounds (0, 0, width, height);
        // The window does not own the panel, which stays with the test that made it.
        window->addAndMakeVisible (panel);
        xerrors::keepXErrorsHarmless();
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window->setVisible (true);
        // True only if the panel and its parents are visible and the window is on the desktop.
        EXPECT_TRUE (panel.isShowing());
        return saveSnapshot (panel, name);
    }

    QORLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Component> window;
};

TEST_F (PanelPictures, PatchInformation)
{
    QORPatchInfoComponent panel (&editor);
    panel.update();
    ASSERT_TRUE (editor.setPatchSetting (1, patchOf (1), QORPatchSettings::cableVisible (3), 0, true));
    // A second update, so the picture shows the panel after a setting has changed.
    panel.update();
    EXPECT_EQ (panel.getTotalLoadLabel().getText(), "57.7");
    EXPECT_TRUE (show (panel, 780, 40, "patch-information").existsAsFile());
}

TEST_F (PanelPictures, PortamentoAndBend)
{
    QORPortamentoAndBenderComponent panel (&editor);
    panel.update();
    EXPECT_TRUE (show (panel, 150, 100, "portamento-and-bend").existsAsFile());
}

TEST_F (PanelPictures, Morph)
{
    QORMorphSectionComponent panel (&editor);
    panel.update();
    // The last label ends at 202 across and 61 down, so 226 x 64 holds all the controls.
    EXPECT_TRUE (show (panel, 226, 64, "morph").existsAsFile());
}

TEST_F (PanelPictures, PatchSettings)
{
    QORSlot* slot = nullptr;
    QORPatch* patch = nullptr;

    {
        // Held for the lookup only. The panel gets plain pointers, so the slot must keep this
        // patch while the panel is in use.
        const juce::ScopedLock sl (editor.lock);
        slot = editor.synth->getSlot (1);
        patch = slot->patch.get();
    }

    QORPatchSettingsComponent panel (&editor, slot, patch);
    panel.update();
    EXPECT_TRUE (show (panel, 640, 420, "patch-settings").existsAsFile());
}
} // namespace
} // namespace paneltest
