#include "QORMeterComponent.h"

#include "model/QORModuleDefinition.h"

QORMeterComponent::QORMeterComponent (int meterKind)
    : kind (meterKind), segments (QORMeterMapping::initialSegments())
{
    // Shown only: a click on it is a click on the module face beneath.
    setInterceptsMouseClicks (false, false);
}

QORMeterComponent::~QORMeterComponent() = default;

void QORMeterComponent::resized()
{
    segments = QORMeterMapping::layoutSegments (kind, (float) getWidth());
}

void QORMeterComponent::paint (juce::Graphics& g)
{
    const int count = QORMeterMapping::getSegmentCount (kind);
    const auto lit = QORMeterMapping::getLitSegments (kind, value1, value2);

    // The step indicator frames each segment (white round the lit one); the level
    // meter's segments sit close enough to need no frame.
    const bool outlined = kind == QORMeterKind::stepIndicator;

    for (int i = 0; i < count; ++i)
    {
        const auto& r = segments[(size_t) i];
        const bool on = lit[(size_t) i];

        g.setColour (on ? juce::Colour (0xffffff00) : juce::Colour (0xffff0000));
        g.fillRect (r);

        if (outlined)
        {
            g.setColour (on ? juce::Colours::white : juce::Colours::black);
            g.drawRect (r, 0.5f);
        }
    }
}
