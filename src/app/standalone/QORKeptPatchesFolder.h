#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/stat.h>
#include <vector>

/*  The one rule by which an ending writes kept patches and a start reads
    them (see QORKeptPatches). A place, an ending's folder and each file in
    it are opened once, no link followed (a place only through a link the
    musician made), and what was opened is itself checked: the musician's,
    and nobody's to write but the musician and the musician's own group.
    Everything read, written or marked in a folder goes through that open
    folder, so nothing another user puts at its path between the look and the
    use is taken. What an ending makes is the musician's alone (0700 and
    0600, whatever the umask), and it writes only into a place a start reads.
*/
namespace QORKeptPatchesFolder
{
/** An open file or folder, closed when it goes. */
class Handle
{
public:
    Handle() noexcept = default;
    explicit Handle (int descriptor) noexcept : fd (descriptor) {}
    Handle (Handle&& other) noexcept;
    Handle& operator= (Handle&& other) noexcept;
    ~Handle();

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }
    /** The descriptor, for the caller to close. */
    int release() noexcept { return std::exchange (fd, -1); }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (Handle)
};

/** What opening a folder or a file by the rule came to. */
struct Opened
{
    enum class Outcome
    {
        opened,
        missing,    // nothing there (or, for a folder, something else)
        link,       // a link where none is followed
        notOwn,     // why says: "belongs to another user", "may be written by other users"
        unreadable, // the musician's own, without the rights to read it
        failed      // the system refused (why says why)
    };

    Outcome outcome = Outcome::missing;
    Handle handle;
    /** Of what was opened, or of what is there when it was refused (known). */
    struct stat info
    {
    };
    bool known = false;
    juce::String why;

    bool isOpen() const noexcept { return outcome == Outcome::opened; }

    /** What a refusal of this is told by once: the object, its owner and its
        mode (a change of either is told anew); empty when nothing is known.
    */
    juce::String key() const;
};

/** Why what fstat saw is not the musician's own alone (empty when it is).
    What the group may write is taken when the group is the musician's
    primary one (a private group, as a umask of 002 leaves things): with every
    folder and file checked as opened, another member could at most remove an
    ending, never plant one.
*/
juce::String notOwn (const struct stat& s);

/** Permissions as the musician set them, also where the program runs with the rights to ignore them. */
bool permits (const struct stat& s, mode_t bits) noexcept;

/** Opens a place, following a link only where the musician made it. */
Opened openPlace (const juce::File& place);

/** Why a place opened so is not used, in words ("<path> belongs to another
    user; " and the consequence); empty when it is, or when there is none.
*/
juce::String placeRefusal (const juce::File& place, const Opened& opened, const char* consequence);

/** Opens the folder of that name in an open folder. */
Opened openFolderIn (int folder, const std::string& name);

/** Opens the file of that name in an open folder for reading, without
    waiting on a FIFO; whether it is a plain file is the caller's to ask.
*/
Opened openFileIn (int folder, const std::string& name);

/** The names in an open folder, but for "." and "..", sorted; with folders
    only, what is surely no folder is left out.
*/
std::vector<std::string> namesIn (int folder, bool foldersOnly);

/** Makes the folder and those it is in, each the musician's alone; a folder
    there already (another copy of the program's, made at once) is left as
    it is: whether it may be used is openPlace's to say.
*/
void makeFolders (const juce::File& folder);

/** Makes a folder of that name in an open folder, the musician's alone, and
    opens it; error is the system's when it could not be made (EEXIST: a
    folder or file of that name is there), else 0.
*/
Opened makeFolderIn (int folder, const std::string& name, int& error);

/** Whether a file written may take the place of one of its name. */
enum class Over
{
    never,
    replacing
};

/** Writes the bytes as a file of that name in an open folder, the
    musician's alone, whole or not at all: written beside it, synced, read
    back and only then given the name. Every write is checked (a full disk or
    a size limit leaves no file).
    @param path  names the file in what is said
    @returns an empty string when written, else "<path>: <what went wrong>"
*/
juce::String writeFile (int folder, const std::string& name, const void* data, size_t size, const juce::File& path, Over over = Over::never);

/** The name of a child of that folder as the system holds it. */
std::string nameOf (const juce::File& file);
} // namespace QORKeptPatchesFolder
