#pragma once

#include "LumivorPlugInAudioProcessor.h"
#include "QORSimulatedInstrumentRig.h"
#include "view/QORLookAndFeel.h"

class QORQuitGuard;
class QORQuitThreadWait;
class QORThreadStopWatch;

#include <juce_audio_utils/juce_audio_utils.h>

// The wrapper's header declares the plug-in's entry point again.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wredundant-decls")
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/*  The desktop program: JUCE's standalone wrapper (its window with the
    "Options" menu, the audio and MIDI settings and the settings file named
    after the program) around the processor, with what the wrapper cannot do
    by itself:

    --simulated-instrument  lists the simulated instrument's virtual pair
                            beside the system's MIDI devices, starts the
                            instrument with the program's own four patches and
                            connects to it (unless a restored state already
                            reopened the pair).
    --quit-when-ready       quits, saving the state as on any quit, once the
                            link is ready (for scripts and tests).

    When the link becomes ready it prints one line on standard output,
    "Link ready after N ms: ..." with the time since the program started, the
    number of frames the instrument received and the four slots' patch names.
    Every ending signal (SIGTERM, Ctrl-C's SIGINT, the terminal's SIGHUP,
    SIGQUIT) quits the way the window's close button does, so the state and
    the window position are saved; signals after the first never cut that
    quit short, but once the first signal's quit has had its bounded while
    (the instrument's wait and more) the program ends at once, with the work
    kept, whatever box stands; after a signal the window's close button ends it
    at once the same way. The settings
    file is looked at before the wrapper reads it (QORSettingsFile): a damaged
    one is kept aside under a name of its own and a whole one written in its
    place; one that is unreadable or may not be written is left as it is; the
    program says so on standard error and in a message box, and carries on.
    The settings are written only by the checked save, never by the
    framework's own. Settings that could not be saved on the way out are told
    on standard error, and in a box the quit waits for when the musician asked
    for it (the window's close button or the system; not a signal or
    --quit-when-ready).

    A quit while the instrument has not confirmed what was sent to it, or a
    slot holds a patch with edits it never confirmed, waits for it a bounded
    while, and then asks the musician (QORQuitGuard). A box standing when the
    musician quits is never closed unanswered: the quit is taken once no box
    stands. A signal's or a script's quit waits the same while and asks
    nothing; like the loss of the display (which ends the program at once),
    it keeps the patches the instrument may lack in files beside the settings
    file (or, where they cannot go, in another place the musician owns), and
    the next start says where until the musician closed its box
    (QORKeptPatches).

    A start with no display to open the window on says so on standard error
    and ends with noDisplayStatus; the display lost at any moment after it
    opened, during the start too, ends the program with displayLostStatus.
    A quit ends by asking the link's thread to end and waiting for it on the
    message loop (QORQuitThreadWait), with everything kept and saved before:
    the window keeps answering, says what it waits for when that takes more
    than a moment, and a close or a signal then ends the program at once
    (status 0). A thread that does not stop in the time the program gives it
    (the link's write standing for longer) ends the program with
    threadNotStoppedStatus after that wait, with what can be kept kept from
    whatever thread met it, instead of the abort a thread killed by force
    brings (QORThreadStopWatch).
*/
class QORStandaloneApplication final : public juce::JUCEApplication,
                                       private juce::Timer
{
public:
    QORStandaloneApplication();
    ~QORStandaloneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The processor's editor core, or nullptr before the window exists. */
    QOREditor* getEditorCore() const;

    /** The exit status of a start with no display to open the window on
        (DISPLAY not set, or its server not there): the program says so on
        standard error and ends before it read or wrote anything.
    */
    static constexpr int noDisplayStatus = 3;

    /** The exit status of an ending by the loss of the display, at any moment
        from the start on.
    */
    static constexpr int displayLostStatus = 4;

    /** What the program says of an ending by a signal whose quit outlasted
        the while it is given, in its line "Quit: the program ends now,
        whatever box stands (...)"; a close or another signal meanwhile says
        "asked again after a signal" there.
    */
    static constexpr const char* overdueEnding = "the signal's quit outlasted its while";

    /** The exit status of an ending by a thread that did not stop within the
        while it was given (the framework would kill it, which aborts).
    */
    static constexpr int threadNotStoppedStatus = 5;

    /** A thread (what, in words) did not stop in time and the process ends
        right after: what can still be kept is kept (see
        threadNotStoppedStatus). Any thread.
    */
    void threadNotStopped (const juce::String& what);

    /** The display is gone and the process ends right after: the patches the
        instrument may lack are kept in files, and the state is saved.
    */
    void displayLost();

private:
    class SignalWake;

    bool openDisplay();
    void timerCallback() override;
    void takeTerminationRequest();
    void linkBecameReady();
    void finishQuit();
    void quitOnceTheLinkEnded();
    bool endedWithoutWaiting();
    void keepBeforeTheEnd();
    void endNow (const char* why);
    bool signalledQuitOverdue() const;
    void keepUnconfirmedPatches (const juce::String& why);
    void showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, std::function<void()> onClosed);
    void keepSlots (const juce::Array<int>& slots, const juce::String& why);
    void saveState();
    void saveSettings();
    juce::String describeSlots() const;

    QORLookAndFeel lookAndFeel;
    // The program's own boxes, kept until it ends (before their look goes).
    std::vector<std::unique_ptr<juce::AlertWindow>> boxes;
    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::String settingsNotWritten, settingsSaveProblem;
    std::unique_ptr<QORThreadStopWatch> threadStopWatch;
    std::unique_ptr<QORSimulatedInstrumentRig> rig;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QORQuitGuard> quitGuard;
    std::unique_ptr<SignalWake> signalWake;
    std::unique_ptr<QORQuitThreadWait> threadWait;
    bool quitWhenReady = false;
    bool readyReported = false;
    bool terminationSignalled = false;
    bool unsavedSettingsToShow = false;
    bool quitAfterBoxes = false;
    bool quitFinishing = false;
    bool quitAgainSoon = false;
    std::atomic<bool> shuttingDown { false }, keptBeforeTheEnd { false };
    bool endingNow = false;
    double firstSignalTime = 0.0;

    // How long a thread that did not stop waits for the message thread to keep the work.
    static constexpr int messageThreadKeepMs = 5000;
    juce::Array<int> keptSlots;
    juce::Array<juce::File> keptPlaces;
    juce::String unsavedSettings;
    double startTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORStandaloneApplication)
};
