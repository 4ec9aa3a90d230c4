#include "QORKeptPatches.h"

#include "ui/QORQuitGuard.h"

#include "model/QORPatchFile.h"

namespace
{
// The settings keys of what a run kept and could not keep, one line each.
constexpr const char* keptKey = "keptPatchFiles";
constexpr const char* notKeptKey = "keptPatchProblems";
constexpr const char* whyKey = "keptPatchesWhy";

void addLines (juce::PropertiesFile& settings, const char* key, const juce::StringArray& lines)
{
    if (lines.isEmpty())
        return;

    auto all = juce::StringArray::fromLines (settings.getValue (key));
    all.removeEmptyStrings();
    all.addArray (lines);
    settings.setValue (key, all.joinIntoString ("\n"));
}
// A held patch that a patch loaded on the instrument's panel set aside is in
// no slot: it goes into a folder of the slot's own, and once in a file it is
// let go, so that a later ending does not keep it again.
void keepDisplaced (QOREditor& editor, const std::vector<QOREditor::DisplacedPatch>& displaced, const juce::File& folder,
                    QORQuitGuard::Saved& saved)
{
    for (const auto& d : displaced)
    {
        QORPatchFileText text;
        juce::String name;

        {
            const juce::ScopedLock sl (editor.lock);
            text = makePatchFileText (*d.patch);
            name = juce::File::createLegalFileName (d.patch->name);
        }

        const auto slot = juce::String::charToString ((juce::juce_wchar) ('A' + d.slot));
        const auto own = folder.getChildFile ("Slot " + slot + " set aside");
        const auto file = own.getChildFile ((name.isEmpty() ? juce::String ("patch") : name) + ".pch").getNonexistentSibling (false);
        const auto error = own.createDirectory().wasOk() ? savePatchFileText (text, file) : own.getFullPathName() + " could not be made";

        if (error.isNotEmpty())
        {
            saved.problems.add ("The patch set aside from slot " + slot + " was not kept: " + error);
            continue;
        }

        saved.files.add (file);
        editor.forgetDisplacedPatch (d.patch.get());
    }
}
} // namespace

juce::File QORKeptPatches::folderBeside (const juce::File& settingsFile)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    return settingsFile.getSiblingFile (settingsFile.getFileNameWithoutExtension() + " kept patches")
        .getChildFile (stamp)
        .getNonexistentSibling (false);
}

juce::StringArray QORKeptPatches::keep (QOREditor& editor, juce::PropertiesFile& settings, const juce::Array<int>& slots, const juce::String& why)
{
    const auto displaced = editor.getDisplacedPatches();

    if (slots.isEmpty() && displaced.empty())
        return {};

    const auto folder = folderBeside (settings.getFile());
    auto saved = QORQuitGuard::savePatchFiles (editor, folder, slots);
    keepDisplaced (editor, displaced, folder, saved);
    juce::StringArray paths, log;

    for (const auto& file : saved.files)
    {
        paths.add (file.getFullPathName());
        log.add ("Kept patches: " + file.getFullPathName());
    }

    for (const auto& problem : saved.problems)
        log.add ("Kept patches: " + problem);

    addLines (settings, keptKey, paths);
    addLines (settings, notKeptKey, saved.problems);
    settings.setValue (whyKey, why);
    return log;
}

juce::String QORKeptPatches::takeToTell (juce::PropertiesFile& settings)
{
    auto kept = juce::StringArray::fromLines (settings.getValue (keptKey));
    auto notKept = juce::StringArray::fromLines (settings.getValue (notKeptKey));
    const auto why = settings.getValue (whyKey);
    kept.removeEmptyStrings();
    notKept.removeEmptyStrings();

    for (auto* key : { keptKey, notKeptKey, whyKey })
        settings.removeValue (key);

    if (kept.isEmpty() && notKept.isEmpty())
        return {};

    juce::String message;
    message << "When the program last ended" << (why.isNotEmpty() ? " (" + why + ")" : juce::String())
            << ", some slots held edits the instrument never confirmed.";

    if (! kept.isEmpty())
        message << " Each such patch was kept in a file; open it with File > Open:\n\n"
                << kept.joinIntoString ("\n");

    if (! notKept.isEmpty())
        message << "\n\nNot kept:\n"
                << notKept.joinIntoString ("\n");

    return message;
}
