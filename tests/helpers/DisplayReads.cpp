/*
 * Reads screen pixels and window states straight from the X server, over a connection of its own.
 * A screen read clips the area to the default screen, fetches it from the root window and converts
 * it to an opaque ARGB image. Both queries run with X errors silenced, so a failed request comes
 * back as an empty image or false.
 */
#include "DisplayReads.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace displayreads
{
namespace
{
Display* ownDisplay()
{
    // Opened on the first call and kept; a failed open is kept too, so callers check for null.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

/** Runs a question with X errors sent nowhere (the handler is the process's). */
template <typename Question>
auto askIgnoringErrors (Question&& question)
{
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*)
                                            { return 0; });
    // Must be a call that waits for the server's reply, as XGetImage does, so that its error
    // arrives before the previous handler is back.
    auto answer = question();
    XSetErrorHandler (previous);
    return answer;
}

/** A channel's value scaled to 0..255, from a pixel and the channel's mask. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    while ((mask & 1) == 0)
    {
        mask >>= 1;
        pixel >>= 1;
    }

    // Mask 0xf800 with pixel 0x8000 is shifted to 31 and 16, giving 16 * 255 / 31 = 131.
    return (juce::uint8) ((pixel & mask) * 255 / mask);
}

void copyPixels (XImage& from, juce::Image& to)
{
    const juce::Image::BitmapData out (to, juce::Image::BitmapData::writeOnly);
    constexpr auto hostOrder = juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst;
    // Only this layout can be read as whole host words; others go through XGetPixel and the masks.
    const auto plain = from.bits_per_pixel == 32 && from.byte_order == hostOrder && from.red_mask == 0xff0000 && from.green_mask == 0xff00
                       && from.blue_mask == 0xff;

    for (int y = 0; y < from.height; ++y)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));

        if (plain)
        {
            const auto* in = reinterpret_cast<const juce::uint32*> (from.data + (size_t) y * (size_t) from.bytes_per_line);

            for (int x = 0; x < from.width; ++x)
                line[x].setARGB (0xff, (juce::uint8) (in[x] >> 16), (juce::uint8) (in[x] >> 8), (juce::uint8) in[x]);
        }
        else
        {
            for (int x = 0; x < from.width; ++x)
            {
                const auto pixel = XGetPixel (&from, x, y);
                line[x].setARGB (0xff, channel (pixel, from.red_mask), channel (pixel, from.green_mask), channel (pixel, from.blue_mask));
            }
        }
    }
}
} // namespace

juce::Image screenPixels (juce::Rectangle<int> area)
{
    auto* display = ownDisplay();

    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow (display);
    const auto screen = DefaultScreenOfDisplay (display);
    // XGetImage fails for a root area reaching off the screen; after clipping, the image may be
    // smaller than asked and starts at the clipped corner.
    const auto shown = area.getIntersection ({ 0, 0, WidthOfScreen (screen), HeightOfScreen (screen) });

    if (shown.isEmpty())
        return {};

    auto* image = askIgnoringErrors ([&]
                                     { return XGetImage (display, root, shown.getX(), shown.getY(), (unsigned) shown.getWidth(),
                                                         (unsigned) shown.getHeight(), AllPlanes, ZPixmap); });

    if (image == nullptr)
        return {};

    juce::Image pixels (juce::Image::ARGB, image->width, image->height, false);
    copyPixels (*image, pixels);
    XDestroyImage (image);
    return pixels;
}

bool isViewable (unsigned long window)
{
    auto* display = ownDisplay();

    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    // A window that no longer exists gives 0 here, so it counts as not viewable.
    return askIgnoringErrors ([&]
                              { return XGetWindowAttributes (display, (Window) window, &attributes) != 0; })
           && attributes.map_state == IsViewable;
}
} // namespace displayreads
