#include "RandomWindowSteps.h"

#include <csignal>
#include <functional>
#include <random>

namespace
{
juce::String slotName (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

Step make (Step::Kind kind, int value = 0, const juce::String& text = {}, int slot = 0)
{
    return { kind, slot, value, text };
}

Step waitMs (int ms)
{
    return make (Step::Kind::wait, ms);
}

// Long enough for a silent instrument to be given up (three replies missed
// after the keep-alive's wait) on a loaded machine.
constexpr int lossNoticed = 10000;

// The record kinds of the requests a connect and a slot read send: the
// panel acts just as the instrument takes one of them.
constexpr int readRequests[] = { -1, 0x14, 0x2E, 0x4B, 0x4C, 0x4E, 0x4F, 0x61, 0x63, 0x66, 0x68 };

/** A panel action of slot: a knob turned, the patch renamed, or one loaded from the memory. */
juce::String panelAction (std::mt19937& random, int slot)
{
    switch (random() % 3)
    {
        case 0:
            return "knob " + slotName (slot);
        case 1:
            return "rename " + slotName (slot) + " Panel" + juce::String ((int) (random() % 100));
        default:
            return "load " + slotName (slot) + " " + juce::String (1 + (int) (random() % 4));
    }
}

/** One of the steps only a seed of the whole window takes, by its roll (0 to everywhereWeight). */
constexpr int everywhereWeight = 40;

Step stepEverywhere (int roll, const std::function<int (int)>& below)
{
    static const char* const menus[] = { "File", "Setup", "Tools", "Windows" };
    static const char* const commands[] = { "File/New", "File/Open", "File/Save", "Setup/Midi" };
    static const char* const names[] = { "Kept", "Night", "Morning", "Saved" };
    static const int signals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

    if ((roll -= 4) < 0)
        return make (Step::Kind::menu, 0, menus[below ((int) std::size (menus))]);

    if ((roll -= 10) < 0)
        return make (Step::Kind::command, 0, commands[below ((int) std::size (commands))]);

    if ((roll -= 3) < 0)
        return make (Step::Kind::typeAtBox, 0, juce::String (names[below ((int) std::size (names))]) + " " + juce::String (below (10)));

    if ((roll -= 4) < 0)
        return make (Step::Kind::sidePanel, below (4) == 0 ? 1 : 0);

    // Rows past the few patches the instrument's memory starts with: the
    // panel loads those.
    if ((roll -= 7) < 0)
        return make (Step::Kind::store, 10 + below (8), {}, below (4));

    if ((roll -= 3) < 0)
        return make (Step::Kind::deleteRow, 10 + below (8));

    if ((roll -= 3) < 0)
        return make (Step::Kind::loadRow, 1 + below (4));

    if ((roll -= 3) < 0)
        return make (Step::Kind::closeButton, below (2));

    return make (Step::Kind::signal, signals[below ((int) std::size (signals))]);
}

std::vector<Step> randomSteps (unsigned seed, int count, bool everywhere = false)
{
    std::mt19937 random (seed);
    const auto below = [&random] (int n)
    { return (int) (random() % (unsigned) n); };

    static const char* const keys[] = { "Return", "Escape", "Tab", "space", "shift+Tab", "Down" };
    static const int signals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

    std::vector<Step> steps;
    auto responding = true;

    // Losses and returns in turn; while the instrument is silent, longer waits
    // (a loss is noticed seconds later) and no panel; the boxes a loss brings
    // are clicked and given keys often, the close button seldom (a program
    // that quits is started again, and the seed goes on).
    while ((int) steps.size() < count)
    {
        auto roll = below (everywhere ? 100 + everywhereWeight : 100);

        if (roll >= 100)
        {
            steps.push_back (stepEverywhere (roll - 100, below));
            continue;
        }

        const auto next = [&roll] (int weight)
        {
            roll -= weight;
            return roll < 0;
        };

        if (next (14))
        {
            steps.push_back (make (responding ? Step::Kind::loss : Step::Kind::back));
            responding = ! responding;
        }
        else if (next (responding ? 8 : 20))
            steps.push_back (waitMs (responding ? 500 + below (2500) : 2000 + below (lossNoticed)));
        else if (next (responding ? 6 : 0))
            steps.push_back (make (Step::Kind::panel, 0, panelAction (random, below (4))));
        else if (next (6))
        {
            const auto slot = below (5); // 4: any slot
            const auto acting = slot < 4 ? slot : below (4);
            auto text = juce::String (readRequests[below ((int) std::size (readRequests))]) + " " + (slot < 4 ? slotName (slot) : juce::String ("any"))
                        + " " + juce::String (below (4)) + " " + panelAction (random, acting);

            if (below (2) == 0)
                text << " + " << panelAction (random, acting);

            steps.push_back (make (Step::Kind::panelAt, 0, text));
        }
        else if (next (9))
            steps.push_back (make (Step::Kind::turnKnob, below (2) == 0 ? 5 : -5));
        else if (next (4))
            steps.push_back (make (Step::Kind::portamento));
        else if (next (2))
            steps.push_back (make (Step::Kind::selectSlotA));
        else if (next (8))
            steps.push_back (make (Step::Kind::addModule, 0, {}, below (4)));
        else if (next (13))
            steps.push_back (make (Step::Kind::clickBox, below (4)));
        else if (next (4))
            steps.push_back (make (Step::Kind::answerBoxes, below (4)));
        else if (next (10))
            steps.push_back (make (Step::Kind::keyAtBox, 0, keys[below ((int) std::size (keys))]));
        else if (next (4))
            steps.push_back (make (Step::Kind::key, 0, keys[below ((int) std::size (keys))]));
        else if (next (3))
            steps.push_back (make (Step::Kind::closeButton, below (2)));
        else if (next (3))
            steps.push_back (make (Step::Kind::hideWindow, 300 + below (3000)));
    }

    steps.push_back (make (Step::Kind::signal, signals[below ((int) std::size (signals))]));
    return steps;
}

/** The instrument silent, slot A's knob turned in the window; "Communication
    Lost" closed; the panel renames slot A and turns a knob as the instrument
    answers slot A's last read request; the instrument answers again; the
    boxes answered; the next loss must be told.
*/
std::vector<Step> boxesAfterAPanelRace()
{
    return { waitMs (500),
             make (Step::Kind::selectSlotA),
             make (Step::Kind::loss),
             make (Step::Kind::turnKnob, 5),
             waitMs (lossNoticed),
             make (Step::Kind::keyAtBox, 0, "Escape"),
             make (Step::Kind::panelAt, 0, "46 A 0 rename A PanelA + knob A"),
             make (Step::Kind::back),
             waitMs (6000),
             make (Step::Kind::clickBox, 0),
             make (Step::Kind::clickBox, 0),
             make (Step::Kind::clickBox, 0),
             make (Step::Kind::loss),
             waitMs (lossNoticed),
             make (Step::Kind::clickBox, 0, "Cancel"),
             make (Step::Kind::back),
             waitMs (4000),
             make (Step::Kind::signal, SIGTERM) };
}

/** The link down with slot A holding a module added in the silence; the
    boxes answered; the close button; the Quit box given Return and Escape at
    its own window; Stay; the instrument back ("Patch in Slot A"); the close
    button; a termination signal.
*/
std::vector<Step> signalAfterTheQuitBox()
{
    return { make (Step::Kind::loss),
             make (Step::Kind::addModule, 0, {}, 0),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "Cancel"),
             make (Step::Kind::closeButton, 0),
             make (Step::Kind::keyAtBox, 0, "Return"),
             make (Step::Kind::keyAtBox, 0, "Escape"),
             make (Step::Kind::clickBox, 0, "Stay"),
             make (Step::Kind::back),
             waitMs (6000),
             make (Step::Kind::closeButton, 0),
             make (Step::Kind::signal, SIGTERM) };
}

/** A held patch's question, answered from the keyboard at its own window: Tab to a button, Space. */
std::vector<Step> questionAnsweredByKeys()
{
    return { make (Step::Kind::loss),
             make (Step::Kind::addModule, 0, {}, 0),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "Cancel"),
             make (Step::Kind::back),
             waitMs (6000),
             make (Step::Kind::keyAtBox, 0, "Tab"),
             make (Step::Kind::keyAtBox, 0, "space"),
             make (Step::Kind::expectAnswered, 0, {}, 0),
             make (Step::Kind::signal, SIGTERM) };
}
/** A loss told and its box answered; the instrument back, and silent again
    while the program reads it: the second loss must be told too.
*/
std::vector<Step> lossDuringTheReads()
{
    return { make (Step::Kind::loss),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "Cancel"),
             make (Step::Kind::back),
             waitMs (1500),
             make (Step::Kind::loss),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "Cancel"),
             make (Step::Kind::back),
             waitMs (3000),
             make (Step::Kind::signal, SIGTERM) };
}

/** The window minimised and shown again while the boxes of a loss and a held patch's question stand or come. */
std::vector<Step> boxesWhileMinimised()
{
    return { make (Step::Kind::loss),
             make (Step::Kind::addModule, 0, {}, 1),
             make (Step::Kind::hideWindow, lossNoticed),
             make (Step::Kind::hideWindow, 1500),
             make (Step::Kind::answerBoxes, 0, "Cancel"),
             make (Step::Kind::back),
             make (Step::Kind::hideWindow, 6000),
             make (Step::Kind::clickBox, 0, "Send the editor's patch"),
             waitMs (2000),
             make (Step::Kind::signal, SIGINT) };
}
/** The side panel's stores: one answered, one into a silence (whose
    outcome the program cannot know and must tell) with the side panel
    closed by the musician, and a delete; then the side panel open across
    an outage and the instrument's return.
*/
std::vector<Step> sidePanelStores()
{
    return { make (Step::Kind::sidePanel, 0),
             make (Step::Kind::store, 12, {}, 0),
             waitMs (2000),
             make (Step::Kind::loss),
             make (Step::Kind::store, 13, {}, 1),
             make (Step::Kind::sidePanel, 1),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "OK"),
             make (Step::Kind::back),
             waitMs (6000),
             make (Step::Kind::answerBoxes, 0, "OK"),
             waitMs (8000),
             make (Step::Kind::sidePanel, 0),
             make (Step::Kind::deleteRow, 12),
             make (Step::Kind::clickBox, 0, "OK"),
             waitMs (2000),
             make (Step::Kind::loss),
             waitMs (lossNoticed),
             make (Step::Kind::answerBoxes, 0, "OK"),
             make (Step::Kind::back),
             waitMs (6000),
             make (Step::Kind::signal, SIGTERM) };
}
} // namespace

juce::String Step::describe() const
{
    switch (kind)
    {
        case Kind::loss:
            return "the instrument stops answering";
        case Kind::back:
            return "the instrument answers again";
        case Kind::wait:
            return "wait " + juce::String (value) + " ms";
        case Kind::panel:
            return "panel " + text;
        case Kind::panelAt:
            return "panel at request " + text;
        case Kind::turnKnob:
            return "the first morph knob dragged " + juce::String (value > 0 ? "up" : "down");
        case Kind::portamento:
            return "portamento up";
        case Kind::selectSlotA:
            return "slot A's button";
        case Kind::addModule:
            return "a module added to slot " + slotName (slot);
        case Kind::clickBox:
            return "click at the box in front: " + (text.isNotEmpty() ? "\"" + text + "\"" : "button " + juce::String (value));
        case Kind::answerBoxes:
            return "every box answered: " + (text.isNotEmpty() ? "\"" + text + "\"" : "button " + juce::String (value));
        case Kind::keyAtBox:
            return "key " + text + " at the box's own window";
        case Kind::key:
            return "key " + text;
        case Kind::closeButton:
            return value != 0 ? "a window manager's close" : "the close button";
        case Kind::hideWindow:
            return "the window minimised for " + juce::String (value) + " ms, then shown again";
        case Kind::expectAnswered:
            return "the question of slot " + slotName (slot) + " is answered";
        case Kind::signal:
            return "signal " + juce::String (value);
        case Kind::menu:
            return "the menu " + text + " opened and left open";
        case Kind::command:
            return "the menu bar's " + text;
        case Kind::typeAtBox:
            return "\"" + text + "\" typed into the box in front, then Return";
        case Kind::sidePanel:
            return value == 0 ? "the side panel opened at \"Synth\"" : "the side panel closed";
        case Kind::store:
            return "slot " + slotName (slot) + "'s patch stored at row " + juce::String (value) + " of the side panel";
        case Kind::deleteRow:
            return "the patch at row " + juce::String (value) + " of the side panel deleted";
        case Kind::loadRow:
            return "the patch at row " + juce::String (value) + " of the side panel loaded";
    }

    return {};
}

std::vector<Step> stepsForSeed (const std::string& seed, int count)
{
    if (seed == "point4")
        return boxesAfterAPanelRace();

    if (seed == "point5")
        return signalAfterTheQuitBox();

    if (seed == "point6")
        return questionAnsweredByKeys();

    if (seed == "minimised")
        return boxesWhileMinimised();

    if (seed == "lossduringreads")
        return lossDuringTheReads();

    if (seed == "sidepanel")
        return sidePanelStores();

    const auto name = juce::String (seed);
    const auto everywhere = name.startsWith ("m");
    const auto number = everywhere ? name.substring (1) : name;

    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return {};

    // The whole window's seeds are other sequences than the plain seed's of that number.
    return randomSteps ((unsigned) number.getLargeIntValue() + (everywhere ? 1000003u : 0u), count, everywhere);
}
