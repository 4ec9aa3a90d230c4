#include "QORSlotChoices.h"

#include "link/QORRequestMessages.h"

#include <algorithm>

void QORSlotChoices::reset() noexcept
{
    settingsKnown = false;
    forget();
}

void QORSlotChoices::forget() noexcept
{
    answerMayComeLate = false;
    heldSelection = none;
    heldActive.fill (none);
}

void QORSlotChoices::noteSelection (int slot) noexcept
{
    if (answerMayComeLate)
        holdSelection (slot);
}

void QORSlotChoices::noteActivation (const std::array<bool, QORSynth::numSlots>& active) noexcept
{
    if (answerMayComeLate)
        for (size_t i = 0; i < active.size(); ++i)
            heldActive[i] = active[i] ? 1 : 0;
}

void QORSlotChoices::holdSelection (int slot) noexcept
{
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        heldSelection = slot;
}

void QORSlotChoices::holdActive (int slot, bool active) noexcept
{
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        heldActive[(size_t) slot] = active ? 1 : 0;
}

std::vector<QORSendMessage::Ptr> QORSlotChoices::settingsArrived (std::array<bool, QORSynth::numSlots>& active, int& selected)
{
    settingsKnown = true;
    std::vector<QORSendMessage::Ptr> toSend;
    auto switched = false;

    for (size_t i = 0; i < heldActive.size(); ++i)
        if (heldActive[i] != none && active[i] != (heldActive[i] == 1))
        {
            active[i] = heldActive[i] == 1;
            switched = true;
        }

    if (switched)
        toSend.push_back (activationOf (active));

    if (heldSelection != none && heldSelection != selected)
    {
        selected = heldSelection;
        toSend.push_back (selectionOf (selected));
    }

    // Choices noted since the settings were given up have been sent already.
    if (answerMayComeLate)
        toSend.clear();

    forget();
    return toSend;
}

std::vector<QORSendMessage::Ptr> QORSlotChoices::settingsGivenUp (const QORSynth& synth)
{
    settingsKnown = true;
    answerMayComeLate = true;
    std::vector<QORSendMessage::Ptr> toSend;

    if (std::any_of (heldActive.begin(), heldActive.end(), [] (int a)
                     { return a != none; }))
    {
        std::array<bool, QORSynth::numSlots> active {};

        for (int i = 0; i < QORSynth::numSlots; ++i)
            active[(size_t) i] = synth.getSlot (i)->active;

        toSend.push_back (activationOf (active));
        noteActivation (active);
    }

    // What is sent here stays noted: a late answer must not undo it.
    if (heldSelection != none)
        toSend.push_back (selectionOf (heldSelection));

    return toSend;
}

QORSendMessage::Ptr QORSlotChoices::activationOf (const std::array<bool, QORSynth::numSlots>& active)
{
    // Slot A is the mask's highest bit.
    int mask = 0;

    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (active[(size_t) i])
            mask |= 8 >> i;

    QORSendMessage::Ptr message (new QORActivateSlotMessage());
    message->setSlot (mask);
    return message;
}

QORSendMessage::Ptr QORSlotChoices::selectionOf (int slot)
{
    QORSendMessage::Ptr message (new QORSelectSlotMessage());
    message->setSlot (slot);
    return message;
}
