// The framework's X11 interface (its display and its loaded Xlib functions)
// is declared only with the X headers: this file does without the
// precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QORQueuedInputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

bool eventsQueued (::Display* display)
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

bool drainPosted = false;

void drainQueued()
{
    drainPosted = false;
    auto* display = frameworkDisplay();

    // The framework's own reader of the connection, run by hand: it takes
    // every event in the client's queue, as when the connection has data.
    if (display != nullptr && eventsQueued (display))
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}
} // namespace
#endif

bool QORQueuedInputWake::wakeIfQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = frameworkDisplay();

    if (display == nullptr || ! eventsQueued (display))
        return false;

    // Read from the queue on a message of its own, not inside the frame that
    // found them: what they do (a key that closes a box, a click that
    // replaces the window's content) may take down whoever called. A wake
    // through the display would not do: an event sent there to have the
    // framework read the connection can itself be taken into the queue by
    // the next call that waits for the display's reply, and the key stays
    // unread however often it is sent.
    if (! std::exchange (drainPosted, true))
        juce::MessageManager::callAsync (drainQueued);

    return true;
#else
    return false;
#endif
}
