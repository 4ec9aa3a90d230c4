#pragma once

#include "MainComponent.h"
#include "QORMidiComponent.h"
#include "QORNewDialogComponent.h"

#include "editor/QOREditor.h"
#include "view/QORLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>

/*  The top-level component of the editor window: the model of its menu bar
    ("File", "Setup", "Tools", "Windows"), the target of the six commands, the
    runner of every dialog, and the owner of the main component and of the
    window's look and feel.

    Every command but the MIDI setup is enabled only while the instrument is
    connected, and Save also while the link is down for the patch the editor
    holds. Dialogs and choosers run asynchronously; each acts, when it
    completes, on what its command captured when it started. A lost link is
    shown as a "Communication Lost" box. Every box of this window (dialogs,
    problems, failures, the lost link) stands alone: one that comes while
    another box, a chooser or a menu stands waits its turn, so that each is
    in front and answers the first click. The look and feel is set on this
    component and on its dialogs only, never process-wide, so two editor
    windows in one process neither share nor outlive one.
*/
class QORMainController final : public juce::Component,
                                public juce::ApplicationCommandTarget,
                                public juce::MenuBarModel,
                                public QOREditor::Listener,
                                private juce::Timer
{
public:
    enum CommandID
    {
        newPatchCommand = 1,
        openPatchCommand = 2,
        savePatchCommand = 3,
        midiSetupCommand = 4,
        knobFloaterCommand = 5,
        tileWindowsCommand = 6
    };

    explicit QORMainController (QOREditor* editorCore);
    ~QORMainController() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** From the link's threads: stores the state; a lost link is shown on the message thread. */
    void connectionStateChanged (bool isConnected) override;

    /** From any thread, with the editor core's lock released: the message joins
        those waiting to be shown. One box at a time shows every message that
        arrived since the last one, so a burst of failures is one box, not a pile.
    */
    void problemReported (const juce::String& message) override;

    /** The same, for a problem with a slot's read: dropped when the slot has
        been read whole by the time the box would show it.
    */
    void slotReadProblemReported (int slot, juce::uint32 wholeReads, const juce::String& message) override;

    /** From any thread: the slot's held patch and the instrument's wait for the
        musician's choice, asked in a box of its own in its turn.
    */
    void heldPatchAwaitsChoice (int slot) override;

    /** From any thread: a name was given that the instrument holds otherwise;
        what it holds is told in a box of its own ("Patch Name") in its turn.
    */
    void patchNameHeldOtherwise (int slot, const juce::String& message) override;

    /** From any thread: a patch loaded on the instrument's panel displaced the
        slot's held patch; the musician is told, and saves or discards it.
    */
    void heldPatchDisplaced (int slot) override;

    /** From any thread: the instrument's patch on offer in the question about
        the slot was changed on its panel; the question, standing or waiting,
        says so in place.
    */
    void instrumentPatchChangedOnPanel (int slot) override;

    //==============================================================================
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    juce::LookAndFeel& getWindowLookAndFeel() noexcept { return lookAndFeel; }
    bool isConnected() const noexcept { return connected.load(); }
    MainComponent& getMainComponent() const noexcept { return *mainComponent; }
    QORNewDialogComponent& getNewDialog() const noexcept { return *newDialog; }
    QORMidiComponent* getMidiComponent() const noexcept { return midiComponent.get(); }

    /** The box standing now (null when none). */
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

    /** The chooser of the last Open or Save. */
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    /** Runs one refresh pass of the main component (what its timer does). */
    void refresh() { mainComponent->refresh(); }

    /** What a confirmed MIDI setup does: opens the devices with these identifiers
        (an empty one opens nothing; one that has gone is reported and opens
        nothing), rebuilds the main component and resets the link. The commands
        stay disabled until the new link reports a connection.
    */
    void applyMidiSetup (const juce::String& inputIdentifier, const juce::String& outputIdentifier);

    /** What the MIDI setup's OK does with the devices chosen. The same devices
        the link uses while it answers are left as they are: setting them up
        again would read every slot anew (and ask again of a held patch),
        unless a read the link gave up needs that. A chosen device that is not
        found while the link answers leaves the link as it is, and says so.
        Otherwise applyMidiSetup.
    */
    void confirmMidiSetup (const QORMidiComponent::Choice& choice);

    /** What Open does once a file is chosen: asks for the slot, then opens the file there. */
    void askSlotAndOpen (const juce::File& file);

    /** What Save does once a file is chosen: adds ".pch" unless the name ends in
        ".pch" or ".PCH", asks before replacing a file of that name, then saves.
        proposedFileName is the file's name the chooser proposed (none: every
        name was the musician's).
    */
    void askAndSave (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName = {});

    /** What Open does once a file and a slot are chosen, and what Save does once a
        file is chosen for a patch; both report a failure to the user. saveFile
        returns true when the file was written. The patch takes the file's name
        only when the musician gave it, i.e. it is not proposedFileName.
    */
    void openFile (int slot, const juce::File& file);
    bool saveFile (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName = {});

    /** Tells the user of a failure (an asynchronous box over this window, in its
        turn). With stillTrue, a notice of a state that may pass: once it returns
        false, the box is not shown when its turn comes, and goes if it stands.
    */
    void showFailure (const juce::String& title, const juce::String& message, std::function<bool()> stillTrue = {});

    /** Asks the musician a question with OK and Cancel, in its turn among the
        boxes: answer(true) when OK closes it, answer(false) when it goes
        otherwise (Cancel, or another question asked in its place).
    */
    void ask (const juce::String& title, const juce::String& question, std::function<void (bool confirmed)> answer);

    /** The last failure told to the user (empty when none was). */
    juce::String getLastFailure() const { return lastFailure; }

    /** The text of the problem box standing now (empty when none stands). */
    juce::String getShownProblems() const { return shownProblems; }

    /** How many boxes wait their turn behind the one standing (or behind a chooser or menu). */
    int getNumBoxesWaiting() const noexcept { return (int) waitingBoxes.size(); }

    /** How many problem boxes this window has opened. */
    int getNumProblemBoxesOpened() const noexcept { return problemBoxesOpened; }

    /** The folder the choosers start in: the one last opened or saved. */
    static juce::File getLastFolder();

    /** The program ends with nobody to answer (a signal): a question closed
        unanswered from now on is not asked again, what it held being kept by
        the program. Message thread.
    */
    void endWithoutAsking() noexcept { endingWithoutAsking = true; }

    /** A plug-in's window, which a host may hide or take off the display and
        show again without deleting it. From now on no box shows until the
        window is on the display, and what it opened hides with it whenever
        it stops showing: its menus and lists close unchosen (they are
        momentary), the knob floater and a tip go; the box standing (a dialog
        of the musician's or one that tells of something) and a chooser are
        taken down unanswered and wait, with the boxes that come meanwhile.
        Once the window shows again they come back as the musician left them
        (the devices picked, the chooser's folder and typed name, the
        floater), and a patch set aside is offered again. Nothing is
        cancelled while the window lives.
        Message thread, or a thread that holds the message manager's lock (a
        host making or showing a plug-in's window). hostShows asks the host's
        display whether the window is shown (see setShownByHost): asked
        whenever the framework says the window shows, since a host may map
        it into a window of its own not on the display yet, and before a
        command is refused for a hidden window, since a host that shows its
        window again tells nothing either.
    */
    void followHostWindow (std::function<bool()> hostShows = {});

    /** What the framework cannot see: false while the host hides the window
        this one is embedded in (the display says it is not viewable, or
        holds it no more). Message thread, or one that holds its lock.
    */
    void setShownByHost (bool shown);

    /** True while a window that has shown is hidden (see followHostWindow). */
    bool isWindowHidden() const noexcept { return windowHasShown && ! windowShows; }

    /** As isWindowHidden, with the host asked again first. */
    bool isHiddenNow();

private:
    // How long closing waits for the link to deliver the panels' last edits.
    static constexpr int sendOnCloseTimeoutMs = 3000;
    void waitForQueuedSends (int timeoutMs) const;
    void sendHeldBackEdits();

    enum DialogKind
    {
        noDialog = 0,
        newDialogKind = 1,
        openDialogKind = 2,
        midiDialogKind = 6
    };

    void newPatch();
    void openPatch();
    void savePatch();
    void showMidiSetup();
    void showKnobFloater();
    void showConnectionLost();

    // A problem told and not yet shown.
    struct PendingProblem
    {
        juce::String message;

        // For a problem with a slot's read: the slot (else -1), and its count of whole reads then.
        int slot = -1;
        juce::uint32 wholeReads = 0;
    };

    void showPendingProblems();
    void addProblem (PendingProblem problem);

    /** True, with the musician told why, when the slot holds only part of its patch. */
    bool refuseUnreadSlot (int slot);

    /** Shows a modal box with OK and Cancel; onOk runs when OK closes it, onClose
        whenever it goes. A question standing or waiting is closed first, as
        cancelled; other boxes are shown before it.
    */
    void runDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                    juce::Component* custom, std::function<void()> onOk, std::function<void()> onClose = {});

    enum class BoxKind
    {
        question,
        notice,
        problems,
        connectionLost,
        heldPatch,
        displacedPatch
    };

    struct Box
    {
        BoxKind kind = BoxKind::notice;
        juce::String title, message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        juce::Component* custom = nullptr;
        std::function<void()> onOk, onClose;

        // Buttons of a box's own (results 1, 2...), and what runs with the result.
        juce::StringArray buttons;
        std::function<void (int)> onResult;

        // Whether what the box says is still so: one that is no longer (a
        // lost link back, a question answered, a slot read whole) is not
        // shown when its turn comes, and goes if it stands.
        std::function<bool()> stillTrue;

        // The patch a displaced patch's box is about.
        const QORPatch* about = nullptr;
    };

    /** Asks which patch the slot keeps, once per read that waits for it. */
    void askHeldPatch (int slot);
    void answerHeldPatch (int slot, int result);
    void retellHeldPatch (int slot);

    /** Tells of each displaced patch of the slot not yet told, and offers to save it. */
    void tellDisplacedPatches (int slot);
    void answerDisplacedPatch (int slot, QORPatch::Ptr patch, int result);

    /** File > Save for a displaced patch: chooser, replace question, write; asked again unless written. */
    void saveDisplacedPatch (int slot, QORPatch::Ptr patch);
    void saveDisplacedPatchAs (int slot, QORPatch::Ptr patch, juce::File file, const juce::String& proposedFileName);

    /** While the link is down the selected slot's held patch may still be saved. */
    bool maySaveWhileAway() const;

    /** Puts a box in line and shows the next one if its turn has come. */
    void enqueueBox (Box box);
    void showNextBox();
    bool modalInFront() const;
    void showBox (Box box);
    void boxClosed (int result);
    /** A value being typed in a field of the window takes the keys again. */
    void giveKeysBackToTypedValue();
    /** Closes the standing box's window; what it covered is drawn again. */
    void closeDialogWindow();
    /** Closes the box standing, unanswered, once what it says is no longer so. */
    void closeBoxNoLongerTrue();
    /** The box standing is taken down unanswered and waits first in line. */
    void setStandingBoxAside();
    /** The link told back: a loss box goes, told as what it was if it could not be seen. */
    void linkCameBack();
    /** Told up and, as the editor core has it now, connected and read. */
    bool linkIsUp() const;
    /** Puts first in line the account of the outage that began at lossBegan. */
    void tellLossOver();
    bool isStandingOrWaiting (BoxKind kind) const;
    void timerCallback() override { showNextBox(); }

    bool dialogIsRunning() const;
    void replaceMainComponent();

    /** The questions waiting their turn are closed as cancelled. */
    void dropWaitingQuestions();

    // The window shown or hidden, as the framework tells: its own visibility,
    // its parents' and its place on the display.
    struct WindowWatcher final : juce::ComponentMovementWatcher
    {
        explicit WindowWatcher (QORMainController& c) : juce::ComponentMovementWatcher (&c), controller (c) {}

        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { controller.windowShowingChanged(); }
        void componentVisibilityChanged() override { controller.windowShowingChanged(); }

        QORMainController& controller;
    };

    void windowShowingChanged();
    void followWindowShowing();
    void setAsideWhatTheWindowOpened();
    void bringBackWhatTheWindowOpened();

    // A chooser of this window: what it is for, where it opens, and what its
    // answer does (with File() when cancelled). One set aside with a hidden
    // window keeps where it stood, its folder and the name typed.
    struct Chooser
    {
        juce::String title, filters;
        int flags = 0;
        juce::File start;
        std::function<void (const juce::File&)> onAnswer;
        juce::Rectangle<int> bounds;
        juce::String typed;
    };

    /** Opens the chooser over this window; it stands until answered. */
    void launchChooser (Chooser chooser);

    /** The save chooser for a patch, proposing the file named after it in the
        last folder; the answer comes with the name proposed (an empty file
        when cancelled).
    */
    void launchSaveChooser (QORPatch::Ptr patch, std::function<void (const juce::File&, const juce::String&)> onAnswer);
    void setChooserAside();

    /** The command as an item of a menu bar's menu. */
    void addCommandItem (juce::PopupMenu& menu, juce::CommandID commandID);

    /** Keeps the devices open now as the choice a later MIDI setup starts from. */
    void rememberOpenDevices();

    /** The link answers on its devices and has nothing a new link would read. */
    bool linkServesAsItIs() const;

    // Declared first, so that it outlives every component and window that uses it.
    QORLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<MainComponent> mainComponent;
    QOREditor* editor;
    std::unique_ptr<QORMidiComponent> midiComponent;
    // The devices chosen last, named in the next MIDI setup while they are away.
    QORMidiComponent::Choice lastMidiChoice;
    std::unique_ptr<QORNewDialogComponent> newDialog;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The chooser standing, or set aside while the window is hidden (then fileChooser is null).
    std::unique_ptr<Chooser> openChooser;
    // Message thread only: the box standing, what it does when it closes, and
    // those waiting their turn. The count tells a closed box's late callback
    // from that of the box standing now.
    std::unique_ptr<juce::AlertWindow> dialog;
    Box standing;
    std::deque<Box> waitingBoxes;
    juce::uint32 boxesShown = 0;
    int pendingCommand = noDialog;
    juce::String lastFailure;
    std::atomic<bool> connected { false };
    // Counts the links the MIDI setup set up: a loss told for one before is not shown.
    std::atomic<juce::uint32> linkSetups { 0 };

    // Written by the link's threads, drained on the message thread.
    juce::CriticalSection problemLock;
    std::vector<PendingProblem> pendingProblems;
    bool problemsPosted = false;

    // Message thread only: when the outage told last began (none: the link
    // is up, or its loss was seen), and when its box came on the screen. A
    // box that stood a shorter while may not have been seen.
    static constexpr int lossSeenAfterMs = 1500;
    juce::Time lossBegan;
    std::atomic<juce::int64> lostAtMs { 0 };
    juce::uint32 lossBoxShownAt = 0;

    // Message thread only.
    juce::String shownProblems;
    bool endingWithoutAsking = false;
    int problemBoxesOpened = 0;

    // Message thread only: set while the window is followed (a plug-in's).
    std::unique_ptr<WindowWatcher> windowWatcher;
    std::function<bool()> askHostShows;
    bool shownByHost = true, windowShows = false, windowHasShown = false, shownUnseen = false, floaterToShowAgain = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMainController)
};
