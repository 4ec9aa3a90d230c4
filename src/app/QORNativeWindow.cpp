#include "QORNativeWindow.h"

#if defined(__linux__)
#include <X11/Xlib.h>

namespace
{
// A connection of its own: the framework's is not reachable from outside it.
Display* ownDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

bool QORNativeWindow::isViewable (void* nativeHandle)
{
    auto* display = ownDisplay();

    if (display == nullptr || nativeHandle == nullptr)
        return true;

    // A host that takes its own window off the display destroys the plug-in's
    // inside it: the display then holds the window no more, and says so as an
    // error, which goes nowhere else for the moment it takes to ask.
    XWindowAttributes attributes {};
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*)
                                            { return 0; });
    const auto known = XGetWindowAttributes (display, (Window) (unsigned long) nativeHandle, &attributes) != 0;
    XSetErrorHandler (previous);

    return known && attributes.map_state == IsViewable;
}
#else
bool QORNativeWindow::isViewable (void*)
{
    return true;
}
#endif
