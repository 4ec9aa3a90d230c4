#include "QORParameterComponent.h"

QORParameterComponent::QORParameterComponent (QOREditor* editorToUse, QORSlot* slotToUse, QORSection* sectionToUse,
                                              QORModule* moduleToUse, QORParameter* parameterToUse,
                                              const QORPanelElement& elementToUse)
    : editor (editorToUse), slot (slotToUse), section (sectionToUse), module (moduleToUse), parameter (parameterToUse),
      element (elementToUse)
{
    setOpaque (true);
    setBounds (element.x, element.y, element.width, element.height);
}

QORParameterComponent::~QORParameterComponent() = default;

void QORParameterComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void QORParameterComponent::removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }
void QORParameterComponent::notifyValueChanged (int) {}
void QORParameterComponent::notifyMorphRangeChanged (int, int) {}
void QORParameterComponent::press (juce::Point<float>, juce::ModifierKeys, int) {}
void QORParameterComponent::drag (juce::Point<float>, juce::ModifierKeys) {}
void QORParameterComponent::release() {}
juce::PopupMenu QORParameterComponent::buildAssignmentMenu() { return {}; }
void QORParameterComponent::applyAssignmentMenuResult (int) {}
void QORParameterComponent::showAssignmentMenu() {}
void QORParameterComponent::mouseDown (const juce::MouseEvent&) {}
void QORParameterComponent::mouseDrag (const juce::MouseEvent&) {}
void QORParameterComponent::mouseUp (const juce::MouseEvent&) {}
void QORParameterComponent::paint (juce::Graphics& g) { g.fillAll (findColour (0x7801200)); }
void QORParameterComponent::resized() {}
void QORParameterComponent::drawButtonFace (juce::Graphics&, juce::Rectangle<int>, bool) {}
