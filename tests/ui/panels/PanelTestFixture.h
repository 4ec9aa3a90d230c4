#pragma once

#include "EditTestFixture.h"

#include "ui/panels/QORDelayedPatchSend.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The panels against the simulated instrument: four real patches in its
    slots, the editor core connected to it, and a clock the test moves by hand
    for the panels' delayed sends.
*/
namespace paneltest
{
/** A real patch file by its path under the real-patch folder. */
juce::File realPatchFile (const char* relativePath);

/** One header packet the system wrote: the slot and the patch id it carried. */
struct HeaderFrame
{
    int slot, patchId;
    bool operator== (const HeaderFrame& o) const { return slot == o.slot && patchId == o.patchId; }
};

class PanelsWithInstrument : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override;

    /** The files the instrument holds in slots A to D. */
    static juce::File slotFile (int slot);

    /** Gives a delayed send the test's clock. */
    void useTestClock (QORDelayedPatchSend& send);

    /** Moves the test's clock on and polls the delayed sends given. */
    void advance (double ms, std::initializer_list<QORDelayedPatchSend*> sends);

    /** Selects a slot and waits until the instrument has it. */
    void select (int slot);

    /** The header packets written since the trace was last cleared, waiting for the queue first. */
    std::vector<HeaderFrame> headerFrames();

    QORPatch::Ptr patchOf (int slot) { return editor.getSlotPatch (slot); }

    /** A patch setting as the model holds it. */
    int settingOf (int slot, QORPatchSetting setting);

    double nowMs = 1000.0;
};

/** Saves a component as a PNG under the test output folder and returns the file. */
juce::File saveSnapshot (juce::Component& component, const juce::String& name);
} // namespace paneltest
