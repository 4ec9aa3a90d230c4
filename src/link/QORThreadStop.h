#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  How the program's own threads are stopped: each is asked (its flag set and
    woken wherever it waits) and waited for until it has ended by itself. None
    is ever killed: the framework's kill of a thread that outlasts its while
    cancels it in the middle of whatever it holds, which aborts a program and
    takes a plug-in's host down with it.

    A stop that outlasts its while (a loaded machine, a write to the instrument
    that stands) calls the handler the program set, on the thread that waits;
    the standalone program ends there, with the work kept. Without one (a
    plug-in in a host) the wait goes on, said once in the log, until the thread
    has ended.

    While a thread waits here, or inside a Scope, it is in the program's own
    stop of threads (isStoppingHere): a line the framework logs about a thread
    it kills can only be its own there, never a line of the program that
    carries a name or a path.
*/
namespace QORThreadStop
{
/** The while a thread is given to end once asked, a loaded machine's too. */
constexpr int boundMs = 20000;

/** Called on the waiting thread once a stop outlasted its while, with the
    thread's name. It may end the process; when it returns, the wait goes on.
*/
using OverrunHandler = void (*) (const juce::String& threadName);

/** Sets the handler (nullptr: none). Set it before any thread is stopped. */
void setOverrunHandler (OverrunHandler handler) noexcept;

/** Asks the thread to end and returns at once: its flag is set and wake()
    wakes it wherever it waits. Any thread but the one asked.
*/
void ask (juce::Thread& thread, const std::function<void()>& wake);

/** Asks the thread to end (see ask) and waits until it has ended, however
    long that takes; a wait past the while calls the overrun handler. Any
    thread but the one stopped; hold no lock the thread may wait for.
*/
void stop (juce::Thread& thread, const std::function<void()>& wake);

/** Marks the program's own stop of threads on this thread while it lives,
    where the framework stops threads of its own on the program's behalf (a
    window's end closes its devices).
*/
class Scope final
{
public:
    Scope() noexcept;
    ~Scope();

    JUCE_DECLARE_NON_COPYABLE (Scope)
};

/** True on a thread that is waiting in stop() or is inside a Scope. */
bool isStoppingHere() noexcept;
} // namespace QORThreadStop
