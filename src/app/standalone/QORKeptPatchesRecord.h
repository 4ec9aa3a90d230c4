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

/** The mark beside a record that the musician was told of it. */
constexpr const char* toldMarkName = "told";

/** The record's file in an ending's folder. */
juce::File fileIn (const juce::File& endingFolder);

/** The record's text, as write writes it. */
juce::String toText (const Record& record);

/** Writes the record into the ending's folder, checked as every save is (a
    full disk leaves no record rather than an empty one).
    @returns an empty string when written, else why not
*/
juce::String write (const juce::File& endingFolder, const Record& record);

/** What looking at an ending's folder came to. */
struct Reading
{
    enum class Outcome
    {
        none,   // no record there (what the folder holds is recorded beside another place's files)
        told,   // the musician was told of it
        read,   // a record not yet told
        refused // a record, or a folder, that cannot be read
    };

    Outcome outcome = Outcome::none;
    /** When refused: the record or folder, and why, as the musician is told it. */
    juce::String why;
    /** When refused: the folder is the musician's own, so the record can be marked told. */
    bool canBeMarked = false;
};

/** Why the records in the place are not read, with the place's path (empty
    when they are, or when there is no such folder): only a folder the
    musician owns and nobody else may write into is read.
*/
juce::String placeRefusal (const juce::File& place);

/** Every ending's folder in the place, in the order they were made (their
    names are their times), however many there are.
*/
juce::Array<juce::File> endingsIn (const juce::File& place);

/** Reads the record in the ending's folder when it was not yet told. Only a
    folder and a record of the musician's that nobody else may write are read,
    and a record only as large and as deep as the program writes one.
*/
Reading readUntold (const juce::File& endingFolder, Record& record);

/** Reads a record's text into record: empty when it is one, else why it is not. */
juce::String parse (const char* text, size_t size, Record& record);

/** Marks the record told. */
void markTold (const juce::File& recordFile);
} // namespace QORKeptPatchesRecord
