#pragma once

#include <juce_core/juce_core.h>

#include <string>

/*  Texts of a repeated piece, for inputs of growing size (the tests and the
    benchmarks of texts read in one pass).
*/
namespace repeatedtext
{
/** count copies of a piece, "#" in it numbered from 0. */
inline std::string repeated (const std::string& piece, int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += juce::String (piece).replace ("#", juce::String (i)).toStdString();

    return text;
}
} // namespace repeatedtext
