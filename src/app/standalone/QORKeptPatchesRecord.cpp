#include "QORKeptPatchesRecord.h"

#include "model/QORFileSaving.h"

#include <sys/stat.h>

namespace QORKeptPatchesRecord
{
namespace
{
// A record lists a handful of files: anything much larger is not one.
constexpr juce::int64 maxRecordBytes = 256 * 1024;

juce::File toldMarkFor (const juce::File& recordFile)
{
    return recordFile.getSiblingFile ("told");
}

juce::var toArray (const juce::StringArray& lines)
{
    juce::Array<juce::var> values;

    for (const auto& line : lines)
        values.add (line);

    return values;
}

juce::StringArray fromArray (const juce::var& value)
{
    juce::StringArray lines;

    if (auto* values = value.getArray())
        for (const auto& v : *values)
            if (v.isString() && v.toString().isNotEmpty())
                lines.add (v.toString());

    return lines;
}

// Only a plain file is opened: a folder of kept patches is the musician's,
// and anything else there (a FIFO, a device) could make a start wait.
bool isPlainFile (const juce::File& file)
{
    struct stat s
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &s) == 0 && S_ISREG (s.st_mode);
}
} // namespace

juce::File fileIn (const juce::File& endingFolder)
{
    return endingFolder.getChildFile ("kept.json");
}

juce::String write (const juce::File& endingFolder, const Record& record)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("why", record.why);
    object->setProperty ("kept", toArray (record.kept));
    object->setProperty ("notKept", toArray (record.notKept));
    object->setProperty ("remarks", toArray (record.remarks));

    const auto text = juce::JSON::toString (juce::var (object));
    return replaceFileSafely (fileIn (endingFolder), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool readUntold (const juce::File& recordFile, Record& record)
{
    if (! isPlainFile (recordFile) || recordFile.getSize() > maxRecordBytes || toldMarkFor (recordFile).exists())
        return false;

    const auto parsed = juce::JSON::parse (recordFile.loadFileAsString());

    if (! parsed.isObject())
        return false;

    record.why = parsed["why"].toString();
    record.kept = fromArray (parsed["kept"]);
    record.notKept = fromArray (parsed["notKept"]);
    record.remarks = fromArray (parsed["remarks"]);
    return ! (record.kept.isEmpty() && record.notKept.isEmpty());
}

void markTold (const juce::File& recordFile)
{
    toldMarkFor (recordFile).replaceWithText ("The musician was told of what this folder keeps.\n");
}
} // namespace QORKeptPatchesRecord
