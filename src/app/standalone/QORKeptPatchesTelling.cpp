#include "QORKeptPatches.h"

#include "QORKeptPatchesFolder.h"
#include "QORKeptPatchesRecord.h"

#include "model/QORRegularFile.h"

#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

/*  What a start tells of what former endings kept, and what closing its box
    acknowledges. A record is marked told in its own folder; a folder or a
    place that holds no mark of the musician's (another user's, a link, one
    that cannot be read) is told once all the same: what it is told by (the
    folder itself, its owner and its mode) is remembered in a file of the
    musician's own in the first place that takes it.
*/
namespace
{
namespace Folder = QORKeptPatchesFolder;
using Opened = Folder::Opened;

// Each line names one folder: far more than any place holds.
constexpr juce::int64 maxRefusalsToldBytes = 1024 * 1024;

/** What was remembered in the open place as told. */
void readRefusalsTold (int place, std::set<juce::String>& told)
{
    const auto opened = Folder::openFileIn (place, QORKeptPatches::refusalsToldName);
    std::vector<char> bytes;

    // Only the musician's own: one planted there could hide a folder from them.
    if (! opened.isOpen() || ! S_ISREG (opened.info.st_mode) || Folder::notOwn (opened.info).isNotEmpty()
        || ! readOpenRegularFile (opened.handle.get(), maxRefusalsToldBytes, bytes).wasRead())
        return;

    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())))
        if (line.isNotEmpty())
            told.insert (line);
}

/** Remembers what the refusals told are told by in the first place that
    takes it (made if none is there yet), and nowhere else.
*/
void rememberRefusalsTold (const juce::Array<juce::File>& places, const juce::StringArray& refused)
{
    const auto text = refused.joinIntoString ("\n") + "\n";
    bool remembered = refused.isEmpty();

    for (int pass = 0; pass < 2; ++pass)
        for (const auto& place : places)
        {
            // The first pass takes a place that is there; the second makes one.
            if (pass == 1 && ! remembered)
                Folder::makeFolders (place);

            const auto opened = Folder::openPlace (place);

            if (! opened.isOpen())
                continue;

            if (! remembered)
                remembered = Folder::writeFile (opened.handle.get(), QORKeptPatches::refusalsToldName, text.toRawUTF8(), text.getNumBytesAsUTF8(),
                                                place.getChildFile (QORKeptPatches::refusalsToldName), Folder::Over::replacing)
                                 .isEmpty();
            else if (pass == 0)
                ::unlinkat (opened.handle.get(), QORKeptPatches::refusalsToldName, 0);
        }
}
} // namespace

namespace QORKeptPatches
{
ToTell findToTell (const juce::Array<juce::File>& places)
{
    using Outcome = QORKeptPatchesRecord::Reading::Outcome;
    ToTell told;
    juce::StringArray whys, notKept, remarks;
    auto& notRead = told.notRead;
    int recordsRead = 0;

    told.records.places = places;

    // What was told before, from every place: a refusal is told once
    // wherever that was remembered.
    std::vector<Opened> opened;
    std::set<juce::String> toldBefore;

    for (const auto& place : places)
    {
        opened.push_back (Folder::openPlace (place));

        if (opened.back().isOpen())
            readRefusalsTold (opened.back().handle.get(), toldBefore);
    }

    const auto refuse = [&] (const juce::String& why, const juce::String& key)
    {
        const auto toldBy = key.isNotEmpty() ? key : "named " + juce::String::toHexString (why.hashCode64());
        told.records.refused.add (toldBy);

        if (toldBefore.count (toldBy) == 0)
            notRead.add (why);
    };

    for (int p = 0; p < places.size(); ++p)
    {
        const auto& place = places.getReference (p);

        if (const auto refusal = Folder::placeRefusal (place, opened[(size_t) p], "nothing in it is read"); refusal.isNotEmpty())
        {
            refuse (refusal, opened[(size_t) p].key());
            continue;
        }

        if (! opened[(size_t) p].isOpen())
            continue;

        const auto folder = opened[(size_t) p].handle.get();

        for (const auto& name : QORKeptPatchesRecord::endingsIn (folder))
        {
            QORKeptPatchesRecord::Record record;
            const auto reading = QORKeptPatchesRecord::readUntold (folder, name, place.getChildFile (juce::String::fromUTF8 (name.data(), (int) name.size())), record);

            if (reading.outcome == Outcome::none || reading.outcome == Outcome::told)
                continue;

            // Told once, like any record: by the mark beside it where the
            // folder is the musician's and takes one, else by what the folder is.
            if (reading.canBeMarked && toldBefore.count (reading.key) != 0)
            {
                told.records.refused.add (reading.key);
                continue;
            }

            if (reading.canBeMarked)
                told.records.endings.push_back ({ place, name, reading.key });

            if (reading.outcome == Outcome::refused)
            {
                if (reading.canBeMarked)
                    notRead.add (reading.why);
                else
                    refuse (reading.why, reading.key);

                continue;
            }

            ++recordsRead;
            whys.addIfNotAlreadyThere (record.why.isNotEmpty() ? record.why : juce::String ("how, unknown"));
            notKept.addArray (record.notKept);
            remarks.addArray (record.remarks);

            for (const auto& path : record.kept)
                told.files.add (juce::File (path));
        }
    }

    if (recordsRead == 0 && notRead.isEmpty())
        return told;

    auto& message = told.message;

    // What the folders named hold is the musician's to look at: they may hold patches kept.
    if (recordsRead == 0)
    {
        message << (notRead.size() == 1 ? "A record of patches kept when the program ended could not be read; its folder may hold them:"
                                        : "Records of patches kept when the program ended could not be read; their folders may hold them:")
                << "\n\n"
                << notRead.joinIntoString ("\n");
        return told;
    }

    // The reasons may carry parentheses of their own ("the terminal closed (a hang-up signal)").
    message << (recordsRead == 1 ? "How the program last ended: " : "How the program ended: ") << whys.joinIntoString ("; ")
            << ". Some slots held edits the instrument never confirmed.";

    if (! told.files.isEmpty())
    {
        juce::StringArray paths;

        for (const auto& file : told.files)
            paths.add (file.getFullPathName());

        message << " Each such patch was kept in a file; open it with File > Open:\n\n"
                << paths.joinIntoString ("\n");
    }

    if (! remarks.isEmpty())
        message << "\n\n"
                << remarks.joinIntoString ("\n");

    if (! notKept.isEmpty())
        message << "\n\nNot kept:\n"
                << notKept.joinIntoString ("\n");

    if (! notRead.isEmpty())
        message << "\n\nNot read (a folder named may hold kept patches):\n"
                << notRead.joinIntoString ("\n");

    return told;
}

void acknowledge (const Acknowledgement& records)
{
    // Each place opened once, by the rule it was read by.
    std::map<juce::String, Opened> opened;
    auto remembered = records.refused;

    for (const auto& ending : records.endings)
    {
        const auto key = ending.place.getFullPathName();

        if (opened.count (key) == 0)
            opened.emplace (key, Folder::openPlace (ending.place));

        const auto& place = opened.at (key);

        if (! place.isOpen())
            continue;

        // The folder that was read, and no other that took its name since.
        const auto folder = Folder::openFolderIn (place.handle.get(), ending.name);

        if (! folder.isOpen() || folder.key() != ending.key)
            continue;

        // A folder the musician made read-only takes no mark: it is told once all the same.
        if (QORKeptPatchesRecord::markTold (folder.handle.get(), ending.place.getChildFile (juce::String::fromUTF8 (ending.name.data(), (int) ending.name.size())))
                .isNotEmpty())
            remembered.add (ending.key);
    }

    rememberRefusalsTold (records.places, remembered);
}
} // namespace QORKeptPatches
