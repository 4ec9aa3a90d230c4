#include "QORSlotNotes.h"

namespace
{
/** The text with a line break after every `limit` characters of a run longer
    than that; empty when no run is. A run is what the framework's editor lays
    out as one piece: characters without white space, or white space without a
    line break.
*/
juce::String cutLongRuns (const juce::String& text, int limit)
{
    const auto kindOf = [] (juce::juce_wchar c)
    {
        if (c == '\r' || c == '\n')
            return 0;

        return juce::CharacterFunctions::isWhitespace (c) ? 1 : 2;
    };

    juce::String shown;
    auto pieceStart = text.getCharPointer();
    int run = 0, runKind = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto kind = kindOf (*p);
        run = (kind != 0 && kind == runKind) ? run + 1 : 1;
        runKind = kind;

        if (kind == 0 || run <= limit)
            continue;

        if (shown.isEmpty())
            shown.preallocateBytes (text.getNumBytesAsUTF8() + text.getNumBytesAsUTF8() / (size_t) limit + 16);

        shown.appendCharPointer (pieceStart, p);
        shown << '\n';
        pieceStart = p;
        run = 1;
    }

    if (shown.isNotEmpty())
        shown.appendCharPointer (pieceStart);

    return shown;
}
} // namespace

QORNotesEditor::QORNotesEditor()
{
    setCaretVisible (false);
}

void QORNotesEditor::showNotes (const juce::String& notes)
{
    const auto pieces = cutLongRuns (notes, longestRun);
    inPieces = pieces.isNotEmpty();
    setReadOnly (inPieces);
    setText (inPieces ? pieces : notes, false);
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
