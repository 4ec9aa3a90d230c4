// The framework's X11 interface (its display and its loaded Xlib functions)
// is declared only with the X headers: this file does without the
// precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QORQueuedInputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
extern ::Window juce_messageWindowHandle;
}
#endif

bool QORQueuedInputWake::wakeIfQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return false;

    // The framework passes events for its message window by, so this one
    // does nothing but arrive, and with it the connection has data to read.
    XEvent nudge {};
    nudge.xclient.type = ClientMessage;
    nudge.xclient.display = display;
    nudge.xclient.window = juce::juce_messageWindowHandle;
    nudge.xclient.message_type = XA_INTEGER;
    nudge.xclient.format = 32;
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &nudge);
    x->xFlush (display);
    return true;
#else
    return false;
#endif
}
