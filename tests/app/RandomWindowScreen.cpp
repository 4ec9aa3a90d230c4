/*
 * Turns the program's textual answer about its modal boxes into records and holds each record
 * against the display. A box's title and texts are flattened into one line, so a loss or a told
 * problem is found by plain substring search. The test parses an answer first, then looks for
 * tellings only in boxes for which whyNotOnScreen gives no reason.
 */
#include "RandomWindowScreen.h"

std::vector<Modal> parseModals (const juce::String& answer)
{
    std::vector<Modal> modals;

    for (const auto& line : juce::StringArray::fromLines (answer))
    {
        // Quoted text stays one token with its quotes, so a title "Kept Patches" fills words[7]
        // alone. An index past the end gives an empty string, so a blank line matches no branch.
        const auto words = juce::StringArray::fromTokens (line, " ", "\"");

        if (words[0] == "modal")
        {
            Modal m;
            m.window = (unsigned long) words[3].getLargeIntValue();
            m.visible = words[4] == "visible";
            m.showing = words[5] == "showing";
            m.onDesktop = words[6] == "desktop";
            m.title = words[7].unquoted();
            // Cut from the raw line, spaces included; empty when the marker is absent.
            m.grid = line.fromFirstOccurrenceOf (" grid ", false, false);
            modals.push_back (m);
        }
        else if (words[0] == "button" && ! modals.empty())
        {
            // Belongs to the latest modal line; one before any modal is dropped.
            modals.back().buttons.push_back ({ words[1].unquoted(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue(), words[5].getIntValue() });
        }
        else if (words[0] == "text" && ! modals.empty())
        {
            modals.back().texts.add (line.fromFirstOccurrenceOf ("text ", false, false).unquoted());
        }
    }

    return modals;
}

juce::String wordsOf (const juce::String& text)
{
    // Line breaks go first, so "a\n/ b" becomes "a / b", then "a b". Since double quotes turn
    // single, a text searched for in the result must pass through here too.
    const auto plain = text.replace ("\r", " ").replace ("\n", " ").replace (" / ", " ").replace ("\"", "'");
    return juce::StringArray::fromTokens (plain, " \t", {}).joinIntoString (" ");
}

juce::String Modal::says() const
{
    return wordsOf (title + " " + texts.joinIntoString (" "));
}

bool tellsALoss (const Modal& box)
{
    const auto words = box.says().toLowerCase();

    // Keep these in lower case, as the words are lowered before the search.
    for (auto* saying : { "communication lost", "communication was lost", "connection lost", "connection was lost", "link was lost", "link is lost",
                          "link lost", "link is down", "link was down", "stopped answering", "is not answering", "was not answering", "went silent",
                          "is silent", "was silent", "fell silent" })
        if (words.contains (saying))
            return true;

    return false;
}

juce::String whyNotOnScreen (const Modal& box, ScreenCheck& screen)
{
    if (! box.visible || ! box.showing)
        return "it is not visible";

    if (! screen.isViewable (box.window))
        return "it is not mapped on the display";

    // A box inside another window is drawn with it.
    if (! box.onDesktop)
        return {};

    // Compared exactly, with the raw title and not its wordsOf form.
    if (const auto name = screen.nameOf (box.window); name != box.title)
        return "its window is titled \"" + name + "\" on the display";

    if (const auto shown = screen.colourGrid (box.window); ! ScreenCheck::gridsMatch (shown, box.grid))
        return "it is mapped but not drawn: the display shows " + shown + " where it draws " + box.grid;

    return {};
}
