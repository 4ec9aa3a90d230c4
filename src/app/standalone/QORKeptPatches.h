#pragma once

#include "editor/QOREditor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <vector>

/*  Where the standalone program keeps the patches whose edits the instrument
    never confirmed when it ends without being able to ask the musician (a
    signal, the session ending, the display lost): each such slot's patch is
    written as a ".pch" file, named after the patch so that File > Open gives
    the name back, into a folder of that ending's own ("<date time>") in the
    first of the places the musician owns that takes it: beside the settings
    file ("<settings name> kept patches"), the data folder ($XDG_DATA_HOME or
    ~/.local/share, "<name>/kept patches"), the home folder ("<name> kept
    patches") and the temporary folder ("<name> kept patches <user id>"). A
    name already taken there goes into a folder of the slot's own ("Slot B",
    "Slot B 2", ...), a patch set aside always does ("Slot B set aside"), as
    every saved patch does: no number is put into a patch's name. A patch too
    large for a patch file is kept without its notes, which go into a text
    file beside it ("<name> notes.txt", the name cut to fit), else into a
    later place.

    Each ending's folder holds a record of what it kept and could not keep
    ("kept.json"): no other copy of the program writes there, so two copies
    ending together each keep their own. Where no place takes the whole
    record (a file-size limit, a disk nearly full), a shorter one says at
    least which patches were not kept. The next start lists every record not
    yet acknowledged in a box, and a record is acknowledged ("told" beside it)
    only once the musician closed that box: an ending while it stands leaves
    the record to the next start.

    Both go by one rule (QORKeptPatchesFolder): an ending writes only into a
    place a start reads, and makes its folders and files the musician's
    alone whatever the umask; a start reads each folder and record as it
    opened it, so nothing another user swaps in at its path is read or marked.
*/
namespace QORKeptPatches
{
/** The places tried, in order, for the settings file at that path. */
juce::Array<juce::File> places (const juce::File& settingsFile);

/** Called with each file just before it is written. */
using BeforeWrite = std::function<void (const juce::File&)>;

/** Writes the slots' patches, and the held patches that patches loaded on the
    instrument's panel set aside (which are then let go), into a new folder
    in the first place that takes each, and records what was written (and
    what could not be) there; why is how the program ended, in words ("a
    termination signal"). Every write is checked: one that fails (a full
    disk) goes to the next place, and is said.
    @param beforeEachWrite  lets a test make a chosen write fail
    @returns the lines to log, one per file or problem.
*/
juce::StringArray keep (QOREditor& editor, const juce::Array<juce::File>& places, const juce::Array<int>& slots, const juce::String& why,
                        const BeforeWrite& beforeEachWrite = {});

/** What closing the box that told it acknowledges. */
struct Acknowledgement
{
    /** A record told, by the folder it was read in (its key): the told mark
        goes into that folder alone, whatever has its name by then.
    */
    struct Ending
    {
        juce::File place;
        std::string name;
        juce::String key;
    };

    std::vector<Ending> endings;
    /** What each folder and place found at this start that holds no mark of
        the musician's is told by (told now or before): it is told once.
    */
    juce::StringArray refused;
    /** Where what was told of those is remembered, in a file of the first that takes it. */
    juce::Array<juce::File> places;

    bool isEmpty() const noexcept { return endings.empty() && refused.isEmpty(); }
};

/** What former endings kept and the musician has not yet been told. */
struct ToTell
{
    /** The box's text; empty when there is nothing to tell. */
    juce::String message;
    juce::Array<juce::File> files;
    /** What to acknowledge once the box is closed. */
    Acknowledgement records;
    /** The records, folders and places that were not read, each with why. */
    juce::StringArray notRead;
};

/** Looks for the records not yet acknowledged in every place, however many
    endings were told there before. A record, a folder or a place that cannot
    be read, or that another user made or may write, is named in the box
    instead, and is acknowledged with the rest: a record by the told mark
    beside it, a folder or a place that holds no mark of the musician's in a
    file of the musician's own in the first place (refusalsToldName).
*/
ToTell findToTell (const juce::Array<juce::File>& places);

/** The musician closed the box that told these: they are not told again. */
void acknowledge (const Acknowledgement& records);

/** The file in a place that holds what the folders and places told once are told by. */
constexpr const char* refusalsToldName = "refusals told";

/** The title of that box. */
constexpr const char* boxTitle = "Kept Patches";
} // namespace QORKeptPatches
