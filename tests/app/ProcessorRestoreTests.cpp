/*  Restoring a state: the devices reopened and the link rebuilt, the saved
    patches and settings sent in a plug-in host (on the message thread, stopped
    by a reset) and only kept under the standalone wrapper, and blocks that are
    not a state of this program.
*/
#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"

#include <thread>

namespace
{
using apptest::makeState;
using apptest::pumpUntil;
using apptest::sampleConfiguration;
using apptest::SimulatedRig;
using apptest::textsFor;

// Two different patches, so that a test can tell by a slot's content which of two restores, or
// which of a read and a restore, came last.
const char* const patchOne = "nordmicromodular/4pete.pch";
const char* const patchTwo = "nord-modular-book/909Snare.pch";

// Calls the processor directly, so the restore begins on the calling thread. In these tests that
// is the message thread, and what the restore does at once can be checked on the next line; what
// it posts needs the message loop to run first.
void restore (SimulatedRig& rig, const juce::MemoryBlock& block)
{
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());
}

// Names the rig's own simulated ports, so a restore finds both devices present. A null
// configuration gives a state without settings, which is a case of its own: the instrument's
// settings then have to survive the restore.
juce::MemoryBlock stateFor (SimulatedRig& rig, const QORProcessorState::SlotTexts& texts, const juce::XmlElement* configuration)
{
    return makeState (texts, configuration, true, rig.device->getInputIdentifier(), rig.device->getOutputIdentifier());
}

/** A block in the framework's wrapping around any bytes, announcing this many of them. */
juce::MemoryBlock wrap (const std::string& text, size_t announced)
{
    juce::MemoryBlock block;
    // Two little-endian words come first: the magic number, then the length in bytes. The text
    // starts at offset 8 and one more byte follows it outside the length, so the ten characters of
    // <NMPatch/> make a block of 19 bytes. The announced length is a parameter of its own so that
    // a case can lie about it.
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) announced) };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

// The honest form: the size of a std::string counts bytes and not characters, so the length is
// right even for text that is not valid UTF-8.
juce::MemoryBlock wrap (const std::string& text)
{
    return wrap (text, text.size());
}

// Well-formed XML, so that only the depth can be the reason for refusing it. The root is not
// counted: a depth of 2 gives <NMPatch><a><a></a></a></NMPatch>.
std::string nested (int depth)
{
    std::string text = "<NMPatch>";

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text + "</NMPatch>";
}

/** The instrument holds this file's patch in the slot, under this name. */
bool instrumentHolds (SimulatedRig& rig, int slot, const char* file, const juce::String& name)
{
    // The name is replaced because a saved patch comes back under the name in the state ("Saved
    // A"), not the one in the file. The whole patch is compared, so this stays false for as long
    // as any part of it differs from the file.
    auto expected = editortest::realPatch (file);
    expected.name = name;
    return rig.sim.getSlotPatch (slot) == expected;
}

/** Patch uploads begun: the first packet of each (a seven-bit frame that
    starts a transfer). Counted apart from the keep-alives an idle link writes
    meanwhile.
*/
int countUploadsStarted (const qorsim::SimulatedInstrument& sim)
{
    int n = 0;

    // The size is tested first because the third byte is read after it. That byte must be at least
    // 0x70 and have the bit of value 4 set: 0x74 gives 29 and the bit, and counts; 0x70 gives 28
    // without the bit, and does not. The later packets of a patch are thus skipped, and a patch
    // sent in many packets counts once.
    for (auto& e : sim.getTrace())
        if (e.fromSystem && e.bytes.size() > 5 && (e.bytes[2] >> 2) >= 28 && (e.bytes[2] & 4) != 0)
            ++n;

    return n;
}

//==============================================================================
TEST (ProcessorRestore, StandaloneReopensTheDevicesAndOnlyKeepsThePatches)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    const auto before = rig.sim.getSlotPatch (0);
    const auto texts = textsFor ({ { 0, patchOne }, { 2, patchTwo } });
    const auto configuration = sampleConfiguration();

    // The open ports are checked straight after this call, with no message loop between: on the
    // message thread the devices are reopened before the restore returns.
    restore (rig, stateFor (rig, texts, configuration.get()));
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), 0);
    EXPECT_EQ (rig.core().midi->getOpenOutputIndex(), 0);
    ASSERT_TRUE (rig.waitReady());

    // That nothing was loaded can only be shown after work posted by the restore has had its turn.
    // Without this wait the checks below would also pass for a load that was merely late.
    ASSERT_TRUE (rig.letRestoreWorkRun());
    EXPECT_FALSE (rig.processor->isRestoreWorkPending());
    EXPECT_TRUE (rig.sim.getSlotPatch (0) == before);
    EXPECT_EQ (rig.sim.getSettings().name, qorsim::Settings().name);
    EXPECT_EQ (rig.processor->getSavedPatches(), texts);

    // Connected, the state comes from the instrument.
    juce::MemoryBlock saved;
    // Two sources are told apart here: the state written while connected holds the instrument's
    // patch, while getSavedPatches still returns the texts that were restored.
    rig.processor->getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getStringAttribute ("slotAPatch"), texts[0]);
    EXPECT_EQ (xml->getChildByName ("SYNTH_CONFIGURATION")->getStringAttribute ("MODULAR_NAME"), qorsim::Settings().name);
}

TEST (ProcessorRestore, PlugInHostLoadsTheSavedSlotsAndSettingsOnceReady)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    // The state below has texts for slots A and C only. B and D are remembered to show that a slot
    // without a saved text is left as it was, not cleared.
    const auto slotB = rig.sim.getSlotPatch (1);
    const auto slotD = rig.sim.getSlotPatch (3);
    const auto configuration = sampleConfiguration();

    const auto texts = textsFor ({ { 0, patchOne }, { 2, patchTwo } });
    restore (rig, stateFor (rig, texts, configuration.get()));
    ASSERT_TRUE (rig.waitReady());

    // Saved before they are loaded (that waits for the message thread): the
    // restored patches, not what the instrument held until then.
    {
        juce::MemoryBlock early;
        rig.processor->getStateInformation (early);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (early.getData(), (int) early.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("slotAPatch"), texts[0]);
        // Each slot has two entries, the patch text and then its name, so the text of slot C
        // (index 2) is at 2 * 2 = 4.
        EXPECT_EQ (xml->getStringAttribute ("slotCPatch"), texts[4]);
        EXPECT_EQ (rig.processor->getSavedPatches(), texts);
    }

    // Posted by the link's thread, carried out on the message thread.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A") && instrumentHolds (rig, 2, patchTwo, "Saved C"); }));
    EXPECT_TRUE (rig.sim.getSlotPatch (1) == slotB);
    EXPECT_TRUE (rig.sim.getSlotPatch (3) == slotD);

    // Waited for apart from the patches, since patches that have arrived do not show that the
    // settings have too.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return rig.sim.getSettings().name == "Studio Rack" && rig.sim.getSettings().selectedSlot == 2; }));
    const auto settings = rig.sim.getSettings();
    EXPECT_EQ (settings.midiClockBpm, 96);
    // The instrument's copy holds the tuning as an unsigned byte: -12 becomes 256 - 12 = 244. The
    // model, checked below, keeps the signed -12.
    EXPECT_EQ (settings.masterTune, 256 - 12);
    EXPECT_EQ (settings.midiChannels[2], 5);
    EXPECT_EQ (settings.slotActive, (std::array<bool, 4> { { true, false, true, true } }));

    {
        const juce::ScopedLock sl (rig.core().lock);
        EXPECT_EQ (rig.core().synth->name, "Studio Rack");
        EXPECT_EQ (rig.core().synth->masterTune, -12);
        EXPECT_EQ (rig.core().synth->selectedSlot, 2);
    }

    // Once loaded, saves take the instrument's patches again.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return ! rig.processor->isRestoreWorkPending(); }));
    // The save is compared with the model's text, so the link has to come to rest first; a change
    // arriving between the two would make them differ for no fault of the restore.
    ASSERT_TRUE (rig.settle());
    juce::MemoryBlock later;
    rig.processor->getStateInformation (later);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (later.getData(), (int) later.getSize());
    ASSERT_NE (xml, nullptr);
    // Slot B had no text in the restored state, so a save that still took the kept texts would
    // have nothing to give here. A match with the model's patch shows that saves have gone back to
    // the instrument's patches.
    const auto modelSlotB = rig.core().getSlotPatch (1);
    const juce::ScopedLock sl (rig.core().lock);
    EXPECT_EQ (xml->getStringAttribute ("slotBPatch"), writePatchText (*modelSlotB));
}

TEST (ProcessorRestore, ALinkThatComesBackKeepsWhatWasEditedSinceTheRestore)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    restore (rig, stateFor (rig, textsFor ({ { 0, patchOne } }), nullptr));
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A") && ! rig.processor->isRestoreWorkPending(); }));

    // Edited after the restore, then the link is lost and comes back (the
    // instrument off and on, or the MIDI setup confirmed again).
    ASSERT_TRUE (rig.core().setPatchName (0, "Edited since"));
    // The edit must have reached the instrument before the link is dropped. Otherwise the reset
    // could lose it, and the test would no longer be about the restore.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return rig.sim.getSlotPatch (0).name == "Edited since"; }));

    // The restored patch is work to be done once, not a value to send at each new link: sent
    // again, it would overwrite the edit with "Saved A". The second round shows that the first
    // reconnection did not queue it again either.
    for (int round = 0; round < 2; ++round)
    {
        rig.core().resetConnection();
        ASSERT_TRUE (rig.waitReady());
        ASSERT_TRUE (rig.letRestoreWorkRun()) << round;

        EXPECT_FALSE (rig.processor->isRestoreWorkPending());
        EXPECT_EQ (rig.sim.getSlotPatch (0).name, "Edited since") << round;
        EXPECT_EQ (rig.core().getSlotPatch (0)->name, "Edited since") << round;
    }
}

TEST (ProcessorRestore, ARestoreDuringASlotReadLoadsTheProjectsPatchOnceTheReadEnds)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());

    // A patch loaded on the instrument's own panel just before: slot A is
    // read again, one of its dumps late, when the host opens the project.
    rig.sim.setMemoryPatch (0, 7, editortest::realPatch (patchTwo));
    // The late dump keeps the read going long enough for the restore to fall inside it. Slot A is
    // being given patchTwo while the project brings patchOne, so the slot's content shows which of
    // them won.
    rig.sim.addFault ({ qorsim::Fault::Kind::delay, 0x4C, 0, 1, 150.0 });
    rig.sim.loadPatchOnPanel (0, 0, 7);
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.core().isSlotBeingRead (0); }));

    const auto texts = textsFor ({ { 0, patchOne } });
    restore (rig, stateFor (rig, texts, nullptr));
    ASSERT_TRUE (apptest::pumpPosted());
    // Checks the test's own premise. Had the read ended already, the restore would have met an
    // idle slot and the rest would show nothing about waiting.
    ASSERT_TRUE (rig.core().isSlotBeingRead (0)) << "the read ended before the restore was taken up";

    // Until the project's patch is in the instrument, a save keeps it.
    const auto savedSlotA = [&rig]
    {
        juce::MemoryBlock block;
        rig.processor->getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        // A block that cannot be read gives a text of its own, so that a failed save is not
        // mistaken for a state whose slot attribute is absent, which reads as an empty string.
        return xml != nullptr ? xml->getStringAttribute ("slotAPatch") : juce::String ("(no state)");
    };

    EXPECT_EQ (savedSlotA(), texts[0]);

    // Once the read has ended the project's patch goes in, and is what is saved.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A") && ! rig.processor->isRestoreWorkPending(); }))
        << rig.logLines.lines.joinIntoString ("\n");
    ASSERT_TRUE (rig.settle());
    const auto modelSlotA = rig.core().getSlotPatch (0);

    {
        // Held over both the save and the writing of the expected text, so that the model cannot
        // change between them. The lock is re-entrant, so a save that takes it again on this
        // thread does not block itself.
        const juce::ScopedLock sl (rig.core().lock);
        EXPECT_EQ (modelSlotA->name, "Saved A");
        EXPECT_EQ (savedSlotA(), writePatchText (*modelSlotA));
    }

    // Having to wait for a read is not a failure: the message for a patch that could not be loaded
    // must not appear on the way.
    EXPECT_EQ (rig.logLines.count ("was not loaded into the instrument"), 0);
}

TEST (ProcessorRestore, ARestoreWhileAHeldPatchWaitsForAChoiceLoadsTheProjectsPatch)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    auto& core = rig.core();

    // An edit the silent instrument never confirmed: once it answers again,
    // slot A holds the musician's patch and waits for the choice a window
    // asks (standing when the project is opened).
    core.setMusicianAsked (true);
    rig.sim.setResponding (false);
    // The order matters: the instrument is silenced first, so the edit gets no confirmation. Made
    // while it still answered, the edit would be confirmed and no patch would be held back for a
    // choice.
    ASSERT_GE (core.addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    ASSERT_TRUE (pumpUntil ([&core]
                            { return ! core.connected.load(); }));
    rig.sim.setResponding (true);
    ASSERT_TRUE (pumpUntil ([&core]
                            { return core.isSlotAwaitingChoice (0); }))
        << rig.logLines.lines.joinIntoString ("\n");

    // Opening the project chose its patch for that slot.
    restore (rig, stateFor (rig, textsFor ({ { 0, patchOne } }), nullptr));
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A") && ! rig.processor->isRestoreWorkPending(); }))
        << rig.logLines.lines.joinIntoString ("\n");
    // Loading the patch is not enough: the slot's question must be closed as well, or the musician
    // would still be asked about a patch the project has replaced.
    EXPECT_FALSE (core.isSlotAwaitingChoice (0));
    EXPECT_FALSE (core.isSlotHeld (0));
}

TEST (ProcessorRestore, ARestoredPatchTheInstrumentCannotTakeIsTold)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    const auto slotA = rig.sim.getSlotPatch (0);

    QORProcessorState::SlotTexts texts;
    // The first entry is the text for slot A and the second its name. The remaining entries stay
    // empty, so slot A is the one slot with anything to load.
    texts[0] = "Not a patch at all";
    texts[1] = "Broken";
    restore (rig, stateFor (rig, texts, nullptr));
    ASSERT_TRUE (rig.letRestoreWorkRun());

    // Exactly one line: the patch is given up and told once, not tried again. The slot keeps the
    // patch it had.
    EXPECT_EQ (rig.logLines.count ("The project's patch for slot A was not loaded into the instrument"), 1)
        << rig.logLines.lines.joinIntoString ("\n");
    EXPECT_TRUE (rig.sim.getSlotPatch (0) == slotA);
}

TEST (ProcessorRestore, RestoresInQuickSuccessionLoadOnlyTheLast)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    const auto uploadsBefore = countUploadsStarted (rig.sim);

    // The message loop does not run inside this loop, so the later restores replace the earlier
    // ones before their work is carried out. The last index, 19, is odd and brings patchOne. The
    // single upload counted below shows that the nineteen before it sent nothing.
    for (int i = 0; i < 20; ++i)
        restore (rig, stateFor (rig, textsFor ({ { 0, (i % 2) == 0 ? patchTwo : patchOne } }), nullptr));

    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A") && ! rig.processor->isRestoreWorkPending(); }));
    EXPECT_EQ (countUploadsStarted (rig.sim) - uploadsBefore, 1);

    // One more restore is one more upload.
    restore (rig, stateFor (rig, textsFor ({ { 0, patchTwo } }), nullptr));
    // The other patch is restored this time, so that the wait cannot be met by what the slot
    // already held.
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchTwo, "Saved A") && ! rig.processor->isRestoreWorkPending(); }));
    EXPECT_EQ (countUploadsStarted (rig.sim) - uploadsBefore, 2);
}

TEST (ProcessorRestore, TheSingleSlotModelTakesOnlySlotAAndKeepsTheSettingsInTheModel)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    qorsim::Identity micro;
    micro.model = 2;
    // Set before the restore, since that is what opens the devices and builds the link on which
    // the instrument says what it is.
    rig.sim.setIdentity (micro);
    const auto configuration = sampleConfiguration();

    restore (rig, stateFor (rig, textsFor ({ { 0, patchOne }, { 2, patchTwo } }), configuration.get()));
    ASSERT_TRUE (rig.waitReady());
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A"); }));
    ASSERT_TRUE (pumpUntil ([&rig]
                            {
                                const juce::ScopedLock sl (rig.core().lock);
                                return rig.core().synth->name == "Studio Rack"; }));

    ASSERT_TRUE (rig.letRestoreWorkRun());
    // The settings went into the model, checked above, but the instrument keeps its own. As in the
    // other tests, the posted work runs first so that a late transfer would be seen.
    EXPECT_EQ (rig.sim.getSettings().name, qorsim::Settings().name);
    EXPECT_FALSE (instrumentHolds (rig, 2, patchTwo, "Saved C"));
}

TEST (ProcessorRestore, AHostThreadRestoreOpensTheDevicesOnTheMessageThread)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto block = stateFor (rig, textsFor ({ { 0, patchOne } }), nullptr);

    std::thread host ([&rig, &block]
                      { rig.processor->setStateInformation (block.getData(), (int) block.getSize()); });
    // The message thread is blocked here until the call returns, so a restore that waited for the
    // message thread would hang. Nothing posted can run before the next check, which is why the
    // input must still be closed there.
    host.join();

    // Nothing is opened on the host's thread; the message thread does it.
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), -1);
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 0, patchOne, "Saved A"); }));
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), 0);
    EXPECT_EQ (rig.core().midi->getOpenOutputIndex(), 0);
}

TEST (ProcessorRestore, AResetStopsTheWaitingWork)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto slotA = rig.sim.getSlotPatch (0);

    restore (rig, stateFor (rig, textsFor ({ { 0, patchOne } }), nullptr));
    // Waits with waitUntil and not pumpUntil, because the work has to be posted yet not carried
    // out when the link is reset.
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return rig.processor->isRestoreWorkPending(); }));

    // The link is rebuilt before the message thread gets to the work: the work
    // was for the old link and is dropped; the new one never answers.
    rig.sim.setResponding (false);
    rig.core().resetConnection();
    ASSERT_TRUE (rig.letRestoreWorkRun());

    EXPECT_FALSE (rig.processor->isRestoreWorkPending());
    EXPECT_TRUE (rig.sim.getSlotPatch (0) == slotA);
}

TEST (ProcessorRestore, WhileConnectedTheDevicesStayAndTheSlotsAndSettingsLoad)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    // The link's identity: the same protocol object after the restore means that the link was kept
    // and not rebuilt.
    const auto* protocolBefore = rig.core().protocol.get();

    // The state names other devices: they are not opened.
    const auto configuration = sampleConfiguration();
    const auto block = makeState (textsFor ({ { 1, patchTwo } }), configuration.get(), true, "elsewhere:in", "elsewhere:out");
    restore (rig, block);

    EXPECT_EQ (rig.core().protocol.get(), protocolBefore);
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), 0);
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return instrumentHolds (rig, 1, patchTwo, "Saved B"); }));
    ASSERT_TRUE (pumpUntil ([&rig]
                            { return ! rig.processor->isRestoreWorkPending(); }));
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.sim.getSettings().name, "Studio Rack");
}

TEST (ProcessorRestore, WithTheLinkUpTheLoadedStatesSettingsAreAppliedOrKeptNeverAnOlderCopy)
{
    struct Case
    {
        const char* what;
        bool withSettings;
    };

    for (const auto& c : { Case { "state with settings", true }, Case { "state without settings", false } })
    {
        SCOPED_TRACE (c.what);
        SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
        ASSERT_TRUE (rig.connect());

        // The host saves the session (with the instrument's settings as they
        // were), then the musician changes the settings on the instrument.
        juce::MemoryBlock older;
        // This block is not restored below. The save is made so that a processor which kept its
        // own copy of the saved settings would be caught: in the case without settings, such a
        // copy would undo the change made on the panel.
        rig.processor->getStateInformation (older);

        auto edited = rig.sim.getSettings();
        edited.name = "Edited since";
        edited.midiChannels = { { 9, 8, 7, 6 } };
        edited.slotActive = { { true, true, false, true } };
        rig.sim.changeSettingsOnPanel (edited);
        // The model must have taken in the change before the restore, or the model itself would be
        // the older copy.
        ASSERT_TRUE (editortest::waitUntil ([&rig]
                                            {
                                                const juce::ScopedLock sl (rig.core().lock);
                                                return rig.core().synth->name == "Edited since"; }));

        // Without settings this is a null pointer, and stateFor is handed null as its
        // configuration.
        const auto configuration = c.withSettings ? sampleConfiguration() : nullptr;
        restore (rig, stateFor (rig, textsFor ({ { 0, patchOne } }), configuration.get()));
        ASSERT_TRUE (pumpUntil ([&rig]
                                { return instrumentHolds (rig, 0, patchOne, "Saved A") && ! rig.processor->isRestoreWorkPending(); }));
        ASSERT_TRUE (rig.settle());

        const auto settings = rig.sim.getSettings();

        if (c.withSettings)
        {
            EXPECT_EQ (settings.name, "Studio Rack");
            EXPECT_EQ (settings.midiChannels[2], 5);
            EXPECT_EQ (settings.slotActive, (std::array<bool, 4> { { true, false, true, true } }));
        }
        else
        {
            EXPECT_EQ (settings.name, "Edited since");
            EXPECT_EQ (settings.midiChannels, edited.midiChannels);
            EXPECT_EQ (settings.slotActive, edited.slotActive);
        }
    }
}

TEST (ProcessorRestore, AHostSteppingThroughPresetsLeavesTheInstrumentOnlyTheLast)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    const auto configuration = sampleConfiguration();
    const auto presetFor = [&] (int i)
    {
        // An odd number gives patchOne and an even one patchTwo, so neighbouring presets differ in
        // all four slots. The last of the hundred is number 99, hence patchOne in the final wait.
        const auto* file = (i % 2) == 0 ? patchTwo : patchOne;
        return stateFor (rig, textsFor ({ { 0, file }, { 1, file }, { 2, file }, { 3, file } }), configuration.get());
    };

    const auto allHold = [&rig] (const char* file)
    {
        // Slot 2 is expected as "Saved C", from 'A' + 2. Matching slots alone are not enough, as
        // restore work may still be waiting, so that is asked last.
        for (int slot = 0; slot < 4; ++slot)
            if (! instrumentHolds (rig, slot, file, juce::String ("Saved ") + (char) ('A' + slot)))
                return false;

        return ! rig.processor->isRestoreWorkPending();
    };

    // What one preset costs.
    const auto framesBefore = rig.sim.getNumFramesReceivedOtherThanIdentify();
    restore (rig, presetFor (1));
    ASSERT_TRUE (pumpUntil ([&]
                            { return allHold (patchOne); }));
    // The count is taken after the link has settled, so that it includes all a preset sends,
    // settings too, and not just the frames up to the last matching slot. It is the measure for
    // the limit at the end.
    ASSERT_TRUE (rig.settle());
    const auto onePreset = rig.sim.getNumFramesReceivedOtherThanIdentify() - framesBefore;

    // A hundred, each taken up by the message thread before the next comes.
    constexpr int presets = 100;
    auto framesAtTheLast = 0;

    for (int i = 0; i < presets; ++i)
    {
        // Overwritten in each round, so after the loop it holds the count from just before the
        // last restore. If one preset took 300 frames, at most 600 could follow: 300 for the last
        // and up to 300 left over from an older one.
        framesAtTheLast = rig.sim.getNumFramesReceivedOtherThanIdentify();
        restore (rig, presetFor (i));

        // Once what was posted after the restore has run, so has what the restore posted.
        ASSERT_TRUE (apptest::pumpPosted());
    }

    ASSERT_TRUE (pumpUntil ([&]
                            { return allHold (patchOne); },
                            60000));
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.sim.getSettings().name, "Studio Rack");

    // After the last restore the instrument gets the last preset, and at most
    // the rest of what was already on its way of an older one.
    EXPECT_LE (rig.sim.getNumFramesReceivedOtherThanIdentify() - framesAtTheLast, 2 * onePreset);
}

TEST (ProcessorRestore, StandaloneWhileConnectedLoadsNothing)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (rig.connect());
    const auto slotB = rig.sim.getSlotPatch (1);
    const auto texts = textsFor ({ { 1, patchTwo } });

    restore (rig, makeState (texts, nullptr, false, {}, {}));
    // Connected and with a text for slot B, the restore has all it would need to load the patch;
    // under the standalone wrapper it is still only kept.
    ASSERT_TRUE (rig.letRestoreWorkRun());
    EXPECT_TRUE (rig.sim.getSlotPatch (1) == slotB);
    EXPECT_EQ (rig.processor->getSavedPatches(), texts);
}

TEST (ProcessorRestore, OnlyThePresentDevicesAreOpenedAndTheLinkIsRebuiltAnyway)
{
    struct Case
    {
        const char* what;
        bool input, output;
        const char* missingLine;
    };

    // An empty identifier means that no device was saved, and "virtual:Unplugged:in" names one
    // that is not there. The two are reported in different words, so each case has its own line to
    // look for.
    for (const auto& c : { Case { "no input saved", false, true, "no MIDI input was saved" },
                           Case { "no output saved", true, false, "no MIDI output was saved" },
                           Case { "both gone", false, false, "is not present" } })
    {
        SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
        const auto* protocolBefore = rig.core().protocol.get();
        const auto gone = juce::String ("virtual:Unplugged:");
        const auto in = c.input ? rig.device->getInputIdentifier() : (juce::String (c.what) == "both gone" ? gone + "in" : juce::String());
        const auto out = c.output ? rig.device->getOutputIdentifier() : (juce::String (c.what) == "both gone" ? gone + "out" : juce::String());

        restore (rig, makeState ({}, nullptr, true, in, out));

        EXPECT_EQ (rig.core().midi->getOpenInputIndex(), c.input ? 0 : -1) << c.what;
        EXPECT_EQ (rig.core().midi->getOpenOutputIndex(), c.output ? 0 : -1) << c.what;
        // A new protocol object even when no port could be opened: the link does not stay the one
        // from before the restore.
        EXPECT_NE (rig.core().protocol.get(), protocolBefore) << c.what;
        // At least one, not exactly one: with both devices gone, the same words can be logged for
        // the input and for the output.
        EXPECT_GE (rig.logLines.count (c.missingLine), 1) << c.what;
    }
}

TEST (ProcessorRestore, BlocksThatAreNoStateChangeNothing)
{
    const auto good = makeState ({ "text", "name" }, nullptr, true, "a", "b");
    // Half of the block still has the whole header, so its length field points beyond the end.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock otherMagic (good);
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    // Gets the largest length a signed 32-bit number can hold, 2147483647. Adding the eight header
    // bytes to it as an int would overflow, so a bounds check has to avoid that sum.
    juce::MemoryBlock lengthTooLarge (truncated);
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (lengthTooLarge.getData()) + 4) = 0x7fffffff;
    juce::MemoryBlock zeroLength (good);
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (zeroLength.getData()) + 4) = 0;
    juce::MemoryBlock otherProgram;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PLUGINSTATE"), otherProgram);
    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("x"), notXml);
    // The text begins at byte 8, so this is its second character. It now starts with "<<", which
    // is not XML, while the header stays correct.
    static_cast<char*> (notXml.getData())[9] = '<';
    juce::MemoryBlock noise;

    // One byte of the counter at a time: on a little-endian machine 0 to 255, then 0 to 43. The
    // first four bytes are not the magic number.
    for (int i = 0; i < 300; ++i)
        noise.append (&i, 1);

    // In the last entry the first element is 25 characters long, so 26 bytes cover it and one
    // space. That part is well-formed alone and would pass for a state with slot A only, which is
    // why the text after it must lead to a refusal.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", juce::MemoryBlock() },
        { "three bytes", juce::MemoryBlock (good.getData(), 3) },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "truncated", truncated },
        { "another magic", otherMagic },
        { "truncated, length beyond the block", lengthTooLarge },
        { "zero length", zeroLength },
        { "another program", otherProgram },
        { "broken text", notXml },
        { "noise", noise },
        // What the framework's parser would loop on for ever, read past or
        // overflow its stack with.
        { "processing instruction before text", wrap ("<NMPatch><?x?>y</NMPatch>") },
        { "invalid UTF-8", wrap ("<NMPatch slotAPatch=\"\xf0\x9f\xf0\xf0\xf0\xf0\xf0\xf0\"/>") },
        { "UTF-8 cut short at the end", wrap ("<NMPatch/>\xf0\x9f") },
        { "nested 10000 deep", wrap (nested (10000)) },
        { "nested 250000 deep", wrap (nested (250000)) },
        { "a document type", wrap ("<!DOCTYPE x [<!ENTITY a \"<b/>\">]><NMPatch slotAPatch=\"&a;\"/>") },
        // The length field announces only part of the text: slots would be cut.
        { "length field short", wrap ("<NMPatch slotAPatch=\"x\"/>  <NMPatch slotBPatch=\"y\"/>", 26) },
    };

    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto texts = textsFor ({ { 0, patchOne } });
    // A valid state goes first, so that there are patches to lose. It names no devices, which is
    // why the input is expected to stay closed (-1) for the refused blocks. The protocol is noted
    // after it, as this restore may itself rebuild the link.
    restore (rig, makeState (texts, nullptr, false, {}, {}));
    const auto* protocolBefore = rig.core().protocol.get();

    for (const auto& [what, block] : cases)
    {
        const auto linesBefore = rig.logLines.count ("Restoring the saved state");
        rig.processor->setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (rig.logLines.count ("Restoring the saved state"), linesBefore + 1) << what;
        EXPECT_EQ (rig.processor->getSavedPatches(), texts) << what;
        EXPECT_EQ (rig.core().midi->getOpenInputIndex(), -1) << what;
        EXPECT_EQ (rig.core().protocol.get(), protocolBefore) << what;
    }

    // A null pointer with a size that is not zero: the size must not be believed and the data must
    // not be read.
    rig.processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (rig.processor->getSavedPatches(), texts);

    // A block padded with zeros after its text is still read.
    auto padded = makeState (textsFor ({ { 1, patchTwo } }), nullptr, false, {}, {});
    padded.append (std::string (64, '\0').data(), 64);
    restore (rig, padded);
    // The restored texts replace the whole set: slot A's text from the first restore is gone, not
    // merged with slot B's.
    EXPECT_EQ (rig.processor->getSavedPatches(), textsFor ({ { 1, patchTwo } }));
}

TEST (ProcessorRestore, ShapesNoStateHasAreRefusedAtOnceWithTheReason)
{
    // Texts that pass every other check, whose elements the framework builds
    // walking all siblings or attributes before each one it adds.
    struct Case
    {
        const char* what;
        std::string text;
        const char* reason;
    };

    // The numbers show why the shape is checked before parsing: adding 50000 siblings, each after
    // a walk over those before it, takes about 1.25 thousand million steps. The empty comments
    // keep the texts apart, so each x is a text of its own. The last case puts 300 elements one
    // level down, so counting the root's children alone would miss them.
    const Case cases[] = {
        { "50000 empty siblings", "<NMPatch>" + apptest::repeated ("<a/>x", 50000) + "</NMPatch>", "more than 256 elements" },
        { "100000 texts", "<NMPatch>" + apptest::repeated ("x<!---->", 100000) + "</NMPatch>", "more than 256 texts" },
        { "100000 attributes", "<NMPatch" + apptest::repeated (" a#=\"\"", 100000) + "/>", "more than 1024 attributes" },
        { "siblings in the settings", "<NMPatch><SYNTH_CONFIGURATION>" + apptest::repeated ("<b/>", 300) + "</SYNTH_CONFIGURATION></NMPatch>",
          "more than 256 elements" },
    };

    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto texts = textsFor ({ { 0, patchOne } });
    restore (rig, makeState (texts, nullptr, false, {}, {}));

    for (const auto& c : cases)
    {
        // Counted anew for each case because two of them share a reason: "more than 256 elements"
        // is logged by the first and again by the last.
        const auto refusedBefore = rig.logLines.count (c.reason);
        restore (rig, wrap (c.text));

        EXPECT_EQ (rig.logLines.count (c.reason), refusedBefore + 1) << c.what << ": " << rig.logLines.lines.joinIntoString ("\n");
        EXPECT_EQ (rig.processor->getSavedPatches(), texts) << c.what;
    }
}
} // namespace
