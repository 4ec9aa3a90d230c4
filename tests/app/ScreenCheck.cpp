/*
 * Reads back from an X display what a window shows and turns it into text for comparison. One
 * connection, opened by the constructor and held as an untyped pointer, serves the member queries,
 * which answer false or empty if it did not open. Both public grid calls choose a drawable and an
 * area for the private one, which averages the pixels of each cell. The static comparisons need
 * only two grid strings, no display.
 */
#include "ScreenCheck.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace
{
// Xlib's default handler ends the process on a protocol error. Returning instead lets the failed
// call report through its result.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

ScreenCheck::ScreenCheck()
{
    XSetErrorHandler (ignoreXError);
    display = XOpenDisplay (nullptr);
}

ScreenCheck::~ScreenCheck()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

bool ScreenCheck::isViewable (unsigned long window)
{
    auto* x = static_cast<Display*> (display);
    XWindowAttributes attributes {};

    return x != nullptr && XGetWindowAttributes (x, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable;
}

juce::String ScreenCheck::nameOf (unsigned long window)
{
    auto* x = static_cast<Display*> (display);

    if (x == nullptr)
        return {};

    // A window's own title, in UTF-8 or in Latin-1, whichever the program set.
    for (auto* property : { "_NET_WM_NAME", "WM_NAME" })
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        juce::String name;

        // The length counts 32-bit units, so at most 4096 bytes of a title are read. With format
        // 8, count is in bytes.
        if (XGetWindowProperty (x, (Window) window, XInternAtom (x, property, False), 0, 1024, False, AnyPropertyType, &type, &format, &count, &left,
                                &data)
                == Success
            && data != nullptr && format == 8)
            name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

        // Xlib allocates the data even when the format is not the one wanted, so it is freed on
        // either path.
        if (data != nullptr)
            XFree (data);

        if (name.isNotEmpty())
            return name;
    }

    return {};
}

ScreenCheck::Area ScreenCheck::areaOf (unsigned long window)
{
    auto* x = static_cast<Display*> (display);
    XWindowAttributes attributes {};
    Window child = 0;
    Area area;

    // The attributes give a position relative to the parent, perhaps a window manager's frame,
    // hence the translation to the root. Size is set only on success: zero size marks failure.
    if (x != nullptr && XGetWindowAttributes (x, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable
        && XTranslateCoordinates (x, (Window) window, DefaultRootWindow (x), 0, 0, &area.x, &area.y, &child) != 0)
    {
        area.width = attributes.width;
        area.height = attributes.height;
    }

    return area;
}

juce::String ScreenCheck::colourGrid (unsigned long window)
{
    auto area = areaOf (window);
    // XGetImage counts from the drawable's own corner, not the screen's.
    area.x = area.y = 0;
    return colourGrid (window, area);
}

juce::String ScreenCheck::colourGrid (const Area& area)
{
    auto* x = static_cast<Display*> (display);
    return x != nullptr ? colourGrid (DefaultRootWindow (x), area) : juce::String();
}

juce::String ScreenCheck::colourGrid (unsigned long drawable, const Area& area)
{
    auto* x = static_cast<Display*> (display);

    if (x == nullptr || area.width <= 0 || area.height <= 0)
        return {};

    auto* image = XGetImage (x, (Window) drawable, area.x, area.y, (unsigned) area.width, (unsigned) area.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    // Scales a channel to 0..255: under mask 0xf800, a value of 16 gives 16 * 255 / 31 = 131. A
    // zero mask would never leave the loop.
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0ul;

        while ((mask & 1) == 0)
        {
            mask >>= 1;
            pixel >>= 1;
        }

        return (pixel & mask) * 255 / mask;
    };

    juce::StringArray colours;

    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            // Multiplying before dividing leaves no gaps: a width of 100 gives 0..12, 12..25, up
            // to 87..100.
            const auto x0 = image->width * column / cells, x1 = image->width * (column + 1) / cells;
            const auto y0 = image->height * row / cells, y1 = image->height * (row + 1) / cells;
            unsigned long r = 0, g = 0, b = 0, n = 0;

            for (int py = y0; py < y1; ++py)
                for (int px = x0; px < x1; ++px)
                {
                    const auto pixel = XGetPixel (image, px, py);
                    r += channel (pixel, image->red_mask);
                    g += channel (pixel, image->green_mask);
                    b += channel (pixel, image->blue_mask);
                    ++n;
                }

            // An image narrower or lower than the grid has cells without pixels; they come out as
            // 000000.
            n = juce::jmax (1ul, n);
            colours.add (juce::String::toHexString ((int) ((r / n) << 16 | (g / n) << 8 | (b / n))).paddedLeft ('0', 6));
        }

    XDestroyImage (image);
    return colours.joinIntoString (" ");
}

int ScreenCheck::cellsAlike (const juce::String& shown, const juce::String& drawn)
{
    const auto a = juce::StringArray::fromTokens (shown, " ", {});
    const auto b = juce::StringArray::fromTokens (drawn, " ", {});

    // Grids of unequal length have no cells in common, so an unreadable one scores 0.
    if (a.size() != b.size())
        return 0;

    int alike = 0;

    for (int i = 0; i < a.size(); ++i)
    {
        const auto p = a[i].getHexValue32(), q = b[i].getHexValue32();
        // Each channel may differ by 3: 0x10 and 0x13 are alike, 0x10 and 0x14 are not.
        auto close = true;

        // The same drawing on the screen and in the program's own image
        // differs by rounding alone; a dark box over a dark window by more.
        for (int shift : { 0, 8, 16 })
            close = close && std::abs (((p >> shift) & 0xff) - ((q >> shift) & 0xff)) <= 3;

        alike += close ? 1 : 0;
    }

    return alike;
}

// Needs 64 * 85 / 100 = 54 cells alike, so ten may differ. The count check refuses an empty or
// partial grid.
bool ScreenCheck::gridsMatch (const juce::String& shown, const juce::String& drawn)
{
    // A button under the pointer, or one with the focus, is drawn lit on the
    // screen: a few cells may differ.
    return juce::StringArray::fromTokens (drawn, " ", {}).size() == cells * cells && cellsAlike (shown, drawn) >= cells * cells * 85 / 100;
}
