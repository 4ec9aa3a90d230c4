#pragma once

#include "QORModuleFaceBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/*  The read-out box of a module panel: the value of one module parameter as
    text in its unit. In the morph area it shows a morph knob's value, or the
    keyboard, MIDI controller or front-panel knob the knob is assigned to.

    A read-out whose parameter has several display formats is also a switch: a
    click asks the editor core to step the module's first custom value, which
    selects the format of every such read-out of the module. The read-out itself
    changes nothing: the next refresh picks the new value up from the model.

    It mirrors the model by polling: update() reads the model under the editor
    core's lock, keeps the text it shows, and repaints only when something it
    shows changed; paint() only draws that text. Message thread only.
*/
class QORValueLabelComponent final : public juce::Component
{
public:
    static constexpr int maxParameters = 16;

    /** Builds the read-out of a value-display element of the module, placed at the
        element's rectangle. Pointers are not owned and not kept: the module is
        found again whenever it is read, and read only while it is still in its
        section (QORModuleFaceBinding).
    */
    QORValueLabelComponent (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module,
                            const QORPanelElement& element);
    ~QORValueLabelComponent() override;

    //==============================================================================
    /** The polled refresh: reads the model and repaints when what it shows changed.
        @returns true when it repainted
    */
    bool update();

    /** The click: steps the module's display mode through the editor core, when
        the read-out has several formats and its module can still be edited.
        @returns true when the new mode was sent
    */
    bool stepDisplayMode();

    /** The text it shows now (as of the last refresh or construction). */
    const juce::String& getText() const noexcept { return shownText; }

    /** The text of the parameters as they stand; hold the editor core's lock. */
    juce::String buildText() const;

    /** The parameter at a position of parameterNumbers while its module stands;
        null otherwise. Hold the editor core's lock, and let go of it before
        letting go of the lock.
    */
    QORParameter* findParameter (int position) const noexcept;

    /** Draws the box over the area (the local bounds) and the text in it. */
    void drawValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override {}

    //==============================================================================
    QORPanelElement element;
    QOREditor* editor;
    juce::Colour boxColour { 0xff4a4390 };
    int format = QORValueFormat::plainValue;
    int formatIndex = 0;
    int formatCount = 0;
    bool multiFormat = false;

    /** The parameters it reads, by number: found again at each refresh. */
    QORElementParameterNumbers parameterNumbers;

    /** The formats of the parameter it reads, as its definition gives them. */
    std::array<int, 4> formats {};
    int shownValue = 0;
    int shownKeyboardKind = 0;
    int shownCtrlNumber = -1;
    int shownKnobIndex = -1;

    /** The linked value (the first further parameter's) at the last refresh: a
        change of it changes the text of the formats that read it.
    */
    int shownLinkedValue = 0;

    /** Morph area: the three assignment flags at the last refresh. */
    bool shownKeyboardAssigned = false, shownCtrlAssigned = false, shownKnobAssigned = false;

private:
    /** The format index the module's first custom value selects, kept within the
        parameter's formats. Hold the lock.
    */
    int selectedFormatIndex (const QORModule& m) const noexcept;
    int formatAt (int index) const noexcept;
    bool isMorphArea() const noexcept;

    QORModuleFaceBinding binding;
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORValueLabelComponent)
};
