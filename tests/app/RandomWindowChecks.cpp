/*
 * Holds the program to its word after a step. checkAfter runs the checks in order; they ask the
 * program for its link, boxes, memory and values and compare the answers with what the test
 * remembers in problemsUnshown, writesUntold, outageAt and musician. Where the program may still
 * be catching up it gets a bounded time, and several checks accept a visible box in front as a
 * reason for something not being said yet. The value functions keep the musician's own settings,
 * where a negative number means not known. endBySignal ends the program and has the files it kept
 * checked.
 */
#include "RandomWindowFixture.h"

#include <csignal>

// What is checked after each step, and at the end a signal brings.

void RandomWindow::forgetProblemsNoLongerSo()
{
    // A slot's read that ended early is no longer so once the slot is read
    // whole since (or a later read of it told its own): its box may go unseen.
    for (auto p = problemsUnshown.begin(); p != problemsUnshown.end();)
    {
        // A problem tied to no slot has a negative slot number and gets an empty reason, so it is
        // never dropped here.
        const auto why = p->slot >= 0 ? whyNoLongerSo (*p) : juce::String();

        if (why.isEmpty())
        {
            ++p;
            continue;
        }

        log ("  no longer so (" + why + "): \"" + p->text + "\"");
        p = problemsUnshown.erase (p);
    }
}

// A problem is due only once its step lies before the given one: told at step 7, it may still wait
// for its box at step 7 and is asked for at step 8. endBySignal passes stepNow + 1 to make those
// of the last step due as well.
void RandomWindow::expectProblemsShown (int step)
{
    const auto due = [this, step]
    {
        logProgramLines();
        forgetProblemsNoLongerSo();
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

                                      // A box the musician cannot see holds nothing back.
                                      const auto standing = modals();
                                      behind = standing.empty() || whyNotOnScreen (standing.front(), screen).isNotEmpty()
                                                   ? juce::String()
                                                   : standing.front().title;
                                      return due().isEmpty() || behind.isNotEmpty(); },
                                  bound);

    // Three ends: the problems stay unsaid with no visible box in front, which fails; they were
    // shown after all; or they wait behind a visible box, which is only logged and leaves them
    // due.
    if (! settled)
        ADD_FAILURE() << "the program told problems that no box on the screen said within " << bound << " ms, and no box stands on the screen: "
                      << due().joinIntoString ("; ");
    else if (due().isEmpty())
        return;
    else if (behind.isNotEmpty())
        log ("  told problems wait behind \"" + behind + "\": " + due().joinIntoString ("; "));
}

// Waits up to 8 seconds for the box in front to be really seen on the screen, as whyNotOnScreen
// judges it. No box at all passes at once.
void RandomWindow::expectNoModalUnseen()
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

                                   if (const auto whyNot = whyNotOnScreen (front, screen); whyNot.isNotEmpty())
                                   {
                                       why << ": " << whyNot;
                                       return false;
                                   }

                                   if (! front.onDesktop)
                                       return true;

                                   alike = ScreenCheck::cellsAlike (screen.colourGrid (front.window), front.grid);
                                   return true; },
                               8000);

    if (! seen)
        ADD_FAILURE() << "a modal stands unseen: " << why;
    else if (title.isNotEmpty())
        log ("  in front: \"" + title + "\", drawn after " + juce::String (juce::Time::getMillisecondCounter() - began) + " ms ("
             + juce::String (alike) + " of 64 cells as it draws them)");
}

// Strikes off the writes the instrument shows as done: after a store the row holds the name the
// slot had when the item was chosen, after a delete it is "empty". What is left may stay untold
// for 25 seconds from the choice; a visible box in front excuses it for longer.
void RandomWindow::expectWritesTold()
{
    for (auto w = writesUntold.begin(); w != writesUntold.end();)
    {
        if (responding && ask ("link") == "link up, ready")
            if (const auto there = ask ("memory 1 " + juce::String (w->row)); w->store ? there == w->name : there == "empty")
            {
                log ("  the instrument holds what the " + juce::String (w->store ? "store" : "delete") + " at row " + juce::String (w->row) + " asked");
                w = writesUntold.erase (w);
                continue;
            }

        ++w;
    }

    constexpr juce::uint32 bound = 25000;

    for (const auto& w : writesUntold)
    {
        if (juce::Time::getMillisecondCounter() - w.at < bound)
            continue;

        const auto standing = modals();

        if (! standing.empty() && whyNotOnScreen (standing.front(), screen).isEmpty())
            continue;

        ADD_FAILURE() << "the side panel's " << (w.store ? "store" : "delete") << " at row " << w.row << " went untold for "
                      << (juce::Time::getMillisecondCounter() - w.at) << " ms: the instrument does not hold what it asked, and no box said what came of it";
        // The list is emptied so that one fault is not reported at step after step. The loop must
        // be left here, because clearing ends the life of w.
        writesUntold.clear();
        return;
    }
}

void RandomWindow::expectSidePanelOpen()
{
    if (! sidePanelOpened || windowMinimised)
        return;

    if (! waitFor ([this]
                   { return ! findOnScreen ("Synth").empty() || run->hasEnded() || mainWindow() == 0; },
                   2000))
    {
        ADD_FAILURE() << "the side panel the musician opened has closed by itself";
        sidePanelOpened = false;
    }
}

void RandomWindow::noteOutage (const juce::String& how)
{
    inOutage = true;

    // An outage still waiting to be told keeps its first time, so a second one does not shorten
    // the span that the failure message gives.
    if (outageAt != 0)
        return;

    outageAt = juce::Time::getMillisecondCounter();
    log ("  an outage: " + how);
}

void RandomWindow::expectLossTold()
{
    // inOutage makes one outage of a link that stays down over many steps; it is cleared when the
    // link is no longer down, and the next loss counts as a new one.
    if (const auto down = ask ("link") == "link down"; down && ! inOutage)
        noteOutage ("the program says the link is down");
    else if (! down)
        inOutage = false;

    if (outageAt == 0)
        return;

    const auto bound = envInt ("QOR_RANDOM_WINDOW_TOLD_MS", 5000);
    // Off unless set in the environment. When on, a visible box in front is enough to let the
    // outage wait; when off, the outage must be told within the bound whatever stands in front.
    const auto mayWait = envInt ("QOR_RANDOM_WINDOW_LOSS_MAY_WAIT", 0) != 0;
    juce::String behind;
    const auto settled = waitFor ([this, mayWait, &behind]
                                  {
                                      const auto standing = modals();

                                      if (mayWait && ! standing.empty() && whyNotOnScreen (standing.front(), screen).isEmpty())
                                          behind = standing.front().title;

                                      return outageAt == 0 || behind.isNotEmpty(); },
                                  bound);

    if (settled)
    {
        if (outageAt != 0)
            log ("  the outage waits behind \"" + behind + "\"");

        return;
    }

    juce::StringArray standing;

    for (const auto& box : modals())
        if (const auto why = whyNotOnScreen (box, screen); why.isEmpty())
            standing.add ("\"" + box.says() + "\"");
        else
            standing.add ("\"" + box.says() + "\" (not on the screen: " + why + ")");

    ADD_FAILURE() << "an outage went untold: no box on the screen said the link was lost in the " << (juce::Time::getMillisecondCounter() - outageAt)
                  << " ms since the test knew of it; standing: "
                  << (standing.isEmpty() ? juce::String ("nothing") : standing.joinIntoString ("; "));
}

void RandomWindow::expectInstrumentEqualsModel()
{
    if (! responding)
        return;

    juce::String last;
    const auto equal = waitFor ([this, &last]
                                {
                                    // A link that is not ready passes with nothing compared, since
                                    // the two need to agree only while it is ready. A difference
                                    // may last up to 30 seconds before it counts.
                                    if (ask ("link") != "link up, ready")
                                        return true;

                                    last = ask ("check");
                                    return ! last.contains ("differs") && ! last.contains ("no patch"); },
                                30000);

    if (! equal)
        ADD_FAILURE() << "with the link ready the instrument differs from the model:\n"
                      << last;
}

// Reads lines such as "slot C morph 10 20 30 40 x 5": C gives index 2, words 3 to 6 fill fields 0
// to 3, word 7 is skipped and word 8 is field 4. A slot with no such line keeps what unknownValues
// gave it.
RandomWindow::Values RandomWindow::values()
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

// Measures what an edit did by reading the values before and after it. A change the predicate
// accepts becomes the musician's value: 40 to 48 in field 0 after turning up is kept as 48. One it
// refuses is put down to the program, and the whole slot is forgotten.
void RandomWindow::noteTheMusiciansValues (const std::function<void()>& edit, const ByTheMusician& byTheMusician)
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

void RandomWindow::forgetValuesOf (int slot, const juce::String& why)
{
    auto& set = musician[(size_t) slot];

    if (std::any_of (set.begin(), set.end(), [] (int v)
                     { return v >= 0; }))
        log ("  slot " + slotName (slot) + "'s values are no longer the musician's alone: " + why);

    set.fill (-1);
}

void RandomWindow::forgetValuesAfterPanel (const juce::String& action)
{
    // A quoted text stays one token, so a word inside a quoted name is not taken for the command.
    // "load B" gives slot 1; an argument that is not a single letter from A to D is ignored.
    const auto words = juce::StringArray::fromTokens (action, " ", "\"");

    for (int i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "load" && words[i + 1].length() == 1 && juce::isPositiveAndBelow ((int) words[i + 1][0] - 'A', 4))
            forgetValuesOf ((int) words[i + 1][0] - 'A', "a patch loaded on the panel");
}

void RandomWindow::forgetValuesAnsweredIn (const juce::String& title)
{
    // New and Open ask for the slot they replace the patch of.
    if (title == "New Patch")
        forgetAllValues ("\"" + title + "\" answered");

    // A title with "Slot B" in it puts slot 1 in doubt. "Patch Set Aside" names no slot, so the
    // four are forgotten together.
    for (int slot = 0; slot < 4; ++slot)
        if (title.contains ("Slot " + slotName (slot)) || title == "Patch Set Aside")
            forgetValuesOf (slot, "\"" + title + "\" answered");
}

void RandomWindow::expectTheMusiciansValues()
{
    const auto differences = [this]
    {
        juce::StringArray found;

        if (ask ("link") != "link up, ready")
            return found;

        const auto now = values();
        // Line n of this answer is taken for slot n. A slot still being read is passed over below,
        // since its values are not settled.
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

void RandomWindow::checkAfter (const Step& step)
{
    if (step.kind == Step::Kind::signal)
        return;

    // The box in front is given time to be seen first, because some of the checks below take a
    // visible box as their excuse and could fail on one still being drawn.
    expectNoModalUnseen();
    expectLossTold();
    expectInstrumentEqualsModel();
    expectTheMusiciansValues();
    expectProblemsShown (stepNow);
    expectWritesTold();
    expectSidePanelOpen();
}

void RandomWindow::endBySignal (int signalNumber)
{
    // Nothing the program told before the end goes untold.
    expectProblemsShown (stepNow + 1);
    juce::StringArray mustKeep;

    // These questions must come before the signal; afterwards no program is left to answer them. A
    // slot counts when its work awaits a choice or was never confirmed.
    for (int slot = 0; slot < 4; ++slot)
        if (const auto held = ask ("held " + slotName (slot)); held.contains ("awaits") || held.contains ("never confirmed"))
            mustKeep.add (slotName (slot));

    // What it would keep now, beside what it will keep.
    KeptFilesCheck keptFiles (home);
    const auto modelFolder = controlFolder.getChildFile ("model at the end");
    modelFolder.deleteRecursively();
    keptFiles.takeModel (modelFolder, ask ("model-files \"" + modelFolder.getFullPathName() + "\""));

    log ("signal " + juce::String (signalNumber) + "; slots with unconfirmed work: " + (mustKeep.isEmpty() ? juce::String ("none") : mustKeep.joinIntoString (" ")));
    run->signal (signalNumber);
    const auto began = juce::Time::getMillisecondCounter();
    const auto status = run->waitForExit (60000);
    log ("  ended with status " + juce::String (status) + " after " + juce::String (juce::Time::getMillisecondCounter() - began) + " ms");
    // ASSERT leaves the function here, so the kept files are not judged after an end that went
    // wrong.
    ASSERT_EQ (status, 0) << "the signal did not end the program (killed after 60 s)";
    expectNoFaultReported();

    // Each file kept is read, and holds its slot's patch; the next start's box names them (see start).
    juce::StringArray found;
    const auto faults = keptFiles.check (mustKeep, musician, found);

    for (const auto& line : found)
        log ("  kept: " + line);

    for (const auto& fault : faults)
        ADD_FAILURE() << "kept: " << fault;
}

void RandomWindow::expectNoFaultReported()
{
    const auto output = run->getOutput();

    // Looks for the marks that the sanitizers and JUCE print; EXPECT goes on after a failure, so
    // several can be reported in one run.
    for (auto* fault : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "JUCE Assertion failure", "Leaked objects detected" })
        EXPECT_FALSE (output.contains (fault)) << fault;
}
