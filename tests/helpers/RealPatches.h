#pragma once

#include <juce_core/juce_core.h>

/*  The real patch files kept beside the project as test data: 200 in the
    current format, and a few in older formats under "_not-v3.0".
*/
namespace realpatches
{
inline juce::File folder() { return juce::File (QOR_REALPATCHES_DIR); }

/** The current-format files (or, with currentFormat false, the older ones), sorted by path. */
inline juce::Array<juce::File> files (bool currentFormat = true)
{
    juce::Array<juce::File> found;

    for (auto& entry : juce::RangedDirectoryIterator (folder(), true, "*.pch"))
    {
        const bool old = entry.getFile().getFullPathName().contains ("/_not-v3.0/");

        if (old != currentFormat)
            found.add (entry.getFile());
    }

    found.sort();
    return found;
}

/** One file by its path below the folder, e.g. "nordmicromodular/pwm.pch". */
inline juce::File file (const char* relativePath) { return folder().getChildFile (relativePath); }
} // namespace realpatches
