#pragma once

#include "model/QORSynth.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class QOREditor;
class QORInOutComponent;

/*  One cable of a section, drawn as a curve between the two jacks it joins.

    The component keeps the cable's never-reused serial, never the cable. The
    section view builds one per cable, above every module, and at each refresh,
    with the model's lock held, hands updatePath the cable it finds in the
    model now: the curve is stroked again only when a jack moved, and a new
    colour is only copied; a cable that is not the one the component was built
    for (deleted, another made in its place) leaves the component empty. The
    component never takes a click: presses on a cable reach the jacks, the
    modules and the canvas beneath it.

    Painting reads no model, only what the last refresh copied. Message thread
    only.
*/
class QORCableComponent final : public juce::Component
{
public:
    /** A jack may be null (its module or connector has no component): the cable
        then draws nothing but still follows its cable's colour.
    */
    QORCableComponent (const QORCable& cable, QORInOutComponent* fromJack, QORInOutComponent* toJack,
                       const std::array<juce::Colour, 7>& colourTable);
    ~QORCableComponent() override;

    /** Follows the jacks and the colour of the cable as the model holds it now
        (null when the section has none in its place). Hold the editor's lock.
        @returns false, and the component draws nothing from then on, when the
                 cable is not the one the component was built for
    */
    bool updatePath (const QORCable* cableNow);

    /** The control points of the curve between two ends (component coordinates). */
    static std::array<juce::Point<float>, 2> getControlPoints (juce::Point<int> from, juce::Point<int> to) noexcept;

    /** Red, green and blue each times 5/7, truncated; alpha kept: the darker shade
        the views draw cable edges, the cable being drawn and the canvases in.
    */
    static juce::Colour darkened (juce::Colour c) noexcept
    {
        return juce::Colour ((juce::uint8) (c.getRed() * 5 / 7), (juce::uint8) (c.getGreen() * 5 / 7),
                             (juce::uint8) (c.getBlue() * 5 / 7), c.getAlpha());
    }

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics&) override;
    void resized() override {}

    int colour = 0;

    /** The cable the component was built for. */
    const juce::uint64 cableSerial;

    /** False once a refresh found another cable, or none, in its place. */
    bool standing = true;

    QORInOutComponent* fromJack;
    QORInOutComponent* toJack;
    juce::Path outline;
    std::array<juce::Colour, 7> colourTable;
    juce::Rectangle<int> fromArea;
    juce::Rectangle<int> toArea;

    /** The curve as last laid, for tests and pictures: start, two control points, end. */
    std::array<juce::Point<float>, 4> curve {};

private:
    static juce::Rectangle<int> jackBoundsOnCanvas (const QORInOutComponent* jack);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORCableComponent)
};
