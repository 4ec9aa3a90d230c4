#include "QORNativeWindow.h"

#if defined(__linux__)
#include <X11/Xlib.h>

namespace
{
// A connection of its own: the framework's is not reachable from outside it,
// and its error handler (which keeps a lost window harmless) is the process's.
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

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, (Window) (unsigned long) nativeHandle, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}
#else
bool QORNativeWindow::isViewable (void*)
{
    return true;
}
#endif
