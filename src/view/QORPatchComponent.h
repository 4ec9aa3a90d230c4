#pragma once

#include "view/QORSectionComponent.h"

/*  The grip bar between the poly and the common area of a patch view. Dragged
    up and down between 45 and 800; its controller is told of every move and
    of the release.
*/
class QORPatchSlideBarComponent final : public juce::Component
{
public:
    class Controller
    {
    public:
        virtual ~Controller() = default;
        /** finished: 0 after each move, 1 on release. */
        virtual void slideBarMoved (QORPatchSlideBarComponent* bar, int finished) = 0;
    };

    explicit QORPatchSlideBarComponent (Controller* controller);

    static constexpr int minimumTop = 45;
    static constexpr int maximumTop = 800;

    /** The gestures, in the bar's coordinates; the mouse handlers forward here. */
    void press (juce::Point<int> position);
    void dragTo (juce::Point<int> position);
    void release();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    Controller* controller;
    juce::Point<int> mouseDownPosition;
    bool pressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPatchSlideBarComponent)
};

//==============================================================================
/*  The content of a slot window: the poly area above and the common area
    below, each a section canvas in a scrolling viewport, split by the bar.
    The bar's place is the patch's separator position: read when the view is
    built, stored and sent with the patch settings when the bar is let go,
    and only while the slot still holds this view's patch. Message thread only.
*/
class QORPatchComponent final : public juce::Component,
                                public QORPatchSlideBarComponent::Controller
{
public:
    /** The slot is read while the view is built, not kept. */
    QORPatchComponent (QOREditor* editor, QORSlot* slot, QORPatch* patch);
    ~QORPatchComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void slideBarMoved (QORPatchSlideBarComponent* bar, int finished) override;

    QORPatch::Ptr patch;
    QOREditor* editor;
    std::unique_ptr<QORSectionComponent> polyView;
    std::unique_ptr<QORSectionComponent> commonView;
    std::unique_ptr<juce::Viewport> polyViewport;
    std::unique_ptr<juce::Viewport> commonViewport;
    std::unique_ptr<QORPatchSlideBarComponent> slideBar;
    juce::Rectangle<int> barBounds;

private:
    const int slotIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPatchComponent)
};
