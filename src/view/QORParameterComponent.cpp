/*
 * Draws one module parameter as a control and turns presses, drags and menu choices into edits of
 * it. A gesture copies what it needs of the parameter under the editor's lock, lets the lock go,
 * works out a new value or morph range and hands it to the editor, addressed by slot, patch id,
 * section location, module index and parameter number. If the editor takes the edit, the control
 * repaints; if it refuses, the control goes back to what the parameter holds and the listeners get
 * the reason as text. Painting likewise reads under the lock and then draws from the copy.
 */
#include "QORParameterComponent.h"
#include "model/QORListenerWalk.h"

#include "QORAssignmentMenu.h"
#include "QORLookAndFeel.h"
#include "QORMenus.h"
#include "QORParameterDrawing.h"
#include "QORParameterGesture.h"
#include "QORRefusedEdit.h"
#include "QORValueFormatting.h"
#include "model/QORSection.h"
#include "resources/QOREmbeddedResources.h"

namespace G = QORParameterGesture;

namespace
{
// The look and feel's colours as the application's own look and feel sets them,
// for a control drawn under another one (a host's, a test's).
juce::Colour standardColour (int id) noexcept
{
    // A group's colour id is morphGroupColourId plus the group's index: 0 is red, 1 green, 2 blue,
    // 3 yellow. An id outside the list gets the same grey as the background.
    switch (id)
    {
        case QORLookAndFeel::parameterBackgroundColourId: return juce::Colour (0xffcbcbcb);
        case QORLookAndFeel::parameterTextColourId: return juce::Colour (0xff333333);
        case QORLookAndFeel::parameterFillColourId: return juce::Colour (0xffababab);
        case QORLookAndFeel::morphGroupColourId + 0: return juce::Colour (0xffff0000);
        case QORLookAndFeel::morphGroupColourId + 1: return juce::Colour (0xff00ee00);
        case QORLookAndFeel::morphGroupColourId + 2: return juce::Colour (0xff5050ff);
        case QORLookAndFeel::morphGroupColourId + 3: return juce::Colour (0xffffff00);
        case QORLookAndFeel::parameterIndicatorColourId: return juce::Colour (0xffaaaaaa);
        default: return juce::Colour (0xffcbcbcb);
    }
}

bool isTurnable (int kind) noexcept { return kind == QORPanelElementKind::knob || kind == QORPanelElementKind::verticalSlider; }
} // namespace

//==============================================================================
QORParameterComponent::QORParameterComponent (QOREditor* editorToUse, QORSlot* slot, QORSection* section,
                                              QORModule* module, QORParameter* parameter, const QORPanelElement& elementToUse)
    : editor (editorToUse), element (elementToUse), binding (editorToUse, slot, section, module)
{
    // JUCE doesn't draw what lies behind an opaque component, so paint has to cover the whole
    // area, even when there is no parameter to show.
    setOpaque (true);

    // With one of the five missing the numbers stay at -1, findLiveParameter finds nothing, and
    // the control shows its background and ignores presses and drags.
    if (editor != nullptr && slot != nullptr && section != nullptr && module != nullptr && parameter != nullptr)
    {
        const juce::ScopedLock sl (editor->lock);

        slotIndex = slot->index;
        location = section->location;
        moduleIndex = module->index;
        parameterNumber = parameter->number;

        shownValue = parameter->value;
        // Positions are fractions of the maximum: a value of 32 with a maximum of 64 stands at
        // 0.5.
        position = G::positionOf (parameter->value, parameter->maximum);
        morphPosition = G::morphPositionOf (parameter->morphRange, parameter->maximum);
    }

    if (element.usesImages)
    {
        const auto count = juce::jlimit (0, QORPanelElement::maxStrings, element.stringCount);

        for (int i = 0; i < count; ++i)
        {
            int size = 0;
            const auto name = element.strings[(size_t) i] + "_png";

            // A resource that is missing or no longer than 4 bytes leaves its image null; the
            // other pictures still load.
            if (auto* data = getEmbeddedResource (name.toRawUTF8(), size); data != nullptr && size > 4)
                images[i] = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        }
    }

    setBounds (element.x, element.y, element.width, element.height);
}

QORParameterComponent::~QORParameterComponent() = default;

//==============================================================================
QORParameter* QORParameterComponent::findLiveParameter() const
{
    // The number is set only for a control built with a parameter.
    if (! juce::isPositiveAndBelow (parameterNumber, QORModuleDefinition::maxParameters))
        return nullptr;

    // A control of a model the editor core has replaced (a reconnect), of a
    // patch the slot no longer holds (or already did not hold when the control
    // was built), or whose module went away, waits for its view to be rebuilt:
    // its edits, addressed by slot and module index, would otherwise land in
    // whatever now stands there.
    if (! binding.isEditable())
        return nullptr;

    // Found again by its number, never through the pointer kept from the build.
    auto* m = binding.findModule();
    return m != nullptr ? QORModuleFaceBinding::findParameter (*m, parameterNumber) : nullptr;
}

std::optional<QORParameterComponent::GestureValues> QORParameterComponent::readForGesture() const
{
    if (editor == nullptr)
        return std::nullopt;

    // The values are copied so that the lock is free again when the gesture calls the editor and
    // the listeners. press and drag unpack the result by position, so a field added to or moved in
    // GestureValues has to be matched in both.
    const juce::ScopedLock sl (editor->lock);
    auto* p = findLiveParameter();

    if (p == nullptr)
        return std::nullopt;

    return GestureValues { p->value, p->minimum, p->maximum, p->defaultValue, p->morphAssigned,
                           G::morphPositionOf (p->morphRange, p->maximum) };
}

QORAssignmentMenu::Target QORParameterComponent::makeTarget() const
{
    // The patch id is read afresh for each target, while the other four numbers stay as the
    // constructor set them.
    return { slotIndex, getPatchId(), location, moduleIndex, parameterNumber };
}

int QORParameterComponent::getPatchId() const
{
    if (editor == nullptr || slotIndex < 0)
        return 0;

    // The instrument's acknowledgements change it on the MIDI input thread.
    const juce::ScopedLock sl (editor->lock);
    return binding.getPatchId();
}

bool QORParameterComponent::isInMorphArea() const noexcept { return location == QORSectionLocation::morph; }

juce::Colour QORParameterComponent::getColour (int colourId) const
{
    // When neither this component nor its look and feel has the id, JUCE's findColour asserts and
    // gives black; the fixed colours stand in for that case.
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId);

    return standardColour (colourId);
}

//==============================================================================
void QORParameterComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

// The array holds plain pointers and owns nothing, so a listener has to be removed before it is
// destroyed.
void QORParameterComponent::removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }

juce::String QORParameterComponent::formatValueText (int value, int range, bool withRange) const
{
    const juce::ScopedLock sl (editor->lock);
    auto* p = findLiveParameter();

    if (p == nullptr)
        return {};

    auto index = 0;
    auto* m = binding.findModule(); // stands, since its parameter was found

    // A module with custom values chooses among a parameter's formats by the first of them: with 3
    // formats, a customValues[0] of 1 picks formats[1], while 3 is out of range and gives "--"
    // below. A parameter with a single format uses index 0 whatever the module's setting.
    if (m != nullptr && m->customValueCount > 0 && p->formatCount >= 2)
        index = m->customValues[0];

    // A module setting that names no format of this parameter shows no number.
    if (! juce::isPositiveAndBelow (index, juce::jmin (p->formatCount, (int) p->formats.size())))
        return "--";

    const auto format = p->formats[(size_t) index];
    auto text = formatParameterValue (format, value, 0);

    if (withRange)
        text << " -- " << formatParameterValue (format, G::morphEndValue (value, range, p->minimum, p->maximum), 0);

    return text;
}

void QORParameterComponent::callListeners (const juce::String& text)
{
    callEachListener (listeners, [this, &text] (Listener& l)
                      { l.parameterValueChanged (this, text); });
}

void QORParameterComponent::notifyValueChanged (int value)
{
    if (editor == nullptr)
        return;

    // If the parameter is gone, formatValueText finds nothing either and the listeners are told an
    // empty text. The lock is let go before they are called, so that their code doesn't run while
    // this method holds it.
    auto assigned = false;
    auto range = 0;

    {
        const juce::ScopedLock sl (editor->lock);

        if (auto* p = findLiveParameter())
        {
            assigned = p->morphAssigned;
            range = p->morphRange;
        }
    }

    callListeners (formatValueText (value, range, assigned));
}

void QORParameterComponent::notifyMorphRangeChanged (int value, int range)
{
    if (editor != nullptr)
        callListeners (formatValueText (value, range, true));
}

//==============================================================================
bool QORParameterComponent::setValue (int value)
{
    // The value is shown before the editor has answered; on a refusal showAsHeld puts the held one
    // back. On success this method itself tells the listeners nothing, so a caller that wants the
    // text shown calls notifyValueChanged. It doesn't touch position either: drag and the default
    // marker set that beforehand.
    shownValue = value;

    if (! editor->setParameterValue (slotIndex, getPatchId(), location, moduleIndex, parameterNumber, value))
        return showRefusal();

    repaint();
    return true;
}

bool QORParameterComponent::showRefusal() { return showAsHeld ("Not set: " + QORRefusedEdit::whyRefused (*editor, slotIndex, binding.getShownPatch())); }

bool QORParameterComponent::showNoMorphGroup()
{
    return showAsHeld ("Not set: " + QORRefusedEdit::whyNoMorphGroup (*editor, slotIndex, binding.getShownPatch()));
}

bool QORParameterComponent::showAsHeld (const juce::String& why)
{
    {
        // By now the gesture may have moved shownValue, position or morphPosition ahead of the
        // model, so all three are read back. For a knob held at 40 and dragged to 41, a refusal
        // returns shownValue to 40 and position to match. The constant false lets setValue return
        // it directly, and its callers then skip notifyValueChanged, which would replace the
        // reason with a value.
        const juce::ScopedLock sl (editor->lock);

        if (auto* p = findParameter())
        {
            shownValue = p->value;
            position = G::positionOf (p->value, p->maximum);
            morphPosition = G::morphPositionOf (p->morphRange, p->maximum);
        }
    }

    callListeners (why);
    repaint();
    return false;
}

void QORParameterComponent::press (juce::Point<float> point, juce::ModifierKeys modifiers, int clickCount)
{
    const auto read = readForGesture();

    if (! read.has_value())
        return;

    const auto [value, minimum, maximum, defaultValue, assigned, rangeNow] = *read;

    // A range edit starts from the range the parameter has now, which the
    // instrument may have changed since this control last set it; a parameter
    // without a morph group has none, and one it gets starts from zero.
    morphPosition = assigned ? rangeNow : 0.0f;

    // A double click on an assigned parameter makes the drag that follows edit the morph range
    // without ctrl, until release.
    if (assigned)
        morphDragging = clickCount > 1;

    // Ctrl is tested before the right button, so a ctrl press outside the morph area never reaches
    // the menu or the action of the control's kind.
    if (modifiers.isCtrlDown() && ! isInMorphArea())
    {
        lastDragY = point.y;

        // A morph-assigned parameter: the drag that follows edits its range.
        // A group refused (the map full, the slot being read) is told where
        // the musician looks, as a refused value is.
        if (! assigned)
        {
            if (editor->addMorphAssignment (slotIndex, getPatchId(), location, 0, moduleIndex, parameterNumber))
                repaint();
            else
                showNoMorphGroup();
        }

        return;
    }

    if (modifiers.isRightButtonDown())
    {
        showAssignmentMenu();
        return;
    }

    switch (element.kind)
    {
        case QORPanelElementKind::knob:
        case QORPanelElementKind::verticalSlider:
            // A press alone sets nothing on these two kinds: it gives drag its starting y and has
            // the listeners show the current value.
            lastDragY = point.y;
            notifyValueChanged (value);
            break;

        case QORPanelElementKind::toggle:
            setValue (G::toggleValue (shownValue, minimum, maximum));
            break;

        case QORPanelElementKind::selector:
        {
            const auto v = G::selectorValue (point, getWidth(), getHeight(), juce::jmin (element.stringCount, QORPanelElement::maxStrings),
                                             element.horizontal, minimum, maximum);

            if (v >= 0)
                setValue (v);

            break;
        }

        case QORPanelElementKind::stepper:
        {
            // The flag tells paint which button is down, and it stays set until release even if
            // the editor refuses the value.
            const auto step = G::stepperPress (point, getWidth(), getHeight(), element.horizontal, shownValue, minimum, maximum);
            (step.up ? upPressed : downPressed) = true;

            if (setValue (step.value))
                notifyValueChanged (step.value);

            break;
        }

        case QORPanelElementKind::defaultMarker:
        {
            // The inner jmax keeps jlimit's upper bound from falling below its lower one, which
            // JUCE asserts against. With a range of 0 to 10 a default of 12 becomes 10; with a
            // minimum of 5 and a maximum of 3 the result is 5.
            const auto v = juce::jlimit (minimum, juce::jmax (minimum, maximum), defaultValue);
            position = G::positionOf (v, maximum);
            setValue (v);
            break;
        }

        default:
            break;
    }
}

void QORParameterComponent::drag (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    const auto read = readForGesture();

    if (! read.has_value())
        return;

    [[maybe_unused]] const auto [value, minimum, maximum, defaultValue, assigned, rangeNow] = *read;

    // The morph knobs have no range of their own: ctrl turns them as usual.
    if (morphDragging || (modifiers.isCtrlDown() && ! isInMorphArea()))
    {
        // The range is carried in morphPosition from one drag step to the next. press loaded it
        // from the parameter, so rangeNow isn't used here.
        const auto d = G::dragMorphRange (morphPosition, lastDragY, point.y, maximum);

        if (d.changed)
        {
            morphPosition = d.morphPosition;

            // Without a morph group (its ctrl-click was refused) the range has
            // nowhere to go: the control shows none, and why.
            if (! assigned)
                showNoMorphGroup();
            else if (! editor->setMorphRange (slotIndex, getPatchId(), location, moduleIndex, parameterNumber, d.range))
                showRefusal();
            else
            {
                notifyMorphRangeChanged (value, d.range);
                repaint();
            }
        }
    }
    else if (isTurnable (element.kind))
    {
        // Turning goes on from the fraction in position, not from the parameter's whole-number
        // value, and setValue doesn't round that fraction afterwards.
        const auto d = G::dragValue (position, lastDragY, point.y, minimum, maximum);

        if (d.changed)
        {
            position = d.position;

            if (setValue (d.value))
                notifyValueChanged (d.value);
        }
    }

    // Recorded whether or not anything changed, so that the next step measures its movement from
    // this point alone.
    lastDragY = point.y;
}

void QORParameterComponent::release()
{
    // Nothing is sent here, since each drag step has already handed its result to the editor.
    morphDragging = false;
    upPressed = false;
    downPressed = false;
    repaint();
}

//==============================================================================
juce::PopupMenu QORParameterComponent::buildAssignmentMenu()
{
    if (editor == nullptr)
        return {};

    // The lock is held through the build because patch and p point into the model. makeTarget
    // takes it a second time through getPatchId, which works because a juce::CriticalSection can
    // be re-entered by the thread that holds it.
    const juce::ScopedLock sl (editor->lock);
    auto* p = findLiveParameter();
    auto* patch = binding.findEditablePatch();

    if (p == nullptr || patch == nullptr)
        return {};

    return QORAssignmentMenu::build (*patch, makeTarget(), *p);
}

// The target is made from things as they stand now, whereas a menu's handler uses the one captured
// when the menu was opened.
void QORParameterComponent::applyAssignmentMenuResult (int id) { applyMenuChoice (makeTarget(), id); }

void QORParameterComponent::applyMenuChoice (const QORAssignmentMenu::Target& target, int id)
{
    if (editor == nullptr || id == 0)
        return;

    // The menu finds its parameter again by slot and index: a control whose
    // parameter no longer stands where it was built must not reach another.
    {
        const juce::ScopedLock sl (editor->lock);

        if (findLiveParameter() == nullptr)
            return;
    }

    if (id == QORAssignmentMenu::defaultValue)
    {
        int v;

        {
            const juce::ScopedLock sl (editor->lock);
            auto* p = findLiveParameter();

            if (p == nullptr)
                return;

            // The control moves to the default before the editor is asked, and the lock is
            // released in between; on a refusal showRefusal restores the value and position.
            v = p->clampToRange (p->defaultValue);
            position = G::positionOf (v, p->maximum);
        }

        shownValue = v;

        if (! QORAssignmentMenu::apply (*editor, target, id))
        {
            showRefusal();
            return;
        }

        notifyValueChanged (v);
        repaint();
        return;
    }

    if (id == QORAssignmentMenu::zeroMorph)
    {
        if (isInMorphArea())
            return;

        morphPosition = 0.0f;

        if (! QORAssignmentMenu::apply (*editor, target, id))
        {
            showRefusal();
            return;
        }

        // The text needs the value the parameter holds after the edit; if the parameter can't be
        // found any more, the last shown value is used.
        int value = shownValue;

        {
            const juce::ScopedLock sl (editor->lock);

            if (auto* p = findLiveParameter())
                value = p->value;
        }

        notifyMorphRangeChanged (value, 0);
        repaint();
        return;
    }

    QORAssignmentMenu::apply (*editor, target, id);

    // Morph marks are drawn by the control; knob, controller and keyboard marks
    // are not, and the refresh shows them elsewhere.
    if ((id >= QORAssignmentMenu::firstMorphGroup && id < QORAssignmentMenu::firstMorphGroup + QORMorphMap::noGroup)
        || id == QORAssignmentMenu::morphDisable)
        repaint();
}

std::function<void (int)> QORParameterComponent::makeMenuResultHandler()
{
    // Captured by the handler, this Ptr keeps the patch alive while the menu is open, so slotHolds
    // compares against an address that no later patch can have taken.
    QORPatch::Ptr patchAtOpening;

    if (editor != nullptr)
    {
        const juce::ScopedLock sl (editor->lock);
        patchAtOpening = binding.findEditablePatch();
    }

    return [safeThis = juce::Component::SafePointer<QORParameterComponent> (this), target = makeTarget(), patchAtOpening] (int id)
    {
        // A null patchAtOpening also covers a control without an editor, so this return has to
        // come before editor is used below.
        if (safeThis == nullptr || id == 0 || patchAtOpening == nullptr)
            return;

        // The choice belongs to the patch the menu was opened on.
        if (! safeThis->editor->slotHolds (target.slot, patchAtOpening.get()))
            return;

        safeThis->applyMenuChoice (target, id);
    };
}

void QORParameterComponent::showAssignmentMenu()
{
    auto menu = buildAssignmentMenu();

    // The menu has no items when the parameter or its patch can't be found, and then nothing
    // opens.
    if (menu.getNumItems() == 0)
        return;

    QORMenus::showAsync (*this, std::move (menu), juce::PopupMenu::Options().withMousePosition(), makeMenuResultHandler());
}

//==============================================================================
void QORParameterComponent::mouseDown (const juce::MouseEvent& e) { press (e.position, e.mods, e.getNumberOfClicks()); }
void QORParameterComponent::mouseDrag (const juce::MouseEvent& e) { drag (e.position, e.mods); }
void QORParameterComponent::mouseUp (const juce::MouseEvent&) { release(); }
// There is nothing to lay out: press and paint ask for the current width and height each time.
void QORParameterComponent::resized() {}

void QORParameterComponent::paint (juce::Graphics& g)
{
    // What the control itself knows is filled in first, then the parameter's part under the lock,
    // and the drawing runs after the lock is released. position and shownValue are the control's
    // own, so a knob follows the hand, while value comes from the model.
    QORParameterLook look;
    look.kind = element.kind;
    look.width = getWidth();
    look.height = getHeight();
    look.horizontal = element.horizontal;
    look.stringCount = juce::jlimit (0, QORPanelElement::maxStrings, element.stringCount);
    look.strings = element.strings;
    look.images = element.usesImages ? images : nullptr;
    look.inMorphArea = isInMorphArea();
    look.position = position;
    look.shownValue = shownValue;
    look.upPressed = upPressed;
    look.downPressed = downPressed;
    look.background = look.inMorphArea ? findColour (juce::ResizableWindow::backgroundColourId)
                                       : getColour (QORLookAndFeel::parameterBackgroundColourId);
    // In the morph area the element's parameter number serves as the group index, so a knob there
    // is filled with its own group's colour.
    look.knobFill = getColour (look.inMorphArea ? QORLookAndFeel::getMorphGroupColourId (element.parameter)
                                                : (int) QORLookAndFeel::parameterFillColourId);
    look.text = getColour (QORLookAndFeel::parameterTextColourId);
    look.indicator = getColour (QORLookAndFeel::parameterIndicatorColourId);

    auto live = false;

    if (editor != nullptr)
    {
        const juce::ScopedLock sl (editor->lock);

        if (auto* p = findLiveParameter())
        {
            live = true;
            look.value = p->value;
            look.defaultValue = p->defaultValue;
            look.maximum = p->maximum;
            // A group index outside 0 to noGroup - 1 is drawn as unassigned, even when
            // morphAssigned is set.
            look.morphAssigned = p->morphAssigned && juce::isPositiveAndBelow (p->morphGroup, QORMorphMap::noGroup);
            look.morphRange = p->morphRange;
            look.groupColour = getColour (QORLookAndFeel::getMorphGroupColourId (p->morphGroup));
        }
    }

    if (! live)
    {
        g.fillAll (look.background);
        return;
    }

    QORParameterDrawing::draw (g, look);
}

void QORParameterComponent::drawButtonFace (juce::Graphics& g, juce::Rectangle<int> area, bool pressed)
{
    auto face = juce::Colour (QORParameterDrawing::pressedFaceColour);

    if (editor != nullptr)
    {
        const juce::ScopedLock sl (editor->lock);

        if (auto* p = findLiveParameter(); p != nullptr && p->morphAssigned)
            face = getColour (QORLookAndFeel::getMorphGroupColourId (p->morphGroup));
    }

    QORParameterDrawing::drawButtonFace (g, area, pressed, face);
}

void QORParameterComponent::followValueOf (const QORModule& m)
{
    auto* p = QORModuleFaceBinding::findParameter (m, getParameterNumber());

    // Comparing with shownValue leaves the control's own edits alone: after a drag has set 41, a
    // refresh that also finds 41 keeps the dragged fraction in position. Only a different value,
    // one set from elsewhere, moves the control and repaints it.
    if (p != nullptr && p->value != shownValue)
    {
        shownValue = p->value;
        position = QORParameterGesture::positionOf (p->value, p->maximum);
        repaint();
    }
}
