#pragma once

#include "EditTestFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  A panel of the instrument in a plain window on the (virtual) desktop, its
    editor core linked to the simulated instrument. Questions and messages the
    panel would show in boxes are recorded instead, and answered by the test.
*/
namespace synthtest
{
using editortest::waitUntil;
using edittest::difference;

/** Runs the message loop until the condition holds, polling the panel. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000);

/** Writes the component as drawn into a PNG beside the test executable; returns the file. */
juce::File saveSnapshot (juce::Component& component, const juce::String& name);

/** The loads (0x0A), stores (0x0B) and deletes (0x0C) of its memory the
    instrument has received; the link's own requests (a keep-alive) may go
    out beside them.
*/
int memoryCommandsReceived (const qorsim::SimulatedInstrument& sim);

struct RecordedDialogs
{
    juce::StringArray questions, messages;
    std::function<void (bool)> pendingAnswer;

    void answer (bool confirmed)
    {
        auto a = std::move (pendingAnswer);
        pendingAnswer = nullptr;

        if (a)
            a (confirmed);
    }
};

/** The owner's place for a panel: a parent component sized to it, as the main
    window's side panel holds it (not put on the desktop).
*/
class HostWindow final : public juce::Component
{
public:
    explicit HostWindow (juce::Component& content);
};
} // namespace synthtest
