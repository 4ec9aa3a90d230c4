#include "QORThreadStopWatch.h"

#include "link/QORThreadStop.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<QORThreadStopWatch*> currentWatch { nullptr };
std::atomic<bool> ending { false };
} // namespace

QORThreadStopWatch::QORThreadStopWatch (std::function<void (const juce::String&)> keep)
    : keepBeforeEnding (std::move (keep))
{
    currentWatch = this;
    QORThreadStop::setOverrunHandler (overrun);
}

QORThreadStopWatch::~QORThreadStopWatch()
{
    QORThreadStop::setOverrunHandler (nullptr);
    currentWatch = nullptr;
}

void QORThreadStopWatch::logMessage (const juce::String& message)
{
    // Only the framework's own line, where the program stops threads: the
    // line of the program that holds the same words is a line like any other.
    if (QORThreadStop::isStoppingHere() && message == frameworksKillLine)
        end ("a thread of the framework's");

    // Where the framework writes its log without a logger of the program's.
    std::cerr << message << std::endl;
}

void QORThreadStopWatch::end (const juce::String& what)
{
    // A second thread that meets an overrun waits for the first to end the process.
    if (ending.exchange (true))
        for (;;)
            ::pause();

    if (keepBeforeEnding)
        keepBeforeEnding (what);

    std::cout.flush();
    std::cerr.flush();

    // Not exit(): the objects of a program whose thread still runs cannot be torn down.
    std::_Exit (threadNotStoppedStatus);
}

void QORThreadStopWatch::overrun (const juce::String& threadName)
{
    if (auto* watch = currentWatch.load())
        watch->end ("the thread \"" + threadName + "\"");
}
