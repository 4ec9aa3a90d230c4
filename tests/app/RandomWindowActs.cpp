/*
 * Plays one step of the musician's against the running program. play picks the action by the
 * step's kind; the actions ask the program where a text stands on the screen or which boxes stand,
 * then send mouse and key events through xdotool or helpers such as clickAt. Around an event that
 * may change or replace a patch, the remembered values are forgotten or measured anew. Along the
 * way the steps set state that is read later: responding, sentIntoSilence, sidePanelOpened and
 * writesUntold.
 */
#include "RandomWindowFixture.h"

// What the musician does in the window, step by step: clicks, keys, menus,
// choosers, the side panel; and the window minimised, closed.

void RandomWindow::play (const Step& step)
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
            // A silence with nothing sent into it may end at once. Otherwise the wait gives up
            // after 20 seconds, and the instrument is switched on all the same.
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
            watch (step.value);
            break;
        case Step::Kind::panel:
            log ("  " + ask ("panel " + step.text));
            forgetValuesAfterPanel (step.text);
            break;
        case Step::Kind::panelAt:
            log ("  " + ask ("panel-at " + step.text));
            break;
        case Step::Kind::turnKnob:
            // Field 0 moving the way the knob was turned counts as the musician's: turned up, 40
            // to 48 is kept, while 40 to 35, or a change in another field, makes the slot's values
            // be forgotten.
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
            // clickBox returns false once no box stands or the one in front has no button, which
            // ends the loop; the limit of six keeps a box that comes back again and again from
            // holding the test for ever.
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
            // The title is read before the key goes out, because the key may close the box and
            // nothing would then tell which slot's values it put in doubt.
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
                windowMinimised = true;
                // Here the step's value is the time in milliseconds the window stays iconic.
                juce::Thread::sleep (step.value);
                iconic.restore (window);
                windowMinimised = false;
            }

            break;
        case Step::Kind::expectAnswered:
            expectAnswered (step.slot);
            break;
        case Step::Kind::signal:
            break;
        case Step::Kind::menu:
            openMenu (step.text);
            break;
        case Step::Kind::command:
            chooseCommand (step.text);
            break;
        case Step::Kind::typeAtBox:
            typeAtBox (step.text);
            break;
        case Step::Kind::sidePanel:
            if (step.value == 0)
                openSidePanel();
            else
                closeSidePanel();

            break;
        case Step::Kind::store:
        case Step::Kind::deleteRow:
            writeAtRow (step);
            break;
        case Step::Kind::loadRow:
            if (const auto row = findRow (step.value); row.width > 0)
            {
                // Forgotten before the click: the loaded patch brings its own values, and old ones
                // kept here would later be reported as having gone back.
                forgetAllValues ("a patch loaded from the side panel");
                clickAt (row, "1", true);
            }

            break;
    }

    // The events reach the program before the checks look.
    juce::Thread::sleep (300);
}

// Turns each answer line that begins with "at" into an area: "at 10 20 80 16" gives its four
// numbers in that order. Other lines are passed over, so an empty result means the program named
// no place.
std::vector<ScreenCheck::Area> RandomWindow::findOnScreen (const juce::String& text)
{
    std::vector<ScreenCheck::Area> found;

    for (const auto& line : juce::StringArray::fromLines (ask ("find " + text)))
        if (const auto w = juce::StringArray::fromTokens (line, " ", {}); w[0] == "at")
            found.push_back ({ w[1].getIntValue(), w[2].getIntValue(), w[3].getIntValue(), w[4].getIntValue() });

    return found;
}

// Looks again until the text shows, the time is up or the program has ended. An empty result can
// mean either of the last two, so callers test for it before they take front().
std::vector<ScreenCheck::Area> RandomWindow::waitToFind (const juce::String& text, int ms)
{
    std::vector<ScreenCheck::Area> found;
    waitFor ([&]
             {
                 found = findOnScreen (text);
                 return ! found.empty() || run->hasEnded(); },
             ms);
    return found;
}

bool RandomWindow::openMenu (const juce::String& name)
{
    const auto found = findOnScreen (name);

    if (found.empty())
    {
        log ("  no menu \"" + name + "\" on the screen");
        return false;
    }

    // The same word may stand lower in the window too, so the topmost place is taken: of y 12 and
    // y 300, the one at 12. True means that it was clicked, not that a menu opened.
    clickAt (*std::min_element (found.begin(), found.end(), [] (const auto& a, const auto& b)
                                { return a.y < b.y; }));
    return true;
}

// Splits the path at its first slash: "File/Save" opens "File" and then looks for "Save". A
// further slash stays in the item's text.
void RandomWindow::chooseCommand (const juce::String& path)
{
    closeMenus();

    if (! openMenu (path.upToFirstOccurrenceOf ("/", false, false)))
        return;

    const auto text = path.fromFirstOccurrenceOf ("/", false, false);
    const auto item = waitToFind (text, 3000);

    if (item.empty())
    {
        log ("  the menu shows no \"" + path + "\" that can be chosen");
        return;
    }

    chooseItem (item.front(), text);
}

void RandomWindow::typeAtBox (const juce::String& text)
{
    // One answer serves both for the boxes and for their fields, so the title and the field come
    // from the same moment.
    const auto answer = ask ("windows");
    const auto standing = parseModals (answer);

    if (standing.empty())
    {
        log ("  no box stands");
        return;
    }

    // The first field of the box in front.
    juce::StringArray words;

    // The answer is cut where the second box begins, so a field of a box behind is not taken for
    // one in front. Words 1 to 4 of the line found are the place to click.
    for (const auto& line : juce::StringArray::fromLines (answer.upToFirstOccurrenceOf ("\nmodal 1 ", false, false)))
        if (line.startsWith ("field "))
        {
            words = juce::StringArray::fromTokens (line, " ", {});
            break;
        }

    if (words.isEmpty())
    {
        log ("  \"" + standing.front().title + "\" has no field to type in");
        return;
    }

    forgetValuesAnsweredIn (standing.front().title);
    log ("  \"" + standing.front().title + "\": typed \"" + text + "\"");
    clickAt ({ words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue() });
    xdotool ({ "key", "ctrl+a" });
    xdotool ({ "type", "--delay", "30", text });
    xdotool ({ "key", "Return" });
}

bool RandomWindow::openSidePanel()
{
    // The menu button both opens and closes the panel, as closeSidePanel uses it too, so it is
    // clicked only when the "Synth" tab does not show.
    if (findOnScreen ("Synth").empty())
    {
        const auto button = findOnScreen ("menu button");

        if (button.empty())
        {
            log ("  no menu button on the screen");
            return false;
        }

        clickAt (button.front());
    }

    const auto tab = waitToFind ("Synth", 3000);

    if (tab.empty())
    {
        log ("  the side panel did not open");
        return false;
    }

    clickAt (tab.front());
    sidePanelOpened = waitFor ([this]
                               { return ! findOnScreen ("Row 1").empty(); },
                               3000);
    log (sidePanelOpened ? "  the side panel shows the instrument's memory" : "  the side panel shows no rows");
    return sidePanelOpened;
}

void RandomWindow::closeSidePanel()
{
    if (! findOnScreen ("Synth").empty())
        if (const auto button = findOnScreen ("menu button"); ! button.empty())
            clickAt (button.front());

    sidePanelOpened = false;
}

// Opens the side panel first if its rows do not show. An area without width means no row was
// found; the callers here test the width before they click.
ScreenCheck::Area RandomWindow::findRow (int row)
{
    if (findOnScreen ("Row 1").empty() && ! openSidePanel())
        return {};

    // The side panel stands at the window's left: another list's row (a chooser's) stands right of it.
    const auto found = findOnScreen ("Row " + juce::String (row));

    if (found.empty())
    {
        log ("  row " + juce::String (row) + " does not show");
        return {};
    }

    return *std::min_element (found.begin(), found.end(), [] (const auto& a, const auto& b)
                              { return a.x < b.x; });
}

void RandomWindow::closeMenus()
{
    // A menu left open takes the next click to close: the musician closes it first.
    for (int i = 0; i < 4; ++i)
    {
        const auto standing = modals();

        if (standing.empty() || standing.front().title != "menu")
            return;

        log ("  the menu left open is closed first");
        xdotool ({ "key", "Escape" });
        juce::Thread::sleep (300);
    }
}

// Stores a slot at a row, or deletes the row, through the row's own menu, and queues the write in
// writesUntold for expectWritesTold to follow up. When an item does not appear, it returns with
// nothing queued.
void RandomWindow::writeAtRow (const Step& step)
{
    closeMenus();

    const auto row = findRow (step.value);

    if (row.width <= 0)
        return;

    clickAt (row, "3");
    const auto store = step.kind == Step::Kind::store;

    if (store)
    {
        const auto submenu = waitToFind ("Save SLot", 3000);

        if (submenu.empty())
            return;

        chooseItem (submenu.front(), {});
    }

    const auto text = store ? slotName (step.slot) + " ::*" : juce::String ("Delete patch from synth memory");
    const auto item = waitToFind (text, 3000);

    if (item.empty())
    {
        log ("  the row's menu shows no such item that can be chosen");
        return;
    }

    // A delete of a row the instrument holds nothing at is refused by its menu.
    const auto name = ask ("slot-name " + slotName (step.slot));
    // The slot's name and the row's content are asked for before the item is chosen; afterwards
    // the answer could already show the result, and a delete that worked would look like one of an
    // empty row.
    const auto there = ask ("memory 1 " + juce::String (step.value));
    chooseItem (item.front(), text);

    if (store || there != "empty")
        writesUntold.push_back ({ step.value, store, name, juce::Time::getMillisecondCounter() });
    else
        log ("  the instrument holds nothing there");
}

// Drags the knob with the button held, in eight moves of the given number of pixels: 5 ends 40
// pixels above the start, -5 ends 40 below. The screen's y grows downwards, hence the minus.
void RandomWindow::turnKnob (int steps)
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

bool RandomWindow::clickBox (const Step& step)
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
    // The box's area has to be taken before the click, since the window may be gone right after
    // it.
    const auto area = screen.areaOf (box.window);
    xdotool ({ "mousemove", juce::String (button->x + button->width / 2), juce::String (button->y + button->height / 2), "click", "1" });
    expectTheDrawnCheckTellsTheBoxFromWhatLiesBeneath (box, area);
    return true;
}

// The counter-test of the drawn-box check: once the box is gone, the picture in its place must no
// longer match the grid it drew. If it still matched, an unseen box could pass for a seen one.
void RandomWindow::expectTheDrawnCheckTellsTheBoxFromWhatLiesBeneath (const Modal& box, const ScreenCheck::Area& area)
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

void RandomWindow::keyAtBox (const Step& step)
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
    // The key goes to the window with the focus, so the box is given it first; the plain key step
    // leaves the focus where it is.
    xdotool ({ "windowfocus", id });
    juce::Thread::sleep (100);
    xdotool ({ "key", step.text });
}

// Asks the window to close through the window manager, or by a click on the window itself, 21
// pixels from its right edge and 15 from its top: X 100 and WIDTH 1000 give x 1079.
void RandomWindow::closeButton (bool byWindowManager)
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

void RandomWindow::expectAnswered (int slot)
{
    const auto line = "held " + slotName (slot);
    // Passes as soon as the slot no longer awaits a choice, whatever was chosen. The log line
    // below asks anew, so it shows the state after the wait.
    const auto answered = waitFor ([this, &line]
                                   { return ! ask (line).contains ("awaits the musician's choice"); },
                                   5000);
    log ("  " + ask (line));
    EXPECT_TRUE (answered) << "the keys did not answer the question of slot " << slotName (slot);
}
