#include "LumivorPlugInAudioProcessor.h"

#include "model/QORPatchFile.h"

/*  Saving and restoring the processor's state (the layout is described in
    QORProcessorState.h).
*/

void LumivorPlugInAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    storeTypedNotes();
    std::unique_ptr<juce::XmlElement> root;

    {
        const juce::ScopedLock sl (editor->lock);

        // Only a model the link has read whole holds whole patches: the session's
        // work, also while the instrument is away (the model stays as it was
        // until the link comes back). In a plug-in host it counts only once a
        // restored state is loaded into the instrument; before that the texts
        // last saved or restored stand.
        const auto fromModel = readModel != nullptr && editor->synth == readModel && ! restoredStateToLoad;
        QORProcessorState::SlotTexts texts = savedPatches;
        std::unique_ptr<juce::XmlElement> fromSynth;
        const auto modelTexts = QORProcessorState::slotTextsOf (*editor->synth);

        for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        {
            // A slot being read in place, or whose read lost parts, holds part of
            // a patch: it keeps its last whole text. One read again (after the
            // link came back too) still holds the musician's patch, which is what
            // is saved.
            const auto held = editor->isSlotBeingRead (slot) && editor->isSlotHeld (slot);
            const auto whole = held || (fromModel && ! editor->isSlotBeingRead (slot) && ! editor->isSlotIncomplete (slot));

            if (whole && ! restoredStateToLoad)
            {
                texts[(size_t) slot * 2] = modelTexts[(size_t) slot * 2];
                texts[(size_t) slot * 2 + 1] = modelTexts[(size_t) slot * 2 + 1];
            }
        }

        // What was saved from the instrument is what later saves keep while
        // nothing whole can be read: the session's work, not the state first
        // restored.
        savedPatches = texts;

        // Settings the link gave up reading are no settings at all (an empty
        // name, a clock at 0): the project keeps those it held, or none, so
        // that reopening it never sends them.
        const auto settingsFromModel = fromModel && ! editor->areSynthSettingsUnread();

        if (fromModel)
            readModelSettingsRead = settingsFromModel;

        if (settingsFromModel)
        {
            fromSynth = QORProcessorState::createSynthConfiguration (*editor->synth);
            savedSynthConfiguration = std::make_unique<juce::XmlElement> (*fromSynth);
        }

        // The patches set aside wait for the musician with the project.
        std::vector<QORProcessorState::SetAsidePatch> setAside;

        for (const auto& d : editor->getDisplacedPatches())
            setAside.push_back ({ d.slot, writePatchText (*d.patch), d.patch->name, d.nobodyAsked });

        if ((int) setAside.size() > QORProcessorState::maxSetAside)
            log ("Saving the state: " + juce::String ((int) setAside.size() - QORProcessorState::maxSetAside)
                 + " older patches set aside are not in it (it holds the newest "
                 + juce::String (QORProcessorState::maxSetAside) + "); an editor window offers to save each");

        root = QORProcessorState::createState (texts, settingsFromModel ? fromSynth.get() : savedSynthConfiguration.get(),
                                               namedDevicesNow(), setAside);
    }

    copyXmlToBinary (*root, destData);
}

void LumivorPlugInAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    QORProcessorState::Restored restored;
    const auto read = QORProcessorState::readState (data, sizeInBytes, restored);

    if (read.failed())
    {
        log ("Restoring the saved state: " + read.getErrorMessage() + "; nothing was restored or opened");
        return;
    }

    restoreSetAside (restored.setAside);

    bool linkUp = false, linkReady = false;

    {
        const juce::ScopedLock sl (editor->lock);
        savedPatches = restored.texts;
        restoredStateToLoad = runsInPlugInHost();
        ++restoreCount;
        linkUp = editor->connected.load();
        linkReady = linkUp && editor->ready.load();

        namedDevices = { restored.inputIdentifier, restored.outputIdentifier };

        // The loaded state's own settings, or none: a copy saved earlier in the
        // session would undo what was changed since. A state without settings
        // leaves the instrument's as they are.
        savedSynthConfiguration = std::move (restored.synthConfiguration);
    }

    if (! linkUp && runsInPlugInHost())
        nameUnreadSlotsAfterSavedPatches();

    // With an instrument on the link the devices stay as they are; the new slot
    // texts and settings go to the instrument (in a plug-in host) now, or once
    // the link has finished reading.
    if (linkUp)
    {
        if (linkReady)
            connectionStateChanged (true);

        return;
    }

    if (! restored.hasMidiConfiguration)
    {
        log ("Restoring the saved state: it names no MIDI devices; nothing was opened");
        return;
    }

    // Devices are opened and the link rebuilt on the message thread; a host may
    // restore on a thread of its own.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        reopenDevices (restored.inputIdentifier, restored.outputIdentifier);
        return;
    }

    {
        const juce::ScopedLock sl (editor->lock);
        pendingDevices = std::make_unique<std::pair<juce::String, juce::String>> (restored.inputIdentifier,
                                                                                  restored.outputIdentifier);
    }

    triggerAsyncUpdate();
}

void LumivorPlugInAudioProcessor::restoreSetAside (const std::vector<QORProcessorState::SetAsidePatch>& setAside)
{
    for (const auto& p : setAside)
    {
        const auto what = "set-aside patch of slot " + juce::String::charToString ((juce::juce_wchar) ('A' + p.slot));
        const auto bytes = toCrLf (p.text);
        const auto read = readPatchBytes (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8(), p.name, what);

        if (read.wasOk())
            editor->keepAside (p.slot, read.patch, p.unasked);
        else
            log ("Restoring the saved state: the " + what + " could not be read (" + read.error + "); it is not kept");
    }
}

void LumivorPlugInAudioProcessor::nameUnreadSlotsAfterSavedPatches()
{
    const juce::ScopedLock sl (editor->lock);

    // A model the link read holds the session's work, and one being read gets
    // the instrument's names: only the empty patches of a model never read
    // stand in for the project's, until the instrument is read and takes them.
    // A patch carried over from a read (whole, or held for a choice) is the
    // instrument's or the musician's, and keeps its name.
    if (editor->connected.load() || readModel != nullptr)
        return;

    const auto unnamed = QORPatch().name;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        auto* s = editor->synth->getSlot (slot);

        if (s == nullptr || s->patch == nullptr || s->patchId != 0 || editor->isSlotHeld (slot)
            || ! s->patch->polySection.modules.isEmpty() || ! s->patch->commonSection.modules.isEmpty())
            continue;

        const auto& name = savedPatches[(size_t) slot * 2 + 1];
        const auto held = savedPatches[(size_t) slot * 2].isNotEmpty() && name.isNotEmpty();
        editor->renamePatchUnsent (s->patch, held ? name : unnamed);
    }
}

void LumivorPlugInAudioProcessor::reopenDevices (const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    auto& midi = *editor->midi;
    midi.updateDeviceList (false);
    midi.updateDeviceList (true);

    const auto open = [this, &midi] (bool isInput, const juce::String& identifier)
    {
        const auto what = juce::String (isInput ? "MIDI input" : "MIDI output");

        if (identifier.isEmpty())
        {
            log ("Restoring the saved state: no " + what + " was saved; none opened");
            return;
        }

        const auto devices = isInput ? midi.getInputDevices() : midi.getOutputDevices();

        for (int i = 0; i < devices.size(); ++i)
        {
            if (devices[i]->info.identifier == identifier)
            {
                if (! midi.openDevice (isInput, i))
                    log ("Restoring the saved state: the " + what + " \"" + devices[i]->info.name + "\" could not be opened");

                return;
            }
        }

        log ("Restoring the saved state: the saved " + what + " \"" + identifier + "\" is not present; none opened");
    };

    open (true, inputIdentifier);
    open (false, outputIdentifier);

    editor->resetConnection();

    // The new model's patches are empty until the instrument is read.
    if (runsInPlugInHost())
        nameUnreadSlotsAfterSavedPatches();
}

QORProcessorState::DeviceIdentifiers LumivorPlugInAudioProcessor::namedDevicesNow()
{
    const auto open = editor->midi->getOpenIdentifiers();

    if (open.first.isNotEmpty())
        namedDevices.first = open.first;

    if (open.second.isNotEmpty())
        namedDevices.second = open.second;

    return namedDevices;
}

QORProcessorState::SlotTexts LumivorPlugInAudioProcessor::getSavedPatches() const
{
    const juce::ScopedLock sl (editor->lock);
    return savedPatches;
}

std::unique_ptr<juce::XmlElement> LumivorPlugInAudioProcessor::getSavedSynthConfiguration() const
{
    const juce::ScopedLock sl (editor->lock);
    return savedSynthConfiguration != nullptr ? std::make_unique<juce::XmlElement> (*savedSynthConfiguration) : nullptr;
}
