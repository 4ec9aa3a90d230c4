/*
 * Draws a connector's jack from values copied at construction, and finds the connector again by
 * direction and number on request. A null connector leaves hasConnector false, which by itself
 * makes paint draw nothing and findConnector return null.
 */
#include "QORInOutComponent.h"

#include "QORConstantTables.h"

namespace
{
const juce::Colour darkGrey { 0xff555555 };
}

QORInOutComponent::QORInOutComponent (const QORConnector* c)
    : hasConnector (c != nullptr),
      connectorIndex (c != nullptr ? c->index : -1),
      direction (c != nullptr ? c->direction : QORConnectorDirection::input),
      signalKind (c != nullptr ? c->signalKind : QORSignalKind::audio)
{
    setSize (13, 13);
    setInterceptsMouseClicks (false, false);
}

QORInOutComponent::~QORInOutComponent() = default;

QORConnector* QORInOutComponent::findConnector (const QORModule& module) const noexcept
{
    return hasConnector ? module.findConnector (direction, connectorIndex) : nullptr;
}

juce::Colour QORInOutComponent::getSignalColour (int kind) noexcept
{
    // Tested before the cast, because a negative kind would turn into a huge size_t index.
    if (kind >= QORSignalKind::audio && kind <= QORSignalKind::slave)
        return cableColours[(size_t) kind];

    return juce::Colours::white;
}

void QORInOutComponent::paint (juce::Graphics& g)
{
    if (! hasConnector)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const auto colour = getSignalColour (signalKind);

    if (direction == QORConnectorDirection::output)
    {
        g.setColour (colour);
        g.fillAll();
        g.setColour (darkGrey);
        g.drawRect (0.0f, 0.0f, w, h, 1.0f);
    }
    else
    {
        // Inset by half a pixel so that the one-pixel outline stays inside the component: at width
        // 13 the ellipse runs from 0.5 to 12.5.
        const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
        g.setColour (colour);
        g.fillEllipse (body);
        g.setColour (darkGrey);
        g.drawEllipse (body, 1.0f);
    }

    g.setColour (darkGrey);
    g.fillEllipse (3.5f, 3.5f, juce::jmax (w - 7.0f, 0.0f), juce::jmax (h - 7.0f, 0.0f));
}
