/*
 * Turns a patch into the bracketed text sections of a patch file and hands that text on to be
 * saved. The append functions each add one section for one area to a shared Text buffer;
 * writePatchText calls them in file order, while the single-section writers run one of them
 * through textOf. makePatchFileText then converts the line ends, measures the result and returns
 * either the text or a refusal message. savePatchFileText looks at the refusal first, so a patch
 * too large for a file leaves the target untouched.
 */
#include "QORPatchFile.h"
#include "QORFileSaving.h"
#include "QORTextDecoding.h"

#include <algorithm>
#include <charconv>
#include <string>

/*  The text is built in one std::string and turned into a juce::String once at
    the end: appending to a juce::String piece by piece reallocates it for
    almost every number, which made writing a patch cost far more than reading
    it.
*/
namespace
{
constexpr const char* versionLine = "Version=Nord Modular patch 3.0";

/** UTF-8 text under construction; numbers are written in plain decimal. */
struct Text
{
    Text& operator<< (int v)
    {
        // A 32-bit int takes at most 11 characters, as in -2147483648, so the conversion cannot
        // run out of room and its error code need not be looked at.
        char digits[16];
        const auto end = std::to_chars (digits, digits + sizeof (digits), v).ptr;
        bytes.append (digits, end);
        return *this;
    }

    Text& operator<< (const char* s)
    {
        bytes += s;
        return *this;
    }

    Text& operator<< (const juce::String& s)
    {
        const auto* utf8 = s.toRawUTF8();
        // Counts bytes, not characters, and leaves out the terminating null.
        const auto size = s.getNumBytesAsUTF8();

        // A string built from unchecked bytes may hold what is not UTF-8; the
        // conversion at the end would drop bytes of it and so cut the file short.
        if (isStrictUtf8 (utf8, size))
            bytes.append (utf8, size);
        else
            bytes += externalTextAsUtf8 (utf8, size);

        return *this;
    }

    juce::String toString() const { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

    std::string bytes;
};

const char* flag (bool b) { return b ? "1" : "0"; }

// A name is one line of the file: a line break inside it would end the line early.
juce::String oneLine (const juce::String& s)
{
    // Characters are swapped by position in the two lists, so the replacement must hold two
    // spaces. A name "Lead\r\nA" comes out with two spaces between its words.
    return s.containsAnyOf ("\r\n") ? s.replaceCharacters ("\r\n", "  ") : s;
}

/** An area section: opening tag, location line, the item lines, closing tag. */
template <typename WriteItems>
// The writers below keep their lambdas laid out by hand.
// clang-format off
void appendArea (Text& t, const char* tag, int location, WriteItems writeItems)
{
    // Tags and location are written even when writeItems adds nothing, so an area without a
    // section still gives three lines.
    t << "[" << tag << "]\n" << location << "\n";
    writeItems();
    t << "[/" << tag << "]\n";
}

void appendModuleDump (Text& t, const QORPatch& patch, int location)
{
    appendArea (t, "ModuleDump", location, [&]
    {
        if (auto* s = patch.getSection (location))
            for (auto* m : s->modules)
                t << m->index << " " << m->type << " " << m->column << " " << m->row << "\n";
    });
}

void appendCableDump (Text& t, const QORPatch& patch, int location)
{
    appendArea (t, "CableDump", location, [&]
    {
        // The to end is written before the from end, and a reader has to take them in that order.
        // Colour 0, from 3 1 1 to 5 2 0 (module, connector, direction), gives "0 5 2 0 3 1 1".
        if (auto* s = patch.getSection (location))
            for (auto* c : s->connections.getCables())
                t << c->colour << " "
                  << c->to->moduleIndex << " " << c->to->index << " " << c->to->direction << " "
                  << c->from->moduleIndex << " " << c->from->index << " " << c->from->direction << "\n";
    });
}

void appendParameterDump (Text& t, const QORPatch& patch, int location)
{
    appendArea (t, "ParameterDump", location, [&]
    {
        if (auto* s = patch.getSection (location))
            for (auto* m : s->modules)
            {
                // A module without parameters gets no line, rather than one with a count of 0.
                if (m->parameters.isEmpty())
                    continue;

                // The count tells how many values follow. Module 4 of type 7 with the values 64
                // and 0 gives "4 7 2 64 0 ", trailing space included.
                t << m->index << " " << m->type << " " << m->parameters.size() << " ";

                for (auto* p : m->parameters)
                    t << p->value << " ";

                t << "\n";
            }
    });
}

void appendCustomDump (Text& t, const QORPatch& patch, int location)
{
    appendArea (t, "CustomDump", location, [&]
    {
        for (auto& entry : patch.customValues)
        {
            // The patch keeps the custom values of its areas in one list, so each call picks out
            // those of its own location.
            if (entry.location != location)
                continue;

            t << entry.moduleIndex << " " << entry.count << " ";

            // The limit keeps the index inside the two values an entry is read for; a negative
            // count writes none.
            for (int i = 0; i < juce::jlimit (0, 2, entry.count); ++i)
                t << entry.values[(size_t) i] << " ";

            t << "\n";
        }
    });
}

void appendNameDump (Text& t, const QORPatch& patch, int location)
{
    appendArea (t, "NameDump", location, [&]
    {
        // The name is the last field of its line, so spaces inside it do not shift a number.
        if (auto* s = patch.getSection (location))
            for (auto* m : s->modules)
                t << m->index << " " << oneLine (m->name) << "\n";
    });
}

template <typename Append>
juce::String textOf (Append append, const QORPatch& patch, int location)
{
    Text t;
    append (t, patch, location);
    return t.toString();
}

/** The notes, written so that no line of them reads as the closing tag. */
juce::String guardedNotes (const juce::String& text)
{
    // The split lines carry no line breaks, so only a line that is exactly the tag matches; "see
    // [/Notes]" is left alone.
    auto lines = juce::StringArray::fromLines (text);

    if (! lines.contains ("[/Notes]"))
        return text;

    // One trailing space is enough to make the line differ from the closing tag while it still
    // looks the same.
    for (auto& l : lines)
        if (l == "[/Notes]")
            l = "[/Notes] ";

    // Notes ending with a line break split into a last, empty line, so joining
    // them gives that line break back.
    return lines.joinIntoString ("\n");
}
} // namespace

// These five return their section with plain LF line ends; the CR is added only when a whole file
// is made.
juce::String writeModuleDump (const QORPatch& patch, int location) { return textOf (appendModuleDump, patch, location); }
juce::String writeCableDump (const QORPatch& patch, int location) { return textOf (appendCableDump, patch, location); }
juce::String writeParameterDump (const QORPatch& patch, int location) { return textOf (appendParameterDump, patch, location); }
juce::String writeCustomDump (const QORPatch& patch, int location) { return textOf (appendCustomDump, patch, location); }
juce::String writeNameDump (const QORPatch& patch, int location) { return textOf (appendNameDump, patch, location); }

juce::String writePatchText (const QORPatch& patch)
{
    Text t;
    // A starting size, not a bound: a longer patch makes the string grow.
    t.bytes.reserve (16384);

    t << "[Header]\n" << versionLine << "\n";

    for (auto n : { patch.keyboardRangeMin, patch.keyboardRangeMax, patch.velocityRangeMin, patch.velocityRangeMax,
                    patch.bendRange, patch.portamentoTime })
        t << n << " ";

    // The header is one line whose fields are known by position alone: the six numbers above,
    // seven patch fields, three fixed 1s and the cable flags. Inserting or dropping one shifts
    // those behind it.
    t << flag (patch.portamentoAuto) << " " << patch.requestedVoices << " " << patch.separatorPosition << " "
      << patch.octaveShift << " " << flag (patch.voiceRetriggerPoly) << " " << flag (patch.voiceRetriggerCommon) << " "
      << flag (patch.pedalMode) << " 1 1 1 ";

    for (auto visible : patch.cableVisible)
        t << flag (visible) << " ";

    t << "\n[/Header]\n";

    // In each pair of calls location 1 (poly) goes before 0 (common); the morph area, 2, gets no
    // section of these kinds.
    appendModuleDump (t, patch, 1);
    appendModuleDump (t, patch, 0);

    t << "[CurrentNoteDump]\n";

    // The notes share one line, three numbers each; without notes the line is empty but still
    // there.
    for (auto& n : patch.currentNotes)
        t << n.note << " " << n.attackVelocity << " " << n.releaseVelocity << " ";

    t << "\n[/CurrentNoteDump]\n";

    appendCableDump (t, patch, 1);
    appendCableDump (t, patch, 0);
    appendParameterDump (t, patch, 1);
    appendParameterDump (t, patch, 0);

    const auto& morph = patch.morphMap;
    t << "[MorphMapDump]\n"
      << morph.morphValue[0] << " " << morph.morphValue[1] << " " << morph.morphValue[2] << " " << morph.morphValue[3] << "\n";

    for (auto& a : morph.assignments)
        t << a.location << " " << a.moduleIndex << " " << a.parameterNumber << " " << a.morphGroup << " " << a.range << "\n";

    t << "[/MorphMapDump]\n";

    const auto& keys = morph.keyboardAssignment;

    // Four zeros leave the section out; a single other value, as in 0 0 2 0, writes all four.
    if (std::any_of (keys.begin(), keys.end(), [] (int v) { return v != 0; }))
        t << "[KeyboardAssignment]\n" << keys[0] << " " << keys[1] << " " << keys[2] << " " << keys[3] << "\n[/KeyboardAssignment]\n";

    // Record 22 is never written: the file holds knobs 0..21 only.
    auto isBound = [] (const QORKnobAssignment& k) { return k.moduleIndex >= 0 && k.parameterNumber >= 0; };

    // The range ends before record 22, so a binding held only there does not open an empty
    // section.
    if (std::any_of (patch.knobMap.begin(), patch.knobMap.begin() + 22, isBound))
    {
        t << "[KnobMapDump]\n";

        for (int j = 0; j < 22; ++j)
        {
            const auto& k = patch.knobMap[(size_t) j];

            // Unbound knobs leave gaps, so each line ends with its knob number: with knobs 0 and 5
            // bound, two lines end in 0 and 5.
            if (isBound (k))
                t << k.location << " " << k.moduleIndex << " " << k.parameterNumber << " " << j << "\n";
        }

        t << "[/KnobMapDump]\n";
    }

    if (! patch.midiControllerMap.assigned.isEmpty())
    {
        t << "[CtrlMapDump]\n";

        for (auto& c : patch.midiControllerMap.assigned)
            t << c.location << " " << c.moduleIndex << " " << c.parameterNumber << " " << c.controller << "\n";

        t << "[/CtrlMapDump]\n";
    }

    appendCustomDump (t, patch, 1);
    appendCustomDump (t, patch, 0);
    appendNameDump (t, patch, 1);
    appendNameDump (t, patch, 0);

    if (patch.notes.isNotEmpty())
    {
        const auto notes = guardedNotes (patch.notes);
        // The closing tag needs a line of its own, and a break is added only where the notes lack
        // one: "abc" and "abc\n" give the same section.
        t << "[Notes]\n" << notes << (notes.endsWithChar ('\n') ? "" : "\n") << "[/Notes]\n";
    }

    return t.toString();
}
// clang-format on

//==============================================================================
juce::String toCrLf (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    std::string out;
    out.reserve (length + length / 16 + 16);

    for (size_t i = 0; i < length; ++i)
    {
        // An LF already behind a CR is copied as it is, so notes with CR LF inside are not doubled
        // and a second pass changes nothing: "a\nb\r\n" becomes "a\r\nb\r\n". Looking at single
        // bytes is enough, as no byte of a longer UTF-8 character equals CR or LF.
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            out += '\r';

        out += utf8[i];
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

QORPatchFileText makePatchFileText (const QORPatch& patch)
{
    auto text = toCrLf (writePatchText (patch));
    // Measured after the CRs are in, since they count towards the size of the file.
    const auto size = (juce::int64) text.getNumBytesAsUTF8();

    if (size <= maxPatchFileBytes)
        return { std::move (text), {} };

    return { {},
             "the patch would make a file of " + juce::String (size) + " bytes, more than the " + juce::String (maxPatchFileBytes)
                 + " a patch file may hold, which could not be opened again; shorten its notes or module names" };
}

juce::String savePatchFileText (const QORPatchFileText& file, const juce::File& target)
{
    if (file.refusal.isNotEmpty())
    {
        // A default juce::File has an empty path, which would leave the message without a subject.
        const auto path = target.getFullPathName();
        return (path.isEmpty() ? juce::String ("(no file)") : path) + ": " + file.refusal
               + (target.existsAsFile() ? "; the file was left as it was" : "; no file was written");
    }

    return replaceFileSafely (target, file.text.toRawUTF8(), file.text.getNumBytesAsUTF8());
}

juce::String savePatchFile (const QORPatch& patch, const juce::File& target)
{
    return savePatchFileText (makePatchFileText (patch), target);
}
