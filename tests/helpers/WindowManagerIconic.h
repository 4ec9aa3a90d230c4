#pragma once

#include <dlfcn.h>

/*  What a window manager does to a window it iconifies, moves to another
    desktop or hides with its minimized application: it marks the window
    Iconic in its WM_STATE and unmaps it; and to show it again, maps it and
    marks it Normal. Done on a display connection of its own, as a window
    manager does, so the framework that made the window is told nothing but
    what the display tells it. The X library is found at run time, as the
    framework finds it.
*/
namespace wmiconic
{
class WindowManagerCalls final
{
public:
    WindowManagerCalls()
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);

        if (x11 == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
        internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
        changeProperty = reinterpret_cast<ChangeProperty> (::dlsym (x11, "XChangeProperty"));
        mapWindow = reinterpret_cast<WindowCall> (::dlsym (x11, "XMapWindow"));
        unmapWindow = reinterpret_cast<WindowCall> (::dlsym (x11, "XUnmapWindow"));
        sync = reinterpret_cast<Sync> (::dlsym (x11, "XSync"));

        if (openDisplay == nullptr || closeDisplay == nullptr || internAtom == nullptr || changeProperty == nullptr
            || mapWindow == nullptr || unmapWindow == nullptr || sync == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display != nullptr)
            wmState = internAtom (display, "WM_STATE", 0);
    }

    ~WindowManagerCalls()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool isConnected() const noexcept { return display != nullptr; }

    /** WM_STATE Iconic, then an unmap. */
    bool iconify (unsigned long window) { return setState (window, iconicState) && call (unmapWindow, window); }

    /** A map, then WM_STATE Normal. */
    bool restore (unsigned long window) { return call (mapWindow, window) && setState (window, normalState); }

    /** An unmap alone, as of a window not yet on the display (nothing says iconified). */
    bool unmap (unsigned long window) { return call (unmapWindow, window); }

    bool map (unsigned long window) { return call (mapWindow, window); }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
    using WindowCall = int (*) (void*, unsigned long);
    using Sync = int (*) (void*, int);

    static constexpr long normalState = 1, iconicState = 3;
    static constexpr int propModeReplace = 0;

    bool setState (unsigned long window, long state)
    {
        if (display == nullptr)
            return false;

        const long data[] = { state, 0 };
        changeProperty (display, window, wmState, wmState, 32, propModeReplace, reinterpret_cast<const unsigned char*> (data), 2);
        sync (display, 0);
        return true;
    }

    bool call (WindowCall what, unsigned long window)
    {
        if (display == nullptr)
            return false;

        what (display, window);
        sync (display, 0);
        return true;
    }

    void* x11 = nullptr;
    void* display = nullptr;
    unsigned long wmState = 0;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    ChangeProperty changeProperty = nullptr;
    WindowCall mapWindow = nullptr, unmapWindow = nullptr;
    Sync sync = nullptr;
};
} // namespace wmiconic
