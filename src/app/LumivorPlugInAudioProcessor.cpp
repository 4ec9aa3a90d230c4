#include "LumivorPlugInAudioProcessor.h"

#include "LumivorPlugInAudioProcessorEditor.h"
#include "standalone/QORMidiDeviceSources.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

namespace
{
constexpr int noKnobValue = -1;
// How often the message thread looks again at restore work and held host
// values: about a pass of the sender's, so a step follows its upload closely.
constexpr int followUpIntervalMs = 10;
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
    editor->addListener (this);
    editor->delegate = this;

    // No window yet: nobody can be asked which patch a slot keeps.
    editor->setMusicianAsked (false);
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

    stopTimer();

    if (auto* window = getActiveEditor())
        window->removeComponentListener (this);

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

    // The framework's LV2 wrapper passes its own buffer, cut to each block's
    // length while keeping its content, and allocates it anew for a block
    // longer than the one before. Handed back at the length it was prepared
    // with (silent throughout, in the memory it already has), it never grows:
    // the wrapper copies out the block's own length alone.
    if (wrapperType == wrapperType_LV2 && buffer.getNumSamples() < getBlockSize())
        buffer.setSize (buffer.getNumChannels(), getBlockSize(), false, true, true);
}

void LumivorPlugInAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Bypassed or not, the plug-in passes silence.
    processBlock (buffer, midiMessages);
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
    // Before the window is built: a question that comes meanwhile finds it
    // asking, and it offers what was set aside before.
    ++windowsOpen;
    editor->setMusicianAsked (true);
    auto* window = new LumivorPlugInAudioProcessorEditor (*this);
    window->addComponentListener (this);
    return window;
}

void LumivorPlugInAudioProcessor::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);

    if (--windowsOpen == 0)
        editor->setMusicianAsked (false);
}

void LumivorPlugInAudioProcessor::heldPatchDisplaced (int slot)
{
    if (! juce::isPositiveAndBelow (slot, QORHostParameters::numSlots))
        return;

    for (int knob = 0; knob < QORHostParameters::knobsPerSlot; ++knob)
        following[(size_t) (slot * QORHostParameters::knobsPerSlot + knob)] = true;

    triggerAsyncUpdate();
}

//==============================================================================
void LumivorPlugInAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, QORHostParameters::numParameters))
        return;

    const auto value = QORHostParameters::knobValueOf (newValue);

    // A value this thread is passing from the instrument to the host: it is
    // where it came from already. A thread id, not a thread_local: a plug-in's
    // thread_locals are allocated on a thread's first use of them.
    if (passingToHost[(size_t) parameterIndex].load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId())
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

    // A slot that is being read again holds part of a patch that is about to
    // be replaced, and before the link is ready nothing is written: the host
    // would go on showing a value the instrument never took, so once the read
    // is done it is moved back to what the instrument holds.
    if (editor->connected.load() && (! editor->ready.load() || editor->isSlotBeingRead (slot)))
    {
        if (! heldBack[i].exchange (true))
            log ("a host value for slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "'s knob "
                 + juce::String (knob + 1) + " is not sent while "
                 + (! editor->ready.load()                         ? "the link is set up"
                    : editor->isSlotHoldingUnconfirmedEdits (slot) ? "the musician is asked which patch the slot keeps"
                                                                   : "the slot is being read")
                 + "; the host is moved to what the instrument holds once that ends");

        triggerAsyncUpdate();
        return;
    }

    const auto& record = s->patch->knobMap[(size_t) knob];

    if (record.parameterNumber == -1)
        return; // not assigned, and not remembered either

    if (value == lastKnobValues[i].load())
        return;

    if (! editor->connected.load() || record.moduleIndex < 0 || record.parameterNumber < 0)
    {
        lastKnobValues[i] = value;
        return;
    }

    heldBack[i] = false;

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
    {
        const ScopedPassing passing (passingFromHost[i]);
        editor->setParameterValue (slot, s->patchId, record.location, record.moduleIndex, record.parameterNumber,
                                   parameterValue);
    }

    lastKnobValues[i] = value;
}

void LumivorPlugInAudioProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (juce::isPositiveAndBelow (parameterIndex, QORHostParameters::numParameters))
        gestureActive[(size_t) parameterIndex] = gestureIsStarting;
}

void LumivorPlugInAudioProcessor::knobValueChanged (int slot, int knob, int value)
{
    moveHostParameter (slot, knob, value, true);
}

void LumivorPlugInAudioProcessor::moveHostParameter (int slot, int knob, int value, bool asGesture)
{
    auto* p = getKnobParameter (slot, knob);

    if (p == nullptr)
        return;

    const auto i = (size_t) (slot * QORHostParameters::knobsPerSlot + knob);

    if (passingFromHost[i].load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId())
        return;

    const auto normalised = (float) juce::jlimit (0, QORHostParameters::maximumValue, value)
                            / (float) QORHostParameters::maximumValue;

    const ScopedPassing passing (passingToHost[i]);

    if (asGesture)
        p->beginChangeGesture();

    static_cast<juce::AudioProcessorParameter*> (p)->setValue (normalised);
    p->sendValueChangedMessageToListeners (normalised);

    if (asGesture)
        p->endChangeGesture();
}

LumivorPlugInAudioProcessor::ScopedPassing::ScopedPassing (std::atomic<juce::Thread::ThreadID>& m) : mark (m)
{
    // Another thread passing the same parameter keeps its mark: this thread's
    // echo then goes to the host-value thread, which finds the model holding
    // the value already and writes nothing.
    juce::Thread::ThreadID none = nullptr;
    owned = mark.compare_exchange_strong (none, juce::Thread::getCurrentThreadId(), std::memory_order_acq_rel);
}

LumivorPlugInAudioProcessor::ScopedPassing::~ScopedPassing()
{
    if (owned)
        mark.store (nullptr, std::memory_order_release);
}

bool LumivorPlugInAudioProcessor::moveHeldBackValues()
{
    auto stillHeld = false;
    juce::StringArray unknown;

    for (int index = 0; index < QORHostParameters::numParameters; ++index)
    {
        const auto i = (size_t) index;
        const auto held = heldBack[i].load();

        if (! held && ! following[i].load())
            continue;

        const auto slot = index / QORHostParameters::knobsPerSlot;
        const auto knob = index % QORHostParameters::knobsPerSlot;
        auto instrumentValue = noKnobValue;

        {
            const juce::ScopedLock sl (editor->lock);

            // A slot whose held patch was set aside while the instrument was
            // away takes the instrument's patch once the link is back.
            if ((editor->connected.load() && (! editor->ready.load() || editor->isSlotBeingRead (slot)))
                || (! held && editor->isSlotHoldingUnconfirmedEdits (slot)))
            {
                stillHeld = true;
                continue;
            }

            auto* s = editor->synth->getSlot (slot);

            // A link that is gone, a read that lost parts or a knob the new
            // patch leaves free gives no value to show: the host keeps its own.
            // The first two leave a value the instrument may not hold, and
            // the musician hears of it.
            if (! editor->connected.load() || s == nullptr || s->patch == nullptr || editor->isSlotIncomplete (slot))
            {
                if (held)
                    unknown.add ("knob " + juce::String (knob + 1) + " of slot "
                                 + juce::String::charToString ((juce::juce_wchar) ('A' + slot)));
            }
            else
            {
                const auto& record = s->patch->knobMap[(size_t) knob];

                if (record.moduleIndex >= 0 && record.parameterNumber >= 0)
                    if (auto* parameter = s->patch->findParameter (record.location, record.moduleIndex, record.parameterNumber))
                        instrumentValue = parameter->value;
            }
        }

        heldBack[i] = false;
        following[i] = false;

        // Not a touch of the musician's: a host recording automation in touch
        // or latch mode would write it over what the musician recorded.
        if (instrumentValue != noKnobValue)
            moveHostParameter (slot, knob, instrumentValue, false);
    }

    if (! unknown.isEmpty())
        editor->reportProblem ("Host values that came while their slot was being read were not sent, and what the "
                               "instrument holds could not be read for them (the link was lost, or the read lost "
                               "parts): "
                               + unknown.joinIntoString (", ") + ". The host may show values the instrument does not hold.");

    return stillHeld;
}

//==============================================================================
void LumivorPlugInAudioProcessor::connectionStateChanged (bool isConnected)
{
    if (isConnected)
    {
        const juce::ScopedLock sl (editor->lock);

        // A new model (the link set up again, or back after a loss) may not
        // get its settings read: the ones the model before held are what the
        // instrument last had, and what a save keeps meanwhile.
        if (readModel != nullptr && readModel != editor->synth && readModelSettingsRead && ! restoredStateToLoad)
            savedSynthConfiguration = QORProcessorState::createSynthConfiguration (*readModel);

        readModel = editor->synth;
        readModelSettingsRead = ! editor->areSynthSettingsUnread();
        namedDevicesNow();
    }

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
        applyingRestore = -1;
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

    followUp();
}

void LumivorPlugInAudioProcessor::timerCallback()
{
    const juce::ScopedLock wl (messageWorkLock);

    if (! goingAway)
        followUp();
}

void LumivorPlugInAudioProcessor::followUp()
{
    const auto restoring = continueRestore();
    const auto holding = moveHeldBackValues();

    if (restoring || holding)
    {
        if (! isTimerRunning())
            startTimer (followUpIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

bool LumivorPlugInAudioProcessor::continueRestore()
{
    for (;;)
    {
        QORSynth::Ptr target;
        int restore = 0, step = 0;
        bool singleSlot = false;

        {
            const juce::ScopedLock sl (editor->lock);
            target = pendingApply;

            if (target == nullptr)
                return false;

            // A reset (a new model) or a lost link ends the work; the next
            // ready link starts it again.
            if (editor->synth != target || ! editor->connected.load() || ! editor->ready.load())
            {
                pendingApply = nullptr;
                return false;
            }

            // One step at a time, each once the instrument has taken the last:
            // a newer restore then starts afresh and what older ones would
            // have sent is never queued.
            if (waitingSlot >= 0 && editor->protocol->getSender().hasPendingFor (waitingSlot))
                return true;

            waitingSlot = -1;

            if (applyingRestore != restoreCount)
            {
                applyingRestore = restoreCount;
                applyStep = 0;
            }

            singleSlot = target->model == 2;

            // A held patch waiting for the musician's choice gives way to the
            // project's: opening the project chose the patch that slot holds,
            // and no window may be open to ask in meanwhile.
            if (applyStep < QORSynth::numSlots && (applyStep == 0 || ! singleSlot)
                && savedPatches[(size_t) applyStep * 2].isNotEmpty() && editor->isSlotAwaitingChoice (applyStep))
                editor->takeInstrumentPatch (applyStep);

            // A slot being read (a patch loaded on the instrument's own panel)
            // refuses a load: the project's patch goes in once the read ends,
            // and until then a save writes it from the restored state.
            if (applyStep < QORSynth::numSlots && (applyStep == 0 || ! singleSlot) && isSlotReadUnderWay (applyStep))
                return true;

            restore = restoreCount;
            step = applyStep++;
        }

        if (step < QORSynth::numSlots)
        {
            const auto loaded = (step == 0 || ! singleSlot) ? loadSavedSlot (step) : SlotLoad::nothing;
            const juce::ScopedLock sl (editor->lock);

            if (loaded == SlotLoad::loaded)
                waitingSlot = step;

            // A read began between the look above and the load: the slot is
            // tried again once it ends.
            if (loaded == SlotLoad::slotBusy && applyingRestore == restore && applyStep == step + 1)
            {
                applyStep = step;
                return true;
            }

            continue;
        }

        applySavedSettings (target, restore, singleSlot);

        const juce::ScopedLock sl (editor->lock);

        // A newer restore came meanwhile: it is loaded next, from its start.
        if (restore == restoreCount)
        {
            restoredStateToLoad = false;
            pendingApply = nullptr;
            return false;
        }
    }
}

void LumivorPlugInAudioProcessor::applySavedSettings (const QORSynth::Ptr& forSynth, int restore, bool singleSlot)
{
    std::unique_ptr<juce::XmlElement> configuration;

    {
        const juce::ScopedLock sl (editor->lock);

        if (editor->synth != forSynth || restore != restoreCount || savedSynthConfiguration == nullptr
            || ! savedSynthConfiguration->getTagName().equalsIgnoreCase ("SYNTH_CONFIGURATION"))
            return;

        configuration = std::make_unique<juce::XmlElement> (*savedSynthConfiguration);
        const auto writeSettings = [this, &configuration] (QORSynth& synth)
        {
            QORProcessorState::applySynthConfiguration (*configuration, synth, [this] (const juce::String& line)
                                                        { log (line); });
        };

        editor->restoreSynthSettings (forSynth.get(), writeSettings);
    }

    if (singleSlot)
        return;

    editor->sendSynthSettings();

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        const auto attribute = "MODULAR_SLOT" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "ISACTIVE";
        editor->setSlotActive (slot, configuration->getBoolAttribute (attribute, true));
    }

    editor->selectSlot (QORProcessorState::numberAttribute (*configuration, "MODULAR_SELECTEDSLOT", 0));
}

bool LumivorPlugInAudioProcessor::isSlotReadUnderWay (int slot) const
{
    // The link may have queued a read (again) before the core hears of it;
    // a load is refused for that too.
    const juce::ScopedLock sl (editor->lock);
    return editor->isSlotBeingRead (slot)
           || (editor->isLinkStarted() && editor->protocol != nullptr && editor->protocol->getSender().isReadingSlot (slot));
}

LumivorPlugInAudioProcessor::SlotLoad LumivorPlugInAudioProcessor::loadSavedSlot (int slot)
{
    juce::String text, name;

    {
        const juce::ScopedLock sl (editor->lock);
        text = savedPatches[(size_t) slot * 2];
        name = savedPatches[(size_t) slot * 2 + 1];
    }

    if (text.isEmpty())
        return SlotLoad::nothing;

    // Read from memory exactly as a file of these bytes would be read: no file
    // is made, so two processors never meet in the temporary folder and the
    // patch keeps its saved name whatever characters it holds.
    const auto slotName = "saved slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    const juce::MemoryBlock bytes (toCrLf (text).toRawUTF8(), toCrLf (text).getNumBytesAsUTF8());
    auto read = readPatchBytes (bytes.getData(), bytes.getSize(), name, slotName);

    // The instrument keeps the patch it holds, and the next save writes that:
    // the musician hears why the project's patch is not there.
    const auto notLoaded = [this, slot] (const juce::String& why)
    {
        editor->reportProblem ("The project's patch for slot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot))
                               + " was not loaded into the instrument (" + why.trimCharactersAtEnd (".")
                               + "); the slot keeps the patch the instrument holds.");
    };

    if (! read.wasOk())
    {
        notLoaded (read.error);
        return SlotLoad::failed;
    }

    for (auto& warning : read.warnings)
        log (slotName + ": " + warning);

    const auto result = editor->loadPatch (slot, read.patch);

    if (result.wasOk())
        return SlotLoad::loaded;

    if (isSlotReadUnderWay (slot))
        return SlotLoad::slotBusy;

    notLoaded (result.getErrorMessage());
    return SlotLoad::failed;
}
