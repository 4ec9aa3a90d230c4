/*
 * Opens the synth panel on different instrument models and compares its labels, meter and slot
 * commands with the simulated instrument's state. What the panel shows travels from the instrument
 * into the editor's model and reaches the labels and the meter at update(); slot commands go the
 * other way through the queue, which a test waits for before it looks at the instrument. The
 * meter's drawing and the serial text are tested without an instrument.
 */
#include "SynthPanelTestFixture.h"

#include "ui/QORSlotButtons.h"
#include "ui/synth/QORSynthComponent.h"

/*  The synth panel against the simulated instrument: the instrument's identity
    and memory use as its poll shows them, and slot commands that reach it.
*/
using namespace synthtest;

namespace
{
class SynthPanel : public edittest::EditorWithInstrument
{
protected:
    // The identity has to be set before connect(), as the connection is what brings it into the
    // editor, and the panel is built on the synth that results. The tests use model 1 for RACK and
    // 2 for MICRO.
    void open (int model)
    {
        qorsim::Identity identity;
        identity.model = model;
        identity.serialNumber = 42;
        identity.osVersionMajor = 3;
        identity.osVersionMinor = 7;
        sim.setIdentity (identity);
        connect();
        panel = std::make_unique<QORSynthComponent> (editor.getSynth(), editor);
        panel->update();
    }

    // The panel refers to the editor, so it goes before the base class's TearDown. Violations are
    // looked at last, so that frames sent while closing count too.
    void TearDown() override
    {
        panel = nullptr;
        EditorWithInstrument::TearDown();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }

    std::unique_ptr<QORSynthComponent> panel;
};

TEST_F (SynthPanel, ShowsTheInstrumentsIdentityAndMemory)
{
    open (1);
    EXPECT_EQ (panel->getNameLabel().getText(), "Name : Sim Modular");
    EXPECT_EQ (panel->getSerialLabel().getText(), "Serial : xxxx0042");
    EXPECT_EQ (panel->getTypeLabel().getText(), "Type : RACK\t OS version : 3.07");
    ASSERT_NE (panel->getMemoryMeter(), nullptr);

    // A stored patch fills the meter by what the instrument reports.
    ASSERT_TRUE (editor.storePatchInMemory (0, 0, 0));
    ASSERT_TRUE (pumpUntil ([this]
                            {
                                panel->update();
                                return panel->getMemoryMeter()->getUsed() > 0; }));
    EXPECT_EQ (panel->getMemoryMeter()->getUsed(), sim.getMemoryUsed());

    // A fuller memory, for the picture.
    {
        // The model is written under the editor's lock, and the scope ends before update() so that
        // the lock is not held while the panel reads it.
        const juce::ScopedLock sl (editor.lock);
        editor.synth->memoryUsed = 300;
    }
    panel->update();

    // The slot buttons the main window gives the panel: A on and selected, C on.
    auto buttons = std::make_unique<QORSlotButtons> (1);
    buttons->setSlotActive (2, true);
    buttons->selectSlot (0);
    panel->setSlotButtons (std::move (buttons));

    const auto file = saveSnapshot (*panel, "synth-panel");
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (SynthPanel, OneSlotInstrumentHasNoMeter)
{
    open (2);
    EXPECT_EQ (panel->getMemoryMeter(), nullptr);
    EXPECT_EQ (panel->getNameLabel().getX(), 212);
    EXPECT_TRUE (panel->getTypeLabel().getText().contains ("MICRO"));
}

TEST_F (SynthPanel, SlotCommandsReachTheInstrument)
{
    open (0);
    panel->slotSelected (3);
    panel->slotActiveChanged (2, true);
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getSettings().selectedSlot, 3);
    EXPECT_TRUE (sim.getSettings().slotActive[2]);

    auto buttons = std::make_unique<juce::Component>();
    // The raw pointer is kept because the move empties the unique_ptr, while the panel keeps the
    // component alive.
    auto* placed = buttons.get();
    panel->setSlotButtons (std::move (buttons));
    EXPECT_EQ (placed->getBounds(), QORSynthComponent::getSlotButtonsArea());
    EXPECT_EQ (placed->getParentComponent(), panel.get());
}

TEST (SynthPanelMeter, FillsItsSegmentsByTheMemoryInUse)
{
    struct Case
    {
        int used;
        int filledSegments;         // wholly yellow
        int partialHeightInSegment; // yellow rows at the top of the next one
    };

    // A segment stands for 112 units and is 40 pixels high, so 56 fills 20 rows of the first one
    // and 8 * 112 = 896 fills all eight. 5000 and -3 lie outside that range and have to draw as
    // full and as empty.
    const Case cases[] = { { 0, 0, 0 }, { 56, 0, 20 }, { 112, 1, 0 }, { 896, 8, 0 }, { 5000, 8, 0 }, { -3, 0, 0 } };

    for (const auto& c : cases)
    {
        QORSynthComponent::MemoryVuMeter meter;
        meter.setBounds (0, 0, 198, 40);
        meter.setUsed (c.used);
        auto image = meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
        auto yellow = [&] (int x, int y)
        { return image.getPixelAt (x, y) == juce::Colour (0xffffff00); };

        for (int segment = 0; segment < 8; ++segment)
        {
            // Segments are 16 pixels apart from x = 70, so the columns looked at run from 77 to
            // 189.
            const auto x = 70 + segment * 16 + 7; // the middle of the segment
            const auto expected = segment < c.filledSegments ? 40 : (segment == c.filledSegments ? c.partialHeightInSegment : 0);
            int rows = 0;

            // The top and bottom rows are left out, so a full segment counts 38 rows: min (40, 39)
            // - 1. A half one gives 20 - 1 = 19, an empty one max (0, -1) = 0, each with one row
            // of tolerance.
            for (int y = 1; y < 39; ++y)
                rows += yellow (x, y) ? 1 : 0;

            EXPECT_NEAR (rows, juce::jmax (0, juce::jmin (expected, 39) - 1), 1) << "used " << c.used << ", segment " << segment;
        }

        // Nothing yellow right of the last segment.
        EXPECT_FALSE (yellow (197, 20)) << "used " << c.used;
    }
}

TEST (SynthPanelSerial, WrittenWithAtLeastFourDigits)
{
    EXPECT_EQ (QORSynthComponent::serialText (42), "xxxx0042");
    EXPECT_EQ (QORSynthComponent::serialText (9999), "xxxx9999");
    EXPECT_EQ (QORSynthComponent::serialText (12345), "xxxx12345");
}
} // namespace
