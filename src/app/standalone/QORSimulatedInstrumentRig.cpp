/*
 * Runs a simulated instrument at the far end of a virtual MIDI pair and joins it to an editor
 * core. The constructor fills the instrument's slots and a few memory positions; connect finds the
 * pair among the transport's listed devices by identifier and opens both directions, and
 * isConnectedTo makes the same search to compare with what is open. Two environment variables
 * serve scripts: one starts the command folder, the other prints a comparison as the rig goes.
 */
#include "QORSimulatedInstrumentRig.h"

#include "QORProjectPatches.h"
#include "simulator/SimModel.h"
#include "catalogue/QORModuleCatalogue.h"

#include <iostream>

QORSimulatedInstrumentRig::QORSimulatedInstrumentRig()
    : device (std::make_shared<QORVirtualMidiDevice> (getDeviceName()))
{
    buildModuleCatalogue();
    instrument = std::make_unique<qorsim::SimulatedInstrument> (device);

    const auto patches = QORProjectPatches::make();

    for (int slot = 0; slot < 4; ++slot)
        instrument->setSlotPatch (slot, qorsim::patchFromModel (*patches[(size_t) slot]));

    // A few stored patches, so that the memory the link lists is not empty.
    for (int position = 0; position < 4; ++position)
        instrument->setMemoryPatch (0, position, qorsim::patchFromModel (*patches[(size_t) position]));
}

QORSimulatedInstrumentRig::~QORSimulatedInstrumentRig()
{
    // The control holds a reference to the instrument and still reads its slots while it is
    // destroyed, and the report reads them after that, so the instrument goes last.
    control.reset();
    reportAgainstFile();
    instrument.reset();
}

void QORSimulatedInstrumentRig::startControl (std::function<QOREditor*()> editorCore)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("LUMIVOR_SIM_CONTROL", {});

    // A relative path is ignored like an unset variable: no control is made.
    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
        control = std::make_unique<QORSimulatorControl> (juce::File (folder), *instrument, std::move (editorCore));
}

void QORSimulatedInstrumentRig::reportAgainstFile() const
{
    // For a script that drives the program from outside: LUMIVOR_SIM_COMPARE=B:/path/file.pch
    // says at the end whether the instrument's slot holds what that file holds.
    const auto comparison = juce::SystemStats::getEnvironmentVariable ("LUMIVOR_SIM_COMPARE", {});
    // B:/path/file.pch gives 'B' - 'A' = 1, and the path starts at character 2; an unset variable
    // is caught by the length test below.
    const auto slot = (int) comparison[0] - 'A';

    if (comparison.length() < 3 || comparison[1] != ':' || ! juce::isPositiveAndBelow (slot, 4))
        return;

    qorsim::Patch fromFile;
    juce::String error;
    const auto file = juce::File (comparison.substring (2));
    const auto violations = instrument->getViolations();

    if (! qorsim::loadPatchFile (file, fromFile, error))
        std::cout << "Simulated instrument: " << error << std::endl;
    else
        std::cout << "Simulated instrument: slot " << juce::String::charToString (comparison[0]) << (instrument->getSlotPatch (slot) == fromFile ? " equals " : " differs from ")
                  << file.getFullPathName() << std::endl;

    std::cout << "Simulated instrument: " << violations.size() << " frames at fault" << std::endl;

    for (auto& v : violations)
        std::cout << "  " << v << std::endl;
}

int QORSimulatedInstrumentRig::findEntry (const juce::ReferenceCountedArray<MidiDeviceListEntry>& list,
                                          const juce::String& identifier)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i]->info.identifier == identifier)
            return i;

    return -1;
}

bool QORSimulatedInstrumentRig::isConnectedTo (QOREditor& editor) const
{
    auto& midi = *editor.midi;
    const auto inputs = midi.getInputDevices();
    const auto outputs = midi.getOutputDevices();
    const auto in = midi.getOpenInputIndex();
    const auto out = midi.getOpenOutputIndex();

    // findEntry gives -1 for a pair that is not listed; without the >= 0 tests that would match an
    // open index of -1.
    return in >= 0 && in == findEntry (inputs, device->getInputIdentifier())
           && out >= 0 && out == findEntry (outputs, device->getOutputIdentifier())
           && midi.isOutputOpen();
}

bool QORSimulatedInstrumentRig::connect (QOREditor& editor)
{
    auto& midi = *editor.midi;
    midi.refreshDevices();

    const auto in = findEntry (midi.getInputDevices(), device->getInputIdentifier());
    const auto out = findEntry (midi.getOutputDevices(), device->getOutputIdentifier());

    if (in < 0 || out < 0)
        return false;

    // The output is not tried when the input fails; the connection is reset either way and the
    // failure shows in the result.
    const auto opened = midi.openDevice (true, in) && midi.openDevice (false, out);
    editor.resetConnection();
    return opened;
}
