/*
 * Prepares a simulated instrument with four real patches, connects the editor to it and lets a
 * test read back what was sent. SetUp() fills the slots, connects, waits for the queue and clears
 * the trace, so a test's trace starts with its own traffic. Delayed sends given the test's clock
 * read nowMs, which moves only through advance().
 */
#include "PanelTestFixture.h"

#include "helpers/RealPatches.h"

namespace paneltest
{
juce::File realPatchFile (const char* relativePath)
{
    return realpatches::folder().getChildFile (relativePath);
}

juce::File PanelsWithInstrument::slotFile (int slot)
{
    // Small and large real patches, with modules in one area and in both.
    static const char* const files[] = { "nordmicromodular/basic.pch", "nord-modular-book/Juno-106%20A.pch",
                                         "nord-modular-book/fm_bell.pch", "nord-modular-book/JX-8P.pch" };
    return realPatchFile (files[slot]);
}

void PanelsWithInstrument::SetUp()
{
    putPatchFilesInSlots (slotFile);
    // A fatal failure in the helper ends only the helper, so it is checked here before connecting.
    ASSERT_FALSE (HasFatalFailure());

    connect();
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();
}

void PanelsWithInstrument::useTestClock (QORDelayedPatchSend& send)
{
    send.setClock ([this]
                   { return nowMs; });
}

void PanelsWithInstrument::advance (double ms, std::initializer_list<QORDelayedPatchSend*> sends)
{
    nowMs += ms;

    for (auto* s : sends)
        s->poll();
}

void PanelsWithInstrument::select (int slot)
{
    editor.selectSlot (slot);
    ASSERT_TRUE (waitForQueue());
}

std::vector<HeaderFrame> PanelsWithInstrument::headerFrames()
{
    // Packets still queued are not in the trace yet, so the queue is drained first.
    EXPECT_TRUE (waitForQueue());
    std::vector<HeaderFrame> found;

    // A single patch packet (first and last, code 0x7C + slot) whose section
    // id 33 begins its 7-bit values with 16.
    for (auto& e : sim.getTrace())
        if (e.fromSystem && e.bytes.size() > 6 && (e.bytes[2] & 0xFC) == 0x7C && e.bytes[5] == 16)
            found.push_back ({ e.bytes[2] & 3, e.bytes[4] });

    return found;
}

int PanelsWithInstrument::settingOf (int slot, QORPatchSetting setting)
{
    // The patch is read under the editor's lock because the MIDI thread can change it.
    const juce::ScopedLock sl (editor.lock);
    return QORPatchSettings::get (*editor.synth->getSlot (slot)->patch, setting);
}

juce::File saveSnapshot (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("panel-pictures");
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // FileOutputStream writes on at the end of an existing file, so an old picture is deleted
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}
} // namespace paneltest
