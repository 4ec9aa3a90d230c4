/*
 * Decodes the bit streams of an uploaded patch, of settings and of edits that travel in 7-bit
 * transfers. Each reader must take the fields in exactly this order and width, as one wrong width
 * shifts all that follows. readUpload walks the sections of a whole patch and gathers problems,
 * while readModifications goes through a row of records and stops at the first problem. Functions
 * that check return an empty string when they found nothing wrong. Module lists come before
 * parameters and names, because those are matched to modules already read.
 */
#include "SimEdits.h"

#include "model/QORModuleTable.h"

namespace qorsim
{
namespace
{
juce::String expectId (BitReader& reader, int id)
{
    const auto found = reader.read (8);
    return found == id ? juce::String() : "section " + juce::String (id) + " expected, found " + juce::String (found);
}

// Checks the section id and, if it fits, the location bit after it. On a wrong id the location bit
// stays unread, so the reader then stands 8 bits on, not 9.
juce::String expectArea (BitReader& reader, int id, int location)
{
    if (auto problem = expectId (reader, id); problem.isNotEmpty())
        return problem;

    const auto found = reader.read (1);
    return found == location ? juce::String()
                             : "section " + juce::String (id) + " for location " + juce::String (location)
                                   + " expected, found location " + juce::String (found);
}

void readModules (BitReader& reader, Area& area)
{
    const auto count = reader.read (7);

    for (int i = 0; i < count; ++i)
    {
        Module m;
        m.type = reader.read (7);
        m.index = reader.read (7);
        m.column = reader.read (7);
        m.row = reader.read (7);
        area.modules.push_back (m);
    }
}

// A cable takes 30 bits. Only its first end carries a direction bit; the second has just a module
// and a connector.
void readCables (BitReader& reader, Area& area)
{
    const auto count = reader.read (15);

    for (int i = 0; i < count; ++i)
    {
        Cable c;
        c.colour = reader.read (3);
        c.module1 = reader.read (7);
        c.connector1 = reader.read (6);
        c.direction1 = reader.read (1);
        c.module2 = reader.read (7);
        c.connector2 = reader.read (6);
        area.cables.push_back (c);
    }
}

// Reads the values of modules that readModules or readAddModule has already put in the area. How
// many values follow, and how wide each is, depends on the module's type, so an entry that matches
// no module ends the reading and leaves the rest of the section unread.
juce::String readParameters (BitReader& reader, Area& area)
{
    const auto count = reader.read (7);

    for (int i = 0; i < count; ++i)
    {
        const auto index = reader.read (7);
        const auto type = reader.read (7);
        auto* m = area.findModule (index);

        if (m == nullptr || m->type != type)
            return "parameter values for module " + juce::String (index) + " of type " + juce::String (type)
                   + ", which the module list does not hold";

        const auto& definition = moduleDefinitions[type];
        m->values.clear();

        for (int p = 0; p < definition.parameterCount; ++p)
            m->values.push_back (reader.read (definition.parameters[(size_t) p].bits));
    }

    return {};
}

void readCustoms (BitReader& reader, Patch& patch, int location)
{
    const auto count = reader.read (7);

    for (int i = 0; i < count; ++i)
    {
        CustomValues c { location, reader.read (7), {} };
        const auto values = reader.read (8);

        for (int v = 0; v < values; ++v)
            c.values.push_back (reader.read (8));

        patch.customs.push_back (c);
    }
}

juce::String readNames (BitReader& reader, Area& area)
{
    const auto count = reader.read (7);

    for (int i = 0; i < count; ++i)
    {
        // Eight bits here, against the seven a module index takes in the module list.
        const auto index = reader.read (8);
        const auto name = reader.readName();

        if (auto* m = area.findModule (index))
            m->name = name;
        else
            return "a name for module " + juce::String (index) + ", which the module list does not hold";
    }

    return {};
}

void readMorphMap (BitReader& reader, Patch& patch)
{
    for (auto& v : patch.morphValues)
        v = reader.read (7);

    for (auto& k : patch.keyboardAssignments)
        k = reader.read (2);

    const auto count = reader.read (5);

    for (int i = 0; i < count; ++i)
    {
        MorphAssignment m;
        m.location = reader.read (1);
        m.module = reader.read (7);
        m.parameter = reader.read (7);
        m.group = reader.read (2);
        const auto range = reader.read (8);
        // The eight bits are a signed number in two's complement: 127 stays 127, 128 becomes -128
        // and 255 becomes -1.
        m.range = range > 127 ? range - 256 : range;
        patch.morphs.push_back (m);
    }
}

void readKnobs (BitReader& reader, Patch& patch)
{
    for (auto& k : patch.knobs)
    {
        // Cleared first, so no old assignment survives. A knob without an assignment takes a
        // single 0 bit, an assigned one 17 bits.
        k = {};

        if (reader.read (1) != 0)
        {
            k.assigned = true;
            k.location = reader.read (2);
            k.module = reader.read (7);
            k.parameter = reader.read (7);
        }
    }
}

void readControllers (BitReader& reader, Patch& patch)
{
    const auto count = reader.read (7);

    for (int i = 0; i < count; ++i)
    {
        Controller c;
        c.controller = reader.read (7);
        c.location = reader.read (2);
        c.module = reader.read (7);
        c.parameter = reader.read (7);
        patch.controllers.push_back (c);
    }
}

// Reads one note, a count, and the further notes. A count field of 3 means four further notes,
// five in all, which fits a patch of four voices; the fewest an upload can hold is two.
void readNotes (BitReader& reader, Patch& patch)
{
    patch.notes.clear();
    auto readNote = [&reader]
    {
        Note n;
        n.note = reader.read (7);
        n.attack = reader.read (7);
        n.release = reader.read (7);
        return n;
    };

    patch.notes.push_back (readNote());
    // An upload's count field is one less than the notes that follow it.
    const auto further = reader.read (5) + 1;

    for (int i = 0; i < further; ++i)
        patch.notes.push_back (readNote());
}
} // namespace

//==============================================================================
void readHeaderFields (BitReader& reader, Header& h)
{
    // Serves both the header section of an upload and a header sent alone, each time after the id
    // or kind byte has been read.
    h.keyboardRangeMin = reader.read (7);
    h.keyboardRangeMax = reader.read (7);
    h.velocityRangeMin = reader.read (7);
    h.velocityRangeMax = reader.read (7);
    h.bendRange = reader.read (5);
    h.portamentoTime = reader.read (7);
    h.portamentoAuto = reader.read (1) != 0;
    h.pedalMode = reader.read (1) != 0;
    // Stored as one less, so 0 to 31 stand for 1 to 32 voices.
    h.voices = reader.read (5) + 1;
    reader.skip (2);
    h.separatorPosition = reader.read (12);
    h.octaveShift = reader.read (3);

    for (auto& visible : h.cableVisible)
        visible = reader.read (1) != 0;

    h.voiceRetriggerCommon = reader.read (1) != 0;
    h.voiceRetriggerPoly = reader.read (1) != 0;
    reader.skip (7);
}

// Fills only the fields the transfer holds; the selected slot and the active slots in s keep their
// values.
void readSettingsFields (BitReader& reader, Settings& s)
{
    s.midiClockSource = reader.read (1) != 0;
    s.minVelocityScale = reader.read (7);
    s.ledsActive = reader.read (1) != 0;
    s.maxVelocityScale = reader.read (7);
    s.midiClockBpm = reader.read (8);
    s.localOn = reader.read (1) != 0;
    s.keyboardMode = reader.read (1) != 0;
    s.pedalPolarity = reader.read (1) != 0;
    s.globalSync = reader.read (5);
    s.masterTune = reader.read (8);
    s.programChangeReceive = reader.read (1) != 0;
    s.programChangeSend = reader.read (1) != 0;
    s.knobMode = reader.read (1) != 0;
    // The fields so far take 43 bits; the skip brings them to 48, six whole bytes, before the
    // name.
    reader.skip (5);
    s.name = reader.readName();

    for (auto& channel : s.midiChannels)
    {
        channel = reader.read (8);
        reader.skip (8);
    }
}

// Reads sixteen sections in a fixed order, with location 1 before location 0 wherever a section
// comes once per location. It goes on after a problem, so one report can name several, and
// sectionEnds gets its sixteen positions either way; finishSevenBit counts them per packet.
// sectionEnds is appended to, so the caller passes it empty.
juce::String readUpload (BitReader& reader, Patch& patch, std::vector<int>& sectionEnds)
{
    patch = Patch {};
    juce::StringArray problems;
    auto endSection = [&]
    {
        // Aligned before the position is taken, so a section's padding counts as part of it and
        // the next id starts on a whole byte.
        reader.alignToByte();
        sectionEnds.push_back (reader.getPosition());
    };
    auto note = [&problems] (const juce::String& p)
    {
        if (p.isNotEmpty())
            problems.add (p);
    };

    note (expectId (reader, 55));
    reader.skip (24);
    patch.name = reader.readName();
    endSection();

    note (expectId (reader, 33));
    readHeaderFields (reader, patch.header);
    endSection();

    for (auto location : { 1, 0 })
    {
        note (expectArea (reader, 74, location));
        readModules (reader, *patch.area (location));
        endSection();
    }

    note (expectId (reader, 105));
    readNotes (reader, patch);
    endSection();

    for (auto location : { 1, 0 })
    {
        note (expectArea (reader, 82, location));
        readCables (reader, *patch.area (location));
        endSection();
    }

    for (auto location : { 1, 0 })
    {
        note (expectArea (reader, 77, location));
        note (readParameters (reader, *patch.area (location)));
        endSection();
    }

    note (expectId (reader, 101));
    readMorphMap (reader, patch);
    endSection();

    note (expectId (reader, 98));
    readKnobs (reader, patch);
    endSection();

    note (expectId (reader, 96));
    readControllers (reader, patch);
    endSection();

    for (auto location : { 1, 0 })
    {
        note (expectArea (reader, 91, location));
        readCustoms (reader, patch, location);
        endSection();
    }

    for (auto location : { 1, 0 })
    {
        note (expectArea (reader, 90, location));
        note (readNames (reader, *patch.area (location)));
        endSection();
    }

    if (reader.hasOverrun())
        problems.add ("the upload ends inside its sections");

    // The header gives the voices and the note section has its own count; the two can be compared
    // only once both are read.
    if ((int) patch.notes.size() != patch.header.voices + 1)
        problems.add ("an upload with " + juce::String ((int) patch.notes.size()) + " current notes for "
                      + juce::String (patch.header.voices) + " voices");

    return problems.joinIntoString ("; ");
}

// Takes one new module with its parameters, custom values and name. The module is added to the
// area before these sections are read, because readParameters and readNames look it up there; a
// problem found after that point leaves it in the patch.
juce::String readAddModule (BitReader& reader, Patch& patch)
{
    Module m;
    m.type = reader.read (8);
    const auto location = reader.read (8);
    m.index = reader.read (8);
    m.column = reader.read (8);
    m.row = reader.read (8);
    const auto shortName = reader.readName();
    auto* area = patch.area (location);

    // The type travels in 8 bits but module types are 7-bit numbers, and type 0
    // is the morph module, which every patch has and none adds.
    if (m.type < 1 || m.type >= QORModuleDefinitionTable::numTypes || ! moduleDefinitions.isDefined (m.type))
        return "adding a module of type " + juce::String (m.type) + ", which is not a module type";

    if (area == nullptr)
        return "adding a module at location " + juce::String (location);

    if (area->findModule (m.index) != nullptr)
        return "adding module " + juce::String (m.index) + ", which exists";

    if (shortName != moduleDefinitions[m.type].shortName)
        return "adding a module of type " + juce::String (m.type) + " named \"" + shortName + "\"";

    area->modules.push_back (m);

    if (auto problem = expectArea (reader, 82, location); problem.isNotEmpty())
        return problem;

    // An empty cable section is 24 bits long (8 for the id, 1 for the location, 15 for the count),
    // so no alignment is needed after it, unlike after the parameters and custom values.
    if (reader.read (15) != 0)
        return "an added module comes with cables";

    if (auto problem = expectArea (reader, 77, location); problem.isNotEmpty())
        return problem;

    if (auto problem = readParameters (reader, *area); problem.isNotEmpty())
        return problem;

    reader.alignToByte();

    if (auto problem = expectArea (reader, 91, location); problem.isNotEmpty())
        return problem;

    readCustoms (reader, patch, location);
    reader.alignToByte();

    if (auto problem = expectArea (reader, 90, location); problem.isNotEmpty())
        return problem;

    if (auto problem = readNames (reader, *area); problem.isNotEmpty())
        return problem;

    return reader.hasOverrun() ? "the add-module payload ends early" : juce::String();
}

juce::String readCustomValues (BitReader& reader, Patch& patch)
{
    const auto location = reader.read (8);
    const auto module = reader.read (8);
    const auto count = reader.read (8);
    auto* area = patch.area (location);
    const auto* m = area != nullptr ? area->findModule (module) : nullptr;

    if (m == nullptr)
        return "custom values for module " + juce::String (module) + " at location " + juce::String (location);

    const auto& definition = moduleDefinitions[m->type];

    // The upper bound also keeps the writes below within entry.values, which is first filled up to
    // customValueCount.
    if (count < 1 || count > definition.customValueCount)
        return juce::String (count) + " custom values for module " + juce::String (module) + " at location "
               + juce::String (location) + ", whose type holds " + juce::String (definition.customValueCount);

    // The record sets the first values; the module keeps the others it holds.
    auto& entry = customValuesFor (patch, location, module);

    // Fills up what the entry lacks: with a type of four values and an entry of two, the third and
    // fourth get their defaults. A count of 1 then replaces only the first, and the second stays.
    for (int i = 0; i < definition.customValueCount; ++i)
        if ((int) entry.values.size() <= i)
            entry.values.push_back (definition.customValues[(size_t) i].defaultValue);

    for (int i = 0; i < count; ++i)
        entry.values[(size_t) i] = reader.read (8);

    return reader.hasOverrun() ? "the custom-value record ends early" : juce::String();
}

// Applies the records one after another to the patch itself, so those before a faulty one remain
// in effect. The caller has already read the first kind byte and passes it in.
juce::String readModifications (BitReader& reader, Patch& patch, int firstKind)
{
    // Every record reads at least its kind byte, so the loop ends.
    for (auto kind = firstKind;; kind = reader.read (8))
    {
        const auto problem = kind == 48   ? readAddModule (reader, patch)
                             : kind == 66 ? readCustomValues (reader, patch)
                                          : "a 7-bit modification record of kind " + juce::String (kind);

        if (problem.isNotEmpty())
            return problem;

        // Fewer than 8 bits cannot hold another kind byte, so they are padding. A record with one
        // custom value takes 40 bits; six 7-bit values carry 42, which leaves two.
        if (reader.size() - reader.getPosition() < 8)
            break;
    }

    const auto padding = reader.size() - reader.getPosition();

    if (padding > 0 && reader.read (padding) != 0)
        return "padding bits set after the last record of a 7-bit modification";

    return {};
}
} // namespace qorsim
