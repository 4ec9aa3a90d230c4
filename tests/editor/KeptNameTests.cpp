#include "EditTestFixture.h"

#include "editor/QORHeldPatches.h"
#include "helpers/RealPatches.h"
#include "link/QORPatchEncoder.h"
#include "simulator/SimModel.h"

/*  The instrument holds a patch name (and a module's) cut to 16 characters,
    with '?' for what it cannot carry; the editor and files keep it whole. A read of the slot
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

//==============================================================================
// A module's name: kept as given in the editor, the instrument holding what
// a rename (seven bits a character) or the whole patch (eight) carries of it,
// and every read that brings that back leaving the editor's.
TEST_F (KeptName, AModuleNameIsKeptAsGivenAndEveryReadOfWhatTheInstrumentHoldsLeavesIt)
{
    enum class Way
    {
        linkBack,
        newLink,
        instrumentsTaken,
        heldSentThenNewLink
    };

    struct Case
    {
        const char* what;
        juce::String name;
        Way way;
    };

    const auto longer = juce::String::fromUTF8 (u8"Größenwahn Bässe überall");
    const Case cases[] = {
        { "umlauts, the link back", longer, Way::linkBack },
        { "umlauts, a new link", longer, Way::newLink },
        { "umlauts, the instrument's patch taken", longer, Way::instrumentsTaken },
        { "umlauts, the held patch sent whole, then a new link", longer, Way::heldSentThenNewLink },
        { "past U+FFFF, the link back", juce::String::fromUTF8 (u8"Keys \U0001F3B9 \U0001D11E"), Way::linkBack },
        { "a long plain name, a new link", "A module name of twenty-nine", Way::newLink },
    };

    auto moduleName = [this] (int index)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* m = editor.synth->getSlot (0)->patch->findModule (QORSectionLocation::poly, index);
        return m != nullptr ? m->name : juce::String ("(none)");
    };

    auto instrumentsName = [this] (int index)
    {
        for (const auto& m : sim.getSlotPatch (0).poly.modules)
            if (m.index == index)
                return m.name;

        return juce::String ("(none)");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openIntoSlotA ({});
        int index = -1, patchId = 0;

        {
            const juce::ScopedLock sl (editor.lock);
            index = editor.synth->getSlot (0)->patch->polySection.modules.getFirst()->index;
            patchId = editor.synth->getSlot (0)->patchId;
        }

        ASSERT_TRUE (editor.renameModule (0, patchId, QORSectionLocation::poly, index, c.name));
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (moduleName (index), c.name);
        EXPECT_EQ (instrumentsName (index), QORPatchEncoder::heldName (c.name, true));

        sim.setResponding (false);

        if (c.way == Way::instrumentsTaken || c.way == Way::heldSentThenNewLink)
            ASSERT_GE (editor.addModule (0, patchId, QORSectionLocation::poly, 7, 0, 30), 0);

        waitForLoss();

        if (c.way == Way::newLink)
            editor.resetConnection();

        bringBack();

        if (c.way == Way::instrumentsTaken || c.way == Way::heldSentThenNewLink)
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return editor.isSlotAwaitingChoice (0); }));
            ASSERT_TRUE ((c.way == Way::instrumentsTaken ? editor.takeInstrumentPatch (0) : editor.sendHeldPatch (0)).wasOk());
        }

        if (c.way == Way::heldSentThenNewLink)
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return ! editor.isSlotBeingRead (0); },
                                    30000));
            ASSERT_TRUE (waitForQueue());
            EXPECT_EQ (instrumentsName (index), QORPatchEncoder::heldName (c.name, false));
            editor.resetConnection();
            bringBack();
        }

        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (0); },
                                30000));
        EXPECT_EQ (moduleName (index), c.name);
        EXPECT_EQ (instrumentsName (index), QORPatchEncoder::heldName (c.name, c.way == Way::heldSentThenNewLink ? false : true));
    }
}

TEST_F (KeptName, AModuleKeepsItsWholeNameOnlyForWhatTheInstrumentHoldsOfIt)
{
    const auto longer = juce::String::fromUTF8 (u8"Größenwahn Bässe überall");

    struct Case
    {
        juce::String editors, instruments, kept;
    };

    const Case cases[] = {
        { longer, "Gr??enwahn B?sse", longer },                                       // as a rename left it
        { longer, juce::String::fromUTF8 (u8"Größenwahn Bässe"), longer },            // as the whole patch did
        { longer, "Gr??enwahn B?ss", "Gr??enwahn B?ss" },                             // less than it holds
        { "A module name of twenty", "A module name of", "A module name of twenty" }, // cut to 16
        { "Osc", "Osc", "Osc" },
        { "Osc", "Other", "Other" }, // another name on the instrument
    };

    for (const auto& c : cases)
        EXPECT_EQ (QORHeldPatches::moduleNameAfterRead (c.editors, c.instruments), c.kept) << c.instruments;
}
