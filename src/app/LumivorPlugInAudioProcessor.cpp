#include "LumivorPlugInAudioProcessor.h"

#include "LumivorPlugInAudioProcessorEditor.h"
#include "standalone/QORMidiDeviceSources.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

namespace
{
constexpr int noKnobValue = -1;

/** The host parameter this thread is passing from the instrument to the host
    (processor and index), while it does so. The change that causes comes back
    on the same thread and is only recorded; a host change made meanwhile on
    another thread is still written to the instrument.
*/
struct PassingToHost
{
    const void* processor = nullptr;
    int index = -1;
};

thread_local PassingToHost passingToHost;

/** The host parameter whose value this thread is sending to the instrument: the
    knob report that edit makes is the host's own value and does not go back.
*/
thread_local PassingToHost passingFromHost;
} // namespace

juce::AudioProcessor::BusesProperties LumivorPlugInAudioProcessor::outputOnly()
{
    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

//==============================================================================
LumivorPlugInAudioProcessor::LumivorPlugInAudioProcessor()
    : LumivorPlugInAudioProcessor (QORMidiDeviceSources::forNewProcessor())
{
}

LumivorPlugInAudioProcessor::LumivorPlugInAudioProcessor (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources,
                                                          QORProtocolTiming timing)
    : juce::AudioProcessor (outputOnly())
{
    buildModuleCatalogue();
    editor = std::make_unique<QOREditor> (std::move (deviceSources), timing);
    // The host's knob changes are the one write past the editor core, and they note it.
    editor->changesNoted = true;
    editor->addListener (this);
    editor->delegate = this;
    createParameters();
    hostValues = std::make_unique<QORHostValueQueue> (QORHostParameters::numParameters, [this] (int index, int value)
                                                      { sendHostValue (index, value); });
}

LumivorPlugInAudioProcessor::~LumivorPlugInAudioProcessor()
{
    cancelPendingUpdate();

    {
        const juce::ScopedLock wl (messageWorkLock);
        goingAway = true;
    }

    for (auto* p : knobParameters)
        if (p != nullptr)
            p->removeListener (this);

    hostValues.reset();

    // Stops the link's threads before anything they call into goes away.
    editor->removeListener (this);
    editor->delegate = nullptr;
    editor.reset();
}

void LumivorPlugInAudioProcessor::createParameters()
{
    for (int slot = 0; slot < QORHostParameters::numSlots; ++slot)
    {
        for (int knob = 0; knob < QORHostParameters::knobsPerSlot; ++knob)
        {
            const auto index = slot * QORHostParameters::knobsPerSlot + knob;
            auto* p = new ModularPluginParameter (slot, knob);
            knobParameters[(size_t) index] = p;
            gestureActive[(size_t) index] = false;
            lastKnobValues[(size_t) index] = noKnobValue;
            addParameter (p);
            p->addListener (this);
        }
    }
}

ModularPluginParameter* LumivorPlugInAudioProcessor::getKnobParameter (int slot, int knob) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, QORHostParameters::numSlots)
        || ! juce::isPositiveAndBelow (knob, QORHostParameters::knobsPerSlot))
        return nullptr;

    return knobParameters[(size_t) (slot * QORHostParameters::knobsPerSlot + knob)];
}

//==============================================================================
void LumivorPlugInAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numInputs = getTotalNumInputChannels();

    for (auto channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool LumivorPlugInAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto set = layouts.getMainOutputChannelSet();
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

void LumivorPlugInAudioProcessor::storeTypedNotes()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto* window = dynamic_cast<LumivorPlugInAudioProcessorEditor*> (getActiveEditor()))
            window->storeTypedNotes();
}

juce::AudioProcessorEditor* LumivorPlugInAudioProcessor::createEditor()
{
    return new LumivorPlugInAudioProcessorEditor (*this);
}

//==============================================================================
void LumivorPlugInAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, QORHostParameters::numParameters))
        return;

    const auto value = QORHostParameters::knobValueOf (newValue);

    // A value this processor is passing from the instrument to the host: it is
    // where it came from already.
    if (passingToHost.processor == this && passingToHost.index == parameterIndex)
    {
        lastKnobValues[(size_t) parameterIndex] = value;
        return;
    }

    // This may be the host's audio thread: no lock, no allocation, no output here.
    hostValues->post (parameterIndex, value);
}

bool LumivorPlugInAudioProcessor::isHostValueWorkPending() const noexcept
{
    return ! hostValues->isIdle();
}

void LumivorPlugInAudioProcessor::sendHostValue (int parameterIndex, int value)
{
    const auto i = (size_t) parameterIndex;
    const juce::ScopedLock sl (editor->lock);
    const auto slot = parameterIndex / QORHostParameters::knobsPerSlot;
    const auto knob = parameterIndex % QORHostParameters::knobsPerSlot;
    auto* s = editor->synth->getSlot (slot);

    if (s == nullptr || s->patch == nullptr)
        return;

    const auto& record = s->patch->knobMap[(size_t) knob];

    if (record.parameterNumber == -1)
        return; // not assigned, and not remembered either

    if (value == lastKnobValues[i].load())
        return;

    // A slot that is being read again holds part of a patch that is about to
    // be replaced: nothing is written to it.
    if (! editor->connected.load() || record.moduleIndex < 0 || record.parameterNumber < 0 || ! editor->ready.load()
        || editor->isSlotBeingRead (slot))
    {
        lastKnobValues[i] = value;
        return;
    }

    auto* parameter = s->patch->findParameter (record.location, record.moduleIndex, record.parameterNumber);

    // The host's range is 0..127 for every knob; the parameter takes only what
    // its own range holds.
    const auto parameterValue = parameter != nullptr ? parameter->clampToRange (value) : value;

    if (parameter == nullptr || parameter->value == parameterValue)
    {
        lastKnobValues[i] = value;
        return;
    }

    // Through the editor core: after what is queued for the slot (an upload in
    // progress goes first), with the model and the views told.
    const auto previous = passingFromHost;
    passingFromHost = { this, parameterIndex };
    editor->setParameterValue (slot, s->patchId, record.location, record.moduleIndex, record.parameterNumber,
                               parameterValue);
    passingFromHost = previous;
    lastKnobValues[i] = value;
}

void LumivorPlugInAudioProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (juce::isPositiveAndBelow (parameterIndex, QORHostParameters::numParameters))
        gestureActive[(size_t) parameterIndex] = gestureIsStarting;
}

void LumivorPlugInAudioProcessor::knobValueChanged (int slot, int knob, int value)
{
    auto* p = getKnobParameter (slot, knob);

    if (p == nullptr)
        return;

    const auto i = (size_t) (slot * QORHostParameters::knobsPerSlot + knob);

    if (passingFromHost.processor == this && passingFromHost.index == (int) i)
        return;

    const auto normalised = (float) juce::jlimit (0, QORHostParameters::maximumValue, value)
                            / (float) QORHostParameters::maximumValue;

    const auto previous = passingToHost;
    passingToHost = { this, (int) i };
    p->beginChangeGesture();
    static_cast<juce::AudioProcessorParameter*> (p)->setValue (normalised);
    p->sendValueChangedMessageToListeners (normalised);
    p->endChangeGesture();
    passingToHost = previous;
}

//==============================================================================
void LumivorPlugInAudioProcessor::connectionStateChanged (bool isConnected)
{
    // Under the standalone wrapper the saved patches and settings are only kept.
    if (! runsInPlugInHost() || ! isConnected)
        return;

    {
        const juce::ScopedLock sl (editor->lock);

        // A restored state goes to the instrument once, for the restore that
        // brought it: a link that drops and comes back later keeps what was
        // edited since.
        if (! restoredStateToLoad)
            return;

        pendingApply = editor->synth;
    }

    // Loading patches reads files and queues many frames: never on the link's
    // threads, which must go on reading the instrument's answers. Always posted,
    // so that restores in quick succession load once, the last of them.
    triggerAsyncUpdate();
}

bool LumivorPlugInAudioProcessor::isRestoreWorkPending() const
{
    const juce::ScopedLock sl (editor->lock);
    return pendingApply != nullptr;
}

void LumivorPlugInAudioProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock wl (messageWorkLock);

    if (goingAway)
        return;

    std::unique_ptr<std::pair<juce::String, juce::String>> devices;

    {
        const juce::ScopedLock sl (editor->lock);
        std::swap (devices, pendingDevices);
    }

    // Reconnecting makes a new model: saved patches waiting for the old link are
    // dropped with it, and the new link sends them once it is ready.
    if (devices != nullptr)
        reopenDevices (devices->first, devices->second);

    QORSynth::Ptr target;

    {
        const juce::ScopedLock sl (editor->lock);
        std::swap (target, pendingApply);
    }

    if (target != nullptr)
        applySavedState (target);
}

bool LumivorPlugInAudioProcessor::isLinkStill (const QORSynth::Ptr& synth, int restore) const
{
    const juce::ScopedLock sl (editor->lock);
    return editor->synth == synth && editor->connected.load() && editor->ready.load() && restore == restoreCount;
}

bool LumivorPlugInAudioProcessor::applySavedState (QORSynth::Ptr forSynth)
{
    QORProcessorState::SlotTexts texts;
    std::unique_ptr<juce::XmlElement> configuration;
    int restore = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        texts = savedPatches;
        restore = restoreCount;

        if (savedSynthConfiguration != nullptr)
            configuration = std::make_unique<juce::XmlElement> (*savedSynthConfiguration);
    }

    // Each step first checks that the link it was meant for is still up and
    // that no newer restore came: a reset (a new model), a lost link or a newer
    // restore ends the work.
    const auto stillWanted = [this, &forSynth, restore]
    { return isLinkStill (forSynth, restore); };

    if (! stillWanted())
        return false;

    loadSavedSlot (0, texts);

    const auto singleSlot = forSynth->model == 2;

    if (! singleSlot)
    {
        for (int slot = 1; slot < QORSynth::numSlots; ++slot)
        {
            if (! stillWanted())
                return false;

            loadSavedSlot (slot, texts);
        }
    }

    if (configuration == nullptr)
        return loaded (restore);

    if (! stillWanted())
        return false;

    if (configuration->getTagName().equalsIgnoreCase ("SYNTH_CONFIGURATION"))
    {
        const juce::ScopedLock sl (editor->lock);

        if (editor->synth != forSynth || restore != restoreCount)
            return false;

        QORProcessorState::applySynthConfiguration (*configuration, *forSynth, [this] (const juce::String& line)
                                                    { log (line); });
    }

    if (singleSlot)
        return loaded (restore);

    editor->sendSynthSettings();

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        const auto attribute = "MODULAR_SLOT" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "ISACTIVE";
        editor->setSlotActive (slot, configuration->getBoolAttribute (attribute, true));
    }

    editor->selectSlot (QORProcessorState::numberAttribute (*configuration, "MODULAR_SELECTEDSLOT", 0));
    return loaded (restore);
}

bool LumivorPlugInAudioProcessor::loaded (int restore)
{
    const juce::ScopedLock sl (editor->lock);

    if (restore == restoreCount)
        restoredStateToLoad = false;

    return true;
}

bool LumivorPlugInAudioProcessor::loadSavedSlot (int slot, const QORProcessorState::SlotTexts& texts)
{
    const auto& text = texts[(size_t) slot * 2];
    const auto& name = texts[(size_t) slot * 2 + 1];

    if (text.isEmpty())
        return false;

    // Read from memory exactly as a file of these bytes would be read: no file
    // is made, so two processors never meet in the temporary folder and the
    // patch keeps its saved name whatever characters it holds.
    const auto slotName = "saved slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    const juce::MemoryBlock bytes (toCrLf (text).toRawUTF8(), toCrLf (text).getNumBytesAsUTF8());
    auto read = readPatchBytes (bytes.getData(), bytes.getSize(), name, slotName);

    if (! read.wasOk())
    {
        log ("Restoring " + slotName + ": " + read.error);
        return false;
    }

    for (auto& warning : read.warnings)
        log (slotName + ": " + warning);

    const auto result = editor->loadPatch (slot, read.patch);

    if (result.failed())
        log ("Restoring " + slotName + ": " + result.getErrorMessage());

    return result.wasOk();
}
