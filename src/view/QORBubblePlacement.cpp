#include "QORBubblePlacement.h"

namespace QORBubblePlacement
{
juce::Rectangle<int> visibleArea (const juce::Component& component)
{
    auto area = component.getLocalBounds();

    for (auto* c = component.getParentComponent(); c != nullptr && ! area.isEmpty(); c = c->getParentComponent())
        area = area.getIntersection (component.getLocalArea (c, c->getLocalBounds()));

    return area;
}

void pointAt (juce::BubbleComponent& bubble, juce::Component& target, int distanceFromTarget, int arrowLength)
{
    if (auto* parent = bubble.getParentComponent())
        pointAt (bubble, parent->getLocalArea (&target, target.getLocalBounds()), distanceFromTarget, arrowLength);
    else
        bubble.setPosition (&target, distanceFromTarget, arrowLength);
}

void pointAt (juce::BubbleComponent& bubble, juce::Rectangle<int> target, int distanceFromTarget, int arrowLength)
{
    auto* parent = bubble.getParentComponent();

    if (parent == nullptr)
    {
        bubble.setPosition (target, distanceFromTarget, arrowLength);
        return;
    }

    const auto shown = visibleArea (*parent);
    using P = juce::BubbleComponent::BubblePlacement;

    // Nothing of the parent shows (no window yet, or a holder of no size):
    // below the control, as anywhere else.
    if (shown.isEmpty())
    {
        bubble.setAllowedPlacement (P::below);
        bubble.setPosition (target, distanceFromTarget, arrowLength);
        return;
    }

    for (auto placement : { P::below, P::above, P::right, P::left })
    {
        bubble.setAllowedPlacement (placement);
        bubble.setPosition (target, distanceFromTarget, arrowLength);

        if (shown.contains (bubble.getBounds()))
            return;
    }

    // Too large for any side: below, within what is shown as far as it goes.
    // Its arrow then points near the control rather than at it.
    bubble.setAllowedPlacement (P::below);
    bubble.setPosition (target, distanceFromTarget, arrowLength);
    bubble.setBounds (bubble.getBounds().constrainedWithin (shown));
}
} // namespace QORBubblePlacement
