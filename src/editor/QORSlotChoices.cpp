#include "QORSlotChoices.h"

#include "link/QORRequestMessages.h"

#include <algorithm>

void QORSlotChoices::modelReplaced() noexcept
{
    // The new model's settings are read anew: what was noted against a late
    // answer of the old one is older than them. Choices held still go over them.
    settings = Settings::unread;
    askedAgain = false;
    answerMayComeLate = false;
    notedSelection = none;
    notedActive.fill (none);
}

void QORSlotChoices::reset() noexcept
{
    modelReplaced();
    forget();
}

void QORSlotChoices::forget() noexcept
{
    answerMayComeLate = false;
    heldSelection = notedSelection = none;
    heldActive.fill (none);
    notedActive.fill (none);
}

void QORSlotChoices::noteSelection (int slot) noexcept
{
    if (answerMayComeLate && juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        notedSelection = slot;
}

void QORSlotChoices::noteActivation (const std::array<bool, QORSynth::numSlots>& active) noexcept
{
    if (answerMayComeLate)
        for (size_t i = 0; i < active.size(); ++i)
            notedActive[i] = active[i] ? 1 : 0;
}

void QORSlotChoices::holdSelection (int slot) noexcept
{
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        heldSelection = slot;
}

void QORSlotChoices::holdActive (int slot, bool active, bool wasActive) noexcept
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    // A refusal puts back what the slot showed before the first click held.
    if (heldActive[(size_t) slot] == none)
        activeBeforeHeld[(size_t) slot] = wasActive;

    heldActive[(size_t) slot] = active ? 1 : 0;
}

QORSendMessage::Ptr QORSlotChoices::askAgainForSwitches()
{
    const auto anyHeld = std::any_of (heldActive.begin(), heldActive.end(), [] (int a)
                                      { return a != none; });

    if (settings != Settings::givenUp || askedAgain || ! anyHeld)
        return nullptr;

    askedAgain = true;
    return new QORSynthSettingsRequestMessage();
}

std::vector<QORSendMessage::Ptr> QORSlotChoices::settingsArrived (std::array<bool, QORSynth::numSlots>& active, int& selected)
{
    settings = Settings::known;

    // Sent or reported since the settings were given up: the instrument holds
    // it, and an answer that comes late was made before it.
    for (size_t i = 0; i < notedActive.size(); ++i)
        if (notedActive[i] != none)
            active[i] = notedActive[i] == 1;

    if (notedSelection != none)
        selected = notedSelection;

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

    forget();
    return toSend;
}

QORSlotChoices::GivenUp QORSlotChoices::settingsGivenUp()
{
    GivenUp result;

    // The settings asked for again for the switches held could not be read either.
    if (std::exchange (askedAgain, false))
    {
        result.askedAgain = true;

        for (int i = 0; i < QORSynth::numSlots; ++i)
            if (auto& held = heldActive[(size_t) i]; held != none)
            {
                result.refused.push_back ({ i, held == 1, activeBeforeHeld[(size_t) i] });
                held = none;
            }

        return result;
    }

    settings = Settings::givenUp;
    answerMayComeLate = true;

    // A selection names one slot: it goes as the musician made it, and stays
    // noted, so that a late answer does not undo it.
    if (heldSelection != none)
    {
        result.toSend.push_back (selectionOf (heldSelection));
        notedSelection = std::exchange (heldSelection, none);
    }

    if (auto ask = askAgainForSwitches())
    {
        result.toSend.push_back (ask);
        result.askingAgain = true;
    }

    return result;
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
