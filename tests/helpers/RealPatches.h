#pragma once

#include <juce_core/juce_core.h>

/*  The real patch files kept beside the project as test data: 200 in the
    current format, and a few in older formats under "_not-v3.0". Used by the
    tests and the benchmarks (both pass QOR_REALPATCHES_DIR).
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

/** A file's characters: UTF-8, or Latin-1 where its bytes are not UTF-8 (a few
    real patches hold Latin-1 bytes, which the reader takes the same way).
*/
inline juce::String textOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    juce::String latin1;
    latin1.preallocateBytes ((size_t) size * 2);

    for (int i = 0; i < size; ++i)
        latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);

    return latin1;
}

/** One file by its path below the folder, e.g. "nordmicromodular/pwm.pch". */
inline juce::File file (const char* relativePath) { return folder().getChildFile (relativePath); }
} // namespace realpatches
