#include "QORKeptPatchesRecord.h"

#include "model/QORFileSaving.h"

namespace QORKeptPatchesRecord
{
namespace
{
juce::File toldMarkFor (const juce::File& recordFile)
{
    return recordFile.getSiblingFile (toldMarkName);
}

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
    return endingFolder.getChildFile ("kept.json");
}

juce::String toText (const Record& record)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("why", record.why);
    object->setProperty ("kept", toArray (record.kept));
    object->setProperty ("notKept", toArray (record.notKept));
    object->setProperty ("remarks", toArray (record.remarks));
    return juce::JSON::toString (juce::var (object));
}

juce::String write (const juce::File& endingFolder, const Record& record)
{
    const auto text = toText (record);
    return replaceFileSafely (fileIn (endingFolder), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void markTold (const juce::File& recordFile)
{
    toldMarkFor (recordFile).replaceWithText ("The musician was told of what this folder keeps.\n");
}
} // namespace QORKeptPatchesRecord
