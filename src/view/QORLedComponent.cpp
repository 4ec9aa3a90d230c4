/*
 * Paints one light from its value, with the look and colour that QORMeterMapping gives. The
 * component is opaque, so the grey fill has to come first: the ellipse of the round looks leaves
 * the corners uncovered.
 */
#include "QORLedComponent.h"

QORLedComponent::QORLedComponent()
{
    setOpaque (true);

    // Shown only: a click on it is a click on the module face beneath.
    setInterceptsMouseClicks (false, false);
}

QORLedComponent::~QORLedComponent() = default;

void QORLedComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto look = QORMeterMapping::getLedLook (value);

    g.fillAll (juce::Colour (0xffd3d3d3));
    g.setColour (QORMeterMapping::getLedColour (look));

    if (look == QORMeterMapping::LedLook::orange)
    {
        g.fillRect (bounds);
        g.setColour (juce::Colours::black);
        g.drawRect (bounds, 0.5f);
        return;
    }

    g.fillEllipse (bounds);
    g.setColour (juce::Colours::black);
    g.drawEllipse (bounds, 0.5f);
}
