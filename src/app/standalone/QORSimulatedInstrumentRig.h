#pragma once

#include "QORSimulatorControl.h"
#include "simulator/SimulatedInstrument.h"
#include "editor/QOREditor.h"

/*  The simulated instrument as the standalone program runs it with
    --simulated-instrument: a virtual MIDI pair, listed beside the system's
    devices, with the simulated instrument at its far end holding the
    program's own four patches.

    The rig is made before the processor, so that the processor lists the
    pair from its first device scan and a restored state can reopen it by
    name; it must outlive the processor.
*/
class QORSimulatedInstrumentRig final
{
public:
    /** Builds the module-type table if need be, makes the pair and starts the
        instrument with the four patches in its slots. Message thread.
    */
    QORSimulatedInstrumentRig();

    /** Unplugs the instrument; the pair itself lives on while a port holds it. */
    ~QORSimulatedInstrumentRig();

    /** The pair, to be listed by the processor's transport. */
    std::shared_ptr<QORVirtualMidiDevice> getDevice() const noexcept { return device; }

    /** The name the pair is listed under. */
    static juce::String getDeviceName() { return "Simulated instrument"; }

    /** True when the editor core has this rig's input and output open. Message thread. */
    bool isConnectedTo (QOREditor& editor) const;

    /** Opens the pair's input and output in the editor core and reconnects.
        Returns false (and opens nothing more) when the pair is not listed.
        Message thread, holding no lock of the editor core.
    */
    bool connect (QOREditor& editor);

    /** With LUMIVOR_SIM_CONTROL set, lets a script ask the instrument and make it
        misbehave (see QORSimulatorControl). Message thread.
    */
    void startControl (std::function<QOREditor*()> editorCore);

    /** Frames the instrument has received since it started. */
    int getFramesReceived() const { return instrument->getNumFramesReceived(); }

    /** Everything the instrument found at fault in what it received. */
    juce::StringArray getViolations() const { return instrument->getViolations(); }

private:
    void reportAgainstFile() const;
    static int findEntry (const juce::ReferenceCountedArray<MidiDeviceListEntry>& list, const juce::String& identifier);

    std::shared_ptr<QORVirtualMidiDevice> device;
    std::unique_ptr<qorsim::SimulatedInstrument> instrument;
    std::unique_ptr<QORSimulatorControl> control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSimulatedInstrumentRig)
};
