#pragma once

#include "QORExtraButtonActions.h"
#include "QORModuleFaceBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  A small labelled push button on a module panel that sets a group of the
    module's parameters in one click (QORExtraButtonActions). Each new value goes
    to the instrument through the editor core, one parameter at a time; the core
    stores and sends only values that differ from the model's.

    It is not a framework button: any mouse button acts, and it has no pressed
    state. Message thread only.
*/
class QORExtraButtonComponent final : public juce::Component
{
public:
    static constexpr int maxParameters = QORExtraButtonActions::maxParameters;

    /** The button of an extra-button element of the module, placed at the element's
        rectangle; its action is the element's sub-kind, its label the first text.
    */
    QORExtraButtonComponent (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module,
                             const QORPanelElement& element);
    ~QORExtraButtonComponent() override;

    /** The click: sets every parameter of the button by its action, seeded with the
        current second. @returns the number of values the editor core accepted
    */
    int perform();

    /** The same with a random source of the caller's. */
    int perform (QORExtraButtonActions::RandomSource& random);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    //==============================================================================
    /** The parameter at a position of parameterNumbers while its module stands;
        null otherwise. Hold the editor core's lock, and let go of it before
        letting go of the lock.
    */
    QORParameter* findParameter (int position) const noexcept;

    //==============================================================================
    QORPanelElement element;
    QOREditor* editor;
    int action;

    /** The parameters it sets, by number: found again at each click. */
    QORElementParameterNumbers parameterNumbers;

private:
    QORModuleFaceBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORExtraButtonComponent)
};
