#pragma once

#include "editor/QOREditor.h"
#include "view/QORCustomView.h"
#include "view/QORExtraButtonComponent.h"
#include "view/QORInOutComponent.h"
#include "view/QORLedComponent.h"
#include "view/QORNameLabel.h"
#include "view/QORMeterComponent.h"
#include "view/QORParameterComponent.h"
#include "view/QORValueLabelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

class QORSectionComponent;

/*  One module of a patch area as the user sees it: a 256-pixel-wide panel on
    the 256 x 15 grid of the section canvas, with the type's panel drawing, its
    static texts, one control per parameter element, its LEDs, meters, value
    read-outs and graph, one jack per connector and an editable name.

    Everything is built once, in the constructor, from the type's definition
    and the module instance, while the section canvas holds the editor's lock;
    a changed definition, a moved module or other connectors need a new
    component. The section canvas owns, refreshes and moves it. Message thread
    only.

    The gestures (renaming, the value bubble) are plain methods; the label and
    the parameter controls only forward to them.
*/
class QORModuleComponent final : public juce::Component,
                                 public QORParameterComponent::Listener,
                                 public juce::Label::Listener
{
public:
    /** One static text of the panel, drawn by paint. */
    struct PanelLabel
    {
        juce::String text;
        int x = 0, y = 0, width = 0, height = 0;
    };

    /** The module's name at the face's top, edited with a click. A right-click
        (the popup-menu press) on it is the face's like anywhere else on it:
        it goes on to the component that holds the face, which opens the
        module's menu, and the release follows it there. Its tooltip stays
        away while the face's bubble tells what the instrument holds of the
        name: the two would say the same over each other.
    */
    class NameLabel final : public QORNameLabel
    {
    public:
        NameLabel() : QORNameLabel ("moduleName", juce::String()) {}

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        juce::String getTooltip() override;

    private:
        // The face's holder while a popup-menu press goes on to it.
        juce::Component::SafePointer<juce::Component> pressTakenBy;
    };

    /** Builds the face of a module. The editor, slot and section canvas may be
        null (a face drawn off line: nothing can be sent then); the section and
        the module may not. The module must belong to the section, and the
        section to the slot's patch.
    */
    QORModuleComponent (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module,
                        QORSectionComponent* sectionComponent);
    // The pointers are read while the face is built and none is kept: it finds
    // its module again, through its binding, at each refresh and gesture.
    ~QORModuleComponent() override;

    //==============================================================================
    /** Creates and places the jack of one connector. */
    void addConnectorComponent (const QORConnector* connector);

    /** The module the face was built for while it still stands, else null.
        Hold the editor's lock (QORModuleFaceBinding::findModule).
    */
    QORModule* findModule() const noexcept { return binding.findModule(); }

    /** The module's index in its section, as it was when the face was built. */
    int getModuleIndex() const noexcept { return binding.moduleIndex; }

    /** The never-reused serial of the module the face was built for. */
    juce::uint64 getModuleSerial() const noexcept { return binding.moduleSerial; }

    /** The jack of a connector of this face's module, or null. */
    QORInOutComponent* findJack (int direction, int connectorIndex) const noexcept;

    /** The naming gesture: what the user typed into the name label. An empty or
        unchanged name puts the module's name back and sends nothing. The name
        goes, as typed, to the model and the instrument through the editor
        core, unless the slot no longer holds the patch this face was built
        for; when the instrument holds it otherwise (describeHeldName), the
        musician is told so at the label. A name refused (the link down, the
        slot being read or holding another patch) leaves the face showing the
        module's name, and the musician is told why.
        @returns true when the name was passed on
    */
    bool renameModule (const juce::String& typed);

    /** The polled refresh of the face, called by the section view under the
        editor's lock once it has made sure the module still stands: each
        control, read-out, graph, LED, meter and the name take what the model
        holds now, found by the module and parameter numbers, and repaint only
        when that differs from what they show.
    */
    void update();

    /** Shows the value bubble under a control of this module for 1200 ms. */
    void showValueBubble (juce::Component& target, const juce::String& valueText);

    /** The bubble telling what the instrument holds of the name stands. */
    bool isNameBubbleShowing() const noexcept;

    /** In the musician's words, what the instrument holds of a module name
        typed as this text; an empty string when it holds the text as typed.
    */
    static juce::String describeHeldName (const juce::String& name);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void labelTextChanged (juce::Label* label) override;
    void parameterValueChanged (QORParameterComponent* source, const juce::String& valueText) override;

    //==============================================================================
    /** The bounds a module takes on the canvas: column × 256, row × 15, 256 wide, height × 15 high. */
    static juce::Rectangle<int> getModuleBounds (const QORModule& module) noexcept;

    static constexpr int columnWidth = 256;
    static constexpr int rowHeight = 15;
    static constexpr int bubbleMilliseconds = 1200;

    /** How long the bubble telling what the instrument holds of a name stands, unless clicked. */
    static constexpr int heldNameBubbleMilliseconds = 12000;

    //==============================================================================
    juce::OwnedArray<QORInOutComponent> connectorComponents;
    QOREditor* editor;
    QORSectionComponent* sectionComponent;
    std::unique_ptr<juce::BubbleMessageComponent> valueBubble;
    std::unique_ptr<QORCustomView> customView;
    std::unique_ptr<NameLabel> nameLabel;
    std::unique_ptr<juce::Drawable> background;
    juce::OwnedArray<QORParameterComponent> parameterComponents;
    juce::OwnedArray<PanelLabel> panelLabels;
    juce::OwnedArray<QORValueLabelComponent> valueLabels;
    juce::OwnedArray<QORExtraButtonComponent> extraButtons;
    juce::OwnedArray<QORLedComponent> leds;
    juce::OwnedArray<QORMeterComponent> meters;
    juce::OwnedArray<juce::TextButton> placeholderButtons;

    /** Pictures of image elements, by their first string (no type of the table has one). */
    juce::OwnedArray<juce::Drawable> images;

private:
    //==============================================================================
    // Read only while the face is built, with the pointers it was given.
    void addElement (QORSlot* slot, QORSection* section, QORModule& module, const QORPanelElement& element);
    void placeChild (juce::Component& child, const QORPanelElement& element);

    // A name that did not reach the patch is told, as the patch panels tell theirs.
    void tellNameRefused (const juce::String& name);

    // At the label, in a bubble and in its tooltip while it shows the name.
    void tellNameHeldOtherwise (const juce::String& name);

    // The bubble's parent (the canvas, else whatever holds the face), or null.
    juce::Component* placeBubble();

    // The bubble pointing at an area of its parent.
    void showBubble (juce::Rectangle<int> target, const juce::String& message, int milliseconds);
    void dropNameBeingTyped();

    // What identifies the module, and the one check of whether it still stands
    // and is the slot's: a rename is refused once the slot holds another patch.
    QORModuleFaceBinding binding;

    // The bubble shows what the instrument holds of the name (not a value).
    bool bubbleTellsName = false;

    // Stands in for the editor's lock on a face drawn without an editor.
    juce::CriticalSection nameLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORModuleComponent)
};
