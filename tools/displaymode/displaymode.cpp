/*  displaymode: makes a virtual X display look like a desktop's to the
    programs on it, and holds it so until it is ended.

    A virtual display (Xvfb) tells no refresh rate and, with no window manager,
    publishes no work area; the framework then paces its windows' repaints by a
    rate of its own (100 Hz) in place of the monitor's. This gives the screen a
    mode with a refresh rate (60 Hz, or the rate given) at its current size and
    publishes the whole screen as the work area, as a monitor and a window
    manager do. A mode made by a client lives as long as that client's
    connection, so this waits, connected, for a signal.

        displaymode [RATE_HZ]

    Prints "ready" once the display has both. Built and run by
    scripts/measure-idle.sh (c++ displaymode.cpp -lX11 -lXrandr).
*/
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
int fail (const char* what)
{
    std::fprintf (stderr, "displaymode: %s\n", what);
    return 1;
}

void stop (int) {}
} // namespace

int main (int argc, char** argv)
{
    const auto rate = argc > 1 ? std::atoi (argv[1]) : 60;

    if (rate < 1 || rate > 500)
        return fail ("the rate is a number of Hz from 1 to 500");

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return fail ("no display");

    const auto root = DefaultRootWindow (display);
    const auto width = (unsigned) DisplayWidth (display, DefaultScreen (display));
    const auto height = (unsigned) DisplayHeight (display, DefaultScreen (display));
    auto* resources = XRRGetScreenResources (display, root);

    if (resources == nullptr || resources->ncrtc < 1 || resources->noutput < 1)
        return fail ("the display has no screen resources to set");

    // Timings with a short blanking, as flat panels use; only their ratio to
    // the pixel clock (the refresh rate) matters here.
    const auto name = std::to_string (width) + "x" + std::to_string (height) + "_" + std::to_string (rate);
    XRRModeInfo mode {};
    mode.width = width;
    mode.height = height;
    mode.hSyncStart = width + 48;
    mode.hSyncEnd = width + 80;
    mode.hTotal = width + 160;
    mode.vSyncStart = height + 3;
    mode.vSyncEnd = height + 9;
    mode.vTotal = height + 35;
    mode.dotClock = (unsigned long) mode.hTotal * mode.vTotal * (unsigned long) rate;
    mode.name = const_cast<char*> (name.c_str());
    mode.nameLength = (unsigned) name.size();

    const auto id = XRRCreateMode (display, root, &mode);
    XRRAddOutputMode (display, resources->outputs[0], id);

    if (XRRSetCrtcConfig (display, resources, resources->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                          resources->outputs, 1)
        != Success)
        return fail ("the display refused the mode");

    const long workArea[] = { 0, 0, (long) width, (long) height };
    XChangeProperty (display, root, XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (workArea), 4);
    XSync (display, False);
    XRRFreeScreenResources (resources);

    std::printf ("ready\n");
    std::fflush (stdout);

    std::signal (SIGTERM, stop);
    std::signal (SIGINT, stop);
    pause();

    XCloseDisplay (display);
    return 0;
}
