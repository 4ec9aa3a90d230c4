#include "QORAnswerBox.h"

QORAnswerBox::QORAnswerBox (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                            juce::Component* associatedComponent, const juce::StringArray& answers)
    : juce::AlertWindow (title, message, icon, associatedComponent)
{
    for (int i = 0; i < answers.size(); ++i)
        addButton (answers[i], i + 1);

    // A button's own keys come to it before the box sees them: Return would
    // press the button whatever brought it the focus.
    for (auto* c : getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c))
        {
            answerButtons.add (b);
            b->addKeyListener (this);
        }

    setEscapeKeyCancels (false);
    setWantsKeyboardFocus (true);
}

QORAnswerBox::~QORAnswerBox()
{
    for (auto* b : answerButtons)
        b->removeKeyListener (this);
}

juce::Button* QORAnswerBox::getFocusedAnswer() const
{
    return tabbedTo != nullptr && tabbedTo->hasKeyboardFocus (false) ? tabbedTo.getComponent() : nullptr;
}

void QORAnswerBox::lookAndFeelChanged()
{
    // The box lays itself out again, and with buttons it would give the
    // keyboard focus to the first of them as it opens.
    juce::AlertWindow::lookAndFeelChanged();
    setWantsKeyboardFocus (true);
}

bool QORAnswerBox::keyPressed (const juce::KeyPress& key)
{
    return takeKey (key) || juce::AlertWindow::keyPressed (key);
}

bool QORAnswerBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return takeKey (key);
}

bool QORAnswerBox::takeKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers().withoutMouseButtons();

    if (code == juce::KeyPress::tabKey && (modifiers == juce::ModifierKeys() || modifiers == juce::ModifierKeys (juce::ModifierKeys::shiftModifier)))
    {
        moveFocus (! modifiers.isShiftDown());
        return true;
    }

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        if (auto* b = getFocusedAnswer(); b != nullptr && modifiers == juce::ModifierKeys())
            b->triggerClick();

        return true;
    }

    // Taken, so that nothing behind the box acts on it either.
    return code == juce::KeyPress::escapeKey;
}

void QORAnswerBox::moveFocus (bool forwards)
{
    if (answerButtons.isEmpty())
        return;

    const auto n = answerButtons.size();
    const auto at = answerButtons.indexOf (getFocusedAnswer());
    const auto next = at < 0 ? (forwards ? 0 : n - 1) : (at + (forwards ? 1 : n - 1)) % n;

    tabbedTo = answerButtons[next];
    tabbedTo->grabKeyboardFocus();
    repaint();
}

void QORAnswerBox::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}

void QORAnswerBox::paintOverChildren (juce::Graphics& g)
{
    auto* b = getFocusedAnswer();

    if (b == nullptr)
        return;

    // Drawn outside the button, where its own face never draws: seen on any
    // button colour, hovered or not, in the accent the boxes' icons use.
    constexpr juce::uint32 accent = 0xff00b0b9;
    g.setColour (juce::Colour (accent));
    g.drawRoundedRectangle (b->getBounds().toFloat().expanded (3.0f), 5.0f, 2.0f);
}
