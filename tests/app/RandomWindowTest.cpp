#include "ProgramRun.h"
#include "RandomWindowSteps.h"
#include "ScreenCheck.h"
#include "WindowManagerClose.h"
#include "helpers/WindowManagerIconic.h"

#include <gtest/gtest.h>

#include <csignal>

/*  The real program's window worked at random against the simulated
    instrument, as the random edits with faults work the link: per seed, a
    sequence of losses and returns, panel actions at chosen answers, edits,
    clicks and keys at whatever box stands (at its own window too), the close
    button, the window minimised and shown again as a window manager does (a
    plug-in host's hiding is the plug-in's, which this program does not
    follow), and a signal at the end (see RandomWindowSteps). After each step:
    no modal component stands that the display does not show drawn; a loss
    is told (or waits behind a box that stands) within a bound; with the link
    up and the instrument answering, the instrument holds what the model holds,
    and the model the values the musician last set in the window (unless the
    panel loaded a patch, the musician chose the instrument's, or the program
    told that the edit could not be sent); every problem the program told
    the musician of (its log names each) a step before has reached a box
    within the bound, was dropped as no longer so, or waits behind a box that
    stands. At the end every problem told before it has reached a box too, the
    program has ended, kept every slot holding unconfirmed work, and the next
    start tells each file it kept. A program that a close or a box's answer ends is started
    again on the same home, and the seed goes on.

    The seeds run are named by QOR_RANDOM_WINDOW_SEEDS ("1-40", "3 7 point5";
    by default the few the test command runs); QOR_RANDOM_WINDOW_STEPS sets the
    steps of a random seed, and QOR_RANDOM_WINDOW_TOLD_MS the bound on telling
    a loss or a problem (5000 ms: the window says it within a second on a quiet machine,
    and every time taken is logged). Each step is logged, with what the checks
    saw, so that a failing seed can be run again by its name.
*/
namespace
{
constexpr int runTimeoutMs = 120000;

int envInt (const char* name, int fallback)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    return value.isNotEmpty() ? value.getIntValue() : fallback;
}

/** The seeds named by QOR_RANDOM_WINDOW_SEEDS: numbers, ranges A-B and the named sequences. */
std::vector<std::string> seedsToRun()
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("QOR_RANDOM_WINDOW_SEEDS", "point4 point5 point6 minimised 1 2 3");
    std::vector<std::string> seeds;

    for (const auto& word : juce::StringArray::fromTokens (named, " ,", {}))
    {
        if (word.containsOnly ("0123456789-") && word.contains ("-"))
        {
            for (auto n = word.upToFirstOccurrenceOf ("-", false, false).getIntValue(); n <= word.fromFirstOccurrenceOf ("-", false, false).getIntValue(); ++n)
                seeds.push_back (std::to_string (n));
        }
        else if (word.isNotEmpty())
            seeds.push_back (word.toStdString());
    }

    return seeds;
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

/** The modal components the program says stand, the one in front first. */
struct Modal
{
    unsigned long window = 0;
    bool visible = false, showing = false, onDesktop = false;
    juce::String title, grid;

    struct Button
    {
        juce::String text;
        int x = 0, y = 0, width = 0, height = 0;
    };

    std::vector<Button> buttons;
};

std::vector<Modal> parseModals (const juce::String& answer)
{
    std::vector<Modal> modals;

    for (const auto& line : juce::StringArray::fromLines (answer))
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "\"");

        if (words[0] == "modal")
        {
            Modal m;
            m.window = (unsigned long) words[3].getLargeIntValue();
            m.visible = words[4] == "visible";
            m.showing = words[5] == "showing";
            m.onDesktop = words[6] == "desktop";
            m.title = words[7].unquoted();
            m.grid = line.fromFirstOccurrenceOf (" grid ", false, false);
            modals.push_back (m);
        }
        else if (words[0] == "button" && ! modals.empty())
        {
            modals.back().buttons.push_back ({ words[1].unquoted(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue(), words[5].getIntValue() });
        }
    }

    return modals;
}

//==============================================================================
class RandomWindow : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        const auto why = ProgramRun::whyItCannotRun();
        ASSERT_TRUE (why.isEmpty()) << why;
        ASSERT_TRUE (screen.isOpen()) << "the display cannot be read";
        ASSERT_TRUE (windowManager.isConnected());
        home.createDirectory();
        controlFolder.createDirectory();
    }

    void TearDown() override
    {
        if (HasFailure())
        {
            // Without the display's complaints of a bare server and the sound system's absence.
            juce::StringArray output;

            if (run != nullptr)
                for (const auto& line : run->getLines())
                    if (! line.contains ("BadAtom") && ! line.startsWith ("ALSA lib"))
                        output.add (line);

            std::cout << "random-window: seed " << GetParam() << " FAILED; its steps:\n"
                      << stepLog.joinIntoString ("\n") << "\nthe program's output:\n"
                      << output.joinIntoString ("\n") << std::endl;
        }

        run = nullptr;
        home.deleteRecursively();
    }

    void log (const juce::String& line)
    {
        const auto stamped = juce::String (juce::Time::getMillisecondCounter() - startedAt).paddedLeft (' ', 7) + " ms  " + line;
        stepLog.add (stamped);
        std::cout << "[" << GetParam() << "] " << stamped << std::endl;
    }

    /** The lines of the program's output since the last look that tell what it and the instrument did. */
    void logProgramLines()
    {
        // The last is being written (or empty after the last newline): taken
        // as read now, the rest of it would never be looked at.
        const auto lines = run->getLines();

        for (; linesSeen < lines.size() - 1; ++linesSeen)
        {
            const auto& line = lines[linesSeen];

            for (auto* telling : { "Simulated instrument: panel", "the link is lost", "Quit:", "Kept patches:", "could not be sent", "Problem", "Box" })
                if (line.contains (telling))
                {
                    log ("  program: " + line);
                    break;
                }

            followProblem (line);

            if (line.startsWith ("Simulated instrument: panel "))
                forgetValuesAfterPanel (line.fromFirstOccurrenceOf ("panel ", false, false).upToFirstOccurrenceOf (" at request", false, false));

            // An edit the program says it could not send, or that may be lost, is told: the slot may end without it.
            if (line.startsWith ("editor: ") && (line.contains ("could not be sent") || line.contains ("may be lost") || line.contains ("not sent")))
                for (int slot = 0; slot < 4; ++slot)
                    if (line.contains ("slot " + slotName (slot)))
                        forgetValuesOf (slot, "the program told it could not send an edit");
        }
    }

    //==============================================================================
    /** A problem the program told the musician of, as the test first saw it in the log. */
    struct ToldProblem
    {
        juce::String text;
        int step = 0;
    };

    /** The program logs each problem it tells ("Problem told: TEXT") and what
        became of it: shown in a box ("Problem shown:", or counted in one as
        more of them), or dropped as no longer so ("Problem dropped (WHY):").
    */
    void followProblem (const juce::String& line)
    {
        if (line.startsWith ("Problem told: "))
        {
            problemsUnshown.push_back ({ line.fromFirstOccurrenceOf ("Problem told: ", false, false), stepNow });
            return;
        }

        juce::String text;

        if (line.startsWith ("Problem shown: ") || line.startsWith ("Problem counted: "))
            text = line.fromFirstOccurrenceOf (": ", false, false);
        else if (line.startsWith ("Problem dropped ("))
            text = line.fromFirstOccurrenceOf ("): ", false, false);
        else
            return;

        const auto found = std::find_if (problemsUnshown.begin(), problemsUnshown.end(), [&text] (const ToldProblem& p)
                                         { return p.text == text; });

        if (found != problemsUnshown.end())
            problemsUnshown.erase (found);
        else
            ADD_FAILURE() << "the program says it showed or dropped a problem it never told: " << line;
    }

    /** Every problem the program told before the step `step` has reached a
        box within the bound on telling a loss (or was dropped as no longer
        so), or waits behind a box that stands.
    */
    void expectProblemsShown (int step)
    {
        const auto due = [this, step]
        {
            logProgramLines();
            juce::StringArray texts;

            for (const auto& p : problemsUnshown)
                if (p.step < step)
                    texts.add ("\"" + p.text + "\" (told at step " + juce::String (p.step) + ")");

            return texts;
        };

        if (due().isEmpty())
            return;

        const auto bound = envInt ("QOR_RANDOM_WINDOW_TOLD_MS", 5000);
        juce::String behind;
        const auto settled = waitFor ([this, &due, &behind]
                                      {
                                          if (due().isEmpty())
                                              return true;

                                          const auto standing = modals();
                                          behind = standing.empty() ? juce::String() : standing.front().title;
                                          return behind.isNotEmpty(); },
                                      bound);

        if (! settled)
            ADD_FAILURE() << "the program told problems that no box showed within " << bound << " ms, and no box stands: "
                          << due().joinIntoString ("; ");
        else if (behind.isNotEmpty())
            log ("  told problems wait behind \"" + behind + "\": " + due().joinIntoString ("; "));
    }

    void start()
    {
        // A new program, with an instrument that answers.
        control = nullptr;
        run = nullptr;
        linesSeen = 0;
        responding = true;
        sentIntoSilence = lossUntold = lossTold = false;
        musician = unknownValues();

        ProgramRun::Options options { { "--simulated-instrument" }, home };
        options.environment.set ("LUMIVOR_SIM_CONTROL", controlFolder.getFullPathName());
        run = std::make_unique<ProgramRun> (options);
        control = std::make_unique<Control> (controlFolder, *run);
        ASSERT_TRUE (run->waitForOutput ("Link ready after", runTimeoutMs)) << run->getOutput();
        ASSERT_TRUE (waitFor ([this]
                              { return mainWindow() != 0; },
                              30000));
        log ("started: " + run->lineStartingWith ("Link ready after"));
    }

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

    juce::String ask (const juce::String& line)
    {
        const auto answer = control->ask (line);

        if (answer.isEmpty() && ! run->hasEnded())
            ADD_FAILURE() << "the program did not answer \"" << line << "\" within 20 s: its message thread stands";

        return answer;
    }

    unsigned long mainWindow() const
    {
        return (unsigned long) juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^Lumivor$" }).trim())[0].getLargeIntValue();
    }

    /** What stands; a loss's box seen in front at any look has told the loss. */
    std::vector<Modal> modals()
    {
        auto standing = parseModals (ask ("windows"));

        if (! standing.empty() && standing.front().title == "Communication Lost" && ! lossTold)
        {
            log ("  the loss is told" + (lossUntold ? " " + juce::String (juce::Time::getMillisecondCounter() - lossKnownAt) + " ms after the test saw the link down" : juce::String()));
            lossTold = true;
            lossUntold = false;
        }

        return standing;
    }

    //==============================================================================
    void play (const Step& step)
    {
        // What the window sends into a silence is lost with no word from the
        // instrument; until the link notices the silence nothing could tell
        // the program so (a frame that needs no reply is taken as heard once
        // a later one is answered). Such a silence lasts until it is noticed.
        if (! responding && step.kind != Step::Kind::wait && step.kind != Step::Kind::back && step.kind != Step::Kind::signal)
            sentIntoSilence = true;

        switch (step.kind)
        {
            case Step::Kind::loss:
                ask ("respond off");
                responding = false;
                sentIntoSilence = false;
                break;
            case Step::Kind::back:
                if (sentIntoSilence && ask ("link") != "link down")
                {
                    log ("  the silence lasts until the program notices it: the window may have sent into it");
                    waitFor ([this]
                             { return ask ("link") == "link down"; },
                             20000);
                }

                ask ("respond on");
                responding = true;
                break;
            case Step::Kind::wait:
                juce::Thread::sleep (step.value);
                break;
            case Step::Kind::panel:
                log ("  " + ask ("panel " + step.text));
                forgetValuesAfterPanel (step.text);
                break;
            case Step::Kind::panelAt:
                log ("  " + ask ("panel-at " + step.text));
                break;
            case Step::Kind::turnKnob:
                noteTheMusiciansValues ([this, &step]
                                        { turnKnob (step.value); },
                                        [up = step.value > 0] (size_t field, int before, int after)
                                        { return field == 0 && (up ? after > before : after < before); });
                break;
            case Step::Kind::portamento:
                noteTheMusiciansValues ([this]
                                        { clickInEditor (811, 73); },
                                        [] (size_t field, int before, int after)
                                        { return field == 4 && after > before; });
                break;
            case Step::Kind::selectSlotA:
                clickInEditor (945, 53);
                break;
            case Step::Kind::addModule:
                log ("  " + ask ("add-module " + slotName (step.slot)));
                break;
            case Step::Kind::clickBox:
                clickBox (step);
                break;
            case Step::Kind::answerBoxes:
                for (int box = 0; box < 6 && clickBox (step); ++box)
                    juce::Thread::sleep (500);

                break;
            // A key may change the control that has the focus, either way:
            // what it changes while the link is ready (and the program
            // changes nothing of its own) is the musician's.
            case Step::Kind::keyAtBox:
                noteTheMusiciansValues ([this, &step]
                                        { keyAtBox (step); },
                                        anyChangeWhileReady());
                break;
            case Step::Kind::key:
                if (const auto standing = modals(); ! standing.empty())
                    forgetValuesAnsweredIn (standing.front().title);

                noteTheMusiciansValues ([&step]
                                        { xdotool ({ "key", step.text }); },
                                        anyChangeWhileReady());
                break;
            case Step::Kind::closeButton:
                closeButton (step.value != 0);
                break;
            case Step::Kind::hideWindow:
                // Shown again where it stood among the windows: the boxes it
                // opened stay in front of it, as a window manager keeps them.
                if (const auto window = mainWindow(); window != 0)
                {
                    iconic.iconify (window);
                    juce::Thread::sleep (step.value);
                    iconic.restore (window);
                }

                break;
            case Step::Kind::expectAnswered:
                expectAnswered (step.slot);
                break;
            case Step::Kind::signal:
                break;
        }

        // The events reach the program before the checks look.
        juce::Thread::sleep (300);
    }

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

    /** The first morph knob of the selected slot, dragged up or down. */
    void turnKnob (int steps)
    {
        const auto origin = editorOrigin();
        const auto x = juce::String (origin.first + 554);
        const auto y = origin.second + 89;
        xdotool ({ "mousemove", x, juce::String (y), "mousedown", "1" });

        for (int i = 1; i <= 8; ++i)
        {
            xdotool ({ "mousemove", x, juce::String (y - steps * i) });
            juce::Thread::sleep (30);
        }

        xdotool ({ "mouseup", "1" });
    }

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
    bool clickBox (const Step& step)
    {
        const auto standing = modals();

        if (standing.empty())
        {
            log ("  no box stands");
            return false;
        }

        const auto& box = standing.front();
        const auto* button = chooseButton (box, step);

        if (button == nullptr)
        {
            log ("  \"" + box.title + "\" stands without a button");
            return false;
        }

        log ("  \"" + box.title + "\": clicked \"" + button->text + "\"");
        forgetValuesAnsweredIn (box.title);
        const auto area = screen.areaOf (box.window);
        xdotool ({ "mousemove", juce::String (button->x + button->width / 2), juce::String (button->y + button->height / 2), "click", "1" });
        expectTheDrawnCheckTellsTheBoxFromWhatLiesBeneath (box, area);
        return true;
    }

    /** Once a box has gone, the screen where it stood shows what a window
        mapped there but never drawn would show: the check of drawn boxes
        must tell the two apart, or it proves nothing for that box.
    */
    void expectTheDrawnCheckTellsTheBoxFromWhatLiesBeneath (const Modal& box, const ScreenCheck::Area& area)
    {
        if (! box.onDesktop || area.width <= 0 || box.grid.isEmpty())
            return;

        if (! waitFor ([this, &box]
                       { return ! screen.isViewable (box.window); },
                       3000))
            return;

        // The next box, centred as this one was, may stand there already.
        const auto next = modals();

        if (! next.empty())
            if (const auto other = screen.areaOf (next.front().window);
                other.x < area.x + area.width && area.x < other.x + other.width && other.y < area.y + area.height && area.y < other.y + other.height)
                return;

        juce::Thread::sleep (200);
        const auto beneath = screen.colourGrid (area);
        log ("  where \"" + box.title + "\" stood, " + juce::String (ScreenCheck::cellsAlike (beneath, box.grid)) + " of 64 cells are as it drew them");
        EXPECT_FALSE (ScreenCheck::gridsMatch (beneath, box.grid))
            << "the check of drawn boxes cannot tell \"" << box.title << "\" (" << box.grid << ") from what lies beneath it (" << beneath << ")";
    }

    /** The key at the box's own window, as a window manager that gives it the focus delivers keys. */
    void keyAtBox (const Step& step)
    {
        const auto standing = modals();

        if (standing.empty())
        {
            log ("  no box stands");
            return;
        }

        const auto id = juce::String ((juce::int64) standing.front().window);
        forgetValuesAnsweredIn (standing.front().title);
        log ("  \"" + standing.front().title + "\" (window " + id + ") given " + step.text);
        xdotool ({ "windowfocus", id });
        juce::Thread::sleep (100);
        xdotool ({ "key", step.text });
    }

    /** The window's close button, or a window manager's close (Alt+F4). */
    void closeButton (bool byWindowManager)
    {
        const auto window = mainWindow();

        if (byWindowManager)
        {
            windowManager.askToClose (window);
            return;
        }

        const auto values = geometryOf (window);
        xdotool ({ "mousemove", juce::String (values["X"].getIntValue() + values["WIDTH"].getIntValue() - 21),
                   juce::String (values["Y"].getIntValue() + 15), "click", "1" });
    }

    void expectAnswered (int slot)
    {
        const auto line = "held " + slotName (slot);
        const auto answered = waitFor ([this, &line]
                                       { return ! ask (line).contains ("awaits the musician's choice"); },
                                       5000);
        log ("  " + ask (line));
        EXPECT_TRUE (answered) << "the keys did not answer the question of slot " << slotName (slot);
    }

    //==============================================================================
    /** The modal in front is on the display, drawn (what the display shows
        there is what the component draws), a while after each step.
    */
    void expectNoModalUnseen()
    {
        juce::String why, title;
        int alike = -1;
        const auto began = juce::Time::getMillisecondCounter();

        const auto seen = waitFor ([this, &why, &title, &alike]
                                   {
                                       const auto standing = modals();

                                       if (standing.empty())
                                           return true;

                                       const auto& front = standing.front();
                                       title = front.title;
                                       why = "\"" + front.title + "\" (window " + juce::String ((juce::int64) front.window) + ")";

                                       if (! front.visible || ! front.showing)
                                       {
                                           why << " is not visible";
                                           return false;
                                       }

                                       if (! screen.isViewable (front.window))
                                       {
                                           why << " is not mapped on the display";
                                           return false;
                                       }

                                       if (! front.onDesktop)
                                           return true;

                                       const auto shown = screen.colourGrid (front.window);

                                       if (! ScreenCheck::gridsMatch (shown, front.grid))
                                       {
                                           why << " is mapped but not drawn: the display shows " << shown << " where it draws " << front.grid;
                                           return false;
                                       }

                                       alike = ScreenCheck::cellsAlike (shown, front.grid);
                                       return true; },
                                   8000);

        if (! seen)
            ADD_FAILURE() << "a modal stands unseen: " << why;
        else if (title.isNotEmpty())
            log ("  in front: \"" + title + "\", drawn after " + juce::String (juce::Time::getMillisecondCounter() - began) + " ms ("
                 + juce::String (alike) + " of 64 cells as it draws them)");
    }

    /** A loss the program knows of is told at once, or waits behind a box that stands. */
    void expectLossTold()
    {
        const auto state = ask ("link");

        if (state != "link down")
        {
            lossUntold = lossTold = false;
            return;
        }

        if (! lossUntold && ! lossTold)
        {
            lossUntold = true;
            lossKnownAt = juce::Time::getMillisecondCounter();
            log ("  the program knows the link is lost");
        }

        if (! lossUntold)
            return;

        const auto bound = envInt ("QOR_RANDOM_WINDOW_TOLD_MS", 5000);
        const auto began = juce::Time::getMillisecondCounter();
        juce::String behind;

        const auto settled = waitFor ([this, &behind]
                                      {
                                          const auto standing = modals();

                                          if (! standing.empty())
                                          {
                                              behind = standing.front().title;
                                              return true;
                                          }

                                          return ask ("link") != "link down"; },
                                      bound);

        const auto took = juce::Time::getMillisecondCounter() - began;

        if (! settled)
        {
            ADD_FAILURE() << "the link is lost and nothing tells it: no box stood within " << bound << " ms";
            return;
        }

        if (took > 1000)
            log ("  a box came " + juce::String (took) + " ms after nothing stood (slow)");

        if (behind.isNotEmpty() && behind != "Communication Lost")
            log ("  the loss waits behind \"" + behind + "\"");
    }

    /** With the link ready and the instrument answering, the instrument holds the model's patches, once the edits have gone out. */
    void expectInstrumentEqualsModel()
    {
        if (! responding)
            return;

        juce::String last;
        const auto equal = waitFor ([this, &last]
                                    {
                                        if (ask ("link") != "link up, ready")
                                            return true;

                                        last = ask ("check");
                                        return ! last.contains ("differs") && ! last.contains ("no patch"); },
                                    30000);

        if (! equal)
            ADD_FAILURE() << "with the link ready the instrument differs from the model:\n"
                          << last;
    }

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

    Values values()
    {
        auto v = unknownValues();

        for (const auto& line : juce::StringArray::fromLines (ask ("values")))
        {
            const auto words = juce::StringArray::fromTokens (line, " ", {});
            const auto slot = (int) words[1][0] - 'A';

            if (words[0] != "slot" || words[2] != "morph" || ! juce::isPositiveAndBelow (slot, 4))
                continue;

            for (int i = 0; i < 4; ++i)
                v[(size_t) slot][(size_t) i] = words[3 + i].getIntValue();

            v[(size_t) slot][4] = words[8].getIntValue();
        }

        return v;
    }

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
    void noteTheMusiciansValues (const std::function<void()>& edit, const ByTheMusician& byTheMusician)
    {
        const auto before = values();
        edit();
        juce::Thread::sleep (300);
        const auto after = values();

        for (size_t slot = 0; slot < 4; ++slot)
            for (size_t field = 0; field < 5; ++field)
            {
                const auto from = before[slot][field], to = after[slot][field];

                if (from == to || from < 0 || to < 0)
                    continue;

                if (! byTheMusician (field, from, to))
                {
                    forgetValuesOf ((int) slot, "changed by the program during the step");
                    continue;
                }

                musician[slot][field] = to;
                log ("  slot " + slotName ((int) slot) + "'s " + valueName (field) + ": " + juce::String (from) + " -> " + juce::String (to));
            }
    }

    void forgetValuesOf (int slot, const juce::String& why)
    {
        auto& set = musician[(size_t) slot];

        if (std::any_of (set.begin(), set.end(), [] (int v)
                         { return v >= 0; }))
            log ("  slot " + slotName (slot) + "'s values are no longer the musician's alone: " + why);

        set.fill (-1);
    }

    /** A patch loaded on the panel replaces what the musician set (a knob or a name of the panel does not touch these values). */
    void forgetValuesAfterPanel (const juce::String& action)
    {
        const auto words = juce::StringArray::fromTokens (action, " ", "\"");

        for (int i = 0; i + 1 < words.size(); ++i)
            if (words[i] == "load" && words[i + 1].length() == 1 && juce::isPositiveAndBelow ((int) words[i + 1][0] - 'A', 4))
                forgetValuesOf ((int) words[i + 1][0] - 'A', "a patch loaded on the panel");
    }

    /** A question about a slot's patch, answered: taking the instrument's patch replaces the musician's. */
    void forgetValuesAnsweredIn (const juce::String& title)
    {
        for (int slot = 0; slot < 4; ++slot)
            if (title.contains ("Slot " + slotName (slot)) || title == "Patch Set Aside")
                forgetValuesOf (slot, "\"" + title + "\" answered");
    }

    /** With the link ready and a slot read whole, the model holds every value the musician set last, never an older one. */
    void expectTheMusiciansValues()
    {
        const auto differences = [this]
        {
            juce::StringArray found;

            if (ask ("link") != "link up, ready")
                return found;

            const auto now = values();
            const auto slots = juce::StringArray::fromLines (ask ("check"));
            logProgramLines();

            for (size_t slot = 0; slot < 4; ++slot)
                for (size_t field = 0; field < 5; ++field)
                    if (musician[slot][field] >= 0 && now[slot][field] != musician[slot][field] && ! slots[(int) slot].contains ("being read"))
                        found.add ("slot " + slotName ((int) slot) + "'s " + valueName (field) + " holds " + juce::String (now[slot][field])
                                   + " where the musician left " + juce::String (musician[slot][field]));

            return found;
        };

        // A value that differs only while the window catches up is no fault: it must differ a while.
        if (differences().isEmpty())
            return;

        juce::Thread::sleep (2000);

        if (const auto found = differences(); ! found.isEmpty())
            ADD_FAILURE() << "a value went back behind the musician's back: " << found.joinIntoString ("; ");
    }

    void checkAfter (const Step& step)
    {
        if (step.kind == Step::Kind::signal)
            return;

        expectNoModalUnseen();
        expectLossTold();
        expectInstrumentEqualsModel();
        expectTheMusiciansValues();
        expectProblemsShown (stepNow);
    }

    //==============================================================================
    /** The program ended by the signal: every slot that held unconfirmed work is kept, and the next start tells the files. */
    void endBySignal (int signalNumber)
    {
        // Nothing the program told before the end goes untold.
        expectProblemsShown (stepNow + 1);
        juce::StringArray mustKeep;

        for (int slot = 0; slot < 4; ++slot)
            if (const auto held = ask ("held " + slotName (slot)); held.contains ("awaits") || held.contains ("never confirmed"))
                mustKeep.add (slotName (slot));

        log ("signal " + juce::String (signalNumber) + "; slots with unconfirmed work: " + (mustKeep.isEmpty() ? juce::String ("none") : mustKeep.joinIntoString (" ")));
        run->signal (signalNumber);
        const auto began = juce::Time::getMillisecondCounter();
        const auto status = run->waitForExit (60000);
        log ("  ended with status " + juce::String (status) + " after " + juce::String (juce::Time::getMillisecondCounter() - began) + " ms");
        ASSERT_EQ (status, 0) << "the signal did not end the program (killed after 60 s)";
        expectNoFaultReported();

        juce::StringArray kept;

        for (const auto& line : run->getLines())
            if (line.startsWith ("Kept patches: /"))
                kept.add (line.fromFirstOccurrenceOf ("Kept patches: ", false, false));

        EXPECT_GE (kept.size(), mustKeep.size()) << "slots with unconfirmed work: " << mustKeep.joinIntoString (" ");

        for (const auto& file : kept)
            EXPECT_TRUE (juce::File (file).existsAsFile()) << file;

        if (kept.isEmpty())
            return;

        ProgramRun next ({ { "--simulated-instrument", "--quit-when-ready" }, home });
        EXPECT_EQ (next.waitForExit (runTimeoutMs), 0) << next.getOutput();

        for (const auto& file : kept)
            EXPECT_TRUE (next.getOutput().contains ("Kept patches: told of " + file)) << file << "\n"
                                                                                      << next.getOutput();

        log ("  the next start told " + juce::String (kept.size()) + " kept file(s)");
    }

    void expectNoFaultReported()
    {
        const auto output = run->getOutput();

        for (auto* fault : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "JUCE Assertion failure", "Leaked objects detected" })
            EXPECT_FALSE (output.contains (fault)) << fault;
    }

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
    juce::uint32 startedAt = juce::Time::getMillisecondCounter();
    bool responding = true, lossUntold = false, lossTold = false, sentIntoSilence = false;
    juce::uint32 lossKnownAt = 0;

    // The values the musician set in the window, per slot (-1: none, or no longer the musician's alone).
    Values musician = unknownValues();
};

TEST_P (RandomWindow, EveryBoxIsSeenEveryLossToldAndTheWorkKept)
{
    const auto steps = stepsForSeed (GetParam(), envInt ("QOR_RANDOM_WINDOW_STEPS", 20));
    ASSERT_FALSE (steps.empty()) << "no such seed: " << GetParam();

    log ("seed " + juce::String (GetParam()) + ": " + juce::String ((int) steps.size()) + " steps");
    start();

    for (size_t i = 0; i < steps.size() && ! HasFailure(); ++i)
    {
        const auto& step = steps[i];
        stepNow = (int) i + 1;
        log ("step " + juce::String ((int) i + 1) + ": " + step.describe());

        if (step.kind == Step::Kind::signal)
        {
            endBySignal (step.value);
            break;
        }

        play (step);

        // The close button or a box's answer may have ended the program: it
        // is started again on the same home, and the steps go on.
        if (run->hasEnded())
        {
            const auto status = run->waitForExit (1000);
            logProgramLines();

            // What it told last may have gone with it, before its turn came.
            for (const auto& p : std::exchange (problemsUnshown, {}))
                log ("  the program ended before it showed \"" + p.text + "\" (told at step " + juce::String (p.step) + ")");

            log ("  the program ended with status " + juce::String (status) + "; started again");
            EXPECT_EQ (status, 0);
            expectNoFaultReported();

            if (HasFailure())
                break;

            start();
            continue;
        }

        logProgramLines();
        checkAfter (step);
        logProgramLines();
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, RandomWindow, ::testing::ValuesIn (seedsToRun()),
                          [] (const auto& p)
                          { return "seed_" + p.param; });
} // namespace
