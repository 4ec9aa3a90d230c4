#include "QORKeptPatches.h"

#include "QORKeptPatchesFolder.h"
#include "QORKeptPatchesRecord.h"

#include "model/QORPatchFile.h"
#include "ui/QORQuitGuard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

namespace
{
namespace Folder = QORKeptPatchesFolder;
using Record = QORKeptPatchesRecord::Record;
using QORKeptPatches::BeforeWrite;

juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

/** The record of an ending, and each patch it did not keep in a few words
    (the record in short, see recordEnding).
*/
struct Outcome : Record
{
    juce::StringArray notKeptInShort;

    void addNotKept (const juce::String& inShort, const juce::String& whole)
    {
        notKeptInShort.add (inShort);
        notKept.add (whole);
    }
};

/** One patch to keep, its text made under the editor core's lock. */
struct Item
{
    juce::String what;      // "Slot B", as the log and the box say it
    juce::String patchName; // the name the file is to give back: a name typed and waiting, or the patch's
    int slot = 0;
    juce::String setAsideFolder; // a patch set aside goes into a folder of the slot's own ("Slot B set aside")
    QORPatchFileText text;
    juce::String notesLeftOut;
    std::function<void()> onKept;
};

/** The file's text; a patch whose notes make it too large for a patch file
    is kept without them (they go into a text file beside it).
*/
void makeText (QOREditor& editor, QORPatch& patch, Item& item)
{
    const juce::ScopedLock sl (editor.lock);

    if (item.patchName.isEmpty())
        item.patchName = patch.name;

    item.text = makePatchFileText (patch);

    if (item.text.refusal.isEmpty() || patch.notes.isEmpty())
        return;

    // Everything that reads the patch holds the lock, so nothing sees it
    // without its notes.
    auto notes = std::exchange (patch.notes, {});
    item.text = makePatchFileText (patch);
    patch.notes = std::move (notes);

    if (item.text.refusal.isEmpty())
        item.notesLeftOut = patch.notes;
}

/** An ending's folder in one place, open, with the place it is in. */
struct Ending
{
    juce::File path;
    Folder::Handle place, folder;
    bool holds = false; // a file was written into it
};

/** The folders of one ending, one per place, made as they are first needed. */
class EndingFolders
{
public:
    explicit EndingFolders (const juce::Array<juce::File>& p) : places (p) {}

    /** The ending's folder in that place (null when it cannot be made there). */
    Ending* in (int place)
    {
        if (auto found = made.find (place); found != made.end())
            return found->second.get();

        return (made[place] = make (place)).get();
    }

    /** Why places came to nothing, once each. */
    juce::StringArray failures;

    std::map<int, std::unique_ptr<Ending>> made;

private:
    std::unique_ptr<Ending> make (int place)
    {
        const auto& base = places.getReference (place);

        // Only where a start reads: a place another user made, or may write
        // into, takes nothing.
        Folder::makeFolders (base);
        auto opened = Folder::openPlace (base);

        if (! opened.isOpen())
        {
            const auto refusal = Folder::placeRefusal (base, opened, "nothing is kept there");
            failures.add (refusal.isNotEmpty() ? refusal : base.getFullPathName() + " could not be made");
            return {};
        }

        // Made at once or not at all: two copies ending in the same second
        // each get a folder of their own.
        const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
        int error = 0;

        for (int n = 1; n < 100; ++n)
        {
            const auto name = n == 1 ? stamp : stamp + " (" + juce::String (n) + ")";
            auto folder = Folder::makeFolderIn (opened.handle.get(), name.toStdString(), error);

            if (folder.isOpen())
                return std::make_unique<Ending> (Ending { base.getChildFile (name), std::move (opened.handle), std::move (folder.handle) });

            if (error != EEXIST)
                break;
        }

        failures.add ("no folder could be made in " + base.getFullPathName() + (error != 0 ? " (" + juce::String (std::strerror (error)) + ")" : juce::String()));
        return {};
    }

    const juce::Array<juce::File>& places;
};

/** Writes the bytes as the file, in the ending's folder or in a folder of the
    slot's own in it (made for it, and not left behind empty).
*/
juce::String writeIn (Ending& ending, const juce::File& file, const void* data, size_t size)
{
    const auto folder = file.getParentDirectory();
    juce::String error;

    if (folder == ending.path)
    {
        error = Folder::writeFile (ending.folder.get(), Folder::nameOf (file), data, size, file);
    }
    else
    {
        jassert (folder.getParentDirectory() == ending.path);
        const auto name = Folder::nameOf (folder);
        auto own = Folder::openFolderIn (ending.folder.get(), name);
        const auto makeIt = own.outcome == Folder::Opened::Outcome::missing;
        int notMade = 0;

        if (makeIt)
            own = Folder::makeFolderIn (ending.folder.get(), name, notMade);

        if (! own.isOpen())
            return folder.getFullPathName() + " could not be made" + (own.why.isNotEmpty() ? ": " + own.why : juce::String());

        error = Folder::writeFile (own.handle.get(), Folder::nameOf (file), data, size, file);

        if (error.isNotEmpty() && makeIt)
            ::unlinkat (ending.folder.get(), name.c_str(), AT_REMOVEDIR); // an empty folder only
    }

    ending.holds = ending.holds || error.isEmpty();
    return error;
}

/** Writes the item into the ending's folder in that place; empty on success, else why not. */
juce::String writeInto (Ending& ending, const Item& item, const BeforeWrite& beforeWrite, juce::File& written)
{
    // The reader names a patch after its file: the file is named after the
    // patch, and a name taken goes into a folder of the slot's own, as every
    // saved patch does.
    const auto file = item.setAsideFolder.isNotEmpty() ? QORQuitGuard::placeInOwnFolder (ending.path, item.setAsideFolder, item.patchName, {})
                                                       : QORQuitGuard::placeFor (ending.path, item.slot, item.patchName, {});

    if (beforeWrite)
        beforeWrite (file);

    if (const auto error = writeIn (ending, file, item.text.text.toRawUTF8(), item.text.text.getNumBytesAsUTF8()); error.isNotEmpty())
        return error;

    written = file;
    return {};
}

/** The file for the notes of that patch file in the folder, "<name> notes.txt":
    the name is cut so that the whole fits a file's name.
*/
juce::File notesFileFor (const juce::File& folder, const juce::File& patchFile)
{
    const auto stem = patchFile.getFileNameWithoutExtension();

    for (int n = 1;; ++n)
    {
        const auto suffix = n == 1 ? juce::String (" notes.txt") : " notes " + juce::String (n) + ".txt";
        const auto file = folder.getChildFile (QORQuitGuard::cutToBytes (stem, QORQuitGuard::maxFileNameBytes - suffix.getNumBytesAsUTF8()) + suffix);

        if (! file.exists())
            return file;
    }
}

/** Writes the notes left out of the patch kept in that place beside it, else
    into the ending's folder of a later place, and says where they went.
*/
void keepNotes (const Item& item, const juce::File& patchFile, int place, const juce::Array<juce::File>& places,
                EndingFolders& endings, const BeforeWrite& beforeWrite, Outcome& record)
{
    const auto left = item.what + " was kept without its notes, which made it too large for a patch file";
    juce::StringArray errors;

    for (int p = place; p < places.size(); ++p)
    {
        auto* ending = endings.in (p);

        if (ending == nullptr)
            continue;

        const auto notes = notesFileFor (p == place ? patchFile.getParentDirectory() : ending->path, patchFile);

        if (beforeWrite)
            beforeWrite (notes);

        if (auto error = writeIn (*ending, notes, item.notesLeftOut.toRawUTF8(), item.notesLeftOut.getNumBytesAsUTF8()); error.isNotEmpty())
        {
            errors.add (error);
            continue;
        }

        record.remarks.add (left + "; the notes of " + patchFile.getFullPathName() + " are in " + notes.getFullPathName()
                            + (errors.isEmpty() ? juce::String() : " (" + errors.joinIntoString ("; ") + ")"));
        return;
    }

    record.addNotKept (item.what + " was kept without its notes, which were not kept",
                       left + "; the notes of " + patchFile.getFullPathName() + " could not be kept: "
                           + (errors.isEmpty() ? juce::String ("no place to keep them") : errors.joinIntoString ("; ")));
}

void keepItem (const Item& item, const juce::Array<juce::File>& places, EndingFolders& endings, const BeforeWrite& beforeWrite,
               Outcome& record)
{
    if (item.text.refusal.isNotEmpty())
    {
        record.addNotKept (item.what + " was not kept", item.what + " was not kept: " + item.text.refusal);
        return;
    }

    juce::StringArray errors;

    for (int place = 0; place < places.size(); ++place)
    {
        auto* ending = endings.in (place);
        juce::File file;

        if (ending == nullptr)
            continue;

        if (const auto error = writeInto (*ending, item, beforeWrite, file); error.isNotEmpty())
        {
            errors.add (error);
            continue;
        }

        record.kept.add (file.getFullPathName());

        // A name no file's name can hold (a line break, a separator, a name
        // too long) is told beside the file.
        if (item.patchName.trim().isNotEmpty() && QORQuitGuard::patchNameOf (file) != item.patchName)
            record.remarks.add (file.getFullPathName() + " holds the patch \"" + item.patchName.replace ("\r", "\\r").replace ("\n", "\\n") + "\"");

        if (item.notesLeftOut.isNotEmpty())
            keepNotes (item, file, place, places, endings, beforeWrite, record);

        if (place > 0)
        {
            auto why = endings.failures;
            why.addArray (errors);
            record.remarks.add (item.what + " was kept in " + places[place].getFullPathName() + " (" + why.joinIntoString ("; ") + ")");
        }

        if (item.onKept)
            item.onKept();

        return;
    }

    auto why = endings.failures;
    why.addArray (errors);
    record.addNotKept (item.what + " was not kept",
                       item.what + " was not kept anywhere: " + (why.isEmpty() ? juce::String ("no place to keep it") : why.joinIntoString ("; ")));
}

/** The slots' patches and those set aside, in the order they are kept. */
std::vector<Item> itemsToKeep (QOREditor& editor, const juce::Array<int>& slots, Outcome& record)
{
    std::vector<Item> items;

    for (auto slot : slots)
    {
        const auto patch = editor.getSlotPatch (slot);

        if (patch == nullptr)
            continue;

        Item item;
        item.what = "Slot " + slotLetter (slot);

        // A slot read in place, or a read that lost parts: a file of it would lack them for good.
        if (editor.isSlotIncomplete (slot) || (editor.isSlotBeingRead (slot) && ! editor.isSlotHeld (slot)))
        {
            record.addNotKept (item.what + " was not kept", item.what + " holds only part of its patch; it was not kept.");
            continue;
        }

        // A name typed for the slot and waiting for its read goes with the patch.
        if (juce::MessageManager::existsAndIsCurrentThread())
            if (const auto waiting = QORQuitGuard::nameWaitingFor (editor, slot))
                item.patchName = *waiting;

        item.slot = slot;
        makeText (editor, *patch, item);
        items.push_back (std::move (item));
    }

    // A held patch that a patch loaded on the instrument's panel set aside is
    // in no slot: it goes into a folder of the slot's own, and once in a file
    // it is let go, so that a later ending does not keep it again.
    for (const auto& d : editor.getDisplacedPatches())
    {
        Item item;
        item.what = "The patch set aside from slot " + slotLetter (d.slot);
        item.slot = d.slot;
        item.setAsideFolder = "Slot " + slotLetter (d.slot) + " set aside";
        makeText (editor, *d.patch, item);
        item.onKept = [&editor, patch = d.patch]
        { editor.forgetDisplacedPatch (patch.get()); };
        items.push_back (std::move (item));
    }

    return items;
}

/** How much of the record is written: all of it, then less each time no
    place takes it (a file-size limit, a disk nearly full: each failure the
    whole record lists makes it longer).
*/
enum class Told
{
    whole,   // with every reason, and the failures of this record before it
    inShort, // what was kept, and each patch not kept in a few words
    least    // each patch not kept in a few words, and how many were kept
};

Record toWrite (const Outcome& outcome, Told told, const juce::StringArray& failures)
{
    Record record = outcome;

    if (told == Told::whole)
    {
        for (const auto& failure : failures)
            record.remarks.add ("This record could not be left beside what it tells: " + failure);

        return record;
    }

    record.notKept = outcome.notKeptInShort;
    record.remarks.clear();

    if (told == Told::inShort)
    {
        record.remarks.add ("The whole record of this ending could not be written (" + juce::String (failures.size())
                            + (failures.size() == 1 ? " try" : " tries") + "): this is it in short.");
        return record;
    }

    if (! record.kept.isEmpty())
        record.remarks.add (juce::String (record.kept.size()) + (record.kept.size() == 1 ? " patch was" : " patches were")
                            + " kept; their files are not named here, for want of room.");

    record.kept.clear();
    return record;
}

/** Leaves the record beside the first file kept, else in the first place that
    takes it; a write of it that failed is said in the record written after
    it, and in the log. Where no place takes the whole record, a shorter one
    is written: the next start always hears which patches were not kept.
*/
void recordEnding (const Outcome& outcome, const juce::Array<juce::File>& places, EndingFolders& endings, const BeforeWrite& beforeWrite,
                   juce::StringArray& log)
{
    std::set<Ending*> tried;
    juce::StringArray failures;
    auto told = Told::whole;

    const auto writtenIn = [&] (Ending* ending)
    {
        if (ending == nullptr || ! tried.insert (ending).second)
            return false;

        if (beforeWrite)
            beforeWrite (QORKeptPatchesRecord::fileIn (ending->path));

        const auto error = QORKeptPatchesRecord::write (ending->folder.get(), ending->path, toWrite (outcome, told, failures));

        if (error.isEmpty())
            return ending->holds = true;

        failures.add (error);
        log.add (juce::String (told == Told::whole ? "Kept patches: the record" : "Kept patches: the shorter record")
                 + " of this ending could not be written: " + error);
        return false;
    };

    for (auto each : { Told::whole, Told::inShort, Told::least })
    {
        told = each;
        tried.clear();

        for (const auto& [place, ending] : endings.made)
            if (ending != nullptr && ending->holds && writtenIn (ending.get()))
                return;

        for (int place = 0; place < places.size(); ++place)
            if (writtenIn (endings.in (place)))
                return;
    }

    log.add ("Kept patches: no record of this could be left for the next start");
}
} // namespace

namespace QORKeptPatches
{
juce::Array<juce::File> places (const juce::File& settingsFile)
{
    const auto name = settingsFile.getFileNameWithoutExtension().isNotEmpty() ? settingsFile.getFileNameWithoutExtension() : juce::String ("Lumivor");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto data = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome) : home.getChildFile (".local/share");

    juce::Array<juce::File> found;

    // Beside a settings file at the root, or of no path at all, is nowhere the musician owns.
    if (juce::File::isAbsolutePath (settingsFile.getFullPathName()) && settingsFile.getParentDirectory() != juce::File ("/"))
        found.add (settingsFile.getSiblingFile (name + " kept patches"));

    if (home.isDirectory() && home != juce::File ("/"))
    {
        found.addIfNotAlreadyThere (data.getChildFile (name).getChildFile ("kept patches"));
        found.addIfNotAlreadyThere (home.getChildFile (name + " kept patches"));
    }

    found.addIfNotAlreadyThere (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile (name + " kept patches " + juce::String ((int) ::getuid())));
    return found;
}

juce::StringArray keep (QOREditor& editor, const juce::Array<juce::File>& places, const juce::Array<int>& slots, const juce::String& why,
                        const BeforeWrite& beforeEachWrite)
{
    Outcome record;
    record.why = why;
    auto items = itemsToKeep (editor, slots, record);

    if (items.empty() && record.notKept.isEmpty())
        return {};

    EndingFolders endings (places);

    for (const auto& item : items)
        keepItem (item, places, endings, beforeEachWrite, record);

    juce::StringArray log;

    for (const auto& path : record.kept)
        log.add ("Kept patches: " + path);

    for (const auto& line : record.remarks)
        log.add ("Kept patches: " + line);

    for (const auto& line : record.notKept)
        log.add ("Kept patches: " + line);

    recordEnding (record, places, endings, beforeEachWrite, log);

    // An ending folder that took nothing is not left behind.
    for (const auto& [place, ending] : endings.made)
        if (ending != nullptr && ! ending->holds)
            ::unlinkat (ending->place.get(), Folder::nameOf (ending->path).c_str(), AT_REMOVEDIR);

    return log;
}
} // namespace QORKeptPatches
