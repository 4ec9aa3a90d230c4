#include "WindowManagerClose.h"

#include <X11/Xlib.h>

namespace
{
// A window asked to close may have gone meanwhile (a box answered): the X
// library's default handler would end the test for that.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

WindowManagerStandIn::WindowManagerStandIn()
{
    XSetErrorHandler (ignoreXError);
    auto* x = XOpenDisplay (nullptr);

    if (x == nullptr)
        return;

    display = x;
    protocols = XInternAtom (x, "WM_PROTOCOLS", False);
    deleteWindow = XInternAtom (x, "WM_DELETE_WINDOW", False);
    XSync (x, False);
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));

    XSetErrorHandler (nullptr);
}

bool WindowManagerStandIn::askToClose (unsigned long window)
{
    auto* x = static_cast<Display*> (display);

    if (x == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = (Atom) protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (x, (Window) window, False, NoEventMask, &event) != 0;
    XSync (x, False);
    return sent;
}
