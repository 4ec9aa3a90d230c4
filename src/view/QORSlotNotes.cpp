#include "QORSlotNotes.h"

QORNotesEditor::QORNotesEditor()
{
    setCaretVisible (false);
}

void QORNotesEditor::focusGained (FocusChangeType cause)
{
    setCaretVisible (true);
    juce::TextEditor::focusGained (cause);
}

void QORNotesEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setCaretVisible (false);
}

//==============================================================================
QORNotesPanel::QORNotesPanel (const juce::String& title, int width, bool positionOnLeft)
    : juce::SidePanel (title, width, positionOnLeft)
{
    watchDrags (false);

    // Told when a slide is over, and after every other animation, with the
    // panel's state: hidden by its own button, by a drag or by showOrHide.
    onPanelShowHide = [this] (bool showing)
    { watchDrags (showing); };
}

void QORNotesPanel::showOrHide (bool show)
{
    if (show && getParentComponent() != nullptr)
        watchDrags (true);

    juce::SidePanel::showOrHide (show);
}

void QORNotesPanel::watchDrags (bool shouldWatch)
{
    if (shouldWatch == watching)
        return;

    watching = shouldWatch;
    auto& desktop = juce::Desktop::getInstance();

    if (watching)
        desktop.addGlobalMouseListener (this);
    else
        desktop.removeGlobalMouseListener (this);
}
