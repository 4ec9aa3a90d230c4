#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"

/*  A plug-in host with no editor window open: nobody can be asked which patch
    an unsettled slot keeps. Once the instrument's patch has been read whole,
    the slot takes it and the musician's patch is set aside, saved with the
    project; the host's values reach the instrument again, and the host shows
    what the instrument holds.
*/
namespace
{
using apptest::pumpUntil;
using apptest::SimulatedRig;
using apptest::SlotBChangedWhileAway;

struct UnaskedSlot : ::testing::Test
{
    juce::String logText() const { return rig.logLines.lines.joinIntoString ("\n"); }

    std::unique_ptr<juce::XmlElement> savedState()
    {
        juce::MemoryBlock block;
        rig.processor->getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    SimulatedRig rig { juce::AudioProcessor::wrapperType_VST3 };
    SlotBChangedWhileAway away { rig };
};

TEST_F (UnaskedSlot, TheHeldPatchIsSetAsideAndTheHostsValuesReachTheInstrument)
{
    away.run();
    ASSERT_FALSE (HasFatalFailure());
    auto& core = rig.core();

    ASSERT_TRUE (pumpUntil ([&core]
                            { return core.getDisplacedPatches().size() == 1 && ! core.isSlotBeingRead (1); },
                            60000))
        << logText();
    EXPECT_FALSE (core.isSlotAwaitingChoice (1));
    EXPECT_FALSE (core.isSlotHoldingUnconfirmedEdits (1));

    {
        const juce::ScopedLock sl (core.lock);
        EXPECT_EQ (core.getSlotPatch (1)->name, "On The Panel");
        const auto aside = core.getDisplacedPatches()[0];
        EXPECT_EQ (aside.slot, 1);
        EXPECT_TRUE (aside.nobodyAsked);
        EXPECT_EQ (aside.patch->name, away.heldName);
        EXPECT_EQ (aside.patch->polySection.modules.size(), away.heldModules + 1);
    }

    // The host follows the patch the slot took, and its automation reaches the instrument.
    ASSERT_NO_FATAL_FAILURE (away.expectHostFollowsAndReachesTheInstrument());

    // The project keeps the set-aside patch, with the edit the instrument never took.
    const auto xml = savedState();
    ASSERT_NE (xml, nullptr);
    const auto* aside = xml->getChildByName ("SET_ASIDE");
    ASSERT_NE (aside, nullptr);
    EXPECT_EQ (aside->getIntAttribute ("slot"), 1);
    EXPECT_TRUE (aside->getBoolAttribute ("unasked"));
    const auto text = toCrLf (aside->getStringAttribute ("patch"));
    const auto read = readPatchBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), aside->getStringAttribute ("name"), "test");
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, away.heldName);
    EXPECT_EQ (read.patch->polySection.modules.size(), away.heldModules + 1);
}

// A project saved with a patch set aside gives it back for the musician, once
// however often it is opened, and a damaged one is told.
TEST_F (UnaskedSlot, ARestoredProjectOffersItsSetAsidePatchAgain)
{
    away.run();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (pumpUntil ([this]
                            { return rig.core().getDisplacedPatches().size() == 1; },
                            60000))
        << logText();

    juce::MemoryBlock block;
    rig.processor->getStateInformation (block);

    LumivorPlugInAudioProcessor other (std::vector<std::shared_ptr<QORMidiDeviceSource>> {});
    editortest::LogLines otherLog;
    other.getEditorCore().setLog (otherLog.sink());

    for (int round = 0; round < 2; ++round)
    {
        other.setStateInformation (block.getData(), (int) block.getSize());
        const auto aside = other.getEditorCore().getDisplacedPatches();
        ASSERT_EQ (aside.size(), 1u) << round;
        EXPECT_EQ (aside[0].slot, 1);
        EXPECT_TRUE (aside[0].nobodyAsked);
        EXPECT_EQ (aside[0].patch->name, away.heldName);
        EXPECT_EQ (aside[0].patch->polySection.modules.size(), away.heldModules + 1);
    }

    // The same state with the set-aside patch damaged: it is told, not kept.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    xml->getChildByName ("SET_ASIDE")->setAttribute ("patch", "not a patch");
    xml->getChildByName ("SET_ASIDE")->setAttribute ("name", "Damaged");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    LumivorPlugInAudioProcessor third (std::vector<std::shared_ptr<QORMidiDeviceSource>> {});
    editortest::LogLines thirdLog;
    third.getEditorCore().setLog (thirdLog.sink());
    third.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_TRUE (third.getEditorCore().getDisplacedPatches().empty());
    EXPECT_EQ (thirdLog.count ("set-aside patch of slot B could not be read"), 1) << thirdLog.lines.joinIntoString ("\n");
}
// Two patches set aside for one slot, alike in modules and values but named
// apart, are two things the musician made: a project holding them gives both
// back, its next save keeps both, and a host's revert to it (the same state
// given to the same processor again) neither drops nor doubles one. Only a
// patch the same in name and text is there once.
TEST (UnaskedSlotProject, SetAsidePatchesThatDifferOnlyInNameAllComeBackAndAHostsRevertKeepsThem)
{
    const auto text = apptest::realPatchText ("nordmicromodular/4pete.pch");
    ASSERT_TRUE (text.isNotEmpty());
    const std::vector<QORProcessorState::SetAsidePatch> setAside {
        { 1, text, "Pad", true },
        { 1, text, "Pad renamed", true },
        { 1, text, "Pad", true }, // the first again
        { 2, text, "Pad", false },
    };
    const auto project = QORProcessorState::createState ({}, nullptr, {}, setAside);
    juce::MemoryBlock block;
    QORProcessorState::writeState (*project, block);

    const auto namesAside = [] (LumivorPlugInAudioProcessor& p)
    {
        juce::StringArray names;

        for (const auto& d : p.getEditorCore().getDisplacedPatches())
            names.add (juce::String::charToString ((juce::juce_wchar) ('A' + d.slot)) + ": " + d.patch->name);

        return names.joinIntoString (", ");
    };
    const juce::String expected { "B: Pad, B: Pad renamed, C: Pad" };

    LumivorPlugInAudioProcessor opened (std::vector<std::shared_ptr<QORMidiDeviceSource>> {});
    editortest::LogLines log;
    opened.getEditorCore().setLog (log.sink());
    opened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (namesAside (opened), expected);
    EXPECT_EQ (log.count ("the patch \"Pad\" is set aside already"), 1) << log.lines.joinIntoString ("\n");

    // The host reverts to the saved project.
    opened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (namesAside (opened), expected);

    // The next save holds both patches of slot B, and they come back from it.
    juce::MemoryBlock saved;
    opened.getStateInformation (saved);
    QORProcessorState::Restored restored;
    ASSERT_TRUE (QORProcessorState::readState (saved.getData(), (int) saved.getSize(), restored).wasOk());
    ASSERT_EQ (restored.setAside.size(), 3u);

    for (const auto& p : restored.setAside)
        EXPECT_EQ (toCrLf (p.text), toCrLf (text)) << p.name;

    LumivorPlugInAudioProcessor reopened (std::vector<std::shared_ptr<QORMidiDeviceSource>> {});
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (namesAside (reopened), expected);
}
} // namespace
