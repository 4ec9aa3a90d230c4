/*
 * Supplies the processor tests with saved states, real patches and a processor wired to a
 * simulated instrument over a virtual device. The state builders turn patch files into slot texts
 * and those texts into the binary block a host would hand back. The rig builds the processor, then
 * makes it possible to wait for the link, the listener walks, the posted messages and the send
 * queue, which finish at different times. A scenario on top of the rig drives one slot into a
 * conflict between the held patch and the instrument's.
 */
#include "AppTestHelpers.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include "helpers/MessagePump.h"
#include "helpers/RealPatches.h"


namespace apptest
{
ScopedWrapperType::ScopedWrapperType (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
}

// Clears the type instead of putting an earlier one back, so scopes do not nest: after an inner
// one ends, the outer one no longer has effect.
ScopedWrapperType::~ScopedWrapperType()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return messagepump::pumpUntil (condition, timeoutMs);
}

bool pumpPosted (int timeoutMs)
{
    return messagepump::pumpPosted (timeoutMs);
}

// Takes the first file in listing order that has an assigned knob, and the lowest such knob in it.
// When none is found, knob keeps the caller's value and the patch returned is empty.
qorsim::Patch patchWithPanelKnob (int& knob)
{
    for (auto& file : realpatches::files())
    {
        auto patch = editortest::realPatch (file.getRelativePathFrom (realpatches::folder()).toRawUTF8());

        for (int k = 0; k < QORKnobAssignment::panelKnobs; ++k)
        {
            if (patch.knobs[(size_t) k].assigned)
            {
                knob = k;
                return patch;
            }
        }
    }

    ADD_FAILURE() << "no real patch has a front-panel knob assignment";
    return {};
}

juce::String realPatchText (const char* relativePath)
{
    buildModuleCatalogue();
    auto read = readPatchFile (realpatches::file (relativePath));
    EXPECT_TRUE (read.wasOk()) << read.error;
    return read.wasOk() ? writePatchText (*read.patch) : juce::String();
}

QORProcessorState::SlotTexts textsFor (std::initializer_list<std::pair<int, const char*>> slotsAndFiles)
{
    QORProcessorState::SlotTexts texts;

    for (auto [slot, file] : slotsAndFiles)
    {
        // Text and name lie side by side: slot 2 fills entries 4 and 5, the latter with "Saved C".
        // A file that cannot be read leaves an empty text, yet the name is still set.
        texts[(size_t) slot * 2] = realPatchText (file);
        texts[(size_t) slot * 2 + 1] = "Saved " + juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    }

    return texts;
}

std::unique_ptr<juce::XmlElement> sampleConfiguration()
{
    auto c = std::make_unique<juce::XmlElement> ("SYNTH_CONFIGURATION");
    c->setAttribute ("MODULAR_NAME", "Studio Rack");
    c->setAttribute ("MODULAR_MASTERTUNE", -12);
    c->setAttribute ("MODULAR_MIDICLOCKBPM", 96);
    c->setAttribute ("MODULAR_SLOTCMIDICHANNEL", 5);
    c->setAttribute ("MODULAR_SLOTAISACTIVE", 1);
    c->setAttribute ("MODULAR_SLOTBISACTIVE", 0);
    c->setAttribute ("MODULAR_SLOTCISACTIVE", 1);
    c->setAttribute ("MODULAR_SELECTEDSLOT", 2);
    return c;
}

// The filler must not be empty, or the filling loop would make no progress.
QORProcessorState::SlotTexts largestSlotTexts (const std::string& filler)
{
    // A patch as the program writes it, with "\r\n" line ends as in its files,
    // whose notes are filled up to the reader's limit.
    QORPatch patch;
    patch.notes = "@";
    const auto written = writePatchText (patch).replace ("\n", "\r\n").toStdString();
    // Skipping the two bytes of the line end lands on the "@" itself, so head stops before the
    // marker, tail starts after it, and the filler takes its place.
    const auto at = written.find ("\r\n@\r\n") + 2;
    const auto head = written.substr (0, at), tail = written.substr (at + 1);
    std::string bytes = head;

    // With a limit of 100, a head of 30, a tail of 20 and a filler of 12, four fillers fit (78 +
    // 20 = 98) and two "x" bring the file to exactly 100. Only whole fillers are added, so a
    // multi-byte character in one is not cut.
    while (bytes.size() + filler.size() + tail.size() <= (size_t) maxPatchFileBytes)
        bytes += filler;

    bytes += std::string ((size_t) maxPatchFileBytes - bytes.size() - tail.size(), 'x') + tail;

    const juce::TemporaryFile file (".pch");
    EXPECT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));
    const auto read = readPatchFile (file.getFile());
    EXPECT_TRUE (read.wasOk()) << read.error;
    QORProcessorState::SlotTexts texts;
    const auto text = read.wasOk() ? writePatchText (*read.patch) : juce::String();

    for (int slot = 0; slot < QORSynth::numSlots && read.wasOk(); ++slot)
    {
        texts[(size_t) slot * 2] = text;
        texts[(size_t) slot * 2 + 1] = "Largest " + juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    }

    return texts;
}

juce::MemoryBlock makeState (const QORProcessorState::SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                             bool withMidi, const juce::String& inputId, const juce::String& outputId)
{
    juce::XmlElement root ("NMPatch");

    for (int i = 0; i < QORProcessorState::numSlotTexts; ++i)
        root.setAttribute (QORProcessorState::slotTextAttribute (i), texts[(size_t) i]);

    // The root deletes its children, so it gets a copy and the caller's element stays the
    // caller's.
    if (synthConfiguration != nullptr)
        root.addChildElement (new juce::XmlElement (*synthConfiguration));

    // An empty identifier still leaves its element, without the attribute; that is a different
    // state from one with no MIDI section at all.
    if (withMidi)
    {
        auto* midi = root.createNewChildElement ("MIDI_CONFIGURATION");
        auto* input = midi->createNewChildElement ("MIDI_INPUT");
        auto* output = midi->createNewChildElement ("MIDI_OUTPUT");

        if (inputId.isNotEmpty())
            input->setAttribute ("MidiInputIdentifier", inputId);

        if (outputId.isNotEmpty())
            output->setAttribute ("MidiOutputIdentifier", outputId);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

int instrumentKnobValue (const qorsim::SimulatedInstrument& sim, int slot, const qorsim::Patch& patch, int knob)
{
    const auto& k = patch.knobs[(size_t) knob];
    // The local copy keeps the modules alive for the whole loop. The assignment comes from the
    // patch passed in, the value from what the instrument holds now.
    const auto now = sim.getSlotPatch (slot);

    for (const auto& m : now.area (k.location)->modules)
        if (m.index == k.module)
            return m.values[(size_t) k.parameter];

    return -1;
}

int countDirectParameterFrames (const qorsim::SimulatedInstrument& sim)
{
    int n = 0;

    // The length is tested before the third byte is read. Only bits 2 to 6 of that byte count:
    // 0x4C and 0x4F both give 19.
    for (auto& e : sim.getTrace())
        if (e.fromSystem && e.bytes.size() > 5 && ((e.bytes[2] >> 2) & 0x1F) == 19)
            ++n;

    return n;
}

//==============================================================================
SimulatedRig::SimulatedRig (juce::AudioProcessor::WrapperType type)
{
    buildModuleCatalogue();
    // Has to live until the processor is constructed, which is when the type is picked up.
    const ScopedWrapperType wrapper (type);
    processor = std::make_unique<LumivorPlugInAudioProcessor> (std::vector<std::shared_ptr<QORMidiDeviceSource>> { device },
                                                               editortest::testTiming());
    processor->getEditorCore().setLog (logLines.sink());
    // Set before the watch is added, since its callback reads core through this pointer.
    watch.core = &core();
    core().addListener (&watch);
}

SimulatedRig::~SimulatedRig()
{
    core().removeListener (&watch);
    // The processor goes before the violations are read, so that whatever it writes while being
    // destroyed is judged too.
    processor.reset();
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

bool SimulatedRig::connect()
{
    auto& midi = *core().midi;

    if (! midi.openDevice (true, 0) || ! midi.openDevice (false, 0))
        return false;

    core().resetConnection();
    return waitReady();
}

bool SimulatedRig::waitReady()
{
    // The link is marked ready before its listeners are told: it is ready for
    // the rig once the processor has been told too (in the walk that tells the
    // watch first), or a restore made meanwhile would be loaded twice.
    if (! editortest::waitUntil ([this]
                                 { return core().ready.load() && watch.toldFor() == core().getSynth(); }))
        return false;

    // The watch has been told, but the processor comes after it in the same walk; this waits for
    // that walk to end.
    waitForListenerWalks();
    return true;
}

void SimulatedRig::waitForListenerWalks()
{
    // Once taken out the watch is not being called: the walks under way, and
    // whatever the processor posted from them, are over.
    core().removeListener (&watch);
    // Adding it again puts the watch back behind the processor in the list, which keeps it first
    // to be told.
    core().addListener (&watch);
}

bool SimulatedRig::settle()
{
    // A host value becomes a frame written at once or queued; a reply applied
    // may queue more, so the queue is looked at again once all has arrived.
    return editortest::waitUntil ([this]
                                  { return ! processor->isHostValueWorkPending() && editortest::linkCaughtUp (core(), sim, *device)
                                           && ! processor->isHostValueWorkPending(); });
}

bool SimulatedRig::letRestoreWorkRun()
{
    // A link that is not ready tells nobody; one that is tells the processor.
    if (core().ready.load() && ! waitReady())
        return false;

    // Needed for a link that is not ready, where waitReady was skipped but a walk may still be
    // posting work.
    waitForListenerWalks();

    // What the processor posted comes before the marker; the restore's later
    // steps run on its timer until no work waits.
    return pumpPosted() && pumpUntil ([this]
                                      { return ! processor->isRestoreWorkPending(); })
           && settle();
}

void SimulatedRig::ReadyWatch::connectionStateChanged (bool isConnected)
{
    // A lost link leaves the old synth recorded. That does no harm, because waitReady compares it
    // with the current one.
    if (! isConnected)
        return;

    auto current = core->getSynth();
    // Locked only after getSynth has returned, so the mutex is not held during a call into the
    // core.
    const std::lock_guard<std::mutex> g (mutex);
    synth = std::move (current);
}

QORSynth::Ptr SimulatedRig::ReadyWatch::toldFor() const
{
    const std::lock_guard<std::mutex> g (mutex);
    return synth;
}
//==============================================================================
SlotBChangedWhileAway::SlotBChangedWhileAway (SimulatedRig& r) : rig (r)
{
    patch = patchWithPanelKnob (knob);
    // In place before the rig connects, so the link finds this patch in the slot.
    rig.sim.setSlotPatch (slotB, patch);
}

int SlotBChangedWhileAway::instrumentValue() const
{
    return instrumentKnobValue (rig.sim, slotB, patch, knob);
}

juce::AudioProcessorParameter& SlotBChangedWhileAway::hostKnob() const
{
    return *rig.processor->getKnobParameter (slotB, knob);
}

int SlotBChangedWhileAway::hostValue() const
{
    return QORHostParameters::knobValueOf (hostKnob().getValue());
}

// A failed ASSERT leaves only this function; a caller that must stop as well has to check for the
// fatal failure.
void SlotBChangedWhileAway::expectHostFollowsAndReachesTheInstrument() const
{
    ASSERT_TRUE (pumpUntil ([this]
                            { return hostValue() == instrumentHas; }))
        << hostValue();
    // After run() the instrument holds 0 and this sets 1, so the wait below cannot be met by the
    // value already there.
    hostKnob().setValueNotifyingHost ((float) hostSet / 127.0f);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return instrumentValue() == hostSet; }))
        << rig.logLines.lines.joinIntoString ("\n");
}

void SlotBChangedWhileAway::run()
{
    ASSERT_TRUE (rig.connect());

    // Values the knob's parameter takes in every range it may have.
    hostSet = 1;
    instrumentHas = 0;
    hostKnob().setValueNotifyingHost ((float) hostSet / 127.0f);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return instrumentValue() == hostSet && ! rig.processor->isHostValueWorkPending(); }));

    {
        // Name and module count are copied out under the core's lock, for comparison after the
        // slot has changed.
        const juce::ScopedLock sl (rig.core().lock);
        heldName = rig.core().getSlotPatch (slotB)->name;
        heldModules = rig.core().getSlotPatch (slotB)->polySection.modules.size();
    }

    // Silenced before the edit goes out, so that no confirmation can arrive for it.
    rig.sim.setResponding (false);
    ASSERT_GE (rig.core().addModule (slotB, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return ! rig.core().connected.load(); },
                                        30000));
    ASSERT_TRUE (rig.core().isSlotHoldingUnconfirmedEdits (slotB));

    auto other = rig.sim.getSlotPatch (slotB);
    other.name = "On The Panel";
    const auto& k = patch.knobs[(size_t) knob];

    for (auto& m : other.area (k.location)->modules)
        if (m.index == k.module)
            m.values[(size_t) k.parameter] = instrumentHas;

    // The changed patch is in place before the instrument answers again, so its first replies
    // already come from that patch.
    rig.sim.setSlotPatch (slotB, other);
    rig.sim.setResponding (true);
}
} // namespace apptest
