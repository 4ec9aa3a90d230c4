#include "QORMainController.h"

/*  The MIDI setup's OK. The dialog is where the musician sets the link up
    when it is down, and where the devices are changed; it is also often
    confirmed as it came, with the instrument answering on the devices shown.
    A new link reads every slot anew, and a slot holding edits the instrument
    never confirmed asks again which patch it keeps: so the link answering on
    the chosen devices is left alone, unless a read it gave up leaves the
    model short of the instrument (then the new link is what mends it).
*/

void QORMainController::rememberOpenDevices()
{
    auto& midi = *editor->midi;
    const auto inputs = midi.getInputDevices();
    const auto outputs = midi.getOutputDevices();

    if (auto* input = inputs[midi.getOpenInputIndex()].get())
        lastMidiChoice.first = input->info;

    if (auto* output = outputs[midi.getOpenOutputIndex()].get())
        lastMidiChoice.second = output->info;
}

bool QORMainController::linkServesAsItIs() const
{
    if (! editor->isLinkStarted() || editor->isLinkDown())
        return false;

    // Still reading: what it reads is what a new link would read again.
    if (! editor->ready.load())
        return true;

    if (editor->areSynthSettingsUnread())
        return false;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        if (editor->isSlotIncomplete (slot) || (editor->isSlotHeld (slot) && ! editor->isSlotBeingRead (slot)))
            return false;

    return true;
}

void QORMainController::confirmMidiSetup (const QORMidiComponent::Choice& choice)
{
    auto& midi = *editor->midi;
    midi.refreshDevices();

    for (auto* info : { &choice.first, &choice.second })
        if (info->identifier.isNotEmpty())
            (info == &choice.first ? lastMidiChoice.first : lastMidiChoice.second) = *info;

    const auto open = midi.getOpenIdentifiers();
    const auto bothOpen = midi.getOpenInputIndex() >= 0 && midi.isOutputOpen();
    const auto serves = bothOpen && linkServesAsItIs();

    if (serves && choice.first.identifier == open.first && choice.second.identifier == open.second)
    {
        juce::Logger::writeToLog ("Midi: the devices chosen are those the link answers on; it goes on as it is");
        return;
    }

    juce::StringArray away;

    for (const auto isInput : { true, false })
    {
        const auto& info = isInput ? choice.first : choice.second;
        const auto devices = isInput ? midi.getInputDevices() : midi.getOutputDevices();
        auto listed = false;

        for (auto* d : devices)
            listed = listed || d->info.identifier == info.identifier;

        if (info.identifier.isNotEmpty() && ! listed)
            away.add ("The MIDI " + juce::String (isInput ? "input" : "output") + " \"" + info.name + "\" is not found now.");
    }

    // A working link is not given up for a device that is not there.
    if (serves && ! away.isEmpty())
    {
        away.add ("The link goes on with the devices it uses; choose again in Setup > Midi once the device is plugged in.");
        showFailure ("Midi", away.joinIntoString ("\n"));
        return;
    }

    applyMidiSetup (choice.first.identifier, choice.second.identifier);
}
