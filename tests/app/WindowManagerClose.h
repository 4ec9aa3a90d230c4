#pragma once

/*  What a window manager does for a window's close button or Alt+F4: send a
    WM_DELETE_WINDOW message to the window, on the display of $DISPLAY. The
    bare virtual display the tests run on has no window manager, and not even
    the atoms that message names: the framework looks them up once, as the
    first window opens, and a window it made while they did not exist takes no
    such message. Make this before the program starts; it holds a connection
    to the display, so that the atoms stay (a server with no client left may
    forget them). X errors (a window gone before its message came) are
    ignored while it stands.
*/
class WindowManagerStandIn final
{
public:
    WindowManagerStandIn();
    ~WindowManagerStandIn();

    bool isConnected() const noexcept { return display != nullptr; }

    /** @returns false when the message could not be sent. */
    bool askToClose (unsigned long window);

private:
    void* display = nullptr;
    unsigned long protocols = 0, deleteWindow = 0;
};
