/*
 * Stacks the two canvases of a patch around a draggable bar and turns a drag into a change of the
 * patch's separator. The mouse handlers call press, dragTo and release; the last two call
 * slideBarMoved, which lays the views out after a move and offers the new place to the editor on
 * release. barBounds links these steps: resized refreshes it and the release stores its top, so a
 * move has to be laid out before the release.
 */
#include "QORPatchComponent.h"

#include "view/QORRefusedEdit.h"

//==============================================================================
QORPatchSlideBarComponent::QORPatchSlideBarComponent (Controller* c) : controller (c) {}

void QORPatchSlideBarComponent::press (juce::Point<int> position)
{
    pressed = true;
    mouseDownPosition = position;
}

void QORPatchSlideBarComponent::dragTo (juce::Point<int> position)
{
    // Event positions are relative to the bar, which moves along: grabbed at y = 5 with its top at
    // 600, a drag to y = 12 moves it to 607, where the same mouse position reads 5 again.
    const auto top = juce::jmin (maximumTop, juce::jmax (minimumTop, getY() + position.y - mouseDownPosition.y));
    setTopLeftPosition (0, top);

    if (controller != nullptr)
        controller->slideBarMoved (this, 0);
}

void QORPatchSlideBarComponent::release()
{
    if (controller != nullptr)
        controller->slideBarMoved (this, 1);

    pressed = false;
    repaint();
}

void QORPatchSlideBarComponent::mouseDown (const juce::MouseEvent& e) { press (e.getPosition()); }
void QORPatchSlideBarComponent::mouseDrag (const juce::MouseEvent& e) { dragTo (e.getPosition()); }
void QORPatchSlideBarComponent::mouseUp (const juce::MouseEvent&) { release(); }

void QORPatchSlideBarComponent::paint (juce::Graphics& g)
{
    const auto w = juce::jmax (0, getWidth() - 4);
    const auto h = juce::jmax (0, getHeight() - 4);
    g.setColour (juce::Colour (pressed ? 0xffd3d3d3 : 0xff808080));
    g.drawRect (juce::Rectangle<float> (2.0f, 2.0f, (float) w, (float) h), 1.0f);

    const auto c = w / 2;
    const auto y = (float) (h / 2 + 1);

    for (auto x : { c - 8, c - 2, c + 4, c + 10 })
        g.fillEllipse ((float) x, y, 3.0f, 3.0f);
}

//==============================================================================
QORPatchComponent::QORPatchComponent (QOREditor* e, QORSlot* slot, QORPatch* p) : patch (p), editor (e), slotIndex (slot != nullptr ? slot->index : -1)
{
    setOpaque (true);

    polyViewport = std::make_unique<juce::Viewport>();
    commonViewport = std::make_unique<juce::Viewport>();

    for (auto* viewport : { polyViewport.get(), commonViewport.get() })
    {
        // A drag on a canvas edits; it never scrolls.
        viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
        addAndMakeVisible (viewport);
        viewport->setSize (1024, 300);
    }

    polyView = std::make_unique<QORSectionComponent> (editor, slot, &patch->polySection);
    commonView = std::make_unique<QORSectionComponent> (editor, slot, &patch->commonSection);
    // Passing false leaves the canvases to their unique_ptrs; otherwise the viewports would delete
    // them as well.
    polyViewport->setViewedComponent (polyView.get(), false);
    commonViewport->setViewedComponent (commonView.get(), false);

    int separator = 600;
    {
        const juce::ScopedLock sl (editor->lock);
        separator = patch->separatorPosition;
    }

    slideBar = std::make_unique<QORPatchSlideBarComponent> (this);
    slideBar->setBounds (0, separator, 1024, 16);
    addAndMakeVisible (*slideBar);
    barBounds = slideBar->getBounds();
    // Has to come last: setSize calls resized, which uses the bar and both viewports.
    setSize (1024, 800);
}

QORPatchComponent::~QORPatchComponent()
{
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    polyViewport.reset();
    commonViewport.reset();
    polyView.reset();
    commonView.reset();
    slideBar.reset();
}

void QORPatchComponent::paint (juce::Graphics& g) { g.fillAll (QORCableComponent::darkened (findColour (juce::ResizableWindow::backgroundColourId))); }

void QORPatchComponent::resized()
{
    const auto wb = juce::jmax (0, getWidth() - 8);
    const auto hb = juce::jmax (0, getHeight() - 8);

    slideBar->setSize (wb, 16);
    barBounds = slideBar->getBounds();

    // At a height of 800 with the bar at 600, hb is 792: the upper view gets 599, the gap 17 and
    // the lower view 176. With the bar at 800 the upper view takes all 792, and the limits leave
    // the gap and the lower view 0 instead of a negative height.
    const auto upper = juce::jmin (barBounds.getY() - 1, hb);
    polyViewport->setBounds (4, 4, wb, upper);

    const auto gap = juce::jmin (slideBar->getHeight() + 1, hb - upper);
    commonViewport->setBounds (4, upper + gap + 4, wb, hb - upper - gap);
}

void QORPatchComponent::slideBarMoved (QORPatchSlideBarComponent*, int finished)
{
    if (finished == 0)
    {
        resized();
        return;
    }

    if (finished != 1)
        return;

    {
        // The lock covers both reading the old separator and the attempt to change it, and ends
        // with this block, before the layout and the message.
        const juce::ScopedLock sl (editor->lock);

        const auto before = patch->separatorPosition;
        const auto position = juce::jmax (QORPatchSlideBarComponent::minimumTop,
                                          juce::jmin (QORPatchSlideBarComponent::maximumTop, barBounds.getY()));

        if (editor->setSeparatorPosition (slotIndex, patch, position))
            return;

        // Refused (the link is down, the slot is being read, or it holds another
        // patch now): the patch keeps the separator the instrument has, and the
        // bar goes back to it.
        slideBar->setTopLeftPosition (0, before);
    }

    // Lays the views out around the returned bar and refreshes barBounds, which still holds the
    // refused place.
    resized();
    QORRefusedEdit::tell (*editor, "The separator was not moved", slotIndex, patch.get());
}
