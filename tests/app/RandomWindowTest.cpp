#include "KeptPatchesSeen.h"
#include "RandomWindowFixture.h"

#include <optional>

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
        ToldProblem told { line.fromFirstOccurrenceOf ("Problem told: ", false, false), stepNow };

        // A slot's read that could not be completed is followed by the slot's own count of such reads.
        if (const auto slot = told.text.fromFirstOccurrenceOf ("The patch in slot ", false, false).upToFirstOccurrenceOf (" ", false, false);
            told.text.contains (" could not be read completely") && slot.length() == 1 && juce::isPositiveAndBelow ((int) slot[0] - 'A', 4))
        {
            told.slot = (int) slot[0] - 'A';
            told.read = ++slotReadsTold[(size_t) told.slot];
        }

        problemsUnshown.push_back (told);
        return;
    }

    if (! line.startsWith ("Problem dropped ("))
        return;

    // The program's word that a problem is no longer so is held against what
    // the editor core holds: only one no longer so may go unshown.
    const auto text = line.fromFirstOccurrenceOf ("): ", false, false);
    const auto found = std::find_if (problemsUnshown.begin(), problemsUnshown.end(), [&text] (const ToldProblem& p)
                                     { return p.text == text; });

    if (found == problemsUnshown.end())
    {
        if (std::find (problemsOnScreen.begin(), problemsOnScreen.end(), text) == problemsOnScreen.end())
            ADD_FAILURE() << "the program says it dropped a problem it never told: " << line;

        return;
    }

    // An ended program answers nothing: what it told last is left to its end.
    const auto why = whyNoLongerSo (*found);

    if (run->hasEnded())
        return;

    if (why.isEmpty())
    {
        ADD_FAILURE() << "the program dropped a problem unshown that is still so (told at step " << found->step << "): " << line << "\n"
                      << (found->slot >= 0 ? ask ("slot-reads " + slotName (found->slot)) : juce::String ("it names no slot's read"));
        return;
    }

    log ("  dropped unshown, and no longer so (" + why + "): \"" + text + "\"");
    problemsUnshown.erase (found);
}

juce::String RandomWindow::whyNoLongerSo (const ToldProblem& problem)
{
    if (problem.slot < 0 || run->hasEnded())
        return {};

    const auto slot = slotName (problem.slot);
    const auto reads = juce::StringArray::fromLines (ask ("slot-reads " + slot));
    const auto at = "slot " + slot + " read " + juce::String (problem.read) + ": ";
    int told = 0;

    while (told < reads.size() && ! reads[told].startsWith (at))
        ++told;

    // Not yet recorded as told (the control hears of it as the window does): still so.
    if (told == reads.size())
        return {};

    if (reads[told].startsWith (at + "read whole since: "))
        return "slot " + slot + " was read whole since";

    if (reads.size() > told + 1 && reads[told + 1].startsWith ("slot " + slot + " read "))
        return "a later read of slot " + slot + " told a problem of its own";

    return {};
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
    slotReadsTold = {};
    musician = unknownValues();

    // What the start must tell, by the files on disk before it reads them.
    const auto toTell = KeptFilesCheck::toTellUnder (home);

    for (const auto& fault : toTell.faults)
        ADD_FAILURE() << "kept: " << fault;

    ProgramRun::Options options { { "--simulated-instrument" }, home };
    options.environment.set ("LUMIVOR_SIM_CONTROL", controlFolder.getFullPathName());
    run = std::make_unique<ProgramRun> (options);
    control = std::make_unique<Control> (controlFolder, *run);
    expectKeptPatchesTold (toTell);
    ASSERT_TRUE (run->waitForOutput ("Link ready after", runTimeoutMs)) << run->getOutput();
    ASSERT_TRUE (waitFor ([this]
                          { return mainWindow() != 0; },
                          30000));
    log ("started: " + run->lineStartingWith ("Link ready after"));
}

void RandomWindow::expectKeptPatchesTold (const KeptFilesCheck::ToTell& toTell)
{
    // The box is made before the program takes its first command, and
    // stands until the musician closes it: its window mapped and drawn soon
    // (13 s after the launch on two busy cores with the sanitizers).
    std::optional<Modal> box;
    juce::String why = "it never stood";
    const auto began = juce::Time::getMillisecondCounter();
    auto answered = false;

    waitFor ([&]
             {
                 const auto answer = control->ask ("windows", 5000);
                 answered = answered || answer.isNotEmpty();
                 box = KeptPatchesSeen::findBox (answer, screen, why);
                 return run->hasEnded() || (answered && toTell.records == 0) || (box.has_value() && why.isEmpty()); },
             toTell.records > 0 ? 60000 : runTimeoutMs);

    if (toTell.records == 0 && ! box.has_value())
        return;

    if (toTell.records > 0 && why.isNotEmpty())
    {
        ADD_FAILURE() << "the start does not show on the screen which patches the endings before it kept (" << toTell.records
                      << " record(s) not yet told): the \"Kept Patches\" box: " << why;
        return;
    }

    // Files of other homes may be told from the temporary folder every run shares.
    const auto told = KeptPatchesSeen::pathsNamedIn (*box);
    const auto homePath = home.getFullPathName() + "/";

    for (const auto& file : toTell.files)
        if (! told.contains (file.replace ("\"", "'")))
            ADD_FAILURE() << "the \"Kept Patches\" box does not name " << file << ", which a record not yet told holds; it names:\n"
                          << told.joinIntoString ("\n");

    for (const auto& path : told)
        if (path.startsWith (homePath) && ! toTell.files.contains (path) && ! toTell.files.contains (path.replace ("'", "\"")))
            ADD_FAILURE() << "the \"Kept Patches\" box names " << path << ", which no record not yet told holds";

    log ("  the start's \"Kept Patches\" box stands on the screen after " + juce::String (juce::Time::getMillisecondCounter() - began) + " ms, naming "
         + juce::String (told.size()) + " file(s); the records not yet told hold " + juce::String (toTell.files.size()));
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

            if (HasFailure())
                break;

            // The next start tells what the signal kept, also after the last step.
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
