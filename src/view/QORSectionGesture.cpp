/*
 * Turns pointer input on a section canvas into edits: a press, drag and release moves a module or
 * pulls a cable, and a palette drag enters, moves and drops a new module. Most of the state sits
 * in the canvas's members, from which paint() draws the outlines and the cable. press() and
 * dragEnter() set refreshSuspended, so update() cannot replace the faces that a gesture points at;
 * release(), dragExit() and drop() clear it, so each start needs its matching end. The model is
 * looked up again under the editor's lock before it is edited.
 */
#include "QORSectionGesture.h"

#include "view/QORFonts.h"
#include "view/QORRefusedEdit.h"
#include "view/QORSectionMenus.h"

#include "model/QORModuleTable.h"

// Integer division cuts to a whole cell and the product turns it back into pixels: with a cell of
// 15, 44 becomes 30 and 45 stays. Division rounds towards zero, so -10 becomes 0, while -20
// becomes -15 and is left for fitsCanvas() to refuse.
juce::Point<int> QORSectionGesture::snapped (juce::Point<int> p) noexcept
{
    return { p.x / QORModuleComponent::columnWidth * QORModuleComponent::columnWidth,
             p.y / QORModuleComponent::rowHeight * QORModuleComponent::rowHeight };
}

//==============================================================================
void QORSectionGesture::press (juce::Point<int> position, juce::ModifierKeys modifiers, int clickCount)
{
    auto& c = canvas;
    c.refreshSuspended = true;
    c.pressedModule = nullptr;
    pressPosition = position;
    // The hit is kept as indices, from which the connector is found again at each step;
    // pressedJack serves the drawing.
    startJack = c.findJackAt (position);
    c.pressedJack = startJack.module >= 0 ? c.moduleComponents[startJack.module]->connectorComponents[startJack.jack] : nullptr;

    if (c.pressedJack != nullptr)
    {
        if (clickCount >= 2)
        {
            // Keeps the rest of this press from pulling a cable; end() clears it at release.
            c.gestureConsumed = true;
            disconnect (startJack);
        }
        else if (modifiers.isPopupMenu())
        {
            c.menus->openJackMenu (position);
        }

        // A press on a jack ends here, so it cannot also start moving the module beneath it.
        return;
    }

    if (const auto m = c.findModuleAt (position); m >= 0)
    {
        if (modifiers.isPopupMenu())
        {
            c.menus->openModuleMenu (position);
            return;
        }

        c.pressedModule = c.moduleComponents[m];
        // Starting from the face's own bounds makes a click without a drag end where it began,
        // which releaseMove() takes as no move.
        c.targetBounds = c.pressedModule->getBounds();
        // Only the height of the grip is kept. With the face's top at 60 and a press at 95 the
        // offset is 35, so a pointer at 200 puts the top at 165 before snapping; sideways, the
        // module takes the column under the pointer.
        c.grabOffsetY = position.y - c.pressedModule->getY();
        c.moving = true;
        return;
    }

    if (modifiers.isPopupMenu())
        c.menus->openAddModuleMenu (position);
}

void QORSectionGesture::drag (juce::Point<int> position)
{
    auto& c = canvas;

    if (c.moving)
    {
        c.targetBounds.setPosition (snapped (position - juce::Point<int> (0, c.grabOffsetY)));
        c.repaint();
    }

    if (c.gestureConsumed || c.pressedJack == nullptr)
        return;

    if (c.drawingCable)
    {
        c.cableEnd = position;
        const juce::ScopedLock sl (c.editor->lock);
        auto* section = c.findShownSection();
        // Asked anew at each move, as the pointer and the model may both have changed. It only
        // sets the size of the dot that paint() draws; releaseCable() asks again before
        // connecting.
        c.targetConnectable = section != nullptr
                              && QOREditor::mayConnect (*section, c.findConnector (startJack),
                                                        c.findConnector (c.findJackAt (position)));
        c.repaint();
        return;
    }

    // A cable starts only once the pointer has left the pressed spot, so a plain click on a jack
    // connects nothing.
    if (position != pressPosition)
    {
        c.drawingCable = true;
        // The jack's position is relative to its face and the face's to the canvas, so both are
        // added: a face at (200, 60) with a jack at (30, 10) starts the cable at (237, 77).
        c.cableStart = c.pressedJack->getPosition() + c.pressedJack->getParentComponent()->getPosition() + juce::Point<int> (7, 7);
        c.cableEnd = position;
        c.cableSignalKind = c.pressedJack->signalKind;
        c.repaint();
    }
}

// end() comes last, because the two steps before it still need the pressed jack, startJack and the
// flags that it resets.
void QORSectionGesture::release (juce::Point<int> position)
{
    releaseMove();

    if (canvas.drawingCable && ! canvas.gestureConsumed)
        releaseCable (position);

    end();
}

void QORSectionGesture::releaseMove()
{
    auto& c = canvas;
    auto* face = c.pressedModule;

    // The pointer is only compared with the faces that exist now, and used if it is among them.
    if (c.moving && face != nullptr && c.moduleComponents.contains (face))
    {
        const auto target = c.targetBounds.withSize (face->getWidth(), face->getHeight());

        // The drag moved the outline alone, so when the place is unchanged, off the canvas or
        // taken, the face is already where it belongs.
        if (target.getPosition() != face->getPosition() && c.fitsCanvas (target) && ! c.overlapsModule (target, face))
        {
            auto refused = false;

            {
                const juce::ScopedLock sl (c.editor->lock);

                // A patch or module that has gone in the meantime drops the move without a report.
                if (c.findShownSection() != nullptr && face->findModule() != nullptr)
                {
                    // The face follows only after the editor has accepted the move, so the screen
                    // does not run ahead of the model.
                    if (c.editor->moveModule (c.slotIndex, c.currentPatchId(), c.location, face->getModuleIndex(),
                                              target.getX() / QORModuleComponent::columnWidth,
                                              target.getY() / QORModuleComponent::rowHeight))
                        face->setTopLeftPosition (target.getPosition());
                    else
                        refused = true;
                }
            }

            // The face stays where the module is.
            if (refused)
                QORRefusedEdit::tell (*c.editor, "The module was not moved", c.slotIndex, c.getShownPatch().get());
        }
    }

    c.moving = false;
}

void QORSectionGesture::releaseCable (juce::Point<int> position)
{
    auto& c = canvas;
    auto refused = false;

    {
        const juce::ScopedLock sl (c.editor->lock);
        auto* section = c.findShownSection();
        // Both connectors are looked up and used within this lock; neither pointer is kept beyond
        // it.
        auto* s = c.findConnector (startJack);
        auto* t = c.findConnector (c.findJackAt (position));

        // The core puts the output end first itself.
        if (section != nullptr && QOREditor::mayConnect (*section, s, t))
            refused = ! c.editor->connectCable (c.slotIndex, c.currentPatchId(), c.location, s->moduleIndex, s->index,
                                                s->direction, t->moduleIndex, t->index, t->direction);
    }

    if (refused)
        QORRefusedEdit::tell (*c.editor, "The cable was not connected", c.slotIndex, c.getShownPatch().get());
}

void QORSectionGesture::end()
{
    auto& c = canvas;
    c.drawingCable = false;
    c.gestureConsumed = false;
    c.targetConnectable = false;
    c.pressedJack = nullptr;
    startJack = {};
    c.refreshSuspended = false;
    c.repaint();
}

// Gives false when the connector can no longer be found, otherwise the editor's own answer.
bool QORSectionGesture::disconnect (QORSectionComponent::JackHit hit)
{
    const juce::ScopedLock sl (canvas.editor->lock);

    if (auto* connector = canvas.findConnector (hit))
        return canvas.editor->disconnectConnector (canvas.slotIndex, canvas.currentPatchId(), canvas.location,
                                                   connector->moduleIndex, connector->index, connector->direction);

    return false;
}

//==============================================================================
void QORSectionGesture::dragEnter (int type, juce::Point<int> position)
{
    auto& c = canvas;
    c.refreshSuspended = true;
    c.paletteDragOver = true;
    // Remembered so that drop() can tell whether the type dropped is the one that entered.
    dragType = type;
    // type is used as an index here, so it has to be checked beforehand, as itemDragEnter() does.
    c.targetBounds = { snapped (position).x, snapped (position).y, QORModuleComponent::columnWidth,
                       moduleDefinitions[type].height * QORModuleComponent::rowHeight };

    const juce::ScopedLock sl (c.editor->lock);
    auto* section = c.getShownSection();
    // Depends on the type and not on the position, so it is settled once on entry. It only chooses
    // what paint() shows; addModuleAt() checks the rule again.
    c.dropAllowed = section != nullptr && QORSectionComponent::mayAdd (*section, type);
    c.repaint();
}

void QORSectionGesture::dragMove (juce::Point<int> position)
{
    if (! canvas.paletteDragOver)
        return;

    canvas.targetBounds.setPosition (snapped (position));
    canvas.repaint();
}

void QORSectionGesture::dragExit()
{
    auto& c = canvas;
    c.paletteDragOver = false;
    c.dropAllowed = false;
    dragType = -1;
    c.repaint();
    c.refreshSuspended = false;
}

// Uses the place of the last enter or move. A drop without an enter, of another type, or onto an
// existing module adds nothing.
bool QORSectionGesture::drop (int type)
{
    auto& c = canvas;
    const auto wasOver = c.paletteDragOver;
    c.paletteDragOver = false;
    c.dropAllowed = false;
    bool added = false;

    if (wasOver && type == dragType && ! c.targetBounds.isEmpty() && ! c.overlapsModule (c.targetBounds, nullptr))
        added = c.addModuleAt (c.shownPatch, type, c.targetBounds.getPosition());

    dragType = -1;
    // No face is made here: the next update() finds the new module in the section and builds it.
    c.refreshSuspended = false;
    c.repaint();
    return added;
}

//==============================================================================
void QORSectionGesture::paint (juce::Graphics& g) const
{
    const auto& c = canvas;

    if (c.paletteDragOver)
    {
        if (c.dropAllowed)
        {
            g.setColour (c.dropOutlineColour);
            g.drawRect (c.targetBounds, 5);
        }
        else
        {
            // The sign is laid out around the middle of the target: the circle begins 124 pixels
            // left of it and the text ends 128 to its right. The bar, from -119 to -99, is centred
            // in the circle.
            const auto cx = c.targetBounds.getX() + c.targetBounds.getWidth() / 2;
            const auto cy = c.targetBounds.getY() + c.targetBounds.getHeight() / 2;
            g.setColour (juce::Colour (0xffff0000));
            g.drawEllipse (juce::Rectangle<float> ((float) (cx - 124), (float) (cy - 15), 30.0f, 30.0f).reduced (1.5f), 3.0f);
            g.setColour (juce::Colour (0xffffffff));
            g.fillRect (cx - 119, cy - 2, 20, 4);
            g.setColour (juce::Colour (0xff808080));
            g.setFont (QORFonts::arial (30.0f, juce::Font::bold));
            g.drawText ("Not Allowed !!", cx - 84, cy - 15, 212, 30, juce::Justification::centredLeft, true);
        }
    }

    if (c.moving)
    {
        g.setColour (c.moveOutlineColour);
        g.drawRect (c.targetBounds, 4);
    }

    if (c.drawingCable)
    {
        const auto colour = juce::isPositiveAndBelow (c.cableSignalKind, 7) ? c.colourTable[(size_t) c.cableSignalKind]
                                                                            : juce::Colours::white;
        const auto s = c.cableStart.toFloat();
        const auto e = c.cableEnd.toFloat();
        const auto d = c.targetConnectable ? 15.0f : 3.0f;

        juce::Path path;
        path.startNewSubPath (s);
        // The control point lies halfway across at the height of the end: from (100, 100) to (300,
        // 200) it is (200, 200), so the curve arrives level at the pointer.
        path.quadraticTo ((s.x + e.x) / 2.0f, e.y, e.x, e.y);

        // The dark shape is drawn first and wider; the bright one on top leaves it showing as a
        // border.
        g.setColour (QORCableComponent::darkened (colour));
        g.fillEllipse (s.x - 3.0f, s.y - 3.0f, 6.0f, 6.0f);
        g.fillEllipse (e.x - d / 2.0f, e.y - d / 2.0f, d, d);
        g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        g.setColour (colour);
        g.fillEllipse (s.x - 1.0f, s.y - 1.0f, 2.0f, 2.0f);
        // The dot of 15 gets a bright core of 11; the dot of 3 would give -1, so it is held at 0
        // and stays dark.
        const auto inner = juce::jmax (d - 4.0f, 0.0f);
        g.fillEllipse (e.x - d / 2.0f + 2.0f, e.y - d / 2.0f + 2.0f, inner, inner);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
