#include "QORNewDialogComponent.h"

#include "QORDialogFrame.h"

namespace
{
constexpr int radioGroup = 1001;
}

QORNewDialogComponent::QORNewDialogComponent()
{
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i] = std::make_unique<juce::ToggleButton> ("Slot " + juce::String ((int) i + 1));

    localButton = std::make_unique<juce::ToggleButton> ("Local");

    const auto wire = [this] (juce::ToggleButton& button, int number)
    {
        button.setRadioGroupId (radioGroup);
        button.setClickingTogglesState (true);
        button.onStateChange = [this]
        { releaseUnseenToggles (true); };
        button.onClick = [this, &button, number]
        {
            if (button.getToggleState())
                choice = (juce::int8) number;
        };
    };

    for (size_t i = 0; i < slotButtons.size(); ++i)
    {
        wire (*slotButtons[i], (int) i + 1);
        addAndMakeVisible (*slotButtons[i]);
    }

    wire (*localButton, 5);
    setSize (300, 138);
    slotButtons[0]->setToggleState (true, juce::sendNotificationSync);
}

QORNewDialogComponent::~QORNewDialogComponent()
{
    localButton.reset();

    for (auto i = slotButtons.size(); i-- > 0;)
        slotButtons[i].reset();
}

void QORNewDialogComponent::chooseSlot (int slot)
{
    if (juce::isPositiveAndBelow (slot, (int) slotButtons.size()))
        slotButtons[(size_t) slot]->setToggleState (true, juce::sendNotificationSync);
}

void QORNewDialogComponent::paint (juce::Graphics& g)
{
    paintDialogFrame (*this, g);
}

void QORNewDialogComponent::resized()
{
    const auto cx = juce::jmax (getWidth() - 8, 0) / 2;
    const auto cy = juce::jmax (getHeight() - 8, 0) / 2;
    const auto x = cx - 46;

    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i]->setBounds (x, cy - 41 + 24 * (int) i, 100, 24);

    localButton->setBounds (x, cy + 55, 100, 18);
}

void QORNewDialogComponent::parentHierarchyChanged()
{
    releaseUnseenToggles (false);
}

void QORNewDialogComponent::releaseUnseenToggles (bool onlyPressed)
{
    // A toggle worked from the keyboard shows itself pressed until it is next
    // drawn, and a timer of its own looks ten times a second meanwhile (even
    // once the pointer has moved and it no longer looks pressed). Once the
    // dialog that held it has closed it would never be drawn: being hidden
    // releases it. Return both works the toggle (its click comes as a posted
    // message) and closes the dialog, so the press may come before the close
    // or after it: both ends are watched.
    if (getParentComponent() != nullptr)
        return;

    for (auto& b : slotButtons)
    {
        if (onlyPressed && b->getState() != juce::Button::buttonDown)
            continue;

        b->setVisible (false);
        b->setVisible (true);
    }
}
