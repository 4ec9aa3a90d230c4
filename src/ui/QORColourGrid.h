#pragma once

#include <juce_graphics/juce_graphics.h>

/*  What a picture shows, coarsely: the mean colour of each cell of a grid laid
    over it, row by row, as RRGGBB. Two pictures of the same window, one drawn
    by the program and one read off the display, give grids alike in most
    cells whatever their scaling and antialiasing: how a box is told to stand
    drawn on the screen.
*/
namespace QORColourGrid
{
inline juce::String of (const juce::Image& image, int cells = 8)
{
    juce::StringArray colours;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            const auto x0 = image.getWidth() * column / cells, x1 = image.getWidth() * (column + 1) / cells;
            const auto y0 = image.getHeight() * row / cells, y1 = image.getHeight() * (row + 1) / cells;
            juce::int64 r = 0, g = 0, b = 0, n = 0;

            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const auto c = pixels.getPixelColour (x, y);
                    r += c.getRed();
                    g += c.getGreen();
                    b += c.getBlue();
                    ++n;
                }

            n = juce::jmax ((juce::int64) 1, n);
            colours.add (juce::String::toHexString ((int) ((r / n) << 16 | (g / n) << 8 | (b / n))).paddedLeft ('0', 6));
        }

    return colours.joinIntoString (" ");
}
} // namespace QORColourGrid
