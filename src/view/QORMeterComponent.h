#pragma once

#include "QORMeterMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  A module's meter: a step indicator (one of sixteen segments lit) or a
    two-channel level meter (two rows of eight). The section refresh copies the
    module's two meter values into it and repaints it when either changed.
    It takes no part in mouse handling; the panel shows between its segments.
    Message thread only.
*/
class QORMeterComponent final : public juce::Component
{
public:
    /** A meter of a QORMeterKind; a kind it does not know draws nothing. */
    explicit QORMeterComponent (int meterKind);
    ~QORMeterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int kind;
    int value1 = 0;
    int value2 = 0;
    std::array<juce::Rectangle<float>, QORMeterMapping::maxSegments> segments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMeterComponent)
};
