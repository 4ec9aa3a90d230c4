#pragma once

#include "editor/QOREditor.h"
#include "view/QORLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  What stands between a quit and the end of the program while the instrument
    has not confirmed everything sent to it (edits in the queue, the rest of an
    upload, a store or a value written with no reply of its own): once the
    program ends, what is still on its way is gone, and the program does not
    load its saved state into the instrument when it starts again.

    A quit with nothing on its way goes on at once. Otherwise the quit waits a
    bounded while, in a box "Waiting for the instrument..." that names what it
    waits for; once everything is confirmed it goes on by itself. When the wait
    runs out, the link is lost or the link gives something up (an edit it
    dropped, a slot it reads back), the musician is asked: quit anyway (the box
    names what the instrument may not hold), save the patches the editor holds
    to files first, or stay. A quit that nobody can answer (a signal) waits the
    same while and then goes on without a question.

    Message thread only; it reads the link's state without holding the editor
    core's lock, and listens to the editor core only while a quit waits.
*/
class QORQuitGuard final : private juce::Timer,
                           private QOREditor::Listener
{
public:
    explicit QORQuitGuard (QOREditor& editorCore);
    ~QORQuitGuard() override;

    //==============================================================================
    /** Starts a quit: onQuit is called, at once or once the wait or the question
        is over, unless the musician chooses to stay. A second call while a quit
        is under way is ignored. With mayAsk false nothing is asked: the quit
        goes on when the wait ends.
    */
    void begin (std::function<void()> onQuit, bool mayAsk = true);

    /** Nobody will answer (the program was told to end by a signal): a question
        standing goes away and the quit goes on; a wait goes on without one.
    */
    void stopAsking();

    /** True from begin until onQuit is called or the musician chose to stay. */
    bool isUnderWay() const noexcept { return underWay; }

    /** How long the quit waits for the instrument before asking. */
    void setWaitTime (int milliseconds) noexcept { waitMs = milliseconds; }
    static constexpr int defaultWaitMs = 8000;

    //==============================================================================
    /** The edits, uploads and stores the instrument has not confirmed yet, in
        words (empty when none).
    */
    juce::String describeUnconfirmed() const;

    /** Writes every slot's patch as the editor holds it to its own new file in
        the folder ("Slot A - <name>.pch", never over a file there); a slot the
        editor holds only part of is left out. Empty when all went well, else
        what went wrong, in words.
    */
    juce::String savePatchesTo (const juce::File& folder) const;

    /** The box standing now, the wait's or the question's (null when none). */
    juce::AlertWindow* getBox() const noexcept { return box.get(); }
    /** What the box standing now says (empty when none stands). */
    juce::String getBoxMessage() const { return box != nullptr ? boxMessage : juce::String(); }

    bool isWaiting() const noexcept { return box != nullptr && asking == false; }
    bool isAsking() const noexcept { return box != nullptr && asking; }

    /** The answers to the question, as its buttons give them. */
    enum Answer
    {
        stay = 0,
        quitAnyway = 1,
        savePatches = 2
    };

    /** What a button of the question does; saveFolder is the folder the
        chooser of "Save Patches..." gave.
    */
    void answer (int result, const juce::File& saveFolder = {});

    /** The title of both boxes. */
    static constexpr const char* boxTitle = "Quit";

    /** The heading of the wait's box. */
    static constexpr const char* waitingText = "Waiting for the instrument...";

private:
    void timerCallback() override;
    void connectionStateChanged (bool) override {}
    void problemReported (const juce::String& message) override;
    juce::String takeProblems();
    void listen (bool shouldListen);
    bool anySlotHeld() const;
    void showWait();
    juce::String waitMessage() const;
    void ask (const juce::String& before = {});
    void finish (bool quitting);
    void closeBox();
    void chooseFolderAndSave();
    bool linkUp() const;

    QOREditor& editor;
    std::function<void()> quitCallback;
    QORLookAndFeel lookAndFeel; // the main window's, so that its boxes look alike
    std::unique_ptr<juce::AlertWindow> box;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String waitingFor, boxMessage;
    double waitStart = 0.0, progress = 0.0;
    int waitMs = defaultWaitMs;
    juce::uint32 boxSerial = 0;
    bool underWay = false, asking = false, mayAskMusician = true;

    // What the link told while a quit waited (its threads add, the timer takes).
    juce::CriticalSection problemLock;
    juce::StringArray problems;
    bool listening = false;

    // The boxes' and the chooser's callbacks may come after the guard has gone.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORQuitGuard)
};
