/*  What is saved while the link is still reading the instrument, and two
    processors restoring at the same time.
*/
#include "AppTestHelpers.h"

#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include "helpers/RealPatches.h"

namespace
{
using apptest::makeState;
using apptest::pumpUntil;
using apptest::SimulatedRig;

// Makes a fresh save on each call, as a host would, and reads one attribute from the XML it holds.
// An attribute that is absent comes back as an empty string, a block that is no XML as "(no
// state)", so a failed comparison shows which of the two happened.
juce::String savedAttribute (LumivorPlugInAudioProcessor& processor, const char* name)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->getStringAttribute (name) : juce::String ("(no state)");
}

TEST (ProcessorWhileReading, TheLastSavedTextsStandUntilEverythingIsRead)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    // The instrument holds another patch in slot A than the state restored below, so text taken
    // from the instrument cannot pass for the restored text.
    rig.sim.setSlotPatch (0, editortest::realPatch ("nord-modular-book/909Snare.pch"));

    // Slot A takes the first two entries: its patch text, then its name.
    QORProcessorState::SlotTexts texts;
    texts[0] = apptest::realPatchText ("nordmicromodular/4pete.pch");
    texts[1] = "4pete";
    auto configuration = std::make_unique<juce::XmlElement> ("SYNTH_CONFIGURATION");
    configuration->setAttribute ("MODULAR_NAME", "Restored");

    // Slow answers: the link is up long before it has read every slot.
    rig.sim.setReplyLatency (40.0);
    // The state names the rig's own device for input and output. No connect() is called in this
    // test: restoring the state is what brings the link up.
    const auto block = makeState (texts, configuration.get(), true, rig.device->getInputIdentifier(), rig.device->getOutputIdentifier());
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());

    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.core().connected.load(); }));
    // The saves below mean something only between connected and ready; once ready, the slot's text
    // comes from the model.
    ASSERT_FALSE (rig.core().ready.load());

    EXPECT_EQ (savedAttribute (*rig.processor, "slotAPatch"), texts[0]);
    EXPECT_EQ (savedAttribute (*rig.processor, "slotAPatchName"), "4pete");

    {
        juce::MemoryBlock saved;
        rig.processor->getStateInformation (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        // The synth configuration also still comes from the restored state.
        ASSERT_NE (xml->getChildByName ("SYNTH_CONFIGURATION"), nullptr);
        EXPECT_EQ (xml->getChildByName ("SYNTH_CONFIGURATION")->getStringAttribute ("MODULAR_NAME"), "Restored");
    }

    ASSERT_TRUE (rig.waitReady());
    const auto fromModel = savedAttribute (*rig.processor, "slotAPatch");
    EXPECT_NE (fromModel, texts[0]);
    // An empty text or "(no state)" would also differ from the restored text; the section header
    // shows that a patch was really written.
    EXPECT_TRUE (fromModel.contains ("[ModuleDump]"));
}

TEST (ProcessorWhileReading, ASlotBeingReadAgainKeepsItsLastSavedText)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.sim.setSlotPatch (1, editortest::realPatch ("nord-modular-book/909Snare.pch"));
    // The same pair, 2 and 3, is given to loadPatchOnPanel below.
    rig.sim.setMemoryPatch (2, 3, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (rig.connect());

    // Taken while the link is ready and before the panel load, so both hold the patch the slot is
    // about to lose.
    const auto first = savedAttribute (*rig.processor, "slotBPatch");
    const auto firstName = savedAttribute (*rig.processor, "slotBPatchName");
    // Without this, two empty texts would compare equal during the read.
    ASSERT_TRUE (first.contains ("[ModuleDump]"));

    // A patch loaded on the instrument's panel: slot B is read again, slowly.
    rig.sim.setReplyLatency (40.0);
    rig.sim.loadPatchOnPanel (1, 2, 3);
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.core().isSlotBeingRead (1); }));

    EXPECT_EQ (savedAttribute (*rig.processor, "slotBPatch"), first);
    EXPECT_EQ (savedAttribute (*rig.processor, "slotBPatchName"), firstName);

    // The longer limit leaves room for a read whose every answer is delayed.
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return ! rig.core().isSlotBeingRead (1); },
                                        30000));
    EXPECT_EQ (savedAttribute (*rig.processor, "slotBPatchName"), "4pete");
    EXPECT_NE (savedAttribute (*rig.processor, "slotBPatch"), first);
}

TEST (ProcessorWhileReading, ASlotReadBackKeepsAndSavesThePatchItHeld)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (rig.connect());
    const auto first = savedAttribute (*rig.processor, "slotBPatch");

    // A patch uploaded to slot B whose last acknowledgement is lost: the slot
    // is read back, slowly, while the link stays ready.
    auto read = readPatchFile (realpatches::file ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (read.wasOk()) << read.error;
    // Marks the patch apart from its file, so the text saved later can be recognised as this one.
    read.patch->notes = "written for the session";
    // Counted after the notes are set, so that it is the count for the very patch that is
    // uploaded.
    const auto packets = (int) QORPatchEncoder (*read.patch).encodePatch().size();

    qorsim::Fault fault;
    fault.requestKind = 55;
    // Lets all packets but the last be answered: with 5 packets, 4 are skipped and the fault meets
    // the fifth.
    fault.skip = packets - 1;
    rig.sim.addFault (fault);
    rig.sim.setReplyLatency (40.0);
    ASSERT_TRUE (rig.core().loadPatch (1, read.patch).wasOk());
    // No fault left pending shows that the acknowledgement was lost; the second condition, that
    // the read back has begun.
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.sim.getNumPendingFaults() == 0 && rig.core().isSlotBeingRead (1); }));

    // The session's patch, not the one saved before, is what a save keeps meanwhile.
    juce::String held;
    {
        // The core was given this same patch object, so its text is written under the core's lock.
        const juce::ScopedLock sl (rig.core().lock);
        held = writePatchText (*read.patch);
    }

    const auto saved = savedAttribute (*rig.processor, "slotBPatch");
    // Checked after the save, since only a read still running now was running throughout it.
    ASSERT_TRUE (rig.core().isSlotBeingRead (1)) << "the read ended before the save";
    // If both texts were the same, the next check could not tell the held patch from the earlier
    // save.
    EXPECT_NE (held, first);
    EXPECT_EQ (saved, held);

    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return ! rig.core().isSlotBeingRead (1); },
                                        30000));
    EXPECT_TRUE (savedAttribute (*rig.processor, "slotBPatch").contains ("written for the session"));
}

TEST (ProcessorWhileReading, ASlotReadIncompletelyKeepsItsLastSavedText)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.sim.setSlotPatch (2, editortest::realPatch ("nord-modular-book/909Snare.pch"));
    ASSERT_TRUE (rig.connect());

    const auto first = savedAttribute (*rig.processor, "slotCPatch");
    const auto firstName = savedAttribute (*rig.processor, "slotCPatchName");
    ASSERT_TRUE (first.contains ("[ModuleDump]"));

    editortest::loadOnPanelLosingEveryRead (rig.sim, 2);
    // A slot not being read could also be one whose read has not begun; the used-up faults and the
    // incomplete mark show that the read was tried and given up.
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.sim.getNumPendingFaults() == 0 && ! rig.core().isSlotBeingRead (2)
                                                 && rig.core().isSlotIncomplete (2); },
                                        30000));

    // The model holds part of another patch; the state keeps the last whole one, save after save.
    for (int save = 0; save < 2; ++save)
    {
        EXPECT_EQ (savedAttribute (*rig.processor, "slotCPatch"), first);
        EXPECT_EQ (savedAttribute (*rig.processor, "slotCPatchName"), firstName);
    }
}

TEST (ProcessorInstances, TwoProcessorsRestoringAtOnceEachLoadTheirOwnPatch)
{
    // The same patch name in both: nothing they make on the way may meet.
    const auto sameName = juce::String ("Shared name");
    const std::array<const char*, 2> files { { "nordmicromodular/4pete.pch", "nord-modular-book/909Snare.pch" } };
    std::array<std::unique_ptr<SimulatedRig>, 2> rigs;

    for (size_t i = 0; i < rigs.size(); ++i)
    {
        rigs[i] = std::make_unique<SimulatedRig> (juce::AudioProcessor::wrapperType_AudioUnit);
        QORProcessorState::SlotTexts texts;
        texts[0] = apptest::realPatchText (files[i]);
        texts[1] = sameName;
        // Each state names its own rig's device, so each processor finds its own instrument.
        const auto block = makeState (texts, nullptr, true, rigs[i]->device->getInputIdentifier(), rigs[i]->device->getOutputIdentifier());
        // Nothing waits for the first restore before the second starts, so the two can overlap.
        rigs[i]->processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    const auto holds = [&] (size_t i)
    {
        auto expected = editortest::realPatch (files[i]);
        // The name comes from the state, not from the file, so it is replaced before the whole
        // patches are compared.
        expected.name = sameName;
        return rigs[i]->sim.getSlotPatch (0) == expected;
    };

    ASSERT_TRUE (pumpUntil ([&]
                            { return holds (0) && holds (1); }));

    {
        const auto patch = rigs[1]->core().getSlotPatch (0);
        const juce::ScopedLock sl (rigs[1]->core().lock);
        EXPECT_EQ (patch->name, sameName);
    }

    // A temporary file named after the patch would be one path for both processors, "Shared
    // name.pch", where one could read what the other wrote.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (sameName + ".pch").exists());
}
} // namespace
