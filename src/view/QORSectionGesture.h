#pragma once

#include "view/QORSectionComponent.h"

/*  The mouse gestures of a section canvas, each step as the canvas's mouse and
    drag-and-drop handlers forward it: a module moved to another grid place, a
    cable drawn from one jack to another, a jack double-clicked free of its
    cables, a press that opens one of the canvas's menus, and a module type
    dragged in from the palette; and what a gesture in progress shows over the
    faces (where a module would land, the loose cable, a drop refused).

    From its press (or the palette's entry) to its end a gesture keeps the
    canvas's refresh away, so that the faces and jacks it found stay the
    canvas's. It reads the model only under the editor's lock and edits only
    through the editor core, for the patch the canvas shows. Whether two
    connectors may be joined is the core's rule (QOREditor::mayConnect), asked
    while the cable is drawn and again where it is let go.

    What the canvas shows of a gesture (moving, drawingCable, targetBounds, ...)
    are the canvas's own members; this keeps where the gesture began.
    Message thread only.
*/
class QORSectionGesture final
{
public:
    explicit QORSectionGesture (QORSectionComponent& canvasToUse) noexcept : canvas (canvasToUse) {}

    // In canvas coordinates.
    void press (juce::Point<int> position, juce::ModifierKeys modifiers, int clickCount);
    void drag (juce::Point<int> position);
    void release (juce::Point<int> position);

    // A palette drag of a module type.
    void dragEnter (int type, juce::Point<int> position);
    void dragMove (juce::Point<int> position);
    void dragExit();
    bool drop (int type);

    /** What the gesture in progress shows over the faces. */
    void paint (juce::Graphics& g) const;

    /** The grid place (top left of its column and row) a canvas point falls in. */
    static juce::Point<int> snapped (juce::Point<int> position) noexcept;

private:
    void releaseMove();
    void releaseCable (juce::Point<int> position);
    void end();
    bool disconnect (QORSectionComponent::JackHit hit);

    QORSectionComponent& canvas;
    QORSectionComponent::JackHit startJack;
    juce::Point<int> pressPosition;
    int dragType = -1;
};
