/*
 * Starts a program as a child process, collects what it prints through pipes and reaps it, with
 * helpers that drive it from outside. The ProgramRun constructor forks and execs; the wait and get
 * methods then pull pending bytes through readAvailable into memory streams. They share pid, ended
 * and status: once ended is set the child has been reaped, so pid must not be signalled or waited
 * for again. xdotool and askControl send input to a program, PrivateDisplay owns an X server, and
 * BusyCores loads chosen cores until it is destroyed.
 */
#include "ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
cpu_set_t coreSet (const juce::Array<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO (&set);

    for (auto core : cores)
        CPU_SET (core, &set);

    return set;
}
} // namespace

// The display is looked up in the test's own environment, so one named only in Options does not
// count here.
juce::String ProgramRun::whyItCannotRun()
{
    if (! juce::File (QOR_STANDALONE_PROGRAM).existsAsFile())
        return "the program is not built: " QOR_STANDALONE_PROGRAM;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "the program opens a window: run the test under Xvfb";

    return {};
}

// When a pipe or the fork fails, pid stays at or becomes -1, which isStarted reports and the other
// methods check before they signal or wait.
ProgramRun::ProgramRun (const Options& options)
{
    int fds[2];
    int errorFds[2] = { -1, -1 };

    if (pipe (fds) != 0 || (options.errorsApart && pipe (errorFds) != 0))
        return;

    juce::StringArray argv;
    argv.add (QOR_STANDALONE_PROGRAM);
    argv.addArray (options.arguments);

    // Everything the child needs is prepared before fork: after it, the child
    // only calls what is safe there.
    std::vector<std::string> strings;

    for (auto& a : argv)
        strings.push_back (a.toStdString());

    std::vector<char*> args;

    // These pointers refer to the buffers inside strings, so that vector must be complete before
    // this loop and unchanged until execv.
    for (auto& s : strings)
        args.push_back (s.data());

    args.push_back (nullptr);
    const auto home = options.home.getFullPathName().toStdString();
    const auto limit = options.fileSizeLimit;
    std::vector<std::pair<std::string, std::string>> environment;

    for (const auto& key : options.environment.getAllKeys())
        environment.emplace_back (key.toStdString(), options.environment[key].toStdString());

    std::vector<std::string> unset;

    for (const auto& key : options.unset)
        unset.push_back (key.toStdString());

    const auto cores = coreSet (options.cores);
    const auto pinned = ! options.cores.isEmpty();

    pid = fork();

    if (pid == 0)
    {
        dup2 (fds[1], STDOUT_FILENO);
        // Without a pipe of its own, standard error shares the output pipe, so both streams arrive
        // mixed in output.
        dup2 (errorFds[1] >= 0 ? errorFds[1] : fds[1], STDERR_FILENO);
        close (fds[0]);
        close (fds[1]);

        if (errorFds[0] >= 0)
        {
            close (errorFds[0]);
            close (errorFds[1]);
        }

        setenv ("HOME", home.c_str(), 1);

        for (const auto& [key, value] : environment)
            setenv (key.c_str(), value.c_str(), 1);

        // Removal comes after setting, so a name in both lists ends up absent, HOME included.
        for (const auto& key : unset)
            unsetenv (key.c_str());

        // Affinity and resource limits both survive execv, so setting them here binds the program
        // itself and leaves the test process as it was.
        if (pinned)
            sched_setaffinity (0, sizeof (cores), &cores);

        if (limit >= 0)
        {
            rlimit r { (rlim_t) limit, (rlim_t) limit };
            setrlimit (RLIMIT_FSIZE, &r);
        }

        execv (args[0], args.data());
        // Reached only when execv fails; waitForExit then returns 127. _exit skips the exit
        // handlers and stream flushing inherited from the test.
        _exit (127);
    }

    // While the parent held this write end, reading would never report end of file after the
    // program closed its own.
    close (fds[1]);
    outputPipe = fds[0];
    // Non-blocking mode lets readAvailable drain the pipe until read returns -1, instead of
    // hanging once it is empty.
    fcntl (outputPipe, F_SETFL, O_NONBLOCK);

    if (errorFds[0] >= 0)
    {
        close (errorFds[1]);
        errorPipe = errorFds[0];
        fcntl (errorPipe, F_SETFL, O_NONBLOCK);
    }
}

ProgramRun::~ProgramRun()
{
    if (pid > 0 && ! ended)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    if (outputPipe >= 0)
        close (outputPipe);

    if (errorPipe >= 0)
        close (errorPipe);
}

// Waits up to waitMs for the first bytes, then takes all that is pending. With 0 it only collects
// what is already there.
void ProgramRun::readAvailable (int waitMs)
{
    if (outputPipe < 0)
        return;

    pollfd p[] = { { outputPipe, POLLIN, 0 }, { errorPipe, POLLIN, 0 } };

    if (poll (p, errorPipe >= 0 ? 2 : 1, waitMs) <= 0)
        return;

    char buffer[4096];

    // A missing error pipe has descriptor -1, so its inner loop is never entered.
    for (auto [fd, stream] : { std::pair { outputPipe, &output }, { errorPipe, &errors } })
        while (fd >= 0)
        {
            const auto n = read (fd, buffer, sizeof (buffer));

            if (n <= 0)
                break;

            stream->write (buffer, (size_t) n);
        }
}

juce::String ProgramRun::getOutput()
{
    readAvailable (0);
    return output.toString();
}

juce::String ProgramRun::getErrors()
{
    readAvailable (0);
    return errors.toString();
}

// The whole output since the start is searched, so text printed before the call matches too.
bool ProgramRun::waitForOutput (const juce::String& text, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        readAvailable (50);

        if (output.toString().contains (text))
            return true;

        if (! ended && pid > 0 && waitpid (pid, &status, WNOHANG) == pid)
            ended = true;

        if (ended)
        {
            // The program may have printed between the last read and its end, so the pipe is
            // drained once more before the answer is final.
            readAvailable (0);
            return output.toString().contains (text);
        }
    }

    return false;
}

bool ProgramRun::hasEnded()
{
    if (! ended && pid > 0 && waitpid (pid, &status, WNOHANG) == pid)
        ended = true;

    return ended;
}

void ProgramRun::signal (int signalNumber)
{
    if (pid > 0 && ! ended)
        kill (pid, signalNumber);
}

int ProgramRun::waitForExit (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! ended && pid > 0)
    {
        // Reading while waiting keeps the pipe from filling up, which would block the program in a
        // write and stop it from ever ending.
        readAvailable (20);

        if (waitpid (pid, &status, WNOHANG) == pid)
            ended = true;
        else if (juce::Time::getMillisecondCounter() > end)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            ended = true;
            return -1;
        }
    }

    readAvailable (0);
    return (pid > 0 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
}

juce::StringArray ProgramRun::getLines()
{
    auto lines = juce::StringArray::fromLines (getOutput());

    // The framework's alert sound after a box is a BEL written to the output.
    for (auto& line : lines)
        line = line.trimCharactersAtStart ("\a");

    return lines;
}

juce::String ProgramRun::lineStartingWith (const juce::String& prefix)
{
    // The first match wins when several lines share the prefix.
    for (auto& line : getLines())
        if (line.startsWith (prefix))
            return line;

    return {};
}

juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    juce::StringArray line { "xdotool" };
    line.addArray (arguments);

    if (! tool.start (line))
        return {};

    // Returns only when the tool closes its output, so the ten seconds below limit just the wait
    // after that.
    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    return output;
}

juce::String askControl (const juce::File& control, const juce::String& line, int timeoutMs)
{
    // The command appears whole: the program never reads half of it.
    const auto reply = control.getChildFile ("reply");
    // An answer left from an earlier command would otherwise be taken for this one.
    reply.deleteFile();
    const auto part = control.getChildFile ("command.part");
    part.replaceWithText (line + "\n");
    part.moveFileTo (control.getChildFile ("command"));

    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
    {
        // "done" marks a complete answer: "a b\ndone" gives "a b". A bare "done" gives an empty
        // string, the same as a timeout.
        if (reply.existsAsFile() && reply.loadFileAsString().contains ("done"))
            return reply.loadFileAsString().upToLastOccurrenceOf ("done", false, false).trim();

        if (juce::Time::getMillisecondCounter() >= end)
            return {};

        juce::Thread::sleep (50);
    }
}

//==============================================================================
PrivateDisplay::PrivateDisplay()
{
    // A display number of its own, far above those the display wrappers of
    // the other tests take (from 99 up) and away from :0, which a program
    // with no display named reaches for: killing this server must end this
    // test's programs' display alone.
    juce::Random random;

    for (int attempt = 0; attempt < 20 && number.isEmpty(); ++attempt)
    {
        // Yields 400 to 899; a number already taken costs one of the twenty attempts.
        const auto tried = juce::String (400 + random.nextInt (500));

        if (! server.start (juce::StringArray { "Xvfb", ":" + tried, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
                            juce::ChildProcess::wantStdOut))
            continue;

        // The server writes its display number once it takes connections; one
        // whose number is taken ends without a word.
        juce::String written;
        char c = 0;

        while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
            written << juce::String::charToString (c);

        if (written.trim() == tried)
            number = tried;
    }
}

// An empty number means no server is held, so the destructor does nothing after an explicit call.
void PrivateDisplay::kill()
{
    if (number.isEmpty())
        return;

    server.kill();

    // A server killed leaves its lock and socket behind.
    server.waitForProcessToFinish (10000);
    // Removed only after the wait, when the server no longer uses them. For number 512 these are
    // /tmp/.X512-lock and /tmp/.X11-unix/X512.
    juce::File ("/tmp/.X" + number + "-lock").deleteFile();
    juce::File ("/tmp/.X11-unix/X" + number).deleteFile();
    number.clear();
}

//==============================================================================
BusyCores::BusyCores (int processes, const juce::Array<int>& cores)
{
    const auto set = coreSet (cores);

    for (int i = 0; i < processes; ++i)
    {
        const auto child = fork();

        if (child == 0)
        {
            sched_setaffinity (0, sizeof (set), &set);

            // The child never leaves this loop, so it cannot return into the test's code; volatile
            // keeps the counting from being optimised away.
            for (volatile unsigned long n = 0;; n = n + 1)
            {
            }
        }

        if (child > 0)
            pids.push_back (child);
    }
}

BusyCores::~BusyCores()
{
    // All are signalled before any is waited for, so they stop together; waiting then leaves no
    // zombies.
    for (auto child : pids)
        ::kill (child, SIGKILL);

    for (auto child : pids)
        waitpid (child, nullptr, 0);
}
