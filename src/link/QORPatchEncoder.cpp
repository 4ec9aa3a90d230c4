/*
 * Turns a patch into SysEx upload packets in two stages. First the section writers append bit
 * fields of differing widths to one shared stream, and endSection pads each finished section to a
 * byte and stores where it ended. Then cutIntoPackets reads the stream back seven bits at a time,
 * taking the packet count and the header bytes from the stored ends and value count. encodePatch
 * runs both stages for a whole patch after a range check, while the two static single-section
 * entry points go through cutSingleSection. The stream and the ends are not reset, so one encoder
 * serves one encoding.
 */
#include "QORPatchEncoder.h"

namespace
{
// Each section opens with its id in 8 bits. A whole upload starts with 55; 39 is written only by
// encodePatchName, for a rename.
constexpr int idUploadName = 55, idPatchName = 39, idHeader = 33, idModules = 74, idNotes = 105;
constexpr int idCables = 82, idMorphMap = 101, idKnobs = 98, idControllers = 96;
constexpr int idCustomValues = 91, idModuleNames = 90, idParameters = 77;

// Entry 16 of the section ends holds the number of 7-bit values to send.
constexpr int valueCountEntry = 16;
// encodePatch ends 16 sections: six single ones (name, header, notes, morph map, knobs,
// controllers) and five kinds written once per location, 6 + 5 x 2. One more would need a longer
// SectionEnds and a new place for the value count, which sits right behind the ends.
constexpr int numSectionEnds = 16;

// Command byte of upload packets: base 0x70, +4 on the first, +8 on the last.
constexpr int uploadBase = 0x70, firstFlag = 4, lastFlag = 8;
// At most 16 sections can end in a packet, so this byte reaches 0x50 at most and stays a 7-bit
// data byte.
constexpr int sectionCountBase = 0x40;

// One current note per voice and one more: 32 voices hold 33, which the
// 5-bit count field (records after the first, less one) can still carry.
constexpr int maxNotes = 33;
} // namespace

// C++14 needs this definition outside the class once the array is bound to a reference, as a
// range-for does; from C++17 on it is redundant but allowed.
constexpr std::array<int, 12> QORPatchEncoder::sectionIds;

//==============================================================================
int QORPatchEncoder::toSendableCharacter (juce::juce_wchar c, bool sevenBitOnly) noexcept
{
    const auto limit = sevenBitOnly ? 0x7F : 0xFF;
    // A 0 is replaced too, since inside a name it would read as the terminator. Code 233 passes
    // the 8-bit limit but becomes '?' under the 7-bit one.
    return (c > 0 && (int) c <= limit) ? (int) c : '?';
}

juce::String QORPatchEncoder::heldName (const juce::String& name, bool sevenBitOnly)
{
    // Has to stay equal to the 16 in writeName, or the result would differ from what is sent.
    constexpr int maxNameLength = 16;
    juce::String kept;

    for (auto p = name.getCharPointer(); ! p.isEmpty() && kept.length() < maxNameLength;)
        kept += juce::String::charToString ((juce::juce_wchar) toSendableCharacter (p.getAndAdvance(), sevenBitOnly));

    return kept;
}

void QORPatchEncoder::writeName (QORBitStream& s, const juce::String& name, bool sevenBitOnly)
{
    int written = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty() && written < 16; ++written)
        s.appendBits (8, toSendableCharacter (p.getAndAdvance(), sevenBitOnly));

    // A full name gets no terminator, its length ends it: "Bass" takes 5 bytes, a 16-character
    // name takes 16. A 0 after a full name would be read as the start of the next field, such as
    // the next module's index in writeModuleNameSection.
    if (written < 16)
        s.appendBits (8, 0);
}

void QORPatchEncoder::endSection()
{
    // Padding comes before the end is stored, so each end is a multiple of 8 and the next
    // section's id starts on a byte.
    stream.padToByte();

    // The limit keeps the ends out of entry 16, which belongs to the value count.
    if (sectionsEnded < numSectionEnds)
        sectionEnds[(size_t) sectionsEnded++] = stream.getNumBits();
}

//==============================================================================
void QORPatchEncoder::writeHeaderSection()
{
    // The fields have no tags or lengths, so their order and widths are the format. Widths here
    // must match the ranges in findWhatCannotBeSent, which encodePatch consults before it writes
    // anything.
    auto& s = stream;
    s.appendBits (8, idHeader);
    s.appendBits (7, patch.keyboardRangeMin);
    s.appendBits (7, patch.keyboardRangeMax);
    s.appendBits (7, patch.velocityRangeMin);
    s.appendBits (7, patch.velocityRangeMax);
    s.appendBits (5, patch.bendRange);
    s.appendBits (7, patch.portamentoTime);
    s.appendBits (1, patch.portamentoAuto ? 1 : 0);
    s.appendBits (1, patch.pedalMode ? 1 : 0);
    // Sent less one so that 1..32 voices fit 5 bits: 1 travels as 0 and 32 as 31.
    s.appendBits (5, patch.requestedVoices - 1);
    s.appendBits (2, 0);
    s.appendBits (12, patch.separatorPosition);
    s.appendBits (3, patch.octaveShift);

    for (auto visible : patch.cableVisible)
        s.appendBits (1, visible ? 1 : 0);

    s.appendBits (1, patch.voiceRetriggerCommon ? 1 : 0);
    s.appendBits (1, patch.voiceRetriggerPoly ? 1 : 0);
    s.appendBits (7, 0);
}

// Shared by the module and module name sections, which list the same modules in the same order. A
// null section is written as an empty list with count 0, and callers must test the returned
// pointer before using it.
const QORSection* QORPatchEncoder::beginModuleListSection (int id, int location)
{
    const auto* section = patch.getSection (location);
    stream.appendBits (8, id);
    stream.appendBits (1, location);
    stream.appendBits (7, section != nullptr ? section->modules.size() : 0);
    return section;
}

void QORPatchEncoder::writeModuleSection (int location)
{
    const auto* section = beginModuleListSection (idModules, location);
    const auto count = section != nullptr ? section->modules.size() : 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* m = section->modules.getUnchecked (i);
        // A module takes 4 x 7 = 28 bits, so one module makes the section 16 + 28 = 44 bits long,
        // and endSection pads it to 48.
        stream.appendBits (7, m->type);
        stream.appendBits (7, m->index);
        stream.appendBits (7, m->column);
        stream.appendBits (7, m->row);
    }
}

void QORPatchEncoder::writeCableSection (int location)
{
    const auto* section = patch.getSection (location);
    const auto cables = section != nullptr ? section->connections.getCables() : juce::Array<QORCable*>();

    stream.appendBits (8, idCables);
    stream.appendBits (1, location);
    // The count is always written, 0 for a null section, so the section is present even without
    // cables.
    stream.appendBits (15, cables.size());

    for (const auto* c : cables)
    {
        stream.appendBits (3, c->colour);
        stream.appendBits (7, c->from->moduleIndex);
        stream.appendBits (6, c->from->index);
        // Only the from end sends its direction. The two ends therefore cannot be swapped here
        // without changing what the cable means.
        stream.appendBits (1, c->from->direction);
        stream.appendBits (7, c->to->moduleIndex);
        stream.appendBits (6, c->to->index);
    }
}

void QORPatchEncoder::writeParameterSection (int location)
{
    const auto* section = patch.getSection (location);
    // The count goes ahead of the records, so the modules that have parameters are gathered first;
    // the others get no record at all.
    juce::Array<const QORModule*> withParameters;

    if (section != nullptr)
        for (const auto* m : section->modules)
            if (! m->parameters.isEmpty())
                withParameters.add (m);

    stream.appendBits (8, idParameters);
    stream.appendBits (1, location);
    stream.appendBits (7, withParameters.size());

    for (const auto* m : withParameters)
    {
        stream.appendBits (7, m->index);
        stream.appendBits (7, m->type);

        // Neither the number of parameters nor their widths are sent. The type written just before
        // is what tells a reader how to split these bits, so the order and p->bits must agree with
        // that type's definition.
        for (const auto* p : m->parameters)
            stream.appendBits (p->bits, p->value);
    }
}

void QORPatchEncoder::writeCustomValueSection (int location)
{
    // The patch keeps the custom values of both locations in one list, so this location's entries
    // are picked out first to know their count.
    juce::Array<QORCustomValues> entries;

    for (const auto& e : patch.customValues)
        if (e.location == location)
            entries.add (e);

    stream.appendBits (8, idCustomValues);
    stream.appendBits (1, location);
    stream.appendBits (7, entries.size());

    for (const auto& e : entries)
    {
        // The same limited count goes into the field and drives the loop, so they cannot disagree:
        // a count of 5 is sent as 2 and followed by two values.
        const auto count = juce::jlimit (0, 2, e.count);
        stream.appendBits (7, e.moduleIndex);
        stream.appendBits (8, count);

        for (int i = 0; i < count; ++i)
            stream.appendBits (8, e.values[(size_t) i]);
    }
}

void QORPatchEncoder::writeModuleNameSection (int location)
{
    const auto* section = beginModuleListSection (idModuleNames, location);
    const auto count = section != nullptr ? section->modules.size() : 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* m = section->modules.getUnchecked (i);
        // The index takes 8 bits here, against 7 in the module section, which keeps each name on a
        // byte boundary.
        stream.appendBits (8, m->index);
        writeName (stream, m->name);
    }
}

//==============================================================================
juce::String QORPatchEncoder::findWhatCannotBeSent (const QORPatch& patch)
{
    // True for 0 up to 2^bits - 1: with 7 bits, 127 fits while 128 and -1 do not.
    auto fits = [] (int value, int bits)
    { return juce::isPositiveAndBelow (value, 1 << bits); };

    // What each header field's bits carry; the voices travel less one.
    const struct
    {
        const char* what;
        int value, minimum, maximum;
    } header[] = {
        { "keyboard range low", patch.keyboardRangeMin, 0, 127 },
        { "keyboard range high", patch.keyboardRangeMax, 0, 127 },
        { "velocity range low", patch.velocityRangeMin, 0, 127 },
        { "velocity range high", patch.velocityRangeMax, 0, 127 },
        { "bend range", patch.bendRange, 0, 31 },
        { "portamento time", patch.portamentoTime, 0, 127 },
        { "voices", patch.requestedVoices, 1, 32 },
        { "separator position", patch.separatorPosition, 0, 4095 },
        { "octave shift", patch.octaveShift, 0, 7 },
    };

    // The first misfit found is returned, so a patch with several is reported one at a time.
    for (auto& h : header)
        if (h.value < h.minimum || h.value > h.maximum)
            return "its " + juce::String (h.what) + " is " + juce::String (h.value) + ", beyond the " + juce::String (h.minimum)
                   + ".." + juce::String (h.maximum) + " the upload carries";

    for (auto location : { QORSectionLocation::poly, QORSectionLocation::common })
    {
        const auto& section = *patch.getSection (location);
        const juce::String area = location == QORSectionLocation::poly ? "poly" : "common";

        if (! fits (section.modules.size(), 7))
            return "the " + area + " area holds " + juce::String (section.modules.size())
                   + " modules; the instrument holds at most 127 in an area";

        for (const auto* m : section.modules)
            if (! fits (m->type, 7) || ! fits (m->index, 7) || ! fits (m->column, 7) || ! fits (m->row, 7))
                return area + " module " + juce::String (m->index) + " (type " + juce::String (m->type) + ") at column "
                       + juce::String (m->column) + ", row " + juce::String (m->row) + " lies beyond 0..127";
    }

    for (const auto& n : patch.currentNotes)
        if (! fits (n.note, 7) || ! fits (n.attackVelocity, 7) || ! fits (n.releaseVelocity, 7))
            return "a note held for the voices (" + juce::String (n.note) + ") lies beyond 0..127";

    // The controller section counts its entries in 7 bits; 128 would be sent as 0.
    if (! fits (patch.midiControllerMap.assigned.size(), 7))
        return juce::String (patch.midiControllerMap.assigned.size()) + " MIDI controllers are assigned; the instrument holds at most 127";

    return {};
}

// The order of the sections below is the order in which sectionEnds is filled. Call this once per
// encoder: a second call would append behind the first upload and its ends would no longer be
// stored.
std::vector<QORSysExFrame> QORPatchEncoder::encodePatch()
{
    if (findWhatCannotBeSent (patch).isNotEmpty())
        return {};

    auto& s = stream;
    constexpr int poly = QORSectionLocation::poly, common = QORSectionLocation::common;

    s.appendBits (8, idUploadName);
    // These 24 zero bits belong to section 55 only; the rename section 39 goes straight from its
    // id to the name.
    s.appendBits (24, 0);
    writeName (s, patch.name);
    endSection();

    writeHeaderSection();
    endSection();

    for (auto location : { poly, common })
    {
        writeModuleSection (location);
        endSection();
    }

    // The notes held for the voices: the first one, then the count field, which
    // is one less than the records that follow it, then the other records.
    {
        // At least two records are written, so the count field cannot go negative. With no notes
        // both are default ones and the field is 0; with 5 notes it is 3; 40 notes are cut to 33
        // and give 31.
        const auto count = juce::jlimit (2, maxNotes, patch.currentNotes.size());
        auto note = [this] (int i)
        {
            // Stands in a default note where the patch holds fewer than two.
            const auto n = juce::isPositiveAndBelow (i, patch.currentNotes.size()) ? patch.currentNotes.getReference (i) : QORCurrentNote();
            stream.appendBits (7, n.note);
            stream.appendBits (7, n.attackVelocity);
            stream.appendBits (7, n.releaseVelocity);
        };

        s.appendBits (8, idNotes);
        note (0);
        s.appendBits (5, count - 2);

        for (int i = 1; i < count; ++i)
            note (i);

        endSection();
    }

    for (auto location : { poly, common })
    {
        writeCableSection (location);
        endSection();
    }

    for (auto location : { poly, common })
    {
        writeParameterSection (location);
        endSection();
    }

    const auto& morph = patch.morphMap;
    s.appendBits (8, idMorphMap);

    for (auto v : morph.morphValue)
        s.appendBits (7, v);

    for (auto k : morph.keyboardAssignment)
        s.appendBits (2, k);

    // The count has 5 bits, enough for 31 assignments.
    s.appendBits (5, morph.assignments.size());

    for (const auto& a : morph.assignments)
    {
        s.appendBits (1, a.location);
        s.appendBits (7, a.moduleIndex);
        s.appendBits (7, a.parameterNumber);
        s.appendBits (2, a.morphGroup);
        s.appendBits (8, a.range); // the low 8 bits of the signed range
    }

    endSection();

    s.appendBits (8, idKnobs);

    for (const auto& k : patch.knobMap)
    {
        // The section has no count and no knob numbers: a knob is known by its place in the map.
        // An unassigned one must still write its single 0 bit, or later assignments would move to
        // the wrong knobs. An assigned one takes 1 + 2 + 7 + 7 = 17 bits.
        if (k.moduleIndex == -1 || k.parameterNumber == -1)
        {
            s.appendBits (1, 0);
            continue;
        }

        s.appendBits (1, 1);
        s.appendBits (2, k.location);
        s.appendBits (7, k.moduleIndex);
        s.appendBits (7, k.parameterNumber);
    }

    endSection();

    const auto& controllers = patch.midiControllerMap.assigned;
    s.appendBits (8, idControllers);
    s.appendBits (7, controllers.size());

    for (const auto& c : controllers)
    {
        // Unlike the knobs, each record names its controller, so unassigned ones are left out.
        s.appendBits (7, c.controller);
        s.appendBits (2, c.location);
        s.appendBits (7, c.moduleIndex);
        s.appendBits (7, c.parameterNumber);
    }

    endSection();

    for (auto location : { poly, common })
    {
        writeCustomValueSection (location);
        endSection();
    }

    for (auto location : { poly, common })
    {
        writeModuleNameSection (location);
        endSection();
    }

    // The division below rounds down and can drop up to 6 bits. This zero byte makes sure that
    // they come from here and not from the last section.
    s.appendBits (8, 0);
    const auto bitCount = s.getNumBits();
    // A full packet counts 190 values for its 1328 bits, since 189 x 7 + 5 = 1328; the rest is
    // divided by 7. With 1608 bits: 280 / 7 + 1 x 190 = 230 values, which makes one packet of 190
    // and one of 40.
    sectionEnds[valueCountEntry] = (bitCount % bitsPerPacket) / 7 + (bitCount / bitsPerPacket) * valuesPerPacket;

    // Zero bits after the end, so that reading the last value never runs past the stream.
    s.appendBits (32, 0);

    std::vector<QORSysExFrame> packets;
    splitIntoPackets (packets);
    return packets;
}

//==============================================================================
void QORPatchEncoder::splitIntoPackets (std::vector<QORSysExFrame>& packets)
{
    // Appends to the caller's vector without clearing it.
    for (auto& packet : cutIntoPackets (stream, sectionEnds))
        packets.push_back (std::move (packet));
}

std::vector<QORSysExFrame> QORPatchEncoder::cutIntoPackets (const QORBitStream& stream, const SectionEnds& sectionEnds)
{
    std::vector<QORSysExFrame> packets;
    const auto valueCount = sectionEnds[valueCountEntry];
    // Rounds up: 380 values make 2 packets, 381 make 3, and 0 make none.
    const auto packetCount = valueCount / valuesPerPacket + (valueCount % valuesPerPacket != 0 ? 1 : 0);
    int sectionsCounted = 0;

    for (int n = 0; n < packetCount; ++n)
    {
        const auto first = n * valuesPerPacket;
        const auto count = juce::jmin (valuesPerPacket, valueCount - first);
        const auto isLast = n == packetCount - 1;

        // Sections that end inside this packet, counted on from where the
        // previous packet stopped.
        int ending = 0;

        // An end exactly on the boundary, such as 1328, counts in the packet it closes. Entries
        // left at 0 for sections not written also pass the test, so a single-section packet
        // reports 16 and its byte 4 is 0x50.
        while (sectionsCounted < numSectionEnds && sectionEnds[(size_t) sectionsCounted] <= (n + 1) * bitsPerPacket)
        {
            ++sectionsCounted;
            ++ending;
        }

        QORSysExFrame frame;
        auto& b = frame.bytes;
        // Five bytes in front, then the checksum and the end byte make the 7.
        b.reserve ((size_t) count + 7);
        b.push_back (QORFrame::start);
        b.push_back (QORFrame::manufacturer);
        // A lone packet is both first and last and gets 0x7C; of two packets, the first gets 0x74
        // and the second 0x78.
        b.push_back (uploadBase + (n == 0 ? firstFlag : 0) + (isLast ? lastFlag : 0));
        b.push_back (QORFrame::device);
        b.push_back (sectionCountBase + ending);

        for (int j = 0; j < count; ++j)
        {
            // The step between packets is 1328 bits, not 190 x 7 = 1330, so the two lowest bits
            // read for a full packet's last value are the next packet's first two. They are
            // cleared below.
            auto value = stream.peekBits (n * bitsPerPacket + 7 * j, 7);

            // The last value of a full packet carries only 5 stream bits.
            if (j == valuesPerPacket - 1 && ! isLast)
                value &= ~3;

            b.push_back (value);
        }

        // Computed over all bytes so far, the start byte included, so it must come after the last
        // value and before the end byte.
        b.push_back (QORFrame::computeChecksum (b.data(), (int) b.size()));
        b.push_back (QORFrame::end);
        packets.push_back (std::move (frame));
    }

    return packets;
}

//==============================================================================
std::vector<QORSysExFrame> QORPatchEncoder::cutSingleSection()
{
    stream.padToByte();

    const auto bits = stream.getNumBits();
    sectionEnds[0] = bits;
    // Rounds up, unlike encodePatch, because no zero byte has been added yet. A rename to "Lead"
    // has 8 + 32 + 8 = 48 bits and gives 7 values, whose 49th bit comes from the zero byte
    // appended next.
    sectionEnds[valueCountEntry] = bits / 7 + (bits % 7 != 0 ? 1 : 0);
    stream.appendBits (8, 0);

    return cutIntoPackets (stream, sectionEnds);
}

std::vector<QORSysExFrame> QORPatchEncoder::encodePatchName (const juce::String& name)
{
    // The name section reads nothing of a patch.
    QORPatch unused;
    // The encoder keeps a reference to the patch, so the patch is declared first and outlives it.
    QORPatchEncoder encoder (unused);
    encoder.stream.appendBits (8, idPatchName);
    writeName (encoder.stream, name);
    return encoder.cutSingleSection();
}

// Writes the same header section as a full upload, but without the range check that encodePatch
// makes first.
std::vector<QORSysExFrame> QORPatchEncoder::encodePatchSettings (const QORPatch& patch)
{
    QORPatchEncoder encoder (patch);
    encoder.writeHeaderSection();
    return encoder.cutSingleSection();
}
