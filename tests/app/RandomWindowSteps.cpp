#include "RandomWindowSteps.h"

#include <csignal>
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

std::vector<Step> randomSteps (unsigned seed, int count)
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
        auto roll = below (100);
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

    const auto number = juce::String (seed);

    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return {};

    return randomSteps ((unsigned) number.getLargeIntValue(), count);
}
