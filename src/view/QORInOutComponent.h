#pragma once

#include "model/QORModule.h"
#include "model/QORModuleDefinition.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The jack of one connector on a module panel: a square for an output, a circle
    for an input, in the colour of its signal kind, with a dark hole. Clicks go
    through it to the section view, which makes and removes cables and reads the
    connector from here.

    A connector's direction and signal kind never change, so they are copied when
    the jack is built and painting reads no model. The jack keeps the
    connector's number and direction, never the connector: the section view
    finds the connector again through its face's module when a gesture needs it.
    Message thread only.
*/
class QORInOutComponent final : public juce::Component
{
public:
    /** The jack of a connector (read, not kept; may be null, which draws nothing). */
    explicit QORInOutComponent (const QORConnector* connector);
    ~QORInOutComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** The body colour of a signal kind: the cable colour of kinds 0 to 3 (audio
        red, control blue, logic yellow, slave grey); white for a kind that is none
        of those, so that such a jack stays visible and is told from every real one.
    */
    static juce::Colour getSignalColour (int signalKind) noexcept;

    /** The connector of a module found by its face's binding, by this jack's
        number and direction; null when the module has no such connector.
    */
    QORConnector* findConnector (const QORModule& module) const noexcept;

    /** What the jack stands for and draws, copied from the connector. */
    const bool hasConnector;
    const int connectorIndex;
    const int direction;
    const int signalKind;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORInOutComponent)
};
