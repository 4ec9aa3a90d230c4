#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A box whose buttons are the musician's answers to a real choice (which
    patch a held slot keeps; whether to save a patch set aside), worked from
    the keyboard as from the mouse, and never answered by a key meant for
    something else.

    No button is the default, and none has the keyboard focus when the box
    opens: the box takes it itself. Return, Space and Escape then do nothing,
    so a Return that closed the box before (or its repeat on a loaded
    machine) chooses nothing here. Tab and Shift+Tab move the focus from
    button to button (round, as in any dialog), and once the musician's own
    Tab has brought it to a button, Return or Space presses that button. The
    button that has it is outlined. Escape never closes the box: closed with
    no answer, the question would only come again.

    The buttons give results 1, 2... in the order given. Message thread only.
*/
class QORAnswerBox final : public juce::AlertWindow,
                           private juce::KeyListener
{
public:
    QORAnswerBox (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                  juce::Component* associatedComponent, const juce::StringArray& answers);
    ~QORAnswerBox() override;

    /** The button the musician's Tab brought the focus to, while it has it (null otherwise). */
    juce::Button* getFocusedAnswer() const;

    //==============================================================================
    bool keyPressed (const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool takeKey (const juce::KeyPress& key);
    void moveFocus (bool forwards);

    juce::Array<juce::Button*> answerButtons;
    juce::Component::SafePointer<juce::Button> tabbedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORAnswerBox)
};
