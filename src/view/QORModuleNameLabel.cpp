#include "QORModuleComponent.h"

#include "link/QORPatchEncoder.h"

/*  The module name's label passes a popup-menu press on to whoever holds the
    face, as the face itself lets every press through to it; what the
    instrument holds of a name typed into it is told there.
*/

juce::String QORModuleComponent::describeHeldName (const juce::String& name)
{
    // A rename carries a character in one data byte.
    const auto held = QORPatchEncoder::heldName (name, true);

    if (held == name)
        return {};

    return "The instrument holds this module's name as \"" + held
           + "\" (16 characters at most, '?' for any beyond plain ASCII). The editor and the patch's file keep it as typed.";
}

void QORModuleComponent::tellNameHeldOtherwise (const juce::String& name)
{
    const auto message = describeHeldName (name);
    nameLabel->setTooltip (message);

    // Pointing at the face's top row, the name's, so that the bubble (wider
    // than the label) stands on the canvas whatever column the module is in.
    if (auto* parent = placeBubble(); parent != nullptr && message.isNotEmpty())
    {
        showBubble (parent->getLocalArea (this, getLocalBounds().withHeight (nameLabel->getBottom())), message, heldNameBubbleMilliseconds);
        bubbleTellsName = true;
    }
}

bool QORModuleComponent::isNameBubbleShowing() const noexcept
{
    return bubbleTellsName && valueBubble != nullptr && valueBubble->isVisible();
}

juce::String QORModuleComponent::NameLabel::getTooltip()
{
    // Asked by the tooltip window each time it looks: once the bubble has gone
    // (its time up, or clicked away) the tooltip tells what it told.
    if (auto* face = dynamic_cast<QORModuleComponent*> (getParentComponent()); face != nullptr && face->isNameBubbleShowing())
        return {};

    return QORNameLabel::getTooltip();
}

void QORModuleComponent::NameLabel::mouseDown (const juce::MouseEvent& e)
{
    pressTakenBy = nullptr;

    if (e.mods.isPopupMenu())
        if (auto* face = getParentComponent())
            if (auto* holder = face->getParentComponent())
            {
                pressTakenBy = holder;
                holder->mouseDown (e.getEventRelativeTo (holder));
                return;
            }

    juce::Label::mouseDown (e);
}

void QORModuleComponent::NameLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (pressTakenBy != nullptr)
        pressTakenBy->mouseDrag (e.getEventRelativeTo (pressTakenBy));
    else
        juce::Label::mouseDrag (e);
}

void QORModuleComponent::NameLabel::mouseUp (const juce::MouseEvent& e)
{
    if (auto* holder = pressTakenBy.getComponent())
    {
        pressTakenBy = nullptr;
        holder->mouseUp (e.getEventRelativeTo (holder));
        return;
    }

    juce::Label::mouseUp (e);
}
