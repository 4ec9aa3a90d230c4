#include "QORSettingsFile.h"

#include "QORProcessorState.h"
#include "model/QORRegularFile.h"

#include <sys/stat.h>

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

Opened withoutFile (const juce::File& file, juce::PropertiesFile::Options options, const juce::String& problem)
{
    options.doNotSave = true;
    return { std::make_unique<juce::PropertiesFile> (juce::File(), options),
             file.getFullPathName() + " " + problem + "; " + keptAsItIs };
}

/** Why the file cannot be read (empty when its bytes were read). Only a regular
    file is read: opening a FIFO waits for a writer, for ever and before any
    window, and a device may never end.
*/
juce::String readSettingsBytes (const juce::File& file, std::vector<char>& bytes)
{
    using Outcome = QORRegularFileRead::Outcome;
    const auto read = readRegularFile (file.getFullPathName().toRawUTF8(), maxBytes, bytes);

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
    auto used = options;
    used.doNotSave = options.doNotSave || unsaved.isNotEmpty();

    if (! file.exists())
        return { std::make_unique<juce::PropertiesFile> (file, used), unsaved };

    if (file.isDirectory())
        return withoutFile (file, options, "is a folder, not a settings file");

    // Permissions are taken as the user set them, also where the program runs
    // with the rights to ignore them.
    if (! permits (file, S_IRUSR | S_IRGRP | S_IROTH))
        return withoutFile (file, options, "may not be read");

    std::vector<char> bytes;

    if (const auto problem = readSettingsBytes (file, bytes); problem.isNotEmpty())
        return withoutFile (file, options, problem);

    // An empty file holds nothing to keep.
    if (bytes.empty())
        return { std::make_unique<juce::PropertiesFile> (file, used), unsaved };

    if (auto r = QORXmlTextCheck::checkDocument (bytes.data(), bytes.size(), fileLimits);
        r.failed())
        return withoutFile (file, options, "is damaged (" + r.getErrorMessage() + ")");

    // Permissions again as the user set them.
    const auto writable = permits (file, S_IWUSR | S_IWGRP | S_IWOTH) && file.hasWriteAccess();
    used.doNotSave = used.doNotSave || ! writable;

    // Read once; nothing is written while it is looked at (reading changes nothing that needs saving).
    auto settings = std::make_unique<juce::PropertiesFile> (file, used);

    if (! settings->isValidFile())
        return withoutFile (file, options, "is damaged (it is not the framework's settings file)");

    if (const auto problem = valuesProblem (settings->getAllProperties()); problem.isNotEmpty())
        return withoutFile (file, options, "is damaged (" + problem + ")");

    if (writable)
        return { std::move (settings), unsaved };

    return { std::move (settings),
             file.getFullPathName() + " may not be written; the settings of this session are not saved in it" };
}
} // namespace QORSettingsFile
