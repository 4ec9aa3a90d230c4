#include "RandomWindowFixture.h"

namespace
{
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
} // namespace

void RandomWindow::SetUp()
{
    const auto why = ProgramRun::whyItCannotRun();
    ASSERT_TRUE (why.isEmpty()) << why;
    ASSERT_TRUE (screen.isOpen()) << "the display cannot be read";
    ASSERT_TRUE (windowManager.isConnected());
    home.createDirectory();
    controlFolder.createDirectory();
}

void RandomWindow::TearDown()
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

void RandomWindow::logProgramLines()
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

        if (line.contains ("the link is lost"))
            noteOutage ("the program lost the link");

        if (line.startsWith ("Simulated instrument: panel "))
            forgetValuesAfterPanel (line.fromFirstOccurrenceOf ("panel ", false, false).upToFirstOccurrenceOf (" at request", false, false));

        // An edit the program says it could not send, or that may be lost, is told: the slot may end without it.
        if (line.startsWith ("editor: ") && (line.contains ("could not be sent") || line.contains ("may be lost") || line.contains ("not sent")))
            for (int slot = 0; slot < 4; ++slot)
                if (line.contains ("slot " + slotName (slot)))
                    forgetValuesOf (slot, "the program told it could not send an edit");
    }
}

void RandomWindow::followProblem (const juce::String& line)
{
    if (line.startsWith ("Problem told: "))
    {
        problemsUnshown.push_back ({ line.fromFirstOccurrenceOf ("Problem told: ", false, false), stepNow });
        return;
    }

    if (! line.startsWith ("Problem dropped ("))
        return;

    const auto text = line.fromFirstOccurrenceOf ("): ", false, false);
    const auto found = std::find_if (problemsUnshown.begin(), problemsUnshown.end(), [&text] (const ToldProblem& p)
                                     { return p.text == text; });

    if (found != problemsUnshown.end())
        problemsUnshown.erase (found);
    else if (std::find (problemsOnScreen.begin(), problemsOnScreen.end(), text) == problemsOnScreen.end())
        ADD_FAILURE() << "the program says it dropped a problem it never told: " << line;
}

void RandomWindow::see (const std::vector<Modal>& standing)
{
    for (const auto& box : standing)
    {
        if (whyNotOnScreen (box, screen).isNotEmpty())
            continue;

        const auto says = box.says();

        for (auto p = problemsUnshown.begin(); p != problemsUnshown.end();)
        {
            if (! says.contains (wordsOf (p->text)))
            {
                ++p;
                continue;
            }

            log ("  on the screen in \"" + box.title + "\": \"" + p->text + "\"");
            problemsOnScreen.push_back (p->text);
            p = problemsUnshown.erase (p);
        }

        // Those past the lines a box shows are counted in it, the oldest first.
        if (const auto more = says.fromLastOccurrenceOf ("(and ", false, false); more.containsOnly ("0123456789 more)") && more.getIntValue() > 0
                                                                                 && boxesCounted.insert (box.window).second)
            for (int n = more.getIntValue(); n > 0 && ! problemsUnshown.empty(); --n)
            {
                log ("  counted on the screen in \"" + box.title + "\": \"" + problemsUnshown.front().text + "\"");
                problemsOnScreen.push_back (problemsUnshown.front().text);
                problemsUnshown.erase (problemsUnshown.begin());
            }

        for (auto w = writesUntold.begin(); w != writesUntold.end();)
        {
            if (! mentionsLocation (says, w->row))
            {
                ++w;
                continue;
            }

            log ("  the " + juce::String (w->store ? "store" : "delete") + " at row " + juce::String (w->row) + " is told on the screen by \""
                 + box.title + "\"");
            w = writesUntold.erase (w);
        }

        if (outageAt != 0 && tellsALoss (box))
        {
            log ("  the loss is told on the screen by \"" + box.title + "\", " + juce::String (juce::Time::getMillisecondCounter() - outageAt)
                 + " ms after the test knew of it");
            outageAt = 0;
        }
    }
}

void RandomWindow::start()
{
    // A new program, with an instrument that answers.
    control = nullptr;
    run = nullptr;
    linesSeen = 0;
    responding = true;
    sentIntoSilence = inOutage = sidePanelOpened = false;
    outageAt = 0;
    boxesCounted.clear();
    writesUntold.clear();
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

juce::String RandomWindow::ask (const juce::String& line)
{
    const auto answer = control->ask (line);

    if (answer.isEmpty() && ! run->hasEnded())
        ADD_FAILURE() << "the program did not answer \"" << line << "\" within 20 s: its message thread stands";

    return answer;
}

std::vector<Modal> RandomWindow::modals()
{
    auto standing = parseModals (ask ("windows"));

    // A problem is told in the log before its box shows: every problem a
    // box standing now may say has been read by then.
    logProgramLines();
    see (standing);
    return standing;
}

void RandomWindow::watch (int ms)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end && ! run->hasEnded();)
    {
        modals();
        juce::Thread::sleep ((int) juce::jlimit<juce::int64> (0, 250, (juce::int64) end - (juce::int64) juce::Time::getMillisecondCounter()));
    }
}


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

            if (HasFailure() || i + 1 == steps.size())
                break;

            problemsUnshown.clear();
            start();
            continue;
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
