#pragma once

#include "ScreenCheck.h"

#include <vector>

/*  The boxes of the program's window as the random test reads them: what the
    program says stands (the control folder's "windows": each modal
    component, its window, the colours it draws, its buttons and the texts a
    screen reader reads on it), held against what the display shows: a box
    counts as on the screen only while its window is mapped and viewable,
    gives the display its title, and shows what it draws.
*/
struct Modal
{
    unsigned long window = 0;
    bool visible = false, showing = false, onDesktop = false;
    juce::String title, grid;
    juce::StringArray texts;

    struct Button
    {
        juce::String text;
        int x = 0, y = 0, width = 0, height = 0;
    };

    std::vector<Button> buttons;

    /** The title and every text, as one line of words (see wordsOf). */
    juce::String says() const;
};

/** The modal components of the answer to "windows", the one in front first. */
std::vector<Modal> parseModals (const juce::String& answer);

/** A text as one line of single-spaced words, its line breaks, " / " and
    double quotes as the control folder gives them, for finding one text in
    another.
*/
juce::String wordsOf (const juce::String& text);

/** Whether a box's words tell that the instrument's link was lost. */
bool tellsALoss (const Modal& box);

/** Empty when the box stands on the display as the program draws it, else why not. */
juce::String whyNotOnScreen (const Modal& box, ScreenCheck& screen);
