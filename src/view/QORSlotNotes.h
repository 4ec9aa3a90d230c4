#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The notes of a slot window: an editor in a panel that slides in. Each
    window has one, so both keep to themselves while the notes are not in use:
    the framework's editor keeps its caret's blink timer running after it lost
    the focus, and its side panel watches every mouse drag on the desktop (a
    poll of the pointer ten times a second) while it is hidden, when no drag
    can concern it. Neither changes what is drawn. Message thread only.
*/

/** A text editor whose caret exists only while the editor has the focus.

    The framework's editor breaks a word longer than a line into lines by laying
    out the rest of the word again for every line: time grows with the square
    of the word's length (seconds for a few thousand characters). Notes with a
    run of characters longer than longestRun, or with so many long runs that
    they add up past mostRunWork, are shown read only, every long run of
    them cut by line breaks into pieces of at most pieceLength characters that
    fit a line of the editor, so that nothing is laid out twice: what the
    editor holds is then not the text itself, and the text stays as it was.

    The notes are laid out at the editor's own width: given to an editor that
    has none yet (a panel not yet placed), they wait, read only, until it has
    one. At no width the framework would make a line of every character and
    lay out the rest of the run again for each of them.
*/
class QORNotesEditor final : public juce::TextEditor
{
public:
    QORNotesEditor();

    /** Shows these notes, as they are or (too long a run) in pieces, once the
        editor is wide enough to hold a line.
    */
    void showNotes (const juce::String& notes);

    /** True when getText() is the notes themselves, to be kept as typed. */
    bool holdsNotesAsTheyAre() const noexcept { return ! inPieces && ! waiting; }

    /** True while notes given to showNotes wait for the editor's width. */
    bool isWaitingForWidth() const noexcept { return waiting; }

    /** The least width the editor lays notes out at. */
    static constexpr int leastWidth = 60;

    /** The longest run of characters without white space (or of white space) shown as it is. */
    static constexpr int longestRun = 2048;

    /** Notes whose runs longer than a piece add up, in the square of their
        lengths, to more than this are shown in pieces too: 32 runs as long as
        allowed (64 KB of them) are laid out in a few tenths of a second, and
        again at every key typed.
    */
    static constexpr juce::int64 mostRunWork = (juce::int64) 32 * longestRun * longestRun;

    /** The most characters of a run a line holds when the notes are shown in pieces. */
    static constexpr int pieceLength = 40;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

private:
    void layOut();

    juce::String notesToShow;
    bool inPieces = false;
    bool waiting = false;
};

/** A side panel that watches the desktop's mouse drags only while shown. */
class QORNotesPanel final : public juce::SidePanel
{
public:
    QORNotesPanel (const juce::String& title, int panelWidthToUse, bool positionOnLeft);

    /** Starts the watch before the panel slides in; it ends when the panel is gone.
        A panel shown gets its size first, beside its parent's edge, so that its
        content is laid out at its own width before it slides in.
    */
    void showOrHide (bool show);

    bool isWatchingDrags() const noexcept { return watching; }

private:
    void watchDrags (bool shouldWatch);

    const int width;
    bool watching = true;
};
