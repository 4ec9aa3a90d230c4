/*
 * Checks patch files on disk against two sources: the patches a program reported holding, and the
 * JSON records that name the files it kept. One path needs an order of calls: construction notes
 * the records already there, takeModel stores what is expected, and check then compares the files
 * of newer records with it. The other, toTellUnder, is static and uses none of that state: it goes
 * through the records with no "told" mark beside them and compares the names in each with its
 * folder. Both report faults as text and carry on, so one bad file does not hide the next.
 */
#include "RandomWindowKept.h"

#include "catalogue/QORModuleCatalogue.h"
#include "simulator/SimCompare.h"
#include "simulator/SimModel.h"

// Records are remembered by path, so this must be constructed before the ending under test writes
// its own, or check would skip that one as old.
KeptFilesCheck::KeptFilesCheck (const juce::File& h) : home (h), recordsBefore (recordsUnder (h))
{
}

void KeptFilesCheck::prepareReader()
{
    // A static local is initialised once, on the first call, so later calls cost nothing.
    static const bool built = []
    {
        buildModuleCatalogue();
        return true;
    }();
    juce::ignoreUnused (built);
}

// Links are not followed, so a link back up the tree cannot make the search loop or show one
// record under two paths.
juce::Array<juce::File> KeptFilesCheck::recordsUnder (const juce::File& home)
{
    // Hidden folders too: the data folder is one.
    return home.findChildFiles (juce::File::findFiles, true, "kept.json", juce::File::FollowSymlinks::no);
}

void KeptFilesCheck::takeModel (const juce::File& folder, const juce::String& answer)
{
    expected.clear();

    for (const auto& line : juce::StringArray::fromLines (answer))
    {
        // A quoted name with spaces stays one word and keeps its quotes, hence unquoted() below:
        // slot B "My Pad" gives three words. A blank line matches neither branch.
        const auto words = juce::StringArray::fromTokens (line, " ", "\"");

        if (words[0] == "slot" && words.size() >= 3)
            expected.push_back ({ words[1], words[2].unquoted(), folder.getChildFile (words[1] + ".pch"), words.contains ("partly"), false });
        else if (words[0] == "set-aside" && words.size() >= 4)
            expected.push_back ({ words[1], words[2].unquoted(), folder.getChildFile (words[3].unquoted()), false, true });
    }
}

juce::StringArray KeptFilesCheck::check (const juce::StringArray& mustKeep, const Values& musician, juce::StringArray& report) const
{
    prepareReader();
    juce::StringArray faults, slotsHeld;
    juce::Array<juce::File> files;

    for (const auto& record : recordsUnder (home))
    {
        if (recordsBefore.contains (record))
            continue;

        // What the record says it kept, and what its folder holds.
        const auto parsed = juce::JSON::parse (record.loadFileAsString());

        // Named files and files found are joined without duplicates, so a file the record leaves
        // out is still compared, and a named one outside the folder is too.
        if (const auto* kept = parsed["kept"].getArray())
            for (const auto& path : *kept)
                files.addIfNotAlreadyThere (juce::File (path.toString()));

        for (const auto& file : record.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.pch"))
            files.addIfNotAlreadyThere (file);
    }

    for (const auto& file : files)
    {
        qorsim::Patch fromFile;
        juce::String error;

        if (! qorsim::loadPatchFile (file, fromFile, error))
        {
            faults.add (file.getFullPathName() + " cannot be read: " + error);
            continue;
        }

        // "Slot B", "Slot B 2" and "Slot B set aside" are the folders of a slot's own.
        const auto folder = file.getParentDirectory().getFileName();
        // "Slot B 2" gives "B". Any other folder gives an empty string, and the file is then
        // matched by its name.
        const auto inSlotFolder = folder.startsWith ("Slot ") && folder.length() >= 6 ? folder.substring (5, 6) : juce::String();
        const auto setAside = folder.endsWith (" set aside");
        const auto name = file.getFileNameWithoutExtension();
        juce::StringArray differences;
        const Expected* match = nullptr;

        for (const auto& e : expected)
        {
            // A patch set aside is compared only with others set aside. Several entries may pass
            // here under one name; the first with equal content wins, and the differences of the
            // rest matter only if none does.
            if (e.setAside != setAside || (inSlotFolder.isNotEmpty() ? e.slot != inSlotFolder : e.name.trim() != name))
                continue;

            qorsim::Patch model;
            juce::String modelError;

            if (! qorsim::loadPatchFile (e.file, model, modelError))
            {
                differences.add ("slot " + e.slot + "'s patch in the model could not be read: " + modelError);
                continue;
            }

            // The name is the file's; the rest is the patch's.
            fromFile.name = model.name;

            if (const auto difference = qorsim::difference (model, fromFile); difference.isNotEmpty())
            {
                differences.add ("slot " + e.slot + (e.setAside ? "'s patch set aside" : "'s patch") + " differs: " + difference);
                continue;
            }

            match = &e;
            break;
        }

        if (match == nullptr)
        {
            faults.add (file.getFullPathName() + " holds no patch the program held as it ended"
                        + (differences.isEmpty() ? juce::String (" (no slot's patch of that name)") : ": " + differences.joinIntoString ("; ")));
            continue;
        }

        report.add (file.getFullPathName() + " holds slot " + match->slot + (match->setAside ? "'s patch set aside" : "'s patch"));

        // A patch set aside does not count as the slot's own work, so it cannot satisfy mustKeep.
        if (match->setAside)
            continue;

        slotsHeld.addIfNotAlreadyThere (match->slot);
        // "B" gives 1. A letter outside A to D gives 4 or more, which the loop's condition stops
        // before musician is indexed.
        const auto slot = (size_t) (match->slot[0] - 'A');

        // Only the four morph knobs are compared, not the fifth value; -1 means not known and is
        // passed over.
        for (size_t knob = 0; knob < 4 && slot < 4; ++knob)
            if (const auto set = musician[slot][knob]; set >= 0 && fromFile.morphValues[knob] != set)
                faults.add (file.getFullPathName() + " holds " + juce::String (fromFile.morphValues[knob]) + " for morph knob " + juce::String ((int) knob + 1)
                            + " where the musician left " + juce::String (set));
    }

    // A file that failed the comparison never reached slotsHeld, so its slot is reported here as
    // well unless another file holds it.
    for (const auto& slot : mustKeep)
        if (! slotsHeld.contains (slot))
            faults.add ("slot " + slot + " held unconfirmed work, and no file kept holds its patch");

    return faults;
}

KeptFilesCheck::ToTell KeptFilesCheck::toTellUnder (const juce::File& home)
{
    prepareReader();
    ToTell toTell;

    for (const auto& record : recordsUnder (home))
    {
        // The mark beside a record the musician was told of.
        if (record.getSiblingFile ("told").exists())
            continue;

        ++toTell.records;
        const auto parsed = juce::JSON::parse (record.loadFileAsString());
        juce::StringArray named;

        if (const auto* kept = parsed["kept"].getArray())
            for (const auto& path : *kept)
                named.add (path.toString());

        for (const auto& path : named)
        {
            qorsim::Patch patch;
            juce::String error;

            if (! juce::File (path).existsAsFile())
                toTell.faults.add (record.getFullPathName() + " names " + path + ", which is not on disk");
            else if (! qorsim::loadPatchFile (juce::File (path), patch, error))
                toTell.faults.add (record.getFullPathName() + " names " + path + ", which does not read as a patch: " + error);

            // Added even when a fault was found above: the list holds what the records name, not
            // what can be read.
            toTell.files.addIfNotAlreadyThere (path);
        }

        // The least record leaves its files unnamed, for want of room, and says so.
        if (named.isEmpty() && record.loadFileAsString().contains ("not named here"))
            continue;

        // The reverse check: paths are compared as text, so a record must spell each one in full,
        // just as the search returns it.
        for (const auto& file : record.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.pch"))
            if (! named.contains (file.getFullPathName()))
                toTell.faults.add (file.getFullPathName() + " was kept beside " + record.getFullPathName() + ", which does not name it");
    }

    return toTell;
}
