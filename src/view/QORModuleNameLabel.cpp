#include "QORModuleComponent.h"

/*  The module name's label passes a popup-menu press on to whoever holds the
    face, as the face itself lets every press through to it.
*/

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
