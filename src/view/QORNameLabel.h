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

    /** Gives every name being typed in a label of this kind inside the
        component (its own included), as Return would: the window goes, the
        program quits. True when one was being typed.
    */
    static bool giveTypedNames (juce::Component& within)
    {
        bool anyTyped = false;

        if (auto* label = dynamic_cast<QORNameLabel*> (&within); label != nullptr && label->isBeingEdited())
        {
            // As Return: a name changed reaches the label's listeners, and through them the model.
            label->hideEditor (false);
            anyTyped = true;
        }

        // The listeners may rebuild what is walked: each child is known by a weak reference.
        juce::Array<juce::Component::SafePointer<juce::Component>> children;

        for (auto* child : within.getChildren())
            children.add (child);

        for (auto& child : children)
            if (child != nullptr)
                anyTyped = giveTypedNames (*child) || anyTyped;

        return anyTyped;
    }

private:
    void textEditorFocusLost (juce::TextEditor& field) override
    {
        if (isBeingEdited() && isCurrentlyBlockedByAnotherModalComponent())
            textEditorReturnKeyPressed (field);
        else
            juce::Label::textEditorFocusLost (field);
    }
};
