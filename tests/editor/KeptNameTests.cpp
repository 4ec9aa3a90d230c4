#include "EditTestFixture.h"

#include "helpers/RealPatches.h"
#include "link/QORPatchEncoder.h"
#include "simulator/SimModel.h"

/*  The instrument holds a patch name cut to 16 characters, with '?' for what
    it cannot carry; the editor and files keep it whole. A read of the slot
    that brings the name as the instrument holds the editor's (the link back,
    a new link, the instrument's patch taken after the musician was asked) or
    a rename on the panel to that same name leaves the editor's whole; a name
    really changed on the instrument's panel comes in.
*/
using namespace edittest;

namespace
{
class KeptName : public EditorWithInstrument
{
protected:
    void SetUp() override { connectWithRealPatches(); }

    /** The real patch "ABStereoPan&Delay" (17 characters) opened into slot A, renamed as typed unless name is empty. */
    void openIntoSlotA (const juce::String& name)
    {
        const auto file = realpatches::folder().getChildFile ("nord-modular-book/ABStereoPan&Delay.pch");
        ASSERT_TRUE (editor.loadPatchFile (0, file.getFullPathName()).wasOk());
        ASSERT_TRUE (waitForQueue());

        if (name.isNotEmpty())
        {
            ASSERT_TRUE (editor.setPatchName (0, name));
            ASSERT_TRUE (waitForQueue());
        }
    }

    juce::String nameOfSlotA()
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (0)->patch->name;
    }
};

const auto umlauts = juce::String::fromUTF8 (u8"Grüße über Lead 2026 X");
} // namespace

TEST_F (KeptName, ANameLongerThanTheInstrumentHoldsSurvivesEveryReadAndARenameOnThePanelComesIn)
{
    enum class Way
    {
        linkBack,
        newLink,
        instrumentsTaken
    };

    struct Case
    {
        const char* what;
        juce::String typed; // empty: the file's own name
        juce::String renamedOnPanel;
        Way way;
    };

    const Case cases[] = {
        { "the file's long name, the link back", {}, {}, Way::linkBack },
        { "the file's long name, a new link", {}, {}, Way::newLink },
        { "a long typed name, the link back", "Long Name For Slot B Pad", {}, Way::linkBack },
        { "umlauts, the link back", umlauts, {}, Way::linkBack },
        { "umlauts, the instrument's patch taken", umlauts, {}, Way::instrumentsTaken },
        { "exactly 16 characters, the link back", "Sixteen Chars Ok", {}, Way::linkBack },
        { "renamed on the panel while away", "Long Name For Slot B Pad", "Panel Name", Way::linkBack },
        { "renamed on the panel to all but the last space", umlauts, juce::String::fromUTF8 (u8"Grüße über Lead"), Way::newLink },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openIntoSlotA (c.typed);
        const auto name = nameOfSlotA();
        EXPECT_EQ (sim.getSlotPatch (0).name, QORPatchEncoder::heldName (name, false));

        sim.setResponding (false);

        if (c.way == Way::instrumentsTaken)
            ASSERT_GE (editor.addModule (0, editor.getSynth()->getSlot (0)->patchId, QORSectionLocation::poly, 7, 0, 30), 0);

        waitForLoss();

        if (c.renamedOnPanel.isNotEmpty())
            sim.renamePatchOnPanel (0, c.renamedOnPanel);

        if (c.way == Way::newLink)
            editor.resetConnection();

        bringBack();

        if (c.way == Way::instrumentsTaken)
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.isSlotAwaitingChoice (0); }));
            ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
        }

        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); },
                                30000));
        expectSlotInstrumentEqual (0);
        EXPECT_EQ (nameOfSlotA(), c.renamedOnPanel.isNotEmpty() ? c.renamedOnPanel : name);
    }
}

TEST_F (KeptName, ARenameOnThePanelToTheNameAsTheInstrumentHoldsItLeavesTheEditorsWhole)
{
    openIntoSlotA (umlauts);
    const auto turn = [this]
    {
        for (auto& m : sim.getSlotPatch (0).poly.modules)
            if (! m.values.empty())
                return std::make_pair (m.index, m.values[0] == 0 ? 1 : 0);

        return std::make_pair (-1, 0);
    }();
    ASSERT_GE (turn.first, 0);

    // The knob's report follows the rename's: once its value is in, so is the rename.
    auto valueTurned = [this, turn]
    {
        const juce::ScopedLock sl (editor.lock);
        auto* p = editor.synth->getSlot (0)->patch->findParameter (QORSectionLocation::poly, turn.first, 0);
        return p != nullptr && p->value == turn.second;
    };

    sim.renamePatchOnPanel (0, QORPatchEncoder::heldName (umlauts, false));
    sim.turnKnob (0, QORSectionLocation::poly, turn.first, 0, turn.second);
    ASSERT_TRUE (waitUntil (valueTurned));
    EXPECT_EQ (nameOfSlotA(), umlauts);

    sim.renamePatchOnPanel (0, "Panel Name");
    ASSERT_TRUE (waitUntil ([this]
                            { return nameOfSlotA() == "Panel Name"; }));
    expectSlotInstrumentEqual (0);
}
