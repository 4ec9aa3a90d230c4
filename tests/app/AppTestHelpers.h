#pragma once

#include "app/LumivorPlugInAudioProcessor.h"

#include "editor/EditorTestHelpers.h"
#include "helpers/RepeatedText.h"

/*  Helpers of the processor's tests: a processor linked to the simulated
    instrument on a virtual MIDI pair, built as a plug-in host or the
    standalone wrapper would build it, and a way to let the message thread run
    what was posted to it.
*/
namespace apptest
{
/** Makes processors built while it lives report this wrapper type, as the
    framework's wrappers do.
*/
struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type);
    ~ScopedWrapperType();
};

/** Runs what was posted to the message thread (the caller is the message
    thread) until the condition holds or the time is up.
*/
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000);

/** Runs the posted messages until what was posted before this call has run. */
bool pumpPosted (int timeoutMs = 10000);

/** A real patch with a parameter on front-panel knob 0..17; the knob found is
    given back. The patch is read as the instrument would hold it.
*/
qorsim::Patch patchWithPanelKnob (int& knob);

/** The ".pch" text of a real patch file, as the processor saves it. */
juce::String realPatchText (const char* relativePath);

/** Saved slot texts: each listed slot holds a real patch file's text and the
    name "Saved A".."Saved D"; the other slots are empty.
*/
QORProcessorState::SlotTexts textsFor (std::initializer_list<std::pair<int, const char*>> slotsAndFiles);

using repeatedtext::repeated;

/** The slot texts of the program's largest state: each of the four slots holds
    the largest patch file the reader accepts (notes of the filler repeated, as
    file bytes) as the processor saves it, named after the slot.
*/
QORProcessorState::SlotTexts largestSlotTexts (const std::string& filler);

/** A synth configuration as a saved state holds it: a name, a tuning, a clock,
    a MIDI channel, the slots' active flags and the selected slot.
*/
std::unique_ptr<juce::XmlElement> sampleConfiguration();

/** A state block built from its parts. */
juce::MemoryBlock makeState (const QORProcessorState::SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                             bool withMidi, const juce::String& inputId, const juce::String& outputId);

/** The parameter of the patch's front-panel knob as the instrument holds it in the slot; -1 when it has none. */
int instrumentKnobValue (const qorsim::SimulatedInstrument& sim, int slot, const qorsim::Patch& patch, int knob);

/** The frames the system wrote that set one parameter value at once. */
int countDirectParameterFrames (const qorsim::SimulatedInstrument& sim);

//==============================================================================
/** One simulated instrument with a processor that can be linked to it. */
struct SimulatedRig
{
    explicit SimulatedRig (juce::AudioProcessor::WrapperType type);
    ~SimulatedRig();

    /** Opens the pair, reconnects and waits until the link is ready. */
    bool connect();

    /** Waits until the link is ready (after a restore that reconnected) and
        the processor has been told so.
    */
    bool waitReady();

    /** Waits until everything handed to the link has been written and acted
        on: no host value waits, the send queue is empty, the instrument has
        handled every frame and its replies have arrived. What has not reached
        the instrument by then was never sent.
    */
    bool settle();

    /** Waits, running the message thread (the caller), until what the link's
        becoming ready may set going has run its course: every listener has
        been told of the ready link, what they posted has run, no restore work
        waits and the rig has settled. A check that a restore sent nothing
        comes after it.
    */
    bool letRestoreWorkRun();

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    editortest::LogLines logLines;
    std::unique_ptr<LumivorPlugInAudioProcessor> processor;

    QOREditor& core() { return processor->getEditorCore(); }

private:
    void waitForListenerWalks();

    // Added after the processor, so told before it in every walk: once this
    // one has been told of a ready link, the processor is told in the same walk.
    struct ReadyWatch final : QOREditor::Listener
    {
        void connectionStateChanged (bool isConnected) override;
        QORSynth::Ptr toldFor() const;

        QOREditor* core = nullptr;
        mutable std::mutex mutex;
        QORSynth::Ptr synth;
    };

    ReadyWatch watch;
};

//==============================================================================
/** Slot B of the rig's instrument holds a real patch with a front-panel knob.
    Linked, the host sets that knob; then an edit of slot B goes out while the
    instrument is silent and is never confirmed, and meanwhile the
    instrument's slot B takes the same patch renamed "On The Panel" with the
    knob's parameter at another value. The instrument then answers again:
    slot B is unsettled, its held patch the musician's.
*/
struct SlotBChangedWhileAway
{
    explicit SlotBChangedWhileAway (SimulatedRig& rig);

    /** Links, sets the knob from the host, loses the link over an unconfirmed
        edit and lets the instrument, its slot B changed, answer again.
    */
    void run();

    /** The knob's parameter as the instrument holds it in slot B. */
    int instrumentValue() const;

    /** The host parameter of the knob. */
    juce::AudioProcessorParameter& hostKnob() const;

    /** The host's value of the knob, 0..127. */
    int hostValue() const;

    /** Once slot B has taken the instrument's patch: the host shows the value
        the instrument holds, and a value the host sets then reaches the
        instrument. Runs the message thread (the caller).
    */
    void expectHostFollowsAndReachesTheInstrument() const;

    static constexpr int slotB = 1;
    SimulatedRig& rig;
    int knob = -1;
    qorsim::Patch patch;
    int hostSet = 0, instrumentHas = 0;
    juce::String heldName;
    int heldModules = 0;
};
} // namespace apptest
