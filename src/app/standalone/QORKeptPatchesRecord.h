#pragma once

#include <juce_core/juce_core.h>

/*  The record an ending leaves in its own folder of kept patches, and the
    mark that the musician was told of it (see QORKeptPatches).
*/
namespace QORKeptPatchesRecord
{
struct Record
{
    juce::String why;
    juce::StringArray kept, notKept, remarks;
};

/** The record's file in an ending's folder. */
juce::File fileIn (const juce::File& endingFolder);

/** Writes the record into the ending's folder, checked as every save is (a
    full disk leaves no record rather than an empty one).
    @returns an empty string when written, else why not
*/
juce::String write (const juce::File& endingFolder, const Record& record);

/** Reads a record not yet told (false when there is none, it was told, or it
    is not a plain file of a sound size).
*/
bool readUntold (const juce::File& recordFile, Record& record);

/** Marks the record told. */
void markTold (const juce::File& recordFile);
} // namespace QORKeptPatchesRecord
