#include "QORBoxPlacement.h"

#if defined(__linux__)
#include <X11/Xlib.h>

namespace
{
// A connection of its own: a question asked on the framework's would read
// the events already sent to it into its client queue (see
// QORQueuedInputWake), where they wait. Opened at the first box, kept for the
// others.
Display* ownDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

// A window's area on the root window, in the display's pixels.
bool areaOnRoot (Display* display, Window window, juce::Rectangle<int>& area, Window& root)
{
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    Window child = 0;

    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return false;

    if (XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child) == 0)
        return false;

    area = { x, y, (int) width, (int) height };
    return true;
}

// The window's area on the root window, and the part of it that the windows
// around it (up to the root, the screen itself) leave uncut.
bool windowOnDisplay (Window window, juce::Rectangle<int>& whole, juce::Rectangle<int>& visible)
{
    auto* display = ownDisplay();

    if (display == nullptr)
        return false;

    // A window gone meanwhile (its host closed it) is an error the display
    // sends; it goes nowhere else for the moment it takes to ask.
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*)
                                            { return 0; });
    Window root = 0;
    auto known = areaOnRoot (display, window, whole, root);
    visible = whole;

    for (auto w = window; known && w != root;)
    {
        Window rootOfTree = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, w, &rootOfTree, &parent, &children, &count) == 0 || parent == 0)
        {
            known = false;
            break;
        }

        if (children != nullptr)
            XFree (children);

        juce::Rectangle<int> around;
        Window unused = 0;
        known = areaOnRoot (display, parent, around, unused);
        visible = visible.getIntersection (around);
        w = parent;
    }

    XSetErrorHandler (previous);
    return known;
}
} // namespace

std::optional<QORBoxPlacement::ShownArea> QORBoxPlacement::findShownArea (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return std::nullopt;

    juce::Rectangle<int> whole, visible;

    if (! windowOnDisplay ((Window) (juce::pointer_sized_uint) peer->getNativeHandle(), whole, visible))
        return std::nullopt;

    // The window's place is the display's; the component's place inside its
    // window is the framework's own, which no host can make stale.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto windowAt = displays.physicalToLogical (whole.getPosition());
    const auto inWindow = peer->getComponent().getLocalArea (&component, component.getLocalBounds());

    ShownArea shown;
    shown.whole = inWindow + windowAt;
    shown.visible = visible.isEmpty() ? juce::Rectangle<int>() : shown.whole.getIntersection (displays.physicalToLogical (visible));
    return shown;
}
#else
std::optional<QORBoxPlacement::ShownArea> QORBoxPlacement::findShownArea (juce::Component&)
{
    return std::nullopt;
}
#endif

juce::Rectangle<int> QORBoxPlacement::centredWithin (juce::Rectangle<int> box, juce::Point<int> centre, juce::Rectangle<int> workArea)
{
    // The framework's own margin around a box it centres.
    return box.withCentre (centre).constrainedWithin (workArea.reduced (12, 12));
}

void QORBoxPlacement::placeOver (juce::Component& box, juce::Component& over)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (box.getParentComponent() != nullptr || box.getBounds().isEmpty())
        return;

    const auto shown = findShownArea (over);

    if (! shown.has_value() || shown->whole.isEmpty())
        return;

    // A window partly past the screen's edge has its box over what shows of
    // it; one wholly past it, as near to it as the screen allows.
    const auto target = shown->visible.isEmpty() ? shown->whole : shown->visible;
    const auto* monitor = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target);

    if (monitor == nullptr)
        return;

    box.setBounds (centredWithin (box.getBounds(), target.getCentre(), monitor->userArea));
}
