#pragma once

#include "editor/QOREditor.h"

#include <juce_data_structures/juce_data_structures.h>

/*  Where the standalone program keeps the patches whose edits the instrument
    never confirmed when it ends without being able to ask the musician (a
    termination signal, the session ending, the display lost): each such slot's
    patch is written as a ".pch" file into a folder of its own beside the
    settings file ("<settings name> kept patches/<date time>/<name>.pch",
    named after the patch so that File > Open gives the name back), as
    "Save Patches..." writes them. The files are named on standard output and
    recorded in the settings file, and the next start tells them in a box.
*/
namespace QORKeptPatches
{
/** The folder the patches of one ending go into, beside the settings file. */
juce::File folderBeside (const juce::File& settingsFile);

/** Writes the slots' patches, and the held patches that patches loaded on the
    instrument's panel set aside (which are then let go), into a new folder
    beside the settings file and
    records what was written (and what could not be) in the settings, for the
    next start; why is how the program ended, in words ("a termination
    signal"). @returns the lines to log, one per file or problem.
*/
juce::StringArray keep (QOREditor& editor, juce::PropertiesFile& settings, const juce::Array<int>& slots, const juce::String& why);

/** What a former run kept, as the box at start says it (empty when nothing
    was kept); the record is taken out of the settings.
*/
juce::String takeToTell (juce::PropertiesFile& settings);

/** The title of that box. */
constexpr const char* boxTitle = "Kept Patches";
} // namespace QORKeptPatches
