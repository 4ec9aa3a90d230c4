/*  A box stands over its window where the display shows that window. A
    plug-in's window lives inside its host's, and the framework hears nothing
    when the host's window moves, or is iconified and shown again elsewhere by
    a window manager: the box must not stand where the window stood before,
    half outside it, nor past the screen's edge. The controller here is
    embedded in a top-level window of the test's own, moved on the display
    behind the framework's back, as a host's window manager moves its host.
*/
#include "UiTestFixture.h"

#include "ui/QORBoxPlacement.h"

#include <set>

#include <X11/Xlib.h>

namespace
{
/** A host's top-level window, made and moved through a connection of its own. */
struct HostWindow
{
    HostWindow (int width, int height)
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), firstPlace.x, firstPlace.y, (unsigned int) width, (unsigned int) height, 0, 0, 0x404850);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void moveTo (juce::Point<int> at)
    {
        XMoveWindow (display, window, at.x, at.y);
        XSync (display, False);
    }

    void setMapped (bool mapped)
    {
        if (mapped)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);

        XSync (display, False);
    }

    /** The pointer taken where no window of the test stands: entering a
        window tells the framework where it is, which a host's window moved
        under a still pointer does not.
    */
    void parkPointer (juce::Point<int> at)
    {
        XWarpPointer (display, 0, DefaultRootWindow (display), 0, 0, 0, 0, at.x, at.y);
        XSync (display, False);
    }

    /** A window's area on the screen, as the display has it; empty when it is not viewable. */
    juce::Rectangle<int> areaOf (unsigned long id) const
    {
        XWindowAttributes attributes {};
        int x = 0, y = 0;
        Window child = 0;

        if (XGetWindowAttributes (display, (Window) id, &attributes) == 0 || attributes.map_state != IsViewable
            || XTranslateCoordinates (display, (Window) id, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
            return {};

        return { x, y, attributes.width, attributes.height };
    }

    juce::Rectangle<int> screen() const
    {
        return { 0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
    }

    static constexpr juce::Point<int> firstPlace { 40, 30 };
    Display* display = nullptr;
    Window window = 0;
};

unsigned long windowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0ul;
}

constexpr int hostWidth = 900, hostHeight = 700;

struct BoxPlacement : uitest::ControllerFixture
{
    /** The controller taken into the host's window, filling it, and followed
        as the plug-in's editor follows it (the display asked whether it shows).
    */
    bool embedInHost()
    {
        if (host.display == nullptr)
            return false;

        controller->removeFromDesktop();
        controller->setBounds (0, 0, hostWidth, hostHeight);
        controller->addToDesktop (0, (void*) (juce::pointer_sized_uint) host.window);
        controller->setVisible (true);
        controller->followHostWindow ([this]
                                      { return ! host.areaOf (windowOf (*controller)).isEmpty(); });

        if (! uitest::pumpUntil ([this]
                                 { return ! host.areaOf (windowOf (*controller)).isEmpty() && controller->isShowing()
                                          && ! controller->isWindowHidden(); }))
            return false;

        // The framework hears where the host's window stands as its own is
        // configured, as a host sizes the editor's window: all it hears of it.
        controller->setSize (hostWidth - 1, hostHeight);
        controller->setSize (hostWidth, hostHeight);
        return uitest::pumpUntil ([this]
                                  { return controller->getScreenPosition() == HostWindow::firstPlace; });
    }

    /** The box standing, once the display shows it and it is drawn. */
    juce::AlertWindow* boxOnScreen()
    {
        juce::AlertWindow* box = nullptr;
        const auto shown = uitest::pumpUntil ([this, &box]
                                              {
                                                  box = controller->getDialog();
                                                  return box != nullptr && uitest::standsOnScreen (*box); });
        return shown ? controller->getDialog() : nullptr;
    }

    /** Where the framework alone would centre a box of this size over the controller. */
    juce::Rectangle<int> frameworkPlacement (juce::Rectangle<int> box)
    {
        juce::AlertWindow probe ("", "", juce::MessageBoxIconType::NoIcon);
        probe.centreAroundComponent (controller.get(), box.getWidth(), box.getHeight());
        return probe.getBounds();
    }

    HostWindow host { hostWidth, hostHeight };
};

/** The place a box of this size must have over the part of the controller the screen shows. */
juce::Rectangle<int> expectedPlace (juce::Rectangle<int> box, juce::Rectangle<int> shownPart, juce::Rectangle<int> screen)
{
    return box.withCentre (shownPart.getCentre()).constrainedWithin (screen.reduced (12, 12));
}

// The host's window moved, shown all along or taken off the display and shown
// again elsewhere (a box told meanwhile, or one standing taken down with the
// window and brought back), partly past the screen's edges: each box stands
// centred over what the display shows of the window, wholly on the screen,
// where the framework alone would have centred it on where the window was.
TEST_F (BoxPlacement, ABoxStandsOverTheWindowWhereTheDisplayShowsIt)
{
    ASSERT_TRUE (connectAndShow());
    ASSERT_TRUE (embedInHost());
    const auto screen = host.screen();

    // Never under any place the host's window takes below.
    const juce::Point<int> pointerAside { screen.getRight() - 5, 5 };
    host.parkPointer (pointerAside);

    const struct
    {
        const char* what;
        juce::Point<int> to;
        bool hidden;   // moved while off the display, the box told meanwhile
        bool boxFirst; // a box standing before the window goes
    } cases[] = {
        { "moved while shown", { 500, 300 }, false, false },
        { "iconified and shown again elsewhere, a problem told meanwhile", { 120, 420 }, true, false },
        { "iconified with a box standing, shown again elsewhere", { 760, 40 }, true, true },
        { "partly past the screen's right and bottom edges", { screen.getRight() - 300, screen.getBottom() - 200 }, false, false },
        { "back where the framework last heard it stood", HostWindow::firstPlace, true, false },
    };

    int told = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto message = "Told over the host's window (" + juce::String (++told) + ").";

        if (c.boxFirst)
        {
            controller->problemReported (message);
            ASSERT_NE (boxOnScreen(), nullptr);
        }

        if (c.hidden)
        {
            host.setMapped (false);
            controller->setShownByHost (false);
            ASSERT_TRUE (uitest::pumpPosted());
            EXPECT_EQ (controller->getDialog(), nullptr);

            if (! c.boxFirst)
                controller->problemReported (message);

            ASSERT_TRUE (uitest::pumpPosted());
            host.moveTo (c.to);
            host.setMapped (true);
            controller->setShownByHost (true);
        }
        else
        {
            host.moveTo (c.to);
            controller->problemReported (message);
        }

        auto* box = boxOnScreen();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->getName() == "Problem");

        // Both read from the display: the box's window and the part of the
        // controller's window the screen shows.
        const auto boxArea = host.areaOf (windowOf (*box));
        const auto shownPart = host.areaOf (windowOf (*controller)).getIntersection (screen);
        ASSERT_FALSE (shownPart.isEmpty());

        const auto expected = expectedPlace (boxArea, shownPart, screen);
        EXPECT_EQ (boxArea.toString(), expected.toString()) << "shown part " << shownPart.toString();
        EXPECT_TRUE (screen.contains (boxArea)) << boxArea.toString();
        EXPECT_TRUE (shownPart.contains (boxArea.getCentre())) << boxArea.toString() << " over " << shownPart.toString();

        // The framework alone would stand it over where it last heard the window was.
        if (c.to != HostWindow::firstPlace)
            EXPECT_NE (frameworkPlacement (boxArea).toString(), expected.toString()) << "the framework was told of the move: nothing was tested";

        // The screen as the musician sees it, for a person to look at, once
        // the window shown again is drawn around the box.
        {
            uitest::pumpUntil ([&shownPart]
                               {
                                   const auto strip = uitest::grabScreen (shownPart.withHeight (40));
                                   std::set<juce::uint32> colours;

                                   for (int x = 0; strip.isValid() && x < strip.getWidth(); x += 3)
                                       colours.insert (strip.getPixelAt (x, 20).getARGB());

                                   return colours.size() > 3; });
            const auto picture = uitest::grabScreen (screen);
            const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-box-placement-" + juce::String (told) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);

            if (out.openedOk() && picture.isValid())
                juce::PNGImageFormat().writeImageToStream (picture, out);
        }

        ASSERT_TRUE (uitest::closeDialog (0));
        host.parkPointer (pointerAside);
    }
}

// The program's own window, whose moves the framework hears of: a box stands
// exactly where the framework itself would centre it.
TEST_F (BoxPlacement, TheProgramsOwnWindowKeepsTheFrameworksPlacement)
{
    ASSERT_TRUE (connectAndShow());
    controller->setBounds (160, 120, hostWidth, hostHeight);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return host.areaOf (windowOf (*controller)).getPosition() == juce::Point<int> (160, 120); }));

    controller->problemReported ("Told over the program's own window.");
    auto* box = boxOnScreen();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds(), frameworkPlacement (box->getBounds()));
    EXPECT_EQ (host.areaOf (windowOf (*box)), box->getBounds());
    ASSERT_TRUE (uitest::closeDialog (0));
}

// What the display is asked: the component's area where its window stands,
// the window's own place given by the display, not by the framework.
TEST_F (BoxPlacement, TheShownAreaIsTheDisplays)
{
    ASSERT_TRUE (connectAndShow());
    ASSERT_TRUE (embedInHost());
    host.parkPointer ({ host.screen().getRight() - 5, 5 });
    host.moveTo ({ 1500, 900 });

    const auto shown = QORBoxPlacement::findShownArea (controller->getMainComponent());
    ASSERT_TRUE (shown.has_value());
    const auto inController = controller->getLocalArea (&controller->getMainComponent(), controller->getMainComponent().getLocalBounds());
    EXPECT_EQ (shown->whole, inController + juce::Point<int> (1500, 900));
    EXPECT_EQ (shown->visible, shown->whole.getIntersection (host.screen()));
    EXPECT_NE (controller->getMainComponent().getScreenBounds(), shown->whole) << "the framework was told of the move: nothing was tested";
}
} // namespace
