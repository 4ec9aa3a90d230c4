#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/*  The patches a program ended by a signal must keep, held against the files
    it kept. Just before the signal the program writes each slot's patch in
    its model, and each patch set aside, as it would keep it then (the
    control folder's "model-files"); once it has ended, every file of the
    endings it recorded under the home folder is read with the program's own
    patch reader and compared with the patch of its slot (by the folder a
    slot's file goes into, else by its name): a file that reads as another
    patch, or none, is a fault, and so is a slot with unconfirmed work that no
    file holds.
*/
class KeptFilesCheck final
{
public:
    /** The records of endings under the home folder now (those already there are not looked at again). */
    explicit KeptFilesCheck (const juce::File& home);

    /** Reads the control folder's answer to "model-files FOLDER". */
    void takeModel (const juce::File& folder, const juce::String& answer);

    /** The values of the window's knobs the musician set last, per slot (-1: not known). */
    using Values = std::array<std::array<int, 5>, 4>;

    /** The faults of the files the endings since construction kept (empty:
        none); mustKeep names the slots ("A"...) whose work must be in a file;
        musician the morph values each kept slot must hold. What each file was
        found to hold goes to report.
    */
    juce::StringArray check (const juce::StringArray& mustKeep, const Values& musician, juce::StringArray& report) const;

    /** Reads the module table the reader needs; once per process. */
    static void prepareReader();

    /** What a start must tell of the endings before it, by the files under
        the home folder: each record there not yet marked told, and the files
        it names (which must be on disk, read as patches, and hold every patch
        file of the record's own folder).
    */
    struct ToTell
    {
        int records = 0;
        juce::StringArray files, faults;
    };

    static ToTell toTellUnder (const juce::File& home);

private:
    struct Expected
    {
        juce::String slot, name;
        juce::File file;
        bool partly = false, setAside = false;
    };

    static juce::Array<juce::File> recordsUnder (const juce::File& home);

    juce::File home;
    juce::Array<juce::File> recordsBefore;
    std::vector<Expected> expected;
};
