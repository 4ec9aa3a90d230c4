/*  The processor's saved state: what is written connected and not connected,
    what a restore reopens, and blocks that are not a state of this program.
*/
#include "AppTestHelpers.h"

#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include <atomic>
#include <thread>

namespace
{
using apptest::makeState;
using apptest::sampleConfiguration;
using apptest::SimulatedRig;
using apptest::textsFor;

// Gives null when the block does not start with the framework's magic number or its text does not
// parse, so callers check the result before they use it.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Asks for a save on the calling thread, whichever that is:
// AHostThreadSavesWhileTheDeviceListsChange calls this from a thread of its own.
juce::MemoryBlock saveOf (LumivorPlugInAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The names come in document order, so comparing them with a list checks the order as well, and
// that no other child was written.
juce::StringArray childNames (const juce::XmlElement& e)
{
    juce::StringArray names;

    for (auto* c : e.getChildIterator())
        names.add (c->getTagName());

    return names;
}

juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;

    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));

    return names;
}

// Slot n has its patch text at index 2n and its patch name at 2n + 1: slot C (n = 2) has 4 and 5.
// The tests index this list by that rule, and the texts given to makeState follow the same order,
// so an entry moved here breaks both.
const juce::StringArray rootAttributes { "slotAPatch", "slotAPatchName", "slotBPatch", "slotBPatchName",
                                         "slotCPatch", "slotCPatchName", "slotDPatch", "slotDPatchName" };

// Compared as a whole and in order with what a connected save writes: an attribute added, dropped
// or moved in the saved settings fails the test until this list follows.
const juce::StringArray synthAttributes {
    "MODULAR_NAME", "MODULAR_MINVELOCITYSCALE", "MODULAR_MAXVELOCITYSCALE", "MODULAR_LEDSACTIVE",
    "MODULAR_MIDICLOCKBPM", "MODULAR_MIDICLOCKSOURCE", "MODULAR_GLOBALSYNC", "MODULAR_LOCALONOFF",
    "MODULAR_KEYBOARDMODE", "MODULAR_PEDALPOLARITY", "MODULAR_MASTERTUNE", "MODULAR_PCRECEIVE",
    "MODULAR_PCSEND", "MODULAR_KNOBMODE", "MODULAR_SLOTAMIDICHANNEL", "MODULAR_SLOTBMIDICHANNEL",
    "MODULAR_SLOTCMIDICHANNEL", "MODULAR_SLOTDMIDICHANNEL", "MODULAR_SLOTAISACTIVE", "MODULAR_SLOTBISACTIVE",
    "MODULAR_SLOTCISACTIVE", "MODULAR_SLOTDISACTIVE", "MODULAR_SELECTEDSLOT"
};

const char* const patchOne = "nordmicromodular/4pete.pch";
const char* const patchTwo = "nord-modular-book/909Snare.pch";

//==============================================================================
TEST (ProcessorState, NotConnectedAndNothingRestored)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    const auto block = saveOf (*rig.processor);

    // The framework's wrapping: magic, length, text, terminating zero.
    ASSERT_GT (block.getSize(), 8u);
    // The size is checked first because the lines below read bytes 0 to 7 and the last one.
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The 9 bytes beyond the stored length are 4 of magic, 4 of length and the closing zero: a
    // text of 100 bytes makes a block of 109.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "NMPatch");
    EXPECT_EQ (attributeNames (*xml), rootAttributes);

    for (auto& name : rootAttributes)
        EXPECT_TRUE (xml->getStringAttribute (name).isEmpty()) << name;

    // With no settings read or restored there is no SYNTH_CONFIGURATION at all, while the MIDI
    // element is written even with nothing open.
    EXPECT_EQ (childNames (*xml), juce::StringArray ({ "MIDI_CONFIGURATION" }));
    auto* midi = xml->getChildByName ("MIDI_CONFIGURATION");
    EXPECT_EQ (childNames (*midi), juce::StringArray ({ "MIDI_INPUT", "MIDI_OUTPUT" }));
    // No device open means no identifier attribute, not an empty one.
    EXPECT_EQ (midi->getChildByName ("MIDI_INPUT")->getNumAttributes(), 0);
    EXPECT_EQ (midi->getChildByName ("MIDI_OUTPUT")->getNumAttributes(), 0);
}

TEST (ProcessorState, ConnectedSavesTheModelAndTheOpenDevices)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    // The patches are put into the simulated instrument before the link comes up, so that
    // connecting reads them into the model. The first and the last slot are used, which shows a
    // mix-up in the slot order.
    rig.sim.setSlotPatch (0, editortest::realPatch (patchOne));
    rig.sim.setSlotPatch (3, editortest::realPatch (patchTwo));
    ASSERT_TRUE (rig.connect());

    auto xml = xmlOf (saveOf (*rig.processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (attributeNames (*xml), rootAttributes);
    EXPECT_EQ (childNames (*xml), juce::StringArray ({ "SYNTH_CONFIGURATION", "MIDI_CONFIGURATION" }));

    for (int slot = 0; slot < 4; ++slot)
    {
        // The save was taken before this loop, so the comparison holds only while nothing changes
        // the patches in between. The core's lock is held while a patch's text and name are read
        // from the model.
        const auto patch = rig.core().getSlotPatch (slot);
        const juce::ScopedLock sl (rig.core().lock);
        EXPECT_EQ (xml->getStringAttribute (rootAttributes[slot * 2]), writePatchText (*patch)) << slot;
        EXPECT_EQ (xml->getStringAttribute (rootAttributes[slot * 2 + 1]), patch->name) << slot;
    }

    // The loop above would also pass if model and save were both empty; this shows that slot A
    // really carries a patch's modules.
    EXPECT_TRUE (xml->getStringAttribute ("slotAPatch").contains ("[ModuleDump]"));

    auto* synth = xml->getChildByName ("SYNTH_CONFIGURATION");
    EXPECT_EQ (attributeNames (*synth), synthAttributes);

    {
        const juce::ScopedLock sl (rig.core().lock);
        const auto& s = *rig.core().synth;
        EXPECT_EQ (synth->getStringAttribute ("MODULAR_NAME"), s.name);
        EXPECT_EQ (synth->getIntAttribute ("MODULAR_MIDICLOCKBPM"), s.midiClockBpm);
        EXPECT_EQ (synth->getIntAttribute ("MODULAR_MASTERTUNE"), s.masterTune);
        // Compared as text, because the flag must be written as "1" or "0"; a "true" would fail
        // here.
        EXPECT_EQ (synth->getStringAttribute ("MODULAR_LEDSACTIVE"), s.ledsActive ? "1" : "0");
        EXPECT_EQ (synth->getIntAttribute ("MODULAR_SELECTEDSLOT"), s.selectedSlot);
    }

    auto* midi = xml->getChildByName ("MIDI_CONFIGURATION");
    // Devices are saved by identifier, not by their position in the device list, which shifts as
    // devices come and go.
    EXPECT_EQ (midi->getChildByName ("MIDI_INPUT")->getStringAttribute ("MidiInputIdentifier"), rig.device->getInputIdentifier());
    EXPECT_EQ (midi->getChildByName ("MIDI_OUTPUT")->getStringAttribute ("MidiOutputIdentifier"), rig.device->getOutputIdentifier());
}

TEST (ProcessorState, ARestoredStateIsWrittenBackUnchangedWhileNotConnected)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    auto texts = textsFor ({ { 0, patchOne }, { 2, patchTwo } });
    // Kept for the whole test: makeState is lent the raw pointer, and the saved settings are
    // compared with this element further down.
    const auto configuration = sampleConfiguration();

    // No MIDI configuration: nothing is opened and no link is started.
    const auto* protocolBefore = rig.core().protocol.get();
    // The false leaves the MIDI configuration out. That differs from a configuration with empty
    // identifiers, which the last step of AProjectKeepsItsDevicesWhileTheyAreAbsent restores.
    const auto block = makeState (texts, configuration.get(), false, {}, {});
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rig.core().midi->getOpenInputIndex(), -1);
    EXPECT_EQ (rig.core().midi->getOpenOutputIndex(), -1);
    // The old pointer is compared and never followed, so it does no harm if the object it pointed
    // to has gone.
    EXPECT_EQ (rig.core().protocol.get(), protocolBefore);
    EXPECT_EQ (rig.logLines.count ("names no MIDI devices"), 1);

    // The second round shows that a save does not use up or alter the restored state it writes
    // back.
    for (int round = 0; round < 2; ++round)
    {
        auto xml = xmlOf (saveOf (*rig.processor));
        ASSERT_NE (xml, nullptr);

        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (xml->getStringAttribute (rootAttributes[i]), texts[(size_t) i]) << rootAttributes[i];

        // A slot the restored state left empty stays empty in the save.
        EXPECT_TRUE (xml->getStringAttribute ("slotBPatch").isEmpty());
        auto* synth = xml->getChildByName ("SYNTH_CONFIGURATION");
        ASSERT_NE (synth, nullptr);
        // The false makes the order of the attributes count, so the settings must come back
        // exactly as they were given.
        EXPECT_TRUE (synth->isEquivalentTo (configuration.get(), false));
    }

    EXPECT_NE (rig.processor->getSavedSynthConfiguration(), nullptr);
    EXPECT_EQ (rig.processor->getSavedPatches(), texts);
}
} // namespace

TEST (ProcessorState, WhileTheInstrumentIsAwaySavesKeepTheSessionsWork)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
    const auto restoredTexts = textsFor ({ { 0, patchOne } });
    // The temporary configuration lives until the end of this statement, which is long enough:
    // makeState has returned its block by then.
    const auto block = makeState (restoredTexts, sampleConfiguration().get(), false, {}, {});
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());

    // The session's work: the instrument holds another patch, and a save takes it.
    rig.sim.setSlotPatch (0, editortest::realPatch (patchTwo));
    ASSERT_TRUE (rig.connect());
    const auto connectedSave = xmlOf (saveOf (*rig.processor));
    ASSERT_NE (connectedSave, nullptr);
    // A precondition for the rest: if the session's patch equalled the restored one, the later
    // checks could not tell which of the two a save had written.
    ASSERT_NE (connectedSave->getStringAttribute ("slotAPatch"), restoredTexts[0]);

    // Edited after that save; then the instrument is switched off.
    ASSERT_TRUE (rig.core().setPatchName (1, "Edited since"));
    // The edit is settled before the instrument falls silent, so that it is not still on its way
    // when the link is lost.
    ASSERT_TRUE (rig.settle());
    rig.sim.setResponding (false);
    // The link has to notice the silence by itself, hence the wait of up to 30 s. A save made
    // before that would still count as a connected one.
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return ! rig.core().connected.load(); },
                                        30000));

    // Saved again while it is away (a host saving its project): the session's
    // patches as the editor holds them, the edit too, and the settings last
    // read, never the state restored before the instrument was read.
    const auto awaySave = xmlOf (saveOf (*rig.processor));
    ASSERT_NE (awaySave, nullptr);
    EXPECT_EQ (awaySave->getStringAttribute ("slotBPatchName"), "Edited since");

    for (int i = 0; i < 8; ++i)
    {
        // Two entries belong to each slot: i = 5 gives slot 2 and an odd remainder, so
        // slotCPatchName is compared with that patch's name.
        const auto patch = rig.core().getSlotPatch (i / 2);
        const juce::ScopedLock sl (rig.core().lock);
        EXPECT_EQ (awaySave->getStringAttribute (rootAttributes[i]),
                   (i % 2) == 0 ? writePatchText (*patch) : patch->name)
            << rootAttributes[i];
    }

    // Slot A was not edited after the connected save, since the rename went to slot 1, so its text
    // must be the same in both saves.
    EXPECT_EQ (awaySave->getStringAttribute ("slotAPatch"), connectedSave->getStringAttribute ("slotAPatch"));

    auto* awaySynth = awaySave->getChildByName ("SYNTH_CONFIGURATION");
    ASSERT_NE (awaySynth, nullptr);
    EXPECT_TRUE (awaySynth->isEquivalentTo (connectedSave->getChildByName ("SYNTH_CONFIGURATION"), false));
}

TEST (ProcessorState, AHostThreadSavesWhileTheDeviceListsChange)
{
    // A host may save on a thread of its own while the message thread refreshes
    // the device lists, which change as a device vanishes and comes back.
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (rig.connect());
    std::atomic<bool> done { false };
    // The host thread only counts what it sees; the checks are made on the test's own thread after
    // the join.
    std::atomic<int> saves { 0 }, unreadable { 0 };

    // The thread uses the rig and the counters by reference, so it must be joined before they go.
    // No ASSERT may stand between here and the join: its early return would destroy a joinable
    // thread, which ends the whole test program.
    std::thread host ([&]
                      {
                          while (! done.load())
                          {
                              const auto xml = xmlOf (saveOf (*rig.processor));
                              // The condition picks which of the two counters is incremented; it
                              // works because both are atomics of the same type.
                              ++(xml != nullptr && xml->getChildByName ("MIDI_CONFIGURATION") != nullptr ? saves : unreadable);
                          } });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    // At least 100 rounds are made. After them the loop goes on only while fewer than 20 saves
    // were read back, and for no longer than the 10 s deadline, so a slow machine cannot hang the
    // test.
    for (int i = 0; i < 100 || (saves.load() < 20 && juce::Time::getMillisecondCounter() < deadline); ++i)
    {
        // Even rounds take the device away and odd ones bring it back, so round 0 starts with a
        // removal. The refresh that follows is what makes the program see the change.
        rig.device->setPresent (i % 2 != 0);
        rig.core().midi->refreshDevices();
    }

    // Set before the join, which would otherwise wait forever.
    done = true;
    host.join();
    // One save is enough here, because on a slow machine the deadline may end the loop before 20
    // were made.
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (unreadable.load(), 0);
}

TEST (ProcessorState, TheStateBlockIsTheFrameworksOwnWrapping)
{
    // The state module writes the block without the audio-processor classes
    // (the state fuzzer builds without them); hosts and the wrapper must see
    // the very bytes the framework's own writer makes.
    const char* texts[] = { "<NMPatch/>", "<NMPatch slotAPatch=\"a&#10;b\" slotAPatchName=\"Caf&#233;\"/>",
                            "<NMPatch><SYNTH_CONFIGURATION MODULAR_NAME=\"x\"/><MIDI_CONFIGURATION/></NMPatch>" };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        // The texts are plain ASCII, as this String constructor expects. The line feed and the
        // accented letter are character references that the parser turns into real characters, so
        // both writers have to escape them again.
        const auto xml = juce::parseXML (juce::String (text));
        ASSERT_NE (xml, nullptr);

        juce::MemoryBlock ours, frameworks;
        QORProcessorState::writeState (*xml, ours);
        juce::AudioProcessor::copyXmlToBinary (*xml, frameworks);
        // The whole blocks are compared, so a difference in the header, the escapes or the line
        // breaks fails as well.
        EXPECT_EQ (ours, frameworks);

        QORProcessorState::Restored restored;
        // The reader must also take states with no settings, no devices or no patches; what it
        // read out of them is not looked at.
        EXPECT_TRUE (QORProcessorState::readState (ours.getData(), (int) ours.getSize(), restored).wasOk());
    }
}

namespace
{
TEST (LargestProcessorState, TheProgramsLargestStateRestores)
{
    // Four slots of the largest patch file the reader accepts, its notes
    // written with the framework's longest escapes: quotes ("&quot;") and
    // Latin-1 characters of a file that is not UTF-8 ("&#233;").
    for (const auto* filler : { "\"", "\xe9" })
    {
        SCOPED_TRACE (juce::String (juce::CharPointer_UTF8 (filler)).toStdString());
        const auto texts = apptest::largestSlotTexts (filler);
        const auto block = makeState (texts, sampleConfiguration().get(), true, "in", "out");
        QORProcessorState::Restored restored;
        const auto read = QORProcessorState::readState (block.getData(), (int) block.getSize(), restored);

        ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
        // Compared inside EXPECT_TRUE, so that a failure does not print the huge texts.
        EXPECT_TRUE (restored.texts == texts);
        EXPECT_EQ (restored.outputIdentifier, "out");
    }
}
} // namespace

namespace
{
/** The instrument's settings, other than the simulated instrument's defaults. */
qorsim::Settings instrumentSettings (const char* name, int bpm)
{
    qorsim::Settings s;
    s.name = name;
    s.midiClockBpm = bpm;
    // The same tune for every caller: name and tempo tell these settings apart from one another,
    // while the tune sets them apart from the sample configuration's.
    s.masterTune = 12;
    s.midiChannels = { { 5, 1, 2, 3 } };
    return s;
}

/** Makes the link give up reading the global settings at its next connection. */
void loseTheSettingsAnswers (SimulatedRig& rig)
{
    qorsim::Fault fault;
    fault.kind = qorsim::Fault::Kind::drop;
    fault.requestKind = 0x02;
    // Two lost answers are what it takes for the link to give up. If it came to ask more often,
    // this count would have to grow, or the settings would be read after all and the tests using
    // this would fail.
    fault.count = 2;
    rig.sim.addFault (fault);
}

// Being ready does not mean the settings were read. The flag is waited for separately, as it need
// not be set at the very moment the link is ready.
bool settingsUnreadOnceReady (SimulatedRig& rig)
{
    return rig.waitReady() && editortest::waitUntil ([&rig]
                                                     { return rig.core().areSynthSettingsUnread(); });
}

TEST (ProcessorState, SettingsTheLinkCouldNotReadNeverEnterTheProject)
{
    struct Case
    {
        // Also steers the test: the branches below look for "never" or "read" at the start and for
        // "not saved" inside, and anything else is taken as the restored case. Rewording a text
        // can send its case down another branch.
        const char* what;
        // The settings the project then holds (null: none), and what an
        // instrument holding other settings has once the project is reopened.
        const char* savedName;
        // Not compared when savedName is null.
        int savedBpm;
    };

    // The last row's name and tempo have to match sampleConfiguration; the two rows before it
    // match what the instrument held when the link last read it.
    const Case cases[] = {
        { "never read in the session", nullptr, 0 },
        { "read and saved before the link was set up again", "Stage Left", 133 },
        { "read, changed on the panel and not saved before the link was set up again", "Changed", 140 },
        { "restored with the project", "Studio Rack", 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
        rig.sim.setSettings (instrumentSettings ("Stage Left", 133));
        const auto what = juce::String (c.what);

        if (what.startsWith ("never"))
        {
            // The fault has to be in place before the link connects, or the settings are read
            // before anything is lost.
            loseTheSettingsAnswers (rig);
            ASSERT_TRUE (rig.connect());
            ASSERT_TRUE (settingsUnreadOnceReady (rig));
        }
        else if (what.startsWith ("read"))
        {
            ASSERT_TRUE (rig.connect());
            ASSERT_FALSE (rig.core().areSynthSettingsUnread());

            if (what.contains ("not saved"))
            {
                rig.sim.changeSettingsOnPanel (instrumentSettings ("Changed", 140));
                // Waits until the new tempo has reached the model. Without this the link could be
                // reset before it heard of the change, and the older settings would rightly be
                // saved.
                ASSERT_TRUE (editortest::waitUntil ([&rig]
                                                    {
                                                        const juce::ScopedLock sl (rig.core().lock);
                                                        return rig.core().synth->midiClockBpm == 140; }));
            }
            else
            {
                // The block is thrown away; what counts is that a save took place while the
                // settings were known.
                juce::MemoryBlock earlier;
                rig.processor->getStateInformation (earlier);
            }

            // Armed before the reset, so that it strikes the reads of the new connection and not
            // those already done.
            loseTheSettingsAnswers (rig);
            rig.core().resetConnection();
            ASSERT_TRUE (settingsUnreadOnceReady (rig));
        }
        else
        {
            const auto block = makeState (textsFor ({ { 0, patchOne } }), sampleConfiguration().get(), false, {}, {});
            rig.processor->setStateInformation (block.getData(), (int) block.getSize());
            loseTheSettingsAnswers (rig);
            ASSERT_TRUE (rig.connect());
            ASSERT_TRUE (settingsUnreadOnceReady (rig));
            // The work a restore leaves for later gets its turn before the saves, so that they
            // show the state after it. The other cases restored nothing into this rig.
            ASSERT_TRUE (rig.letRestoreWorkRun());
        }

        // Saved twice: the first save must not make the second write the empty settings either.
        std::unique_ptr<juce::XmlElement> saved;

        for (int round = 0; round < 2; ++round)
        {
            saved = xmlOf (saveOf (*rig.processor));
            ASSERT_NE (saved, nullptr);
            const auto* synth = saved->getChildByName ("SYNTH_CONFIGURATION");

            if (c.savedName == nullptr)
            {
                EXPECT_EQ (synth, nullptr) << round;
                // Goes on with the next round, so the second save is checked for absent settings
                // too.
                continue;
            }

            ASSERT_NE (synth, nullptr) << round;
            EXPECT_EQ (synth->getStringAttribute ("MODULAR_NAME"), c.savedName) << round;
            EXPECT_EQ (synth->getIntAttribute ("MODULAR_MIDICLOCKBPM"), c.savedBpm) << round;
        }

        // Reopened with an instrument that holds other settings: it gets the
        // project's, or keeps its own; never the empty ones.
        SimulatedRig studio (juce::AudioProcessor::wrapperType_VST3);
        // Name and tempo differ from those of every case, so what the instrument holds at the end
        // tells whether the project's settings were sent to it.
        studio.sim.setSettings (instrumentSettings ("Elsewhere", 90));
        // Passes a null configuration on in the first case, which leaves the settings out. The
        // device identifiers make the restore open the link itself, which is why connect is not
        // called for this rig.
        const auto reopened = makeState ({}, saved->getChildByName ("SYNTH_CONFIGURATION"), true,
                                         studio.device->getInputIdentifier(), studio.device->getOutputIdentifier());
        studio.processor->setStateInformation (reopened.getData(), (int) reopened.getSize());
        ASSERT_TRUE (studio.waitReady());
        ASSERT_TRUE (studio.letRestoreWorkRun());

        // Read from the simulated instrument and not from the model, so it shows what was really
        // sent.
        const auto held = studio.sim.getSettings();
        EXPECT_EQ (held.name, c.savedName != nullptr ? c.savedName : "Elsewhere");
        EXPECT_EQ (held.midiClockBpm, c.savedName != nullptr ? c.savedBpm : 90);
        // The sample configuration's tune is 256 - 12 = 244, the byte for -12. The other cases
        // expect 12, whether the settings were the project's or the instrument's own, since
        // instrumentSettings gives both that tune.
        EXPECT_EQ (held.masterTune, c.savedName != nullptr && what.startsWith ("restored") ? 256 - 12 : 12);
    }
}

TEST (ProcessorState, AProjectKeepsItsDevicesWhileTheyAreAbsent)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto input = rig.device->getInputIdentifier();
    const auto output = rig.device->getOutputIdentifier();
    const juce::String absentOutput ("virtual:Away from the studio:out");

    const auto savedDevices = [&rig]
    {
        const auto xml = xmlOf (saveOf (*rig.processor));
        const auto* midi = xml != nullptr ? xml->getChildByName ("MIDI_CONFIGURATION") : nullptr;

        // An ASSERT cannot be used in a lambda that returns a value, so a failed save gives a pair
        // that equals no expected one. Both returns have to be of the same pair type.
        if (midi == nullptr)
            return std::pair<juce::String, juce::String> { "(no state)", "(no state)" };

        return std::pair { midi->getChildByName ("MIDI_INPUT")->getStringAttribute ("MidiInputIdentifier"),
                           midi->getChildByName ("MIDI_OUTPUT")->getStringAttribute ("MidiOutputIdentifier") };
    };

    // Opened where the instrument's output is not there: the input opens,
    // and every save still names the output the project named.
    const auto block = makeState (textsFor ({ { 0, patchOne } }), nullptr, true, input, absentOutput);
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());
    // Each direction is opened by itself: an absent output does not keep the input closed.
    ASSERT_EQ (rig.core().midi->getOpenInputIndex(), 0);
    ASSERT_EQ (rig.core().midi->getOpenOutputIndex(), -1);

    for (int round = 0; round < 2; ++round)
        EXPECT_EQ (savedDevices(), std::pair (input, absentOutput)) << round;

    // The musician chooses another output: that one is named from then on.
    ASSERT_TRUE (rig.core().midi->openDevice (false, 0));
    // The false chose the output. The input was not touched and keeps its name in the save.
    EXPECT_EQ (savedDevices(), std::pair (input, output));

    // The chosen devices go away (unplugged): the project still names them.
    rig.device->setPresent (false);
    // The absence shows once the lists are refreshed, and that is when the open devices are
    // closed.
    rig.core().midi->refreshDevices();
    ASSERT_EQ (rig.core().midi->getOpenInputIndex(), -1);
    ASSERT_EQ (rig.core().midi->getOpenOutputIndex(), -1);
    EXPECT_EQ (savedDevices(), std::pair (input, output));

    // A project naming none names none.
    const auto none = makeState ({}, nullptr, true, {}, {});
    // This state has a MIDI configuration whose identifiers are empty, so it replaces the devices
    // remembered until now, although those are still away.
    rig.processor->setStateInformation (none.getData(), (int) none.getSize());
    EXPECT_EQ (savedDevices(), std::pair (juce::String(), juce::String()));
}
} // namespace

// A module's name the instrument cannot hold as typed is kept whole in the
// project, and a host that restores the project loads it whole again, while
// the instrument gets what it holds of it.
TEST (ProcessorState, AModulesNameIsKeptWholeInTheProjectAndRestoredWhole)
{
    const auto name = juce::String::fromUTF8 (u8"Größenwahn Bässe überall");
    // Declared outside the block below, so that the bytes and the module's index outlive the first
    // rig.
    juce::MemoryBlock saved;
    int index = -1;

    {
        SimulatedRig rig (juce::AudioProcessor::wrapperType_Standalone);
        rig.sim.setSlotPatch (0, editortest::realPatch (patchOne));
        ASSERT_TRUE (rig.connect());

        int patchId = 0;
        {
            // Index and patch id are read under one lock, so that both belong to the same patch
            // when the rename names them.
            const juce::ScopedLock sl (rig.core().lock);
            index = rig.core().synth->getSlot (0)->patch->polySection.modules.getFirst()->index;
            patchId = rig.core().synth->getSlot (0)->patchId;
        }

        ASSERT_TRUE (rig.core().renameModule (0, patchId, QORSectionLocation::poly, index, name));
        ASSERT_TRUE (rig.settle());
        saved = saveOf (*rig.processor);
    }

    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    // The saved text is parsed by the patch reader itself, which checks the project apart from
    // what a processor makes of it.
    const auto text = readPatchText (xml->getStringAttribute ("slotAPatch"), "saved");
    ASSERT_TRUE (text.wasOk()) << text.error;
    ASSERT_NE (text.patch->findModule (QORSectionLocation::poly, index), nullptr);
    EXPECT_EQ (text.patch->findModule (QORSectionLocation::poly, index)->name, name);

    SimulatedRig host (juce::AudioProcessor::wrapperType_VST3);
    // Nothing calls connect here: the restore opens the devices named in the state, which works
    // because this rig's simulated devices answer to the identifiers the first rig saved.
    host.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (host.waitReady());
    // The restore's own work has to be done before settling; otherwise the instrument could be
    // looked at before the patch was sent to it.
    ASSERT_TRUE (apptest::pumpUntil ([&host]
                                     { return ! host.processor->isRestoreWorkPending(); }));
    ASSERT_TRUE (host.settle());

    // Stays in place when no module has that index, so the comparison below fails with a readable
    // value.
    auto instruments = juce::String ("(none)");

    for (const auto& m : host.sim.getSlotPatch (0).poly.modules)
        if (m.index == index)
            instruments = m.name;

    // The expected name comes from the encoder's own rule, so this test need not change with it.
    // The model below must still hold the name as typed.
    EXPECT_EQ (instruments, QORPatchEncoder::heldName (name, false));
    const auto patch = host.core().getSlotPatch (0);
    const juce::ScopedLock sl (host.core().lock);
    ASSERT_NE (patch->findModule (QORSectionLocation::poly, index), nullptr);
    EXPECT_EQ (patch->findModule (QORSectionLocation::poly, index)->name, name);
}
