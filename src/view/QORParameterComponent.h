#pragma once

#include "QORAssignmentMenu.h"
#include "QORModuleFaceBinding.h"
#include "editor/QOREditor.h"
#include "model/QORModuleDefinition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/*  The on-screen control of one module parameter: a knob, a toggle, a
    multi-state selector, a stepper, a vertical slider or a default marker, as
    its panel element says.

    It draws the parameter's value and morph range, turns gestures into values
    and morph ranges that it hands to the editor core (which stores them and
    writes them to the instrument at once), opens the parameter's assignment
    menu, and tells its listeners the text of every value it sets.

    The gestures are plain methods (press, drag, release) that the mouse
    handlers forward to, so that they can be driven without mouse events.

    The pointers it is built with belong to the model and are read only while
    it is built. The control keeps what identifies its parameter (slot index,
    area, module index and serial, parameter number), and before every read or
    edit it finds the parameter again, under the editor's lock, through its
    binding: a control whose module went away (or whose slot holds another
    patch) draws its background only and sends nothing until the view that
    owns it is rebuilt.

    Message thread only.
*/
class QORParameterComponent : public juce::Component
{
public:
    //==============================================================================
    /** Told of every value or morph range the control sets, with its display text. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterValueChanged (QORParameterComponent* source, const juce::String& valueText) = 0;
    };

    //==============================================================================
    /** Builds the control of the element's kind for a parameter of a module and
        places it at the element's rectangle. Takes the editor's lock. No pointer
        is kept.
    */
    QORParameterComponent (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module,
                           QORParameter* parameter, const QORPanelElement& element);
    ~QORParameterComponent() override;

    //==============================================================================
    /** Adds a listener unless null or already present. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Tells the listeners (the last added first) the text of a value, with the
        end of its morph range when the parameter is morph-assigned.
    */
    void notifyValueChanged (int value);

    /** Tells the listeners the text of a value and the end of a morph range. */
    void notifyMorphRangeChanged (int value, int range);

    //==============================================================================
    /** A button press at a point in the control's coordinates. Ctrl outside the
        morph area assigns morph group 1 or starts a range edit; otherwise the
        right button opens the assignment menu; otherwise the control acts by
        its kind. A multiple click on a morph-assigned parameter starts a range edit.
        A morph group the editor core refuses is told to the listeners with
        why, as is every range dragged after it: nothing is set then.
        @param clickCount  1 for a single click, 2 or more for a multiple click
    */
    void press (juce::Point<float> point, juce::ModifierKeys modifiers, int clickCount = 1);

    /** A drag to a point: turns a knob or slider, or edits the morph range. */
    void drag (juce::Point<float> point, juce::ModifierKeys modifiers);

    /** Ends a drag or a stepper press. */
    void release();

    //==============================================================================
    /** The assignment menu as it stands now; empty when the parameter went away. */
    juce::PopupMenu buildAssignmentMenu();

    /** Applies a chosen menu item; 0 and unknown ids do nothing. */
    void applyAssignmentMenuResult (int id);

    /** Builds the menu and shows it asynchronously at the pointer; the choice is
        applied to the slot, patch and parameter the menu was opened for, and
        dropped when the control or that patch is gone by then.
    */
    void showAssignmentMenu();

    /** The handler of a menu opened now: it applies a chosen id to the slot,
        patch and parameter as they are now, and does nothing once this control
        is deleted or the slot holds another patch.
    */
    std::function<void (int)> makeMenuResultHandler();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The bevelled face of a toggle or of a selector cell. */
    void drawButtonFace (juce::Graphics& g, juce::Rectangle<int> area, bool pressed);

    //==============================================================================
    QOREditor* editor;
    QORPanelElement element;

    /** y of the last press or drag, in the control's coordinates. */
    float lastDragY = 0.0f;

    /** value / maximum, 0..1, as drawn and dragged (0 when the maximum is 0). */
    float position = 0.0f;

    /** morph range / maximum, -1..1, as dragged. */
    float morphPosition = 0.0f;

    /** The value the control last drew or set. */
    int shownValue = 0;

    /** Shows the value its parameter of the module holds now, found by number;
        the caller has found the module through the binding and holds the
        editor's lock.
    */
    void followValueOf (const QORModule& m);

    /** Pictures of the element's strings when it uses pictures (empty when missing). */
    juce::Image images[8];

    bool upPressed = false;
    bool downPressed = false;
    bool morphDragging = false;

    juce::Array<Listener*> listeners;

private:
    //==============================================================================
    // With the editor's lock held: the parameter while it still stands where the
    // control was built for it, else nullptr.
    QORParameter* findLiveParameter() const;

    /** What a press or a drag reads of the parameter, copied under the lock. */
    struct GestureValues
    {
        int value, minimum, maximum, defaultValue;
        bool morphAssigned;
        float morphPosition;
    };

    // Empty when there is no editor or the parameter no longer stands.
    std::optional<GestureValues> readForGesture() const;

    QORAssignmentMenu::Target makeTarget() const;

public:
    /** The number of the parameter the control was built for, by which the
        section view finds it again at each refresh; -1 when it was built without one.
    */
    int getParameterNumber() const noexcept { return parameterNumber; }

    /** The parameter the control was built for while its module stands, found
        again by its number; null otherwise. Hold the editor's lock.
    */
    QORParameter* findParameter() const noexcept
    {
        auto* m = binding.findModule();
        return m != nullptr ? QORModuleFaceBinding::findParameter (*m, parameterNumber) : nullptr;
    }

    /** The one check every face of a module makes before it reads or edits. */
    const QORModuleFaceBinding& getBinding() const noexcept { return binding; }

private:
    int getPatchId() const;
    juce::Colour getColour (int colourId) const;
    bool isInMorphArea() const noexcept;
    juce::String formatValueText (int value, int range, bool withRange) const;
    void callListeners (const juce::String& text);

    /** Hands a value to the editor core; false when it was refused (see showRefusal). */
    bool setValue (int value);

    /** The editor core refused what the control set: the control shows again
        what its parameter holds, and its listeners (the value bubble, where
        the musician looks while turning it) are told why. Returns false.
    */
    bool showRefusal();

    /** As showRefusal, for a morph group or range that has no group to go to. */
    bool showNoMorphGroup();

    /** Shows again what the parameter holds and tells the listeners why. Returns false. */
    bool showAsHeld (const juce::String& why);

    void applyMenuChoice (const QORAssignmentMenu::Target& target, int id);

    // Whether the module still stands, and is the slot's, before each read or edit.
    QORModuleFaceBinding binding;

    // The addresses of every edit, copied once.
    int slotIndex = -1, location = -1, moduleIndex = -1, parameterNumber = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORParameterComponent)
};
