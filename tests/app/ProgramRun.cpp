#include "ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

juce::String ProgramRun::whyItCannotRun()
{
    if (! juce::File (QOR_STANDALONE_PROGRAM).existsAsFile())
        return "the program is not built: " QOR_STANDALONE_PROGRAM;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "the program opens a window: run the test under Xvfb";

    return {};
}

ProgramRun::ProgramRun (const Options& options)
{
    int fds[2];

    if (pipe (fds) != 0)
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

    for (auto& s : strings)
        args.push_back (s.data());

    args.push_back (nullptr);
    const auto home = options.home.getFullPathName().toStdString();
    const auto limit = options.fileSizeLimit;
    std::vector<std::pair<std::string, std::string>> environment;

    for (const auto& key : options.environment.getAllKeys())
        environment.emplace_back (key.toStdString(), options.environment[key].toStdString());

    pid = fork();

    if (pid == 0)
    {
        dup2 (fds[1], STDOUT_FILENO);
        dup2 (fds[1], STDERR_FILENO);
        close (fds[0]);
        close (fds[1]);
        setenv ("HOME", home.c_str(), 1);

        for (const auto& [key, value] : environment)
            setenv (key.c_str(), value.c_str(), 1);

        if (limit >= 0)
        {
            rlimit r { (rlim_t) limit, (rlim_t) limit };
            setrlimit (RLIMIT_FSIZE, &r);
        }

        execv (args[0], args.data());
        _exit (127);
    }

    close (fds[1]);
    outputPipe = fds[0];
    fcntl (outputPipe, F_SETFL, O_NONBLOCK);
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
}

void ProgramRun::readAvailable (int waitMs)
{
    if (outputPipe < 0)
        return;

    pollfd p { outputPipe, POLLIN, 0 };

    if (poll (&p, 1, waitMs) <= 0)
        return;

    char buffer[4096];

    for (;;)
    {
        const auto n = read (outputPipe, buffer, sizeof (buffer));

        if (n <= 0)
            break;

        output.write (buffer, (size_t) n);
    }
}

juce::String ProgramRun::getOutput()
{
    readAvailable (0);
    return output.toString();
}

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
            readAvailable (0);
            return output.toString().contains (text);
        }
    }

    return false;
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

    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    return output;
}
