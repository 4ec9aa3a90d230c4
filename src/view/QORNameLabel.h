#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A label whose text the musician edits as a name (a patch's, a module's).
    A box that comes while the name is typed takes the keyboard from its field:
    the name typed so far is then given, as a click elsewhere in the window
    gives it, instead of staying in a field that has lost the keys and that
    nothing would confirm. Message thread only.
*/
class QORNameLabel : public juce::Label
{
public:
    using juce::Label::Label;

private:
    void textEditorFocusLost (juce::TextEditor& field) override
    {
        if (isBeingEdited() && isCurrentlyBlockedByAnotherModalComponent())
            textEditorReturnKeyPressed (field);
        else
            juce::Label::textEditorFocusLost (field);
    }
};
