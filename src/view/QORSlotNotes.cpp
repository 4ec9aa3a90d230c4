#include "QORSlotNotes.h"

#include <utility>

namespace
{
using CharPointer = juce::String::CharPointerType;

/** 0 for a line break; runs are made of the other two kinds. A run is what the
    framework's editor lays out as one piece: characters without white space,
    or white space without a line break.
*/
int kindOf (juce::juce_wchar c)
{
    if (c == '\r' || c == '\n')
        return 0;

    return juce::CharacterFunctions::isWhitespace (c) ? 1 : 2;
}

/** The longest run of the text, and the square of the length of each run
    longer than a piece, added up: what the framework's editor lays out again
    grows with the latter (each such run is laid out again, from where the
    line breaks it, for every line it takes).
*/
struct Runs
{
    int longest = 0;
    juce::int64 work = 0;
};

Runs runsIn (const juce::String& text)
{
    Runs runs;
    int run = 0, runKind = 0;

    const auto endRun = [&runs, &run]
    {
        if (run > QORNotesEditor::pieceLength)
            runs.work += (juce::int64) run * run;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto kind = kindOf (*p);

        if (kind != 0 && kind == runKind)
        {
            ++run;
        }
        else
        {
            endRun();
            run = 1;
        }

        runKind = kind;
        runs.longest = juce::jmax (runs.longest, run);
    }

    endRun();
    return runs;
}

/** How many of the `count` characters from `start` fit in `width` (one at least). */
int charsThatFit (const juce::Font& font, CharPointer start, int count, float width)
{
    for (;;)
    {
        auto end = start;
        end += count;
        const auto used = font.getStringWidthFloat (juce::String (start, end));

        if (used <= width || count == 1)
            return count;

        count = juce::jlimit (1, count - 1, (int) ((float) count * width / used));
    }
}

/** The text with every run longer than `length` characters cut by line breaks
    into pieces of at most `length` characters that fit in `width`.
*/
juce::String cutRuns (const juce::String& text, int length, const juce::Font& font, float width)
{
    // Written as bytes: appending to a juce::String looks for its end each time.
    const auto bytes = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream shown (bytes + bytes / (size_t) length + 16);
    const auto write = [&shown] (CharPointer from, CharPointer to)
    { shown.write (from.getAddress(), (size_t) (to.getAddress() - from.getAddress())); };
    auto unwritten = text.getCharPointer(), pieceStart = unwritten;
    int piece = 0, runKind = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto kind = kindOf (*p);

        if (kind != 0 && kind == runKind)
        {
            ++piece;
        }
        else
        {
            pieceStart = p;
            piece = 1;
        }

        runKind = kind;

        if (kind == 0 || piece <= length)
            continue;

        // The piece holds `length` characters before this one: it ends where they stop fitting.
        const auto fitting = charsThatFit (font, pieceStart, length, width);
        auto cut = pieceStart;
        cut += fitting;
        write (unwritten, cut);
        shown.writeByte ('\n');
        unwritten = pieceStart = cut;
        piece = length - fitting + 1;
    }

    write (unwritten, unwritten.findTerminatingNull());
    return shown.toUTF8();
}
} // namespace

QORNotesEditor::QORNotesEditor()
{
    setCaretVisible (false);
}

void QORNotesEditor::showNotes (const juce::String& notes)
{
    notesToShow = notes;
    waiting = true;
    inPieces = false;
    setReadOnly (true);
    layOut();
}

void QORNotesEditor::resized()
{
    juce::TextEditor::resized();
    layOut();
}

void QORNotesEditor::layOut()
{
    // The width the editor wraps at, a vertical scroll bar shown: long notes have one.
    const auto width = getWidth() - getBorder().getLeftAndRight() - getLeftIndent() - getLookAndFeel().getDefaultScrollbarWidth() - 2;

    if (! waiting || width < leastWidth)
        return;

    waiting = false;
    const auto notes = std::exchange (notesToShow, {});
    const auto runs = runsIn (notes);
    inPieces = runs.longest > longestRun || runs.work > mostRunWork;
    setReadOnly (inPieces);
    setText (inPieces ? cutRuns (notes, pieceLength, getFont(), (float) width) : notes, false);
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
QORNotesPanel::QORNotesPanel (const juce::String& title, int panelWidthToUse, bool positionOnLeft)
    : juce::SidePanel (title, panelWidthToUse, positionOnLeft),
      width (panelWidthToUse)
{
    watchDrags (false);

    // Told when a slide is over, and after every other animation, with the
    // panel's state: hidden by its own button, by a drag or by showOrHide.
    onPanelShowHide = [this] (bool showing)
    { watchDrags (showing); };
}

void QORNotesPanel::showOrHide (bool show)
{
    auto* parent = getParentComponent();

    if (show && parent != nullptr)
    {
        watchDrags (true);

        // Placed where the slide starts, off the parent's edge, unless it stands somewhere already.
        if (getWidth() != width || getHeight() != parent->getHeight())
            setBounds (parent->getLocalBounds().withX (isPanelOnLeft() ? -width : parent->getWidth()).withWidth (width));
    }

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
