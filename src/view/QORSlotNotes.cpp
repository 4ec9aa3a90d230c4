#include "QORSlotNotes.h"

namespace
{
/** The text with a line break after every `length` characters of each run
    longer than that (empty when no run is), and the length of the longest run.
    A run is what the framework's editor lays out as one piece: characters
    without white space, or white space without a line break.
*/
juce::String cutRuns (const juce::String& text, int length, int& longest)
{
    const auto kindOf = [] (juce::juce_wchar c)
    {
        if (c == '\r' || c == '\n')
            return 0;

        return juce::CharacterFunctions::isWhitespace (c) ? 1 : 2;
    };

    juce::String shown;
    auto pieceStart = text.getCharPointer();
    int run = 0, piece = 0, runKind = 0;
    longest = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto kind = kindOf (*p);
        const auto sameRun = kind != 0 && kind == runKind;
        run = sameRun ? run + 1 : 1;
        piece = sameRun ? piece + 1 : 1;
        runKind = kind;
        longest = juce::jmax (longest, run);

        if (kind == 0 || piece <= length)
            continue;

        if (shown.isEmpty())
            shown.preallocateBytes (text.getNumBytesAsUTF8() + text.getNumBytesAsUTF8() / (size_t) length + 16);

        shown.appendCharPointer (pieceStart, p);
        shown << '\n';
        pieceStart = p;
        piece = 1;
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
    int longest = 0;
    const auto pieces = cutRuns (notes, pieceLength, longest);
    inPieces = longest > longestRun;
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
