#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The notes of a slot window: an editor in a panel that slides in. Each
    window has one, so both keep to themselves while the notes are not in use:
    the framework's editor keeps its caret's blink timer running after it lost
    the focus, and its side panel watches every mouse drag on the desktop (a
    poll of the pointer ten times a second) while it is hidden, when no drag
    can concern it. Neither changes what is drawn. Message thread only.
*/

/** A text editor whose caret exists only while the editor has the focus. */
class QORNotesEditor final : public juce::TextEditor
{
public:
    QORNotesEditor();

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
};

/** A side panel that watches the desktop's mouse drags only while shown. */
class QORNotesPanel final : public juce::SidePanel
{
public:
    QORNotesPanel (const juce::String& title, int width, bool positionOnLeft);

    /** Starts the watch before the panel slides in; it ends when the panel is gone. */
    void showOrHide (bool show);

    bool isWatchingDrags() const noexcept { return watching; }

private:
    void watchDrags (bool shouldWatch);

    bool watching = true;
};
