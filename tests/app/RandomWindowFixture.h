#pragma once

#include "ProgramRun.h"
#include "RandomWindowKept.h"
#include "RandomWindowScreen.h"
#include "RandomWindowSteps.h"
#include "WindowManagerClose.h"
#include "helpers/WindowManagerIconic.h"

#include <gtest/gtest.h>

#include <set>

/*  The real program's window worked at random against the simulated
    instrument, as the random edits with faults work the link: per seed, a
    sequence of losses and returns, panel actions at chosen answers, edits,
    clicks and keys at whatever box stands (at its own window too), the
    menus (left open, or a command chosen: New, Open and Save with their
    choosers, the Midi dialog), the side panel's stores, loads and deletes,
    the close button, the window minimised and shown again as a window
    manager does (a plug-in host's hiding is the plug-in's, which this
    program does not follow), and signals (see RandomWindowSteps).

    What counts is what the musician sees and has, never what the program
    logs of it: a box is shown while its window stands mapped on the display
    with its title, drawn as the program draws it, and says what a screen
    reader reads on it (see RandomWindowScreen). After each step: no modal
    component stands that the display does not show drawn; each outage is
    told within a bound by a box on the screen that says the link was lost,
    whatever else stands and even when the link is back first; with the link
    up and the instrument answering, the instrument holds what the model
    holds, and the model the values the musician last set in the window
    (unless the panel loaded a patch, the musician chose the instrument's or
    another patch, or the program told that the edit could not be sent);
    every problem the program told (its log names each) a step before has
    been said by a box on the screen within the bound, is no longer so by
    what the editor core holds (its slot read whole since: the program's word
    that it dropped one is not taken), or waits behind a box that stands on
    the screen; each store
    and delete of the side panel is told, and the side panel the musician
    opened stays open. At a signal every problem told before it has been
    said too, the program ends, every file it kept reads as its slot's
    patch as the program held it, every slot holding unconfirmed work is in
    one, and the next start's "Kept Patches" box stands on the screen naming
    every file the records not yet told hold on disk. A program that a signal, a close
    or a box's answer ends is started again on the same home, and the seed
    goes on.

    The seeds run are named by QOR_RANDOM_WINDOW_SEEDS ("1-40", "3 7 point5";
    by default the few the test command runs); QOR_RANDOM_WINDOW_STEPS sets the
    steps of a random seed, and QOR_RANDOM_WINDOW_TOLD_MS the bound on telling
    a loss or a problem (5000 ms: the window says it within a second on a quiet machine,
    and every time taken is logged); QOR_RANDOM_WINDOW_LOSS_MAY_WAIT=1 lets an
    outage wait behind a box that stands on the screen (to look at the other
    checks on a program that tells outages only in their turn). Each step is logged, with what the checks
    saw, so that a failing seed can be run again by its name.
*/
inline constexpr int runTimeoutMs = 120000;

inline int envInt (const char* name, int fallback)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    return value.isNotEmpty() ? value.getIntValue() : fallback;
}

//==============================================================================
/** What the program's control folder answers, with a bound that notices a program that stopped answering. */
class Control
{
public:
    Control (const juce::File& f, ProgramRun& r) : folder (f), run (r) {}

    /** The answer, or empty when none came within the time (the program ended, or its message thread stands). */
    juce::String ask (const juce::String& line, int timeoutMs = 20000)
    {
        const auto reply = folder.getChildFile ("reply");
        reply.deleteFile();
        const auto part = folder.getChildFile ("command.part");
        part.replaceWithText (line + "\n");
        part.moveFileTo (folder.getChildFile ("command"));

        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            if (reply.existsAsFile())
                if (const auto text = reply.loadFileAsString(); text.contains ("\ndone") || text.startsWith ("done"))
                    return text.upToLastOccurrenceOf ("done", false, false).trim();

            if (run.hasEnded())
                return {};

            juce::Thread::sleep (20);
        }

        return {};
    }

private:
    juce::File folder;
    ProgramRun& run;
};

//==============================================================================

class RandomWindow : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override;

    void TearDown() override;

    void log (const juce::String& line)
    {
        const auto stamped = juce::String (juce::Time::getMillisecondCounter() - startedAt).paddedLeft (' ', 7) + " ms  " + line;
        stepLog.add (stamped);
        std::cout << "[" << GetParam() << "] " << stamped << std::endl;
    }

    /** The lines of the program's output since the last look that tell what it and the instrument did. */
    void logProgramLines();

    //==============================================================================
    /** A problem the program told the musician of, as the test first saw it in the log. */
    struct ToldProblem
    {
        juce::String text;
        int step = 0;
        // A slot's read that could not be completed: the slot (-1: another
        // problem) and which of the slot's reads told so (1: the first).
        int slot = -1, read = 0;
    };

    /** The program logs each problem it tells ("Problem told: TEXT"), and
        one it drops as no longer so ("Problem dropped (WHY): TEXT"): a problem
        counts as shown only once a box that says it stands on the screen (see
        see), whatever the program logs of showing it, and as no longer so only
        by what the editor core holds (see whyNoLongerSo), whatever the
        program says of dropping it: one dropped while still so is a fault.
    */
    void followProblem (const juce::String& line);

    /** Why a problem told is no longer so, by the control folder's
        "slot-reads": the slot it names was read whole since it was told, or a
        later read of the slot told a problem of its own (which is followed in
        its place); empty while it is still so, or for a problem that names no
        slot's read.
    */
    juce::String whyNoLongerSo (const ToldProblem& problem);

    /** What the boxes on the screen say: each problem told that one of them
        says (or counts among "more") is shown, and an outage is told by one
        that says the link was lost.
    */
    void see (const std::vector<Modal>& standing);

    /** Every problem the program told before the step `step` has been said
        by a box on the screen within the bound on telling a loss (or was
        dropped as no longer so), or waits behind a box that stands there.
    */
    /** The problems told that are no longer so by what the instrument and the model hold now. */
    void forgetProblemsNoLongerSo();
    void expectProblemsShown (int step);

    /** A program started on the home, with an instrument that answers: the
        start's "Kept Patches" box stands on the screen naming every file the
        records of endings not yet told hold (see keptToTell).
    */
    void start();

    /** The start's box of kept patches, right after the start: it stands on
        the screen, mapped and drawn, and names the files the records under
        the home not yet told hold (as they are on disk), and no other there.
    */
    void expectKeptPatchesTold (const KeptFilesCheck::ToTell& toTell);

    static bool waitFor (const std::function<bool()>& condition, int timeoutMs)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            if (condition())
                return true;

            juce::Thread::sleep (50);
        }

        return condition();
    }

    juce::String ask (const juce::String& line);

    unsigned long mainWindow() const
    {
        return (unsigned long) juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim())[0].getLargeIntValue();
    }

    /** What stands, the one in front first; what the boxes on the screen say is seen (see see). */
    std::vector<Modal> modals();

    /** The boxes looked at again and again for a while, as a musician watching the window. */
    void watch (int ms);

    //==============================================================================
    void play (const Step& step);

    static juce::String slotName (int slot) { return juce::String::charToString ((juce::juce_wchar) ('A' + slot)); }

    /** X, Y, WIDTH and HEIGHT of a window, as xdotool tells them. */
    static juce::StringPairArray geometryOf (unsigned long window)
    {
        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", juce::String ((juce::int64) window) })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return values;
    }

    std::pair<int, int> editorOrigin() const
    {
        // Below the window's own title bar with the options button.
        const auto values = geometryOf (mainWindow());
        return { values["X"].getIntValue() + 4, values["Y"].getIntValue() + 30 };
    }

    void clickInEditor (int x, int y)
    {
        const auto origin = editorOrigin();
        xdotool ({ "mousemove", juce::String (origin.first + x), juce::String (origin.second + y), "click", "1" });
    }

    //==============================================================================
    /** Where the screen shows a text a screen reader reads (see the control folder's "find"), frontmost window first. */
    std::vector<ScreenCheck::Area> findOnScreen (const juce::String& text);

    std::vector<ScreenCheck::Area> waitToFind (const juce::String& text, int ms);

    static void clickAt (const ScreenCheck::Area& a, const juce::String& button = "1", bool twice = false)
    {
        xdotool ({ "mousemove", juce::String (a.x + a.width / 2), juce::String (a.y + a.height / 2), "click", "--repeat", twice ? "2" : "1",
                   "--delay", "80", button });
    }

    /** A menu's item clicked as a hand does: the pointer comes onto it and
        rests (a menu takes no click the instant it opens, nor while a
        submenu the pointer crossed still stands), and clicks again while the
        item (text, unless empty: a submenu, which stays) still shows.
    */
    void chooseItem (const ScreenCheck::Area& a, const juce::String& text)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            juce::Thread::sleep (300);
            xdotool ({ "mousemove", juce::String (a.x + a.width / 2 - 4), juce::String (a.y + a.height / 2) });
            juce::Thread::sleep (400);
            clickAt (a);

            if (text.isEmpty() || waitFor ([this, &text]
                                           { return findOnScreen (text).empty(); },
                                           1000))
                return;
        }
    }

    /** A menu of the window's menu bar (the topmost of the texts: a side tab may say "File" too) opened; false when none shows. */
    bool openMenu (const juce::String& name);

    /** MENU/ITEM through the menu bar: the item is clicked where its menu shows it (a disabled one does nothing). */
    void chooseCommand (const juce::String& path);

    /** The text typed into the front box's field (the chooser's file name), as a musician selects what it holds and types over it. */
    void typeAtBox (const juce::String& text);

    /** The side panel at its "Synth" tab, opened by the menu button when it is closed. */
    bool openSidePanel();

    void closeSidePanel();

    /** Row N of the side panel's list on the screen (opened first); empty when it does not show. */
    ScreenCheck::Area findRow (int row);

    /** A store or delete through the row's menu; it is followed until the musician is told what came of it. */
    /** Closes the menus left open (Escape), as a hand does before it opens another. */
    void closeMenus();
    void writeAtRow (const Step& step);

    /** The first morph knob of the selected slot, dragged up or down. */
    void turnKnob (int steps);

    const Modal::Button* chooseButton (const Modal& box, const Step& step)
    {
        if (box.buttons.empty())
            return nullptr;

        for (const auto& b : box.buttons)
            if (step.text.isNotEmpty() && b.text == step.text)
                return &b;

        return &box.buttons[(size_t) step.value % box.buttons.size()];
    }

    /** @returns whether a box stood. */
    bool clickBox (const Step& step);

    /** Once a box has gone, the screen where it stood shows what a window
        mapped there but never drawn would show: the check of drawn boxes
        must tell the two apart, or it proves nothing for that box.
    */
    void expectTheDrawnCheckTellsTheBoxFromWhatLiesBeneath (const Modal& box, const ScreenCheck::Area& area);

    /** The key at the box's own window, as a window manager that gives it the focus delivers keys. */
    void keyAtBox (const Step& step);

    /** The window's close button, or a window manager's close (Alt+F4). */
    void closeButton (bool byWindowManager);

    void expectAnswered (int slot);

    //==============================================================================
    /** The modal in front is on the display, drawn (what the display shows
        there is what the component draws), a while after each step.
    */
    void expectNoModalUnseen();

    static bool mentionsLocation (const juce::String& says, int row)
    {
        for (auto* place : { "bank 1, location ", "bank 1, position " })
        {
            const auto at = place + juce::String (row);

            for (auto from = says.indexOf (at); from >= 0; from = says.indexOf (from + 1, at))
                if (! juce::CharacterFunctions::isDigit (says[from + at.length()]))
                    return true;
        }

        return false;
    }

    /** Each store and delete of the side panel is told: the instrument holds
        what it asked for there (the list shows it), or a box on the screen
        names the place (the question before it, or what came of it), within
        the time the browser waits for an answer and asks again, or it waits
        behind a box that stands on the screen.
    */
    void expectWritesTold();

    /** The side panel the musician opened stays open, whatever comes. */
    void expectSidePanelOpen();

    /** An outage the test knows of: the program logged that the link is
        lost, or says the link is down, a first time since it was last up.
    */
    void noteOutage (const juce::String& how);

    /** Each outage is told on the screen, by a box that says the link was
        lost, within the bound: whatever box stands, and even when the link
        is back before it could be.
    */
    void expectLossTold();

    /** With the link ready and the instrument answering, the instrument holds the model's patches, once the edits have gone out. */
    void expectInstrumentEqualsModel();

    //==============================================================================
    /** What the window's knobs hold in the model, per slot: the four morph knobs and the portamento (-1: not known). */
    using Values = std::array<std::array<int, 5>, 4>;

    static Values unknownValues()
    {
        Values v {};

        for (auto& slot : v)
            slot.fill (-1);

        return v;
    }

    Values values();

    static juce::String valueName (size_t field) { return field < 4 ? "morph knob " + juce::String ((int) field + 1) : juce::String ("portamento"); }

    /** The values an edit in the window changed are the musician's: the model holds them until the musician or the panel changes them. */
    /** Whether a value's change during a step is the musician's edit (a field, its value before and after). */
    using ByTheMusician = std::function<bool (size_t field, int before, int after)>;

    ByTheMusician anyChangeWhileReady()
    {
        return [this, ready = ask ("link") == "link up, ready"] (size_t, int, int)
        { return ready && ask ("link") == "link up, ready"; };
    }

    /** The values an edit in the window changed are the musician's: the
        model holds them until the musician or the panel changes them. A
        change the edit cannot have made (a read of the instrument replacing
        the model meanwhile) leaves the slot's values unknown.
    */
    void noteTheMusiciansValues (const std::function<void()>& edit, const ByTheMusician& byTheMusician);

    void forgetAllValues (const juce::String& why)
    {
        for (int slot = 0; slot < 4; ++slot)
            forgetValuesOf (slot, why);
    }

    void forgetValuesOf (int slot, const juce::String& why);

    /** A patch loaded on the panel replaces what the musician set (a knob or a name of the panel does not touch these values). */
    void forgetValuesAfterPanel (const juce::String& action);

    /** A question about a slot's patch, answered: taking the instrument's patch replaces the musician's. */
    void forgetValuesAnsweredIn (const juce::String& title);

    /** With the link ready and a slot read whole, the model holds every value the musician set last, never an older one. */
    void expectTheMusiciansValues();

    void checkAfter (const Step& step);

    //==============================================================================
    /** The program ended by the signal: every slot that held unconfirmed
        work is kept (the next start's box tells the files: see start).
    */
    void endBySignal (int signalNumber);

    void expectNoFaultReported();

    juce::File home { juce::File::createTempFile ("lumivor-random-window") };
    juce::File controlFolder { home.getChildFile ("control") };
    ScreenCheck screen;
    WindowManagerStandIn windowManager;
    wmiconic::WindowManagerCalls iconic;
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<Control> control;
    juce::StringArray stepLog;
    int linesSeen = 0, stepNow = 0;

    // The problems told and not yet shown in a box, nor dropped as no longer so.
    std::vector<ToldProblem> problemsUnshown;
    // The problems of each slot's reads told since the start.
    std::array<int, 4> slotReadsTold {};
    juce::uint32 startedAt = juce::Time::getMillisecondCounter();
    bool responding = true, sentIntoSilence = false;

    // The problems seen told on the screen, and the boxes whose count of more
    // problems was taken.
    std::vector<juce::String> problemsOnScreen;
    std::set<unsigned long> boxesCounted;

    // When the test learnt of an outage no box has told on the screen yet
    // (0: none), and whether the link is down since the last one noted.
    juce::uint32 outageAt = 0;
    bool inOutage = false;

    // The side panel's stores and deletes whose outcome the musician was not told yet.
    struct PendingWrite
    {
        int row = 0;
        bool store = true;
        juce::String name;
        juce::uint32 at = 0;
    };

    std::vector<PendingWrite> writesUntold;
    bool sidePanelOpened = false, windowMinimised = false;

    // The values the musician set in the window, per slot (-1: none, or no longer the musician's alone).
    Values musician = unknownValues();
};
