/*
 * Makes the tooltip window as the pointer enters, and drops it after an exit once the pointer is
 * found outside the owner and its children.
 */
#include "QORHoverTooltips.h"

QORHoverTooltips::QORHoverTooltips (juce::Component& ownerToWatch, int millisecondsBeforeTipAppears)
    : owner (ownerToWatch),
      delayMs (millisecondsBeforeTipAppears)
{
    // With true, the events of nested children arrive here too.
    owner.addMouseListener (this, true);
}

QORHoverTooltips::~QORHoverTooltips()
{
    cancelPendingUpdate();
    owner.removeMouseListener (this);
    window.reset();
}

void QORHoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
}

void QORHoverTooltips::mouseExit (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void QORHoverTooltips::handleAsyncUpdate()
{
    if (! owner.isMouseOver (true))
        window.reset();
}
