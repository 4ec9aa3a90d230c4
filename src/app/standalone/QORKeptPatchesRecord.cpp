/*
 * Turns a record into JSON text and saves it under a fixed name in an ending's open folder, then
 * later puts a mark file beside it. Both go through writeFile with its default of never replacing,
 * so an existing file of either name stays as it is.
 */
#include "QORKeptPatchesRecord.h"

#include "QORKeptPatchesFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace QORKeptPatchesRecord
{
namespace
{
juce::var toArray (const juce::StringArray& lines)
{
    juce::Array<juce::var> values;

    for (const auto& line : lines)
        values.add (line);

    return values;
}

} // namespace

juce::File fileIn (const juce::File& endingFolder)
{
    return endingFolder.getChildFile (fileName);
}

juce::String toText (const Record& record)
{
    // The var made below takes over the reference-counted object, so nothing deletes it here.
    // RecordText::read matches these names exactly and wants "why" as a text and the others as
    // lists.
    auto* object = new juce::DynamicObject();
    object->setProperty ("why", record.why);
    object->setProperty ("kept", toArray (record.kept));
    object->setProperty ("notKept", toArray (record.notKept));
    object->setProperty ("remarks", toArray (record.remarks));
    return juce::JSON::toString (juce::var (object));
}

juce::String write (int endingFolder, const juce::File& endingPath, const Record& record)
{
    const auto text = toText (record);
    return QORKeptPatchesFolder::writeFile (endingFolder, fileName, text.toRawUTF8(), text.getNumBytesAsUTF8(), fileIn (endingPath));
}

juce::String markTold (int endingFolder, const juce::File& endingPath)
{
    static constexpr char text[] = "The musician was told of what this folder keeps.\n";
    const auto error = QORKeptPatchesFolder::writeFile (endingFolder, toldMarkName, text, sizeof (text) - 1, endingPath.getChildFile (toldMarkName));

    // Marked already, by another copy of the program that told it too.
    struct stat mark
    {
    };

    // A link of that name counts as the mark too, just as readUntold looks for it.
    if (error.isNotEmpty() && ::fstatat (endingFolder, toldMarkName, &mark, AT_SYMLINK_NOFOLLOW) == 0)
        return {};

    return error;
}
} // namespace QORKeptPatchesRecord
