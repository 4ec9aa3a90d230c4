#include "QORSettingsFile.h"

#include "QORProcessorState.h"
#include "model/QORFileSaving.h"
#include "model/QORRegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace QORSettingsFile
{
namespace
{
// The wrapper's settings nest a few levels deep (its audio setup inside a
// value) and are a handful of values, the audio setup a few elements more. The
// framework reads the file after the check, looking up every value among those
// before it and copying an attribute value read so far at every entity in it:
// the counts keep that work small, whatever the file holds.
constexpr QORXmlTextCheck::Limits fileLimits { (size_t) maxBytes, 32, 2048, 4096, 2048, 16 * 1024 * 1024 };

const juce::String keptAsItIs { "the program runs with default settings and leaves the file as it is" };

/** True when any of the permission bits is set (or the file's mode cannot be read). */
bool permits (const juce::File& file, mode_t bits)
{
    struct stat st
    {
    };

    return ::stat (file.getFullPathName().toRawUTF8(), &st) != 0 || (st.st_mode & bits) != 0;
}

/** The options every settings file is opened with: the framework never writes it (see save). */
juce::PropertiesFile::Options neverSavedByItself (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}

Opened withoutFile (const juce::File& file, const juce::PropertiesFile::Options& options, const juce::String& problem)
{
    const auto told = file.getFullPathName() + " " + problem + "; " + keptAsItIs;
    return { std::make_unique<juce::PropertiesFile> (juce::File(), neverSavedByItself (options)), told, told, {} };
}

/** Writes the settings whole into their file, by the checked save, in the
    framework's form; the folder is made when it does not exist.
    @returns an empty string when written, else why not (the file is then as it was)
*/
juce::String writeWhole (juce::PropertiesFile& settings)
{
    // The framework's own form: each value as XML where it parses as XML, else as text.
    juce::XmlElement document ("PROPERTIES");
    const auto& values = settings.getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", values.getAllKeys()[i]);

        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto file = settings.getFile();

    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return folder.getFullPathName() + ": the folder could not be made (" + made.getErrorMessage() + ")";

    const auto text = document.toString();
    const auto utf8 = text.toUTF8();

    // It holds the patches in use and the devices: the musician's alone.
    if (auto failed = replaceFileSafely (file, utf8.getAddress(), utf8.sizeInBytes() - 1, FileAccess::ownerOnly); failed.isNotEmpty())
        return failed;

    settings.setNeedsToBeSaved (false);
    return {};
}

/** Moves the damaged file to a name of its own beside it, never over another
    file. @returns where it went, or why it could not go (error set).
*/
juce::File moveAside (const juce::File& file, juce::String& error)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");

    for (int n = 1; n < 100; ++n)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + " (damaged " + stamp + (n > 1 ? " " + juce::String (n) : juce::String()) + ")");

        if (::renameat2 (AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_FDCWD, aside.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
            return aside;

        // A file system that cannot refuse to replace: the name is looked at first.
        if (errno == EINVAL && ! aside.exists()
            && ::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
            return aside;

        if (errno != EEXIST && errno != EINVAL)
            break;
    }

    error = std::generic_category().message (errno);
    return {};
}

/** A damaged file goes aside and a whole one takes its place; where it
    cannot go, it stays as it is and is never written.
*/
Opened setAside (const juce::File& file, const juce::PropertiesFile::Options& options, const juce::String& problem,
                 const juce::String& unsaved)
{
    // The folder's permissions as the user set them, also where the program
    // runs with the rights to ignore them.
    if (unsaved.isNotEmpty())
        return withoutFile (file, options, problem + " and could not be kept aside (its folder may not be written)");

    juce::String error;
    const auto aside = moveAside (file, error);

    if (aside == juce::File())
        return withoutFile (file, options, problem + " and could not be kept aside (" + error + ")");

    // What was kept aside is a settings file still, for its owner alone
    // however it was made.
    if (const auto fd = ::open (aside.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); fd >= 0)
    {
        struct stat st
        {
        };

        if (::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && (st.st_mode & 077) != 0)
        {
            [[maybe_unused]] const auto narrowed = ::fchmod (fd, st.st_mode & 0700);
        }

        ::close (fd);
    }

    // The new file is written now, not at the quit: the box says it is there,
    // and an ending that saves nothing leaves it all the same.
    auto settings = std::make_unique<juce::PropertiesFile> (file, neverSavedByItself (options));
    const auto keptAs = file.getFullPathName() + " " + problem + "; it is kept as \"" + aside.getFileName()
                        + "\" beside it, and the program runs with default settings";

    if (const auto failed = writeWhole (*settings); failed.isNotEmpty())
    {
        // Told once, here: no later save in this session writes it.
        const auto told = keptAs + ". A new settings file could not be written (" + failed + "); the settings of this session are not saved";
        return { std::move (settings), told, told, aside };
    }

    return { std::move (settings), keptAs + ", saved in a new file", {}, aside };
}

/** Why the file cannot be read (empty when its bytes were read). Only a regular
    file is read: opening a FIFO waits for a writer, for ever and before any
    window, and a device may never end.
*/
juce::String readSettingsBytes (const juce::File& file, std::vector<char>& bytes, bool& tooLarge)
{
    using Outcome = QORRegularFileRead::Outcome;
    const auto read = readRegularFile (file.getFullPathName().toRawUTF8(), maxBytes, bytes);
    tooLarge = read.outcome == Outcome::tooLarge;

    switch (read.outcome)
    {
        case Outcome::read: return {};
        case Outcome::missing:
        case Outcome::unreadable: return "cannot be read (" + read.systemError + ")";
        case Outcome::folder:
        case Outcome::notRegular: return "is not a regular file";
        case Outcome::tooLarge: return "is too large (" + juce::String (read.size) + " bytes)";
    }

    return {};
}

/** Why the settings of this session could not be saved in the file (empty when they can). */
juce::String saveProblem (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    // The framework writes a new file beside the old one and puts it in place.
    if (folder.isDirectory() && ! (permits (folder, S_IWUSR | S_IWGRP | S_IWOTH) && folder.hasWriteAccess()))
        return folder.getFullPathName() + " may not be written; the settings of this session are not saved in "
               + file.getFileName();

    return {};
}

/** Why the processor state the wrapper keeps in the file would not be restored (empty when it would). */
juce::String stateProblem (const juce::String& encoded)
{
    if (encoded.isEmpty())
        return {};

    // The framework's form: the byte count, a dot, the bytes in its base-64 digits.
    const auto dot = encoded.indexOfChar ('.');
    const auto count = encoded.substring (0, juce::jmax (0, dot));

    if (dot <= 0 || ! count.containsOnly ("0123456789") || count.length() > 12)
        return "its saved processor state is not in the framework's form";

    const auto bytes = count.getLargeIntValue();

    if (bytes == 0)
        return {};

    if (bytes > (juce::int64) (encoded.length() - dot - 1) * 6 / 8 + 1)
        return "its saved processor state announces " + count + " bytes it does not hold";

    if (bytes > maxStateBytes)
        return "its saved processor state is too large (" + count + " bytes, more than the "
               + juce::String (maxStateBytes) + " read)";

    juce::MemoryBlock block;
    block.fromBase64Encoding (encoded);
    QORProcessorState::Restored restored;
    const auto read = QORProcessorState::readState (block.getData(), (int) block.getSize(), restored);
    return read.failed() ? "its saved processor state is damaged: " + read.getErrorMessage() : juce::String();
}

/** Why the values as read would not survive the framework (empty when they would). */
juce::String valuesProblem (const juce::StringPairArray& values)
{
    for (int i = 0; i < values.size(); ++i)
    {
        const auto key = values.getAllKeys()[i];
        const auto& value = values.getAllValues()[i];

        // The framework parses every value that may be XML, when it reads one
        // and whenever it saves the file.
        if (value.trimStart().startsWithChar ('<'))
            if (auto r = QORXmlTextCheck::checkDocument (value, fileLimits); r.failed())
                return "its value \"" + key + "\" is damaged: " + r.getErrorMessage();
    }

    return stateProblem (values["filterState"]);
}
} // namespace

Opened open (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    const auto unsaved = saveProblem (file);
    const auto used = neverSavedByItself (options);

    if (! file.exists())
        return { std::make_unique<juce::PropertiesFile> (file, used), unsaved, unsaved, {} };

    if (file.isDirectory())
        return withoutFile (file, options, "is a folder, not a settings file");

    // Permissions are taken as the user set them, also where the program runs
    // with the rights to ignore them.
    if (! permits (file, S_IRUSR | S_IRGRP | S_IROTH))
        return withoutFile (file, options, "may not be read");

    std::vector<char> bytes;

    auto tooLarge = false;

    if (const auto problem = readSettingsBytes (file, bytes, tooLarge); problem.isNotEmpty())
    {
        // Larger than any the program writes: not one it wrote whole.
        if (tooLarge)
            return setAside (file, options, problem, unsaved);

        return withoutFile (file, options, problem);
    }

    // An empty file holds nothing to keep.
    if (bytes.empty())
        return { std::make_unique<juce::PropertiesFile> (file, used), unsaved, unsaved, {} };

    if (auto r = QORXmlTextCheck::checkDocument (bytes.data(), bytes.size(), fileLimits);
        r.failed())
        return setAside (file, options, "is damaged (" + r.getErrorMessage() + ")", unsaved);

    // Permissions again as the user set them.
    const auto writable = permits (file, S_IWUSR | S_IWGRP | S_IWOTH) && file.hasWriteAccess();

    // Read once; nothing is written while it is looked at (reading changes nothing that needs saving).
    auto settings = std::make_unique<juce::PropertiesFile> (file, used);
    juce::String damage;

    if (! settings->isValidFile())
        damage = "it is not the framework's settings file";
    else
        damage = valuesProblem (settings->getAllProperties());

    if (damage.isNotEmpty())
    {
        settings = nullptr;
        return setAside (file, options, "is damaged (" + damage + ")", unsaved);
    }

    if (writable)
        return { std::move (settings), unsaved, unsaved, {} };

    const auto told = file.getFullPathName() + " may not be written; the settings of this session are not saved in it";
    return { std::move (settings), told, told, {} };
}

juce::String save (juce::PropertiesFile& settings, const juce::String& notWritten)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! settings.needsToBeSaved())
        return {};

    if (notWritten.isNotEmpty())
        return notWritten;

    return writeWhole (settings);
}
} // namespace QORSettingsFile
