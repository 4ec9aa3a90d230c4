#include "QORStandaloneApplication.h"

#include "LumivorPlugInAudioProcessorEditor.h"
#include "QORSettingsFile.h"
#include "ui/QORQuitGuard.h"
#include "standalone/QORKeptPatches.h"
#include "standalone/QORMidiDeviceSources.h"
#include "standalone/QORQuitThreadWait.h"
#include "standalone/QORThreadStopWatch.h"
#include "link/QORThreadStop.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

static_assert (QORStandaloneApplication::threadNotStoppedStatus == QORThreadStopWatch::threadNotStoppedStatus);
namespace
{
// Set by the signal handler, which may do nothing but that and wake the
// message thread through the pipe below; the application looks at it there.
std::atomic<bool> terminationRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free);

// The first ending signal: the one the program says it ended by.
std::atomic<int> firstEndingSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

// The write ends of the pipes that wake the message thread for a signal (-1: none).
std::atomic<int> signalPipe { -1 }, loopPipe { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void requestTermination (int);

void requestTermination (int signalNumber)
{
    auto none = 0;
    firstEndingSignal.compare_exchange_strong (none, signalNumber);
    terminationRequested = true;

    // A full pipe already holds a wake that has not been taken.
    for (const auto* pipe : { &signalPipe, &loopPipe })
        if (const auto fd = pipe->load(); fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
        }
}

/** The wrapper's window, whose close button asks the program to quit as the
    system does (the wrapper's own quits at once), so that what the quit has
    to tell the musician is told before the program ends.
*/
class QuitAskingWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

/*  The X display gone (the X server ended, the session's connection broken):
    the X library calls this and then ends the process, and the framework's
    own handler only asks the message loop to stop, which never runs again.
    Nothing can be asked or shown any more, so what a signal's quit keeps is
    kept here, before the process ends.
*/
std::atomic<bool> displayLostOnce { false };

// While the framework opens the display, before the program's own handler
// watches the connection: a loss then ends the process through the X
// library's exit() after the framework's handler.
std::atomic<bool> openingDisplay { false };

extern "C" int displayConnectionLost (void*);

int displayConnectionLost (void*)
{
    // A second thread that meets the broken connection waits for the first to end the process.
    if (displayLostOnce.exchange (true))
        for (;;)
            ::pause();

    if (auto* app = dynamic_cast<QORStandaloneApplication*> (juce::JUCEApplicationBase::getInstance()))
        app->displayLost();

    std::cout.flush();
    std::cerr.flush();

    // Not exit(): the objects of a program still running cannot be torn down
    // from inside the X library.
    std::_Exit (QORStandaloneApplication::displayLostStatus);
}

extern "C" void endingWhileOpeningDisplay();

/** Run by exit(): one the X library calls while the display is being opened
    ends as a loss of the display, before the objects of a program in the
    middle of its start are torn down under it (only the framework's counts
    of its objects, begun since, report first).
*/
void endingWhileOpeningDisplay()
{
    if (openingDisplay.load())
        displayConnectionLost (nullptr);
}

/** Installs displayConnectionLost over the framework's handler (once the
    framework opened the display, which installs that one). The X library is
    the one the framework opened. @returns whether it was installed.
*/
bool installDisplayLossHandler()
{
    using Handler = int (*) (void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetIOErrorHandler")))
        {
            set (displayConnectionLost);
            return true;
        }

    return false;
}

// Every ending a desktop or a terminal brings: the session's termination
// request, Ctrl-C, the terminal closed, Ctrl-\.
constexpr int endingSignals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

void installSignalHandlers()
{
    // A settings or state file written past the process's file-size limit
    // must fail as a write, not end the program; so must a line written to
    // the output of a terminal or a pipe that went away.
    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);

    // Caught for good, never reset: a signal after the first only asks again
    // for the quit under way, so none cuts its keeping and saving short.
    struct sigaction action
    {
    };

    action.sa_handler = requestTermination;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (auto s : endingSignals)
        sigaddset (&action.sa_mask, s);

    for (auto s : endingSignals)
        ::sigaction (s, &action, nullptr);
}

/** How the program was ended, in words, for the log and the next start's box. */
juce::String describeEnding (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGINT:
            return "an interrupt (Ctrl-C)";
        case SIGHUP:
            return "the terminal closed (a hang-up signal)";
        case SIGQUIT:
            return "a quit signal";
        default:
            return "a termination signal";
    }
}
} // namespace

//==============================================================================
/*  Wakes the message thread for a termination signal without a timer that
    polls for it, two ways, whichever comes first: the handler writes a byte
    into a pipe the message loop watches, and into one a small thread of the
    program's own sleeps on, which posts the wake to the message queue, where
    it is taken in the queue's order. The loop alone would not do: it reads
    its queue until that is empty before it looks at anything else, and a
    loaded machine (timers, repaints, the link's frames, each posted) can keep
    the queue from emptying for seconds. Where neither can be made, the
    application's timer keeps looking instead.
*/
class QORStandaloneApplication::SignalWake final
{
public:
    explicit SignalWake (std::function<void()> callback)
        : onWake (std::make_shared<std::function<void()>> (std::move (callback)))
    {
        int ends[2];

        // The handler's end never blocks (a full pipe holds a wake not yet
        // taken); the thread's end does, so that it sleeps.
        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return;

        ::fcntl (ends[1], F_SETFL, O_NONBLOCK);

        try
        {
            waiter = std::thread ([this, fd = ends[0]]
                                  { wait (fd); });
        }
        catch (const std::system_error&)
        {
            ::close (ends[0]);
            ::close (ends[1]);
            return;
        }

        readEnd = ends[0];
        writeEnd = ends[1];
        signalPipe = writeEnd;

        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        loopReadEnd = ends[0];
        loopPipe = ends[1];
        juce::LinuxEventLoop::registerFdCallback (loopReadEnd, [weak = std::weak_ptr<std::function<void()>> (onWake)] (int fd)
                                                  {
                                                      // Signals that came together are one wake.
                                                      char bytes[64];

                                                      while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                      {
                                                      }

                                                      if (const auto wake = weak.lock())
                                                          (*wake)(); });
    }

    ~SignalWake()
    {
        // The handler writes no more; the write ends stay open: a handler
        // that took one just before may still write there.
        loopPipe = -1;

        if (loopReadEnd >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (loopReadEnd);
            ::close (loopReadEnd);
        }

        if (readEnd < 0)
            return;

        // The byte written here ends the thread.
        signalPipe = -1;
        stopping = true;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
        waiter.join();
        ::close (readEnd);
    }

    bool isWatching() const noexcept { return readEnd >= 0; }

private:
    void wait (int fd)
    {
        for (;;)
        {
            char bytes[64];
            const auto got = ::read (fd, bytes, sizeof (bytes));

            // A signal handled on this very thread breaks the read off.
            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0 || stopping.load())
                return;

            // Signals that came together are one wake. Taken after the
            // messages already posted, never after the rest of a flood.
            juce::MessageManager::callAsync ([weak = std::weak_ptr<std::function<void()>> (onWake)]
                                             {
                                                 if (const auto wake = weak.lock())
                                                     (*wake)(); });
        }
    }

    // Let go (on the message thread) before a wake posted late could run it.
    std::shared_ptr<std::function<void()>> onWake;
    std::thread waiter;
    std::atomic<bool> stopping { false };
    int readEnd = -1, writeEnd = -1, loopReadEnd = -1;
};

//==============================================================================
QORStandaloneApplication::QORStandaloneApplication()
{
    startTime = juce::Time::getMillisecondCounterHiRes();

    settingsOptions.applicationName = getApplicationName();
    settingsOptions.filenameSuffix = ".settings";
    settingsOptions.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    settingsOptions.folderName = "~/.config";
#endif
}

QORStandaloneApplication::~QORStandaloneApplication()
{
    if (threadStopWatch != nullptr)
        juce::Logger::setCurrentLogger (nullptr);
}

const juce::String QORStandaloneApplication::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String QORStandaloneApplication::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

//==============================================================================
void QORStandaloneApplication::initialise (const juce::String& commandLine)
{
    signalWake = std::make_unique<SignalWake> ([this]
                                               { takeTerminationRequest(); });
    installSignalHandlers();
    threadStopWatch = std::make_unique<QORThreadStopWatch> ([this] (const juce::String& what)
                                                            { threadNotStopped (what); });
    juce::Logger::setCurrentLogger (threadStopWatch.get());

    if (! openDisplay())
    {
        // Nothing is read or written: the settings and what former runs kept
        // stay as they are for a start that has a display.
        setApplicationReturnValue (noDisplayStatus);
        quit();
        return;
    }

    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    quitWhenReady = arguments.contains ("--quit-when-ready");

    if (arguments.contains ("--simulated-instrument"))
    {
        rig = std::make_unique<QORSimulatedInstrumentRig>();
        QORMidiDeviceSources::setAdditional ({ rig->getDevice() });
    }

    auto opened = QORSettingsFile::open (settingsOptions.getDefaultFile(), settingsOptions);
    settings = std::move (opened.settings);
    settingsNotWritten = opened.notWritten;

    // A damaged file set aside was replaced by a whole one as it went; the
    // problem says whether it could be.
    if (opened.problem.isNotEmpty())
        std::cerr << "Settings: " << opened.problem << std::endl;

    // The wrapper creates the processor and restores the saved state, which
    // may already reopen the saved devices and reconnect.
    mainWindow = std::make_unique<QuitAskingWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.get(),
        false);

    if (auto* core = getEditorCore())
    {
        if (rig != nullptr)
        {
            if (rig->isConnectedTo (*core))
                std::cout << "Link: the restored state reopened the simulated instrument" << std::endl;
            else if (rig->connect (*core))
                std::cout << "Link: connecting to the simulated instrument" << std::endl;
            else
                std::cout << "Link: the simulated instrument could not be opened" << std::endl;
        }
    }

    if (rig != nullptr)
        rig->startControl ([this]
                           { return getEditorCore(); });

    mainWindow->setVisible (true);

    // What former runs kept, told after the settings' problem, one box at a
    // time. The record is let go once the musician closed the box, not when
    // an ending nobody answers closes it.
    keptPlaces = QORKeptPatches::places (settingsOptions.getDefaultFile());
    const auto kept = QORKeptPatches::findToTell (keptPlaces);

    if (kept.message.isNotEmpty())
    {
        std::cout << "Kept patches: told at start" << std::endl;

        for (const auto& file : kept.files)
            std::cout << "Kept patches: told of " << file.getFullPathName() << std::endl;

        for (const auto& refused : kept.notRead)
            std::cout << "Kept patches: not read: " << refused << std::endl;
    }

    const auto tellKept = [this, kept]
    {
        if (kept.message.isEmpty())
            return;

        showBox (juce::MessageBoxIconType::InfoIcon, QORKeptPatches::boxTitle, kept.message, [this, records = kept.records]
                 {
                     if (terminationSignalled || quitWhenReady)
                         return;

                     QORKeptPatches::acknowledge (records);
                     std::cout << "Kept patches: the box was closed" << std::endl; });
    };

    if (opened.problem.isNotEmpty())
        showBox (juce::MessageBoxIconType::WarningIcon, "Settings", opened.problem, tellKept);
    else
        tellKept();

    // Polled, not listened to: "Reset to default state" replaces the processor
    // (and its editor core) without a word to the program. Once the link is
    // ready only a quit signal is looked for, and the signal wakes the program
    // for that itself: the idle program's timer then stops (a quarter second
    // where the signal cannot wake it).
    startTimer (20);
}

bool QORStandaloneApplication::openDisplay()
{
    // The framework opens the display with its first look at the screens.
    // Without one it would go on to place the window on a screen that does
    // not exist (the wrapper takes the main screen's area unchecked).
    static const auto exitWatched = std::atexit (endingWhileOpeningDisplay) == 0;
    openingDisplay = exitWatched;
    const auto hasScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    const auto lossWatched = hasScreen && installDisplayLossHandler();
    openingDisplay = false;

    if (! hasScreen)
    {
        const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        std::cerr << "Display: " << (name.isEmpty() ? juce::String ("no display is named (DISPLAY is not set) and none could be opened") : "the display \"" + name + "\" could not be opened")
                  << "; the program needs one for its window and ends" << std::endl;
        return false;
    }

    if (! lossWatched)
        std::cerr << "Display: the loss of the display cannot be watched for; patches are not kept then" << std::endl;

    return true;
}

void QORStandaloneApplication::shutdown()
{
    stopTimer();
    shuttingDown = true;
    threadWait = nullptr;

    // Everything is saved first: the window's end stops the link's threads
    // and closes the devices, which a loaded machine may make long, and
    // nothing after it can be counted on.
    if (mainWindow != nullptr)
        saveState();

    signalWake = nullptr;

    // It looks at the editor core, which goes with the window.
    quitGuard = nullptr;
    boxes.clear();

    {
        // The window's end stops threads of the framework's too (its devices
        // closed): those are the program's own stops (QORThreadStopWatch).
        const QORThreadStop::Scope stoppingThreads;
        mainWindow = nullptr;
    }

    // What the window's end changed besides (nothing the state did not hold).
    saveSettings();
    settings = nullptr;

    // The processor (and its ports on the pair) went with the window.
    QORMidiDeviceSources::setAdditional ({});
    rig = nullptr;
}

void QORStandaloneApplication::systemRequestedQuit()
{
    // A quit that waits for the link's thread ends at once when asked again.
    if (endedWithoutWaiting())
        return;

    // Nobody is asked after a signal: the musician's own quit then ends the
    // program at once, with the work kept, whatever it waited for.
    if (terminationSignalled && ! quitWhenReady && ((quitGuard != nullptr && quitGuard->isUnderWay()) || quitFinishing))
    {
        endNow ("asked again after a signal");
        return;
    }

    // A quit waiting for the instrument, or asking the musician, is not begun
    // again, nor one that has kept and saved everything. One whose box stepped
    // aside for the question of a held slot asks once that is answered: the
    // close is not lost on the musician.
    if ((quitGuard != nullptr && quitGuard->isUnderWay()) || quitFinishing)
    {
        if (! quitFinishing && quitGuard->getBox() == nullptr && QORQuitGuard::aModalBoxShows())
            std::cout << "Quit: taken once the box standing is answered" << std::endl;

        return;
    }

    if (mainWindow != nullptr)
        saveState();

    const auto mayAsk = ! quitWhenReady && ! terminationSignalled;

    // A box the musician has to answer (the question about a held patch
    // among them) is never closed unanswered: the quit is taken once no box
    // stands. Only a quit nobody can answer closes them.
    if (mayAsk && QORQuitGuard::aModalBoxShows())
    {
        if (! quitAfterBoxes)
            std::cout << "Quit: taken once the box standing is answered" << std::endl;

        quitAfterBoxes = true;

        if (getTimerInterval() != 100)
            startTimer (100);

        return;
    }

    quitAfterBoxes = false;

    // Nobody will answer a question closed now: it is not asked again, and
    // the program keeps what it held (keepUnconfirmedPatches).
    if (! mayAsk && mainWindow != nullptr)
        if (auto* editorWindow = dynamic_cast<LumivorPlugInAudioProcessorEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
            editorWindow->getMainController().endWithoutAsking();

    // Asked again once the boxes are gone, on the program's own timer: a
    // one-off timer still pending when a later signal's quit ends the
    // program would be left behind.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        quitAgainSoon = true;
        startTimer (100);
        return;
    }

    // What is still on its way to the instrument gets a bounded while to
    // arrive; only the musician is asked what to do when it does not. Edits a
    // panel holds back go out first, so that the wait covers them too.
    if (auto* core = getEditorCore())
    {
        if (auto* editorWindow = dynamic_cast<LumivorPlugInAudioProcessorEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
            editorWindow->getMainController().getMainComponent().flushPendingEdits();

        quitGuard = std::make_unique<QORQuitGuard> (*core);
        quitGuard->begin ([this]
                          { finishQuit(); },
                          mayAsk);
        return;
    }

    finishQuit();
}

void QORStandaloneApplication::finishQuit()
{
    quitFinishing = true;

    // Nobody could be asked: what the instrument may still lack is kept in files.
    if (terminationSignalled || quitWhenReady)
        keepUnconfirmedPatches (terminationSignalled ? describeEnding (firstEndingSignal.load()) : "a quit when ready");

    // The wait may have changed what the editor holds.
    if (mainWindow != nullptr)
        saveState();

    // A quit the musician asked for waits until the box saying the settings
    // were not saved is closed; a script's or a signal's does not wait.
    if (std::exchange (unsavedSettingsToShow, false) && ! quitWhenReady && ! terminationSignalled)
    {
        showBox (juce::MessageBoxIconType::WarningIcon, "Settings", unsavedSettings, [this]
                 { quitOnceTheLinkEnded(); });
        return;
    }

    quitOnceTheLinkEnded();
}

bool QORStandaloneApplication::endedWithoutWaiting()
{
    if (threadWait == nullptr || threadWait->isOver())
        return false;

    // Everything the quit keeps and saves was kept and saved before its wait;
    // a signal's quit keeps again what the wait may have changed.
    std::cout << "Quit: the program ends at once, without waiting for the link's thread" << std::endl;

    if (terminationSignalled || quitWhenReady)
        keepUnconfirmedPatches (terminationSignalled ? describeEnding (firstEndingSignal.load()) : "a quit when ready");

    if (mainWindow != nullptr)
        saveState();

    std::cout.flush();
    std::cerr.flush();

    // Not exit(): the window's end would stop the thread, and wait for it.
    std::_Exit (0);
}

bool QORStandaloneApplication::signalledQuitOverdue() const
{
    // The instrument's wait, and as long again for the rest of the quit.
    constexpr double boundMs = 2.0 * QORQuitGuard::defaultWaitMs;
    return terminationSignalled && juce::Time::getMillisecondCounterHiRes() - firstSignalTime > boundMs;
}

void QORStandaloneApplication::endNow (const char* why)
{
    if (endedWithoutWaiting())
        return;

    // Asked again (a later signal, the close button) while the quit is already
    // posted: the message loop takes it next.
    if (std::exchange (endingNow, true))
    {
        quit();
        return;
    }

    std::cout << "Quit: the program ends now, whatever box stands (" << why << ")" << std::endl;
    quitFinishing = true;
    quitAfterBoxes = false;

    if (mainWindow != nullptr)
        if (auto* editorWindow = dynamic_cast<LumivorPlugInAudioProcessorEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
            editorWindow->getMainController().endWithoutAsking();

    // Nothing is waited for any more: whatever the instrument may lack is kept now.
    keepUnconfirmedPatches (describeEnding (firstEndingSignal.load()));

    if (mainWindow != nullptr)
        saveState();

    // The boxes go with their windows at the end; none is closed here, where its
    // answer could start something new.
    quitOnceTheLinkEnded();
}

void QORStandaloneApplication::showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                        std::function<void()> onClosed)
{
    // Drawn as the editor window's own boxes are, with their look: the
    // framework's default draws the icon oversized, past the box's top and
    // left edges.
    auto box = std::make_unique<juce::AlertWindow> (title, message, icon);
    box->setLookAndFeel (&lookAndFeel);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    // Answered, the box goes from the screen: the framework ends its modal
    // state only, and a box the program owns would otherwise stand there
    // taking no input (and stand beside a later one at the quit).
    box->enterModalState (true, juce::ModalCallbackFunction::create ([this, shown = juce::Component::SafePointer<juce::AlertWindow> (box.get()), onClosed = std::move (onClosed)] (int)
                                                                     {
                                                                         if (auto* answered = shown.getComponent())
                                                                         {
                                                                             answered->setVisible (false);
                                                                             boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [answered] (const auto& b)
                                                                                                          { return b.get() == answered; }),
                                                                                          boxes.end());
                                                                         }

                                                                         if (onClosed)
                                                                             onClosed(); }),
                          false);
    boxes.push_back (std::move (box));
}

QOREditor* QORStandaloneApplication::getEditorCore() const
{
    if (mainWindow == nullptr)
        return nullptr;

    if (auto* processor = dynamic_cast<LumivorPlugInAudioProcessor*> (mainWindow->getAudioProcessor()))
        return &processor->getEditorCore();

    return nullptr;
}

//==============================================================================
void QORStandaloneApplication::saveState()
{
    // The window's position too, which the wrapper saves only as its window
    // goes, after the processor's threads stopped.
    if (settings != nullptr)
    {
        settings->setValue ("windowX", mainWindow->getX());
        settings->setValue ("windowY", mainWindow->getY());
    }

    // The audio setup too, which the wrapper saves only after the processor
    // (and its threads) went: saved here, it never waits for them.
    mainWindow->pluginHolder->savePluginState();
    mainWindow->pluginHolder->saveAudioDeviceState();
    saveSettings();
}

void QORStandaloneApplication::saveSettings()
{
    if (settings == nullptr)
        return;

    const auto problem = QORSettingsFile::save (*settings, settingsNotWritten);

    if (problem.isEmpty())
    {
        // A later save made up for a failed one: the quit has nothing to tell.
        settingsSaveProblem.clear();
        unsavedSettingsToShow = false;
        return;
    }

    // Each problem is said once, on standard error; in a box too when the
    // quit can still wait for it, see finishQuit (not one the start told in
    // its box already).
    if (problem == std::exchange (settingsSaveProblem, problem))
        return;

    unsavedSettingsToShow = settingsNotWritten.isEmpty();
    unsavedSettings = "The settings changed in this session could not be written:\n" + problem;
    std::cerr << "Settings: the settings changed in this session could not be written: " << problem << std::endl;
}

void QORStandaloneApplication::keepUnconfirmedPatches (const juce::String& why)
{
    if (auto* core = getEditorCore())
        keepSlots (QORQuitGuard::slotsWithUnconfirmedWork (*core), why);
}

void QORStandaloneApplication::keepSlots (const juce::Array<int>& slots, const juce::String& why)
{
    auto* core = getEditorCore();

    if (core == nullptr)
        return;

    // Each slot once, however many endings ask for it.
    juce::Array<int> notYetKept;

    for (auto slot : slots)
        if (! keptSlots.contains (slot))
            notYetKept.add (slot);

    keptSlots.addArray (notYetKept);

    for (const auto& line : QORKeptPatches::keep (*core, keptPlaces, notYetKept, why))
        std::cout << line << std::endl;
}

void QORStandaloneApplication::displayLost()
{
    std::cerr << "Display: the connection to the display was lost; the program ends" << std::endl;
    keepUnconfirmedPatches ("the display was lost");

    if (mainWindow != nullptr)
        saveState();
}

void QORStandaloneApplication::linkBecameReady()
{
    if (readyReported)
        return;

    readyReported = true;
    const auto elapsed = juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - startTime);

    std::cout << "Link ready after " << elapsed << " ms";

    if (rig != nullptr)
        std::cout << ", " << rig->getFramesReceived() << " frames to the instrument";

    std::cout << ": " << describeSlots() << std::endl;

    if (rig != nullptr)
        for (auto& v : rig->getViolations())
            std::cout << "Instrument: " << v << std::endl;

    if (quitWhenReady)
        systemRequestedQuit();
}

juce::String QORStandaloneApplication::describeSlots() const
{
    juce::StringArray names;

    if (auto* core = getEditorCore())
        for (int slot = 0; slot < 4; ++slot)
            if (auto patch = core->getSlotPatch (slot))
            {
                const juce::ScopedLock sl (core->lock);
                names.add (juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + " \"" + patch->name + "\"");
            }

    return names.joinIntoString (", ");
}

void QORStandaloneApplication::timerCallback()
{
    if (std::exchange (quitAgainSoon, false))
    {
        systemRequestedQuit();
        return;
    }

    if (! readyReported)
        if (auto* core = getEditorCore(); core != nullptr && core->connected.load() && core->ready.load())
            linkBecameReady();

    if (quitAfterBoxes)
    {
        if (! QORQuitGuard::aModalBoxShows())
            systemRequestedQuit();
    }
    else if (quitAgainSoon || ! readyReported)
    {
        // The timer goes on: a quit asked again runs on it.
    }
    else if (terminationSignalled)
    {
        // A signal's quit that did not end in its while ends now (the wait
        // for the link's thread has a while of its own).
        if (signalledQuitOverdue() && threadWait == nullptr)
            endNow (overdueEnding);
    }
    else if (signalWake != nullptr && signalWake->isWatching())
        stopTimer();
    else if (getTimerInterval() != 250)
        startTimer (250);

    takeTerminationRequest();
}

void QORStandaloneApplication::takeTerminationRequest()
{
    if (terminationRequested.exchange (false))
    {
        if (! std::exchange (terminationSignalled, true))
        {
            // Its quit is looked after on the timer from now on, see timerCallback.
            firstSignalTime = juce::Time::getMillisecondCounterHiRes();
            startTimer (250);
        }

        // A quit waiting for the link's thread ends at once.
        if (endedWithoutWaiting())
            return;

        // A held patch waits for an answer nobody will give now: kept at
        // once, before anything the quit waits for.
        if (auto* core = getEditorCore())
        {
            juce::Array<int> held;

            for (int slot = 0; slot < QORSynth::numSlots; ++slot)
                if (core->isSlotHoldingUnconfirmedEdits (slot))
                    held.add (slot);

            keepSlots (held, describeEnding (firstEndingSignal.load()));
        }

        // The quit had its while: it ends now. Else it is past keeping and
        // saving: only a box it waits for goes, and the box's answer ends the
        // program.
        if (signalledQuitOverdue() || endingNow)
            endNow (endingNow ? "asked again after a signal" : overdueEnding);
        else if (quitFinishing)
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        else if (quitGuard != nullptr && quitGuard->isUnderWay())
            quitGuard->stopAsking();
        else
            systemRequestedQuit();
    }
}

//==============================================================================
START_JUCE_APPLICATION (QORStandaloneApplication)
