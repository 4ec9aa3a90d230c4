#pragma once

#include "model/QORModuleDefinition.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The drawing of the parameter controls, one function per control kind, from
    a copy of what they show: the control copies its parameter's state under
    the editor's lock and draws without it.
*/
struct QORParameterLook
{
    int kind = QORPanelElementKind::none;
    int width = 0, height = 0;
    bool horizontal = false;
    int stringCount = 0;
    std::array<juce::String, QORPanelElement::maxStrings> strings;
    const juce::Image* images = nullptr; ///< one per string when the element uses pictures, else null

    bool inMorphArea = false;
    float position = 0.0f; ///< 0..1
    int shownValue = 0;
    int value = 0, defaultValue = 0, maximum = 0;
    bool morphAssigned = false;
    int morphRange = 0;
    bool upPressed = false, downPressed = false;

    juce::Colour background;  ///< the control's background
    juce::Colour knobFill;    ///< the knob's disc (its own group colour for a morph knob)
    juce::Colour text;        ///< a toggle's text
    juce::Colour indicator;   ///< a slider's outline and value line
    juce::Colour groupColour; ///< the parameter's morph group
};

namespace QORParameterDrawing
{
/** The whole control: background, then the face of its kind. */
void draw (juce::Graphics& g, const QORParameterLook& look);

/** The bevelled face of a toggle or a selector cell.
    @param pressedFace  the face colour when pressed
*/
void drawButtonFace (juce::Graphics& g, juce::Rectangle<int> area, bool pressed, juce::Colour pressedFace);

/** The rounded edges of a bevelled face: the left and top edge in lightEdge,
    the right and bottom edge in darkEdge, one pixel wide.
    @param edges  the rectangle through the edge pixels' centres
    @param cornerX, cornerY  how far each rounded corner reaches along its edges
*/
void strokeBevelEdges (juce::Graphics& g, juce::Rectangle<float> edges, float cornerX, float cornerY,
                       juce::Colour lightEdge, juce::Colour darkEdge);

/** The face colour of a pressed button that is not morph-assigned. */
constexpr juce::uint32 pressedFaceColour = 0xffd1d6e5;
} // namespace QORParameterDrawing
