#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include <gtest/gtest.h>

/*  The acceptance suite: every real patch file made by musicians is read,
    written back and read again.

    The written text equals the file except where the writer normalises:
    - line ends: the writer's "\r\n" (a few files were stored with "\n");
    - characters: the text is written as UTF-8 (a few files hold Latin-1 bytes,
      which read as the same characters);
    - cable colours: every cable gets the colour of its net's driver, so a colour
      stored otherwise in a file is not kept;
    - cable order: cables are written net by net.
    A file holding a module type the catalogue does not define yet is read as far
    as it goes and counted as waiting for the catalogue.
*/
namespace
{
juce::File realPatchesFolder() { return juce::File (QOR_REALPATCHES_DIR); }

juce::Array<juce::File> realPatchFiles (bool currentFormat)
{
    juce::Array<juce::File> files;

    for (auto& entry : juce::RangedDirectoryIterator (realPatchesFolder(), true, "*.pch"))
    {
        const bool old = entry.getFile().getFullPathName().contains ("/_not-v3.0/");

        if (old != currentFormat)
            files.add (entry.getFile());
    }

    files.sort();
    return files;
}

bool usesUndefinedTypes (const QORPatch& patch)
{
    for (auto* section : { &patch.polySection, &patch.commonSection })
        for (auto* m : section->modules)
            if (! moduleDefinitions.isDefined (m->type))
                return true;

    return false;
}

/** The file's characters: UTF-8, or Latin-1 where the bytes are not UTF-8. */
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    juce::String latin1;

    for (int i = 0; i < size; ++i)
        latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);

    return latin1;
}

juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromLines (text.replace ("\r\n", "\n"));
}

/** Compares the file with the written text, cable sections as sets of
    (ends) without their colour.
*/
juce::String firstDifference (const juce::String& file, const juce::String& written)
{
    auto a = linesOf (file), b = linesOf (written);
    juce::StringArray cablesA, cablesB;
    juce::StringArray restA, restB;

    auto separate = [] (const juce::StringArray& lines, juce::StringArray& cables, juce::StringArray& rest)
    {
        bool inCables = false;

        for (auto& l : lines)
        {
            if (l == "[CableDump]") inCables = true;
            if (l == "[/CableDump]") inCables = false;

            if (inCables && l.containsChar (' '))
                cables.add (l.fromFirstOccurrenceOf (" ", false, false));
            else
                rest.add (l);
        }
    };

    separate (a, cablesA, restA);
    separate (b, cablesB, restB);

    cablesA.sort (false);
    cablesB.sort (false);

    if (cablesA != cablesB)
        return "cables differ: file has " + juce::String (cablesA.size()) + ", written " + juce::String (cablesB.size());

    for (int i = 0; i < juce::jmax (restA.size(), restB.size()); ++i)
        if (restA[i] != restB[i])
            return "line " + juce::String (i + 1) + ": file \"" + restA[i] + "\", written \"" + restB[i] + "\"";

    return {};
}
} // namespace

TEST (RealPatches, ReadWriteReadKeepsEveryPatch)
{
    buildModuleCatalogue();
    const auto files = realPatchFiles (true);
    ASSERT_EQ (files.size(), 200) << "the real patch collection is beside the project";

    int complete = 0;
    juce::StringArray waiting;

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        auto first = readPatchFile (file);
        ASSERT_TRUE (first.wasOk()) << first.error;
        EXPECT_EQ (first.patch->name, file.getFileNameWithoutExtension());

        const auto written = writePatchText (*first.patch);
        auto second = readPatchText (written, first.patch->name);
        ASSERT_TRUE (second.wasOk()) << second.error;
        EXPECT_EQ (writePatchText (*second.patch), written) << "the second read differs from the first";

        if (usesUndefinedTypes (*first.patch))
        {
            waiting.add (file.getFileName());
            continue;
        }

        EXPECT_EQ (firstDifference (fileText (file), written), juce::String());
        EXPECT_TRUE (first.warnings.isEmpty()) << first.warnings.joinIntoString ("\n");
        ++complete;
    }

    std::cout << complete << " real patches round-trip completely; " << waiting.size()
              << " wait for module types the catalogue does not define yet\n";
}

TEST (RealPatches, OlderFormatsAreRefusedWithAReason)
{
    const auto files = realPatchFiles (false);
    ASSERT_EQ (files.size(), 7);

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        auto result = readPatchFile (file);
        EXPECT_FALSE (result.wasOk());
        EXPECT_TRUE (result.error.contains ("not a Nord Modular patch 3.0 file")) << result.error;
        EXPECT_TRUE (result.error.startsWith (file.getFullPathName())) << result.error;
    }
}
