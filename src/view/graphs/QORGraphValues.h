#pragma once

#include <juce_core/juce_core.h>

#include <array>

/*  The values a graph is drawn from: p0 ... p15 as copied from the module's
    parameters at the last refresh, with a mark for each parameter that exists.

    The geometry reads values only through here, so that a value outside the
    seven bits a parameter can hold (from a damaged file or message) never
    takes a loop, a square root or a table lookup out of its range.
*/
struct QORGraphValues
{
    static constexpr int capacity = 16;
    static constexpr int largestValue = 127;

    std::array<int, capacity> values {};
    std::array<bool, capacity> present {};

    /** True when p0 ... p(n - 1) all exist. */
    bool hasFirst (int n) const noexcept
    {
        if (n > capacity)
            return false;

        for (int i = 0; i < n; ++i)
            if (! present[(size_t) i])
                return false;

        return true;
    }

    /** pi limited to 0..127; 0 for an index outside the sixteen. */
    int operator[] (int i) const noexcept
    {
        return juce::isPositiveAndBelow (i, capacity) ? juce::jlimit (0, largestValue, values[(size_t) i]) : 0;
    }

    /** The same as a float, for the single-precision geometry. */
    float get (int i) const noexcept { return (float) (*this)[i]; }
};
