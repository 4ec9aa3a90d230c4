#pragma once

#include "QORHostParameters.h"
#include "QORHostValueQueue.h"
#include "QORProcessorState.h"

#include "editor/QOREditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/*  The audio processor: it passes no audio, owns the editor core (and with it
    the whole link to the instrument), mirrors the four slots' front-panel knob
    assignments as 72 host parameters, saves and restores the slot patches, the
    instrument's settings and the chosen MIDI devices as its state, and builds
    the editor window.

    Knob values travel both ways: a host change is handed over without a lock
    (the host may call from its audio thread) and set through the editor core
    on a thread of the processor's own while the link is ready, after what is
    queued for the slot; a knob turned on the instrument (or edited in the
    editor) moves the host parameter inside a gesture, and that change is not
    sent back. A host value that comes while its slot is being read (or before
    the link is ready, or while the musician is asked which patch the slot
    keeps) is not written, and the log says so: once the read is done, the
    host parameter is moved to what the instrument holds, without a gesture
    (the musician touched nothing).

    With no editor window open nobody can be asked which patch a slot keeps:
    the editor core sets the held patch aside (saved with the state, offered
    when a window opens) and the slot takes the instrument's patch, whose
    knob values the host parameters then follow, so that the host's
    automation reaches the instrument.

    In a plug-in host the restored slot patches and settings are sent to the
    instrument once, when the link is (or next becomes) ready; a link that is
    lost and comes back later keeps what was edited since. That work runs on
    the message thread, never on the link's threads, a slot at a time, each
    once the instrument has taken the one before: it stops when the link is
    reset, and a newer restore that comes while it runs starts afresh, so a
    host stepping through its presets leaves the instrument only the last.
    Under the standalone wrapper they are only kept and written back into the
    next saved state while no instrument is connected.
*/
class LumivorPlugInAudioProcessor final : public juce::AudioProcessor,
                                          public QOREditor::Listener,
                                          public juce::AudioProcessorParameter::Listener,
                                          public QOREditor::Delegate,
                                          private juce::AsyncUpdater,
                                          private juce::Timer,
                                          private juce::ComponentListener
{
public:
    //==============================================================================
    /** Uses the system's MIDI devices and those the program added (QORMidiDeviceSources). */
    LumivorPlugInAudioProcessor();

    /** Uses the devices of these sources (e.g. the simulated instrument's virtual pair). */
    LumivorPlugInAudioProcessor (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources,
                                 QORProtocolTiming timing = {});

    ~LumivorPlugInAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Tamsel"; }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // One program: the patches the plug-in holds. Hosts list it by its name
    // (the LV2 bundle exports it as a preset), so it has one.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Current patches"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** A host parameter changed (from the host, or from knobValueChanged). Any
        thread, the host's audio thread included: it takes no lock.
    */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** A knob-assigned parameter took a value on the instrument or in an edit. */
    void knobValueChanged (int slot, int knob, int value) override;

    /** The link became ready (true) or was lost (false); also called by a restore. */
    void connectionStateChanged (bool isConnected) override;

    /** A held patch of the slot was set aside: the host follows the patch it now holds. */
    void heldPatchDisplaced (int slot) override;

    //==============================================================================
    QOREditor& getEditorCore() noexcept { return *editor; }

    /** The host parameter of knob 0..17 of slot 0..3, or null. */
    ModularPluginParameter* getKnobParameter (int slot, int knob) const noexcept;

    /** The saved slot texts and configuration the processor holds (copies, under the lock). */
    QORProcessorState::SlotTexts getSavedPatches() const;
    std::unique_ptr<juce::XmlElement> getSavedSynthConfiguration() const;

    /** True while host values wait to be sent to the instrument. */
    bool isHostValueWorkPending() const noexcept;

    /** True while restored patches wait to be sent on the message thread. */
    bool isRestoreWorkPending() const;

    /** Where the processor's log lines go (the editor core's log). */
    void log (const juce::String& line) const { editor->log (line); }

private:
    //==============================================================================
    static BusesProperties outputOnly();
    void createParameters();
    void handleAsyncUpdate() override;
    void timerCallback() override;
    // An editor window went: with none left, nobody can be asked about a slot.
    void componentBeingDeleted (juce::Component& window) override;
    // On the message thread: the restore's next step and the held host values;
    // the timer runs while either waits.
    void followUp();
    // True while the restore has steps left that wait for the instrument.
    bool continueRestore();
    void applySavedSettings (const QORSynth::Ptr& forSynth, int restore, bool singleSlot);
    enum class SlotLoad
    {
        nothing,  // the state holds no patch for the slot
        loaded,   // on its way to the instrument
        slotBusy, // the slot is being read: tried again once it is read
        failed    // the musician is told
    };

    SlotLoad loadSavedSlot (int slot);
    // True while slot 0..3 is being read, or the link has a read of it queued.
    bool isSlotReadUnderWay (int slot) const;
    // Moves the host parameter of a knob to a value, inside a change gesture
    // when the musician turned the knob; the change is not sent back.
    void moveHostParameter (int slot, int knob, int value, bool asGesture);
    // Moves the host parameters held back during a slot read, and those of a
    // slot that took the instrument's patch, to the values the instrument
    // holds; true while some still wait for a read to end.
    bool moveHeldBackValues();
    bool runsInPlugInHost() const noexcept { return wrapperType != wrapperType_Standalone; }
    // Notes still being typed in the editor window go to their patches (on the
    // message thread; elsewhere the window's own store at every change stands).
    void storeTypedNotes();
    void reopenDevices (const juce::String& inputIdentifier, const juce::String& outputIdentifier);
    // In a plug-in host with no instrument read, the model's empty patches take
    // the names of the project's patches held for the slots, which the window
    // shows. Takes the editor core's lock.
    void nameUnreadSlotsAfterSavedPatches();
    // The patches a restored state kept aside wait for the musician again.
    void restoreSetAside (const std::vector<QORProcessorState::SetAsidePatch>& setAside);
    // The devices the project names now: an open device is the one chosen, one
    // that is absent stays named. Call under the editor core's lock.
    QORProcessorState::DeviceIdentifiers namedDevicesNow();
    // On the host-value thread: one host value to the instrument.
    void sendHostValue (int parameterIndex, int value);

    //==============================================================================
    std::unique_ptr<QOREditor> editor;
    std::array<ModularPluginParameter*, QORHostParameters::numParameters> knobParameters {};
    // Change gestures in progress, as the framework reports them.
    std::array<std::atomic<bool>, QORHostParameters::numParameters> gestureActive {};
    std::array<std::atomic<int>, QORHostParameters::numParameters> lastKnobValues {};
    // Host values that came while their slot was being read (or the link was
    // not ready) and were not written: the host is moved back once it is read.
    std::array<std::atomic<bool>, QORHostParameters::numParameters> heldBack {};
    // The knobs of a slot whose held patch was set aside: the host is moved to
    // the values of the patch the slot holds now, once it is read.
    std::array<std::atomic<bool>, QORHostParameters::numParameters> following {};

    // Editor windows open (on the message thread).
    int windowsOpen = 0;

    // Per host parameter, the thread passing its value from the instrument to
    // the host, and the one sending the host's value to the instrument: the
    // change each causes comes back on the same thread and is not passed on
    // again. Read on the host's audio thread, so no thread_local (a plug-in's
    // are allocated on a thread's first use).
    std::array<std::atomic<juce::Thread::ThreadID>, QORHostParameters::numParameters> passingToHost {};
    std::array<std::atomic<juce::Thread::ThreadID>, QORHostParameters::numParameters> passingFromHost {};

    /** Marks a parameter as passed by this thread while it lives (unless another
        thread has it marked already).
    */
    struct ScopedPassing
    {
        explicit ScopedPassing (std::atomic<juce::Thread::ThreadID>& mark);
        ~ScopedPassing();

        std::atomic<juce::Thread::ThreadID>& mark;
        bool owned = false;
    };

    // Host values on their way to the instrument; stopped before the editor core goes.
    std::unique_ptr<QORHostValueQueue> hostValues;

    // The slot texts and settings last restored or saved: what a save writes
    // while no instrument has been read (a slot being read again keeps its text
    // from here). Guarded by the editor core's lock.
    QORProcessorState::SlotTexts savedPatches;
    std::unique_ptr<juce::XmlElement> savedSynthConfiguration;

    // The model for which restored patches are to be sent; null when nothing
    // waits. Guarded by the editor core's lock.
    QORSynth::Ptr pendingApply;

    // The last model the link read whole. While it is the editor's model it
    // holds the session's work, also once the instrument has gone away, and a
    // save writes it. Guarded by the editor core's lock.
    QORSynth::Ptr readModel;

    // The link read the global settings of readModel (as of its becoming
    // ready, or of the last save). Guarded by the editor core's lock.
    bool readModelSettingsRead = false;

    // In a plug-in host, from a restore until its patches and settings are in the
    // instrument: until then the model holds what the instrument had, and a
    // save writes the restored state. Guarded by the editor core's lock.
    bool restoredStateToLoad = false;

    // Counts the restores taken, so that work for one a newer restore replaced
    // stops. Guarded by the editor core's lock.
    int restoreCount = 0;

    // The restore whose steps are being sent (-1: none begun), its next step
    // (the slots, then the settings) and the slot whose upload the last step
    // queued (-1: none). Guarded by the editor core's lock.
    int applyingRestore = -1;
    int applyStep = 0;
    int waitingSlot = -1;

    // The devices (input, output) the project names: those the restored state
    // named, each replaced by the device open in its direction once there is
    // one. A project opened where its devices are absent keeps naming them.
    // Guarded by the editor core's lock.
    QORProcessorState::DeviceIdentifiers namedDevices;

    // The devices (input, output) a restore on another thread left for the
    // message thread to open. Guarded by the editor core's lock.
    std::unique_ptr<std::pair<juce::String, juce::String>> pendingDevices;

    // Held while the message thread does a restore's work (reopening devices,
    // reconnecting, sending saved patches). A host may destroy the processor on
    // a thread of its own while that runs: the destructor takes it and marks the
    // processor as going, so the work either finishes first or never starts.
    juce::CriticalSection messageWorkLock;
    bool goingAway = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumivorPlugInAudioProcessor)
};

// createPluginFilter, the entry point the framework's wrappers call, is declared
// by the framework (juce_audio_processors.h) and defined with the processor.
