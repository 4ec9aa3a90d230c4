#pragma once

#include "QORMeterMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  A module's LED. The section refresh copies the module's light value into the
    first LED of a module and repaints it when it changed: 0 is off (green), 1
    light green, 2 light yellow, 3 an orange square; any other value draws as off.
    Opaque; takes no part in mouse handling. Message thread only.
*/
class QORLedComponent final : public juce::Component
{
public:
    QORLedComponent();
    ~QORLedComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    int value = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORLedComponent)
};
