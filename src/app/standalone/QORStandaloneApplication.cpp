#include "QORStandaloneApplication.h"

#include "LumivorPlugInAudioProcessorEditor.h"
#include "QORSettingsFile.h"
#include "ui/QORQuitGuard.h"
#include "standalone/QORKeptPatches.h"
#include "standalone/QORMidiDeviceSources.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace
{
// Set by the signal handler, which may do nothing but that and wake the
// message thread through the pipe below; the application looks at it there.
std::atomic<bool> terminationRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free);

// The write end of the pipe the message loop watches for a signal (-1: none).
std::atomic<int> signalPipe { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void requestTermination (int);

void requestTermination (int)
{
    terminationRequested = true;

    // A full pipe already holds a wake that has not been taken.
    if (const auto fd = signalPipe.load(); fd >= 0)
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
    std::_Exit (1);
}

/** Installs displayConnectionLost over the framework's handler (after the
    first window, which installs that one). The X library is the one the
    framework opened. @returns whether it was installed.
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

void installSignalHandlers()
{
    // A settings or state file written past the process's file-size limit
    // must fail as a write, not end the program.
    std::signal (SIGXFSZ, SIG_IGN);

    std::signal (SIGTERM, requestTermination);
    std::signal (SIGINT, requestTermination);
}
} // namespace

//==============================================================================
/*  Wakes the message thread for a termination signal without a timer that
    polls for it: the handler writes a byte into a pipe the framework's message
    loop watches, so the idle program sleeps until a signal comes. Where the
    pipe cannot be made, the application's timer keeps looking instead.
*/
class QORStandaloneApplication::SignalWake final
{
public:
    explicit SignalWake (std::function<void()> callback) : onWake (std::move (callback))
    {
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        readEnd = ends[0];
        signalPipe = ends[1];

        juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
                                                  {
                                                      // Signals that came together are one wake.
                                                      char bytes[64];

                                                      while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                      {
                                                      }

                                                      onWake(); });
    }

    ~SignalWake()
    {
        if (readEnd < 0)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
        ::close (signalPipe.exchange (-1));
        ::close (readEnd);
    }

    bool isWatching() const noexcept { return readEnd >= 0; }

private:
    std::function<void()> onWake;
    int readEnd = -1;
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

QORStandaloneApplication::~QORStandaloneApplication() = default;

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

    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    quitWhenReady = arguments.contains ("--quit-when-ready");

    if (arguments.contains ("--simulated-instrument"))
    {
        rig = std::make_unique<QORSimulatedInstrumentRig>();
        QORMidiDeviceSources::setAdditional ({ rig->getDevice() });
    }

    auto opened = QORSettingsFile::open (settingsOptions.getDefaultFile(), settingsOptions);
    settings = std::move (opened.settings);

    if (opened.problem.isNotEmpty())
        std::cerr << "Settings: " << opened.problem << std::endl;

    settingsProblemTold = opened.problem.isNotEmpty();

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

    if (! installDisplayLossHandler())
        std::cerr << "Display: the loss of the display cannot be watched for; patches are not kept then" << std::endl;

    // What a former run kept, told after the settings' problem, one box at a time.
    const auto kept = settings != nullptr ? QORKeptPatches::takeToTell (*settings) : juce::String();

    if (kept.isNotEmpty())
    {
        std::cout << "Kept patches: told at start" << std::endl;

        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    const auto tellKept = [kept]
    {
        if (kept.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, QORKeptPatches::boxTitle, kept);
    };

    if (opened.problem.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings", opened.problem, {}, nullptr,
                                                juce::ModalCallbackFunction::create ([tellKept] (int)
                                                                                     { tellKept(); }));
    else
        tellKept();

    // Polled, not listened to: "Reset to default state" replaces the processor
    // (and its editor core) without a word to the program. Once the link is
    // ready only a quit signal is looked for, and the signal wakes the program
    // for that itself: the idle program's timer then stops (a quarter second
    // where the signal cannot wake it).
    startTimer (20);
}

void QORStandaloneApplication::shutdown()
{
    stopTimer();
    signalWake = nullptr;

    // It looks at the editor core, which goes with the window.
    quitGuard = nullptr;

    if (mainWindow != nullptr)
        saveState();

    mainWindow = nullptr;
    saveSettings();
    settings = nullptr;

    // The processor (and its ports on the pair) went with the window.
    QORMidiDeviceSources::setAdditional ({});
    rig = nullptr;
}

void QORStandaloneApplication::systemRequestedQuit()
{
    // A quit waiting for the instrument, or asking the musician, is not begun again.
    if (quitGuard != nullptr && quitGuard->isUnderWay())
        return;

    if (mainWindow != nullptr)
        saveState();

    const auto mayAsk = ! quitWhenReady && ! terminationSignalled;

    // A box the musician has to answer (the question about a held patch
    // among them) is never closed unanswered: the quit is taken once no box
    // stands. Only a quit nobody can answer closes them.
    if (mayAsk && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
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

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit(); });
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
    // Nobody could be asked: what the instrument may still lack is kept in files.
    if (terminationSignalled || quitWhenReady)
        keepUnconfirmedPatches (terminationSignalled ? "a termination signal" : "a quit when ready");

    // The wait may have changed what the editor holds.
    if (mainWindow != nullptr)
        saveState();

    // A quit the musician asked for waits until the box saying the settings
    // were not saved is closed; a script's or a signal's does not wait.
    if (std::exchange (unsavedSettingsToShow, false) && ! quitWhenReady && ! terminationSignalled)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings", unsavedSettings,
                                                {}, nullptr,
                                                juce::ModalCallbackFunction::create ([] (int)
                                                                                     { juce::JUCEApplicationBase::quit(); }));
        return;
    }

    quit();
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
    mainWindow->pluginHolder->savePluginState();
    saveSettings();
}

void QORStandaloneApplication::saveSettings()
{
    if (settings == nullptr || settings->saveIfNeeded() || settingsProblemTold)
        return;

    // Said once, on the way out (in a box too when the quit can still wait for
    // it, see systemRequestedQuit).
    settingsProblemTold = true;
    unsavedSettingsToShow = true;
    unsavedSettings = settings->getFile().getFullPathName()
                      + " could not be written; the settings changed in this session are not saved";
    std::cerr << "Settings: " << unsavedSettings << std::endl;
}

void QORStandaloneApplication::keepUnconfirmedPatches (const juce::String& why)
{
    auto* core = getEditorCore();

    if (core == nullptr || settings == nullptr)
        return;

    juce::Array<int> slots;

    for (auto slot : QORQuitGuard::slotsWithUnconfirmedWork (*core))
        if (! keptSlots.contains (slot))
            slots.add (slot);

    keptSlots.addArray (slots);

    for (const auto& line : QORKeptPatches::keep (*core, *settings, slots, why))
        std::cout << line << std::endl;
}

void QORStandaloneApplication::displayLost()
{
    std::cout << "Display: the connection to the display was lost" << std::endl;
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
    if (! readyReported)
        if (auto* core = getEditorCore(); core != nullptr && core->connected.load() && core->ready.load())
            linkBecameReady();

    if (quitAfterBoxes)
    {
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
            systemRequestedQuit();
    }
    else if (readyReported && signalWake != nullptr && signalWake->isWatching())
        stopTimer();
    else if (readyReported && getTimerInterval() != 250)
        startTimer (250);

    takeTerminationRequest();
}

void QORStandaloneApplication::takeTerminationRequest()
{
    if (terminationRequested.exchange (false))
    {
        terminationSignalled = true;

        // A held patch waits for an answer nobody will give now: kept at
        // once, before anything the quit waits for.
        if (auto* core = getEditorCore())
        {
            juce::Array<int> held;

            for (int slot = 0; slot < QORSynth::numSlots; ++slot)
                if (core->isSlotHoldingUnconfirmedEdits (slot))
                    held.add (slot);

            if (! held.isEmpty() && settings != nullptr)
            {
                keptSlots.addArray (held);

                for (const auto& line : QORKeptPatches::keep (*core, *settings, held, "a termination signal"))
                    std::cout << line << std::endl;

                saveSettings();
            }
        }

        if (quitGuard != nullptr && quitGuard->isUnderWay())
            quitGuard->stopAsking();
        else
            systemRequestedQuit();
    }
}

//==============================================================================
START_JUCE_APPLICATION (QORStandaloneApplication)
