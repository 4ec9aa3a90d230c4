/*
 * Shared helpers for the synth panel tests: they wait on the message loop, count memory commands
 * in the simulated instrument's trace, save a component as a picture and give a panel a parent.
 */
#include "SynthPanelTestFixture.h"

#include "helpers/MessagePump.h"

namespace synthtest
{
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return messagepump::pumpUntil (condition, timeoutMs);
}

int memoryCommandsReceived (const qorsim::SimulatedInstrument& sim)
{
    int count = 0;

    // The size test comes before byte 5 is read, so shorter frames count as 0. A system frame of 7
    // bytes with 0x0B there adds 1, one with 0x0D adds nothing.
    for (const auto& event : sim.getTrace())
        count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] >= 0x0A && event.bytes[5] <= 0x0C ? 1 : 0;

    return count;
}

juce::File saveSnapshot (juce::Component& component, const juce::String& name)
{
    // Over the window's background, as the main window shows the panels.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (component.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        component.paintEntireComponent (g, true);
    }

    auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name + ".png");
    // A FileOutputStream opens an existing file at its end, so the picture of an earlier run has
    // to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

HostWindow::HostWindow (juce::Component& content)
{
    addAndMakeVisible (content);
    setSize (content.getWidth(), content.getHeight());
}
} // namespace synthtest
