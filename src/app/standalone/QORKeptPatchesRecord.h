#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*  The record an ending leaves in its own folder of kept patches, and the
    mark that the musician was told of it (see QORKeptPatches). Both are read
    and written in a folder as it was opened, by the rule of
    QORKeptPatchesFolder.
*/
namespace QORKeptPatchesRecord
{
struct Record
{
    juce::String why;
    juce::StringArray kept, notKept, remarks;
};

/** The record's name in an ending's folder. */
constexpr const char* fileName = "kept.json";

/** The mark beside a record that the musician was told of it. */
constexpr const char* toldMarkName = "told";

/** The record's file in an ending's folder. */
juce::File fileIn (const juce::File& endingFolder);

/** The record's text, as write writes it. */
juce::String toText (const Record& record);

/** Writes the record into the ending's open folder (at that path), checked as
    every save is (a full disk leaves no record rather than an empty one).
    @returns an empty string when written, else why not
*/
juce::String write (int endingFolder, const juce::File& endingPath, const Record& record);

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
    /** When read, or a record refused: the folder is the musician's own, and
        the told mark goes into it alone.
    */
    bool canBeMarked = false;
    /** The ending's folder as it was opened (QORKeptPatchesFolder::Opened::key):
        the folder a mark goes into, or what one that cannot be marked is told by.
    */
    juce::String key;
};

/** The name of every ending's folder in the open place, in the order they were
    made (their names are their times), however many there are.
*/
std::vector<std::string> endingsIn (int place);

/** Reads the record in the ending's folder of that name in the open place when
    it was not yet told (path names it). Only a folder and a record of the
    musician's that nobody else may write are read, each as it was opened, and
    a record only as large and as deep as the program writes one.
*/
Reading readUntold (int place, const std::string& name, const juce::File& path, Record& record);

/** Reads a record's text into record: empty when it is one, else why it is not. */
juce::String parse (const char* text, size_t size, Record& record);

/** Marks the record in the ending's open folder (at that path) told; empty when it is. */
juce::String markTold (int endingFolder, const juce::File& endingPath);
} // namespace QORKeptPatchesRecord
