#pragma once

#include "EditorTestHelpers.h"
#include "helpers/MessagePump.h"

#include "ui/QORMainController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The main window's tests: a controller built for an editor core linked to the
    simulated instrument, a way to let the message thread run what was posted
    to it, and pictures written for a person to look at.
*/
namespace uitest
{
using messagepump::pumpPosted;
using messagepump::pumpUntil;

/** Writes a component's picture to the temporary folder; returns the file. */
juce::File savePicture (juce::Component& component, const juce::String& name);

/** A component the framework keeps in its modal state while nothing of it
    shows: made modal while visible but on no display, it is never told it
    went. It leaves that state when it goes.
*/
struct UnseenModal : juce::Component
{
    UnseenModal()
    {
        setBounds (10, 10, 100, 100);
        setVisible (true);
        enterModalState (false);
    }

    ~UnseenModal() override
    {
        if (isCurrentlyModal (false))
            exitModalState (0);
    }
};

/** A folder of its own, removed at the end. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
};

/** Closes the modal dialog on top with a result, as its buttons do, and
    waits until its callback has run; false when none stands (or its callback
    did not come round in time).
*/
bool closeDialog (int result);

/** A click of the left button at a point of the screen, delivered to the window
    of the component as the display delivers its button presses: the window is
    brought forward with the keyboard focus asked for, then the press and the
    release follow.
*/
void clickOnScreen (juce::Component& inWindow, juce::Point<int> screen);

/** The screen's pixels in an area, as the display shows them (read from the
    root window; of an area partly off the screen, the part on it; invalid
    when they could not be read).
*/
juce::Image grabScreen (juce::Rectangle<int> area);

/** The share of an area's pixels that the screen shows as the window draws
    them (-1 when the screen could not be read, -2 when it gave another area).
*/
double shareShownAsDrawn (juce::Component& window, juce::Rectangle<int> screenArea);

/** Whether the display holds the component's window mapped and viewable
    (asked of the display, not of the framework).
*/
bool isViewableOnDisplay (juce::Component& window);

/** What the musician sees of a box: its window mapped on the display, and the
    screen showing it as drawn (its title, its text and its buttons).
*/
bool standsOnScreen (juce::Component& box);

/** The message boxes standing on the desktop now. */
int boxesShown();

/** Clicks the button of this text on the box on top, once; true when the box
    has gone after that one click.
*/
bool clickBoxButton (const juce::String& text);

/** Waits for the box titled `title`, closing (as cancelled) every other box
    that stands before it, then clicks its button of this text; true when
    that box was answered.
*/
bool answerBox (const juce::String& title, const juce::String& button, int timeoutMs = 30000);

/** What a Save chooser proposed, and the file it was answered with. */
struct ChooserAnswer
{
    juce::String proposed; // the file's name it proposed
    juce::File chosen;     // empty when no chooser came, or it could not be answered
};

/** Waits for the Save chooser and answers it as the musician would: the
    folder shown set to `folder`, a name typed over the one proposed (unless
    empty), and its Save button clicked; waits until it has gone and what it
    posted has run. The chooser is drawn to the picture of that name first.
*/
ChooserAnswer answerSaveChooser (const juce::File& folder, const juce::String& typed, const juce::String& picture);

/** A main controller for the linked editor core, 1400 x 1300, on screen. */
class ControllerFixture : public editortest::LinkedEditor
{
protected:
    ControllerFixture();
    ~ControllerFixture() override;

    /** Connects and lets the main component build for the model. */
    bool connectAndShow();

    /** Waits, running the message thread (the caller), until the link has
        caught up (its queue empty, every frame the instrument got handled and
        its replies arrived) and what was posted to the message thread by then
        has run. A check that nothing happened comes after it.
    */
    bool settle();

    /** The instrument falls silent until the link is marked lost and the loss handed to the window. */
    bool loseTheLink();

    /** Waits until the window counts the link lost and has the loss in hand. */
    bool waitUntilTheLinkIsLost();

    /** Waits for the window's box of this title, closing (as cancelled)
        every other box of the window that stands before it.
    */
    bool waitForBox (const juce::String& title);

    /** Adds a module to slot B that the instrument, gone silent, never
        confirms, and waits until the link is lost and its boxes are closed:
        slot B then holds a patch with edits the instrument never confirmed.
        @returns false when the edit was refused or the link stayed.
    */
    bool addToSlotBAndLoseTheLink();

    MainComponent& main() { return controller->getMainComponent(); }

    /** The title of the box the framework holds modal in front, or empty. */
    static juce::String boxOnTop();

    /** Everything the message thread had been handed before now has run. */
    static bool postedWorkDone();

    std::unique_ptr<QORMainController> controller;
};
} // namespace uitest
