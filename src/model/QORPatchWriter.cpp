#include "QORPatchFile.h"

namespace
{
constexpr const char* versionLine = "Version=Nord Modular patch 3.0";

juce::String flag (bool b) { return b ? "1" : "0"; }

/** Opening tag, location line, the item lines, closing tag. */
juce::String areaSection (const char* tag, int location, const juce::String& items)
{
    return juce::String ("[") + tag + "]\n" + juce::String (location) + "\n" + items + "[/" + tag + "]\n";
}

const QORSection* areaOf (const QORPatch& patch, int location)
{
    return patch.getSection (location);
}

// A name is one line of the file: a line break inside it would end the line early.
juce::String oneLine (const juce::String& s)
{
    return s.replaceCharacters ("\r\n", "  ");
}
} // namespace

juce::String writeModuleDump (const QORPatch& patch, int location)
{
    juce::String items;

    if (auto* s = areaOf (patch, location))
        for (auto* m : s->modules)
            items << m->index << " " << m->type << " " << m->column << " " << m->row << "\n";

    return areaSection ("ModuleDump", location, items);
}

juce::String writeCableDump (const QORPatch& patch, int location)
{
    juce::String items;

    if (auto* s = areaOf (patch, location))
        for (auto* c : s->connections.getCables())
            items << c->colour << " "
                  << c->to->moduleIndex << " " << c->to->index << " " << c->to->direction << " "
                  << c->from->moduleIndex << " " << c->from->index << " " << c->from->direction << "\n";

    return areaSection ("CableDump", location, items);
}

juce::String writeParameterDump (const QORPatch& patch, int location)
{
    juce::String items;

    if (auto* s = areaOf (patch, location))
        for (auto* m : s->modules)
        {
            if (m->parameters.isEmpty())
                continue;

            items << m->index << " " << m->type << " " << m->parameters.size() << " ";

            for (auto* p : m->parameters)
                items << p->value << " ";

            items << "\n";
        }

    return areaSection ("ParameterDump", location, items);
}

juce::String writeCustomDump (const QORPatch& patch, int location)
{
    juce::String items;

    for (auto& entry : patch.customValues)
    {
        if (entry.location != location)
            continue;

        items << entry.moduleIndex << " " << entry.count << " ";

        for (int i = 0; i < juce::jlimit (0, 2, entry.count); ++i)
            items << entry.values[(size_t) i] << " ";

        items << "\n";
    }

    return areaSection ("CustomDump", location, items);
}

juce::String writeNameDump (const QORPatch& patch, int location)
{
    juce::String items;

    if (auto* s = areaOf (patch, location))
        for (auto* m : s->modules)
            items << m->index << " " << oneLine (m->name) << "\n";

    return areaSection ("NameDump", location, items);
}

juce::String writePatchText (const QORPatch& patch)
{
    juce::String text;
    text.preallocateBytes (8192);

    text << "[Header]\n" << versionLine << "\n";

    for (auto n : { patch.keyboardRangeMin, patch.keyboardRangeMax, patch.velocityRangeMin, patch.velocityRangeMax,
                    patch.bendRange, patch.portamentoTime })
        text << n << " ";

    text << flag (patch.portamentoAuto) << " " << patch.requestedVoices << " " << patch.separatorPosition << " "
         << patch.octaveShift << " " << flag (patch.voiceRetriggerPoly) << " " << flag (patch.voiceRetriggerCommon) << " "
         << flag (patch.pedalMode) << " 1 1 1 ";

    for (auto visible : patch.cableVisible)
        text << flag (visible) << " ";

    text << "\n[/Header]\n";

    text << writeModuleDump (patch, 1) << writeModuleDump (patch, 0);

    text << "[CurrentNoteDump]\n";

    for (auto& n : patch.currentNotes)
        text << n.note << " " << n.attackVelocity << " " << n.releaseVelocity << " ";

    text << "\n[/CurrentNoteDump]\n";

    text << writeCableDump (patch, 1) << writeCableDump (patch, 0)
         << writeParameterDump (patch, 1) << writeParameterDump (patch, 0);

    const auto& morph = patch.morphMap;
    text << "[MorphMapDump]\n"
         << morph.morphValue[0] << " " << morph.morphValue[1] << " " << morph.morphValue[2] << " " << morph.morphValue[3] << "\n";

    for (auto& a : morph.assignments)
        text << a.location << " " << a.moduleIndex << " " << a.parameterNumber << " " << a.morphGroup << " " << a.range << "\n";

    text << "[/MorphMapDump]\n";

    const auto& keys = morph.keyboardAssignment;

    if (std::any_of (keys.begin(), keys.end(), [] (int v) { return v != 0; }))
        text << "[KeyboardAssignment]\n" << keys[0] << " " << keys[1] << " " << keys[2] << " " << keys[3] << "\n[/KeyboardAssignment]\n";

    // Record 22 is never written: the file holds knobs 0..21 only.
    juce::String knobLines;

    for (int j = 0; j < 22; ++j)
    {
        const auto& k = patch.knobMap[(size_t) j];

        if (k.moduleIndex >= 0 && k.parameterNumber >= 0)
            knobLines << k.location << " " << k.moduleIndex << " " << k.parameterNumber << " " << j << "\n";
    }

    if (knobLines.isNotEmpty())
        text << "[KnobMapDump]\n" << knobLines << "[/KnobMapDump]\n";

    if (! patch.midiControllerMap.assigned.isEmpty())
    {
        text << "[CtrlMapDump]\n";

        for (auto& c : patch.midiControllerMap.assigned)
            text << c.location << " " << c.moduleIndex << " " << c.parameterNumber << " " << c.controller << "\n";

        text << "[/CtrlMapDump]\n";
    }

    text << writeCustomDump (patch, 1) << writeCustomDump (patch, 0)
         << writeNameDump (patch, 1) << writeNameDump (patch, 0);

    if (patch.notes.isNotEmpty())
    {
        // A notes line equal to the closing tag would end the notes early on reading.
        auto lines = juce::StringArray::fromLines (patch.notes);
        auto notes = patch.notes;

        if (lines.contains ("[/Notes]"))
        {
            for (auto& l : lines)
                if (l == "[/Notes]")
                    l = "[/Notes] ";

            notes = lines.joinIntoString ("\n");

            if (patch.notes.endsWithChar ('\n'))
                notes << "\n";
        }

        text << "[Notes]\n" << notes << (notes.endsWithChar ('\n') ? "" : "\n") << "[/Notes]\n";
    }

    return text;
}

//==============================================================================
juce::String toCrLf (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    std::string out;
    out.reserve (length + length / 16 + 16);

    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            out += '\r';

        out += utf8[i];
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String savePatchFile (const QORPatch& patch, const juce::File& target)
{
    if (target.isDirectory())
        return target.getFullPathName() + ": is a folder";

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    const auto text = toCrLf (writePatchText (patch));

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return target.getFullPathName() + ": cannot write in this folder (" + out.getStatus().getErrorMessage() + ")";

        out.writeText (text, false, false, nullptr);
        out.flush();

        if (out.getStatus().failed())
            return target.getFullPathName() + ": writing failed (" + out.getStatus().getErrorMessage() + ")";
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return target.getFullPathName() + ": could not replace the file";

    return {};
}
