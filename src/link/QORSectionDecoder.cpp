/*
 * Turns one patch-data frame into one dump message. decodeSectionFrame joins the 7-bit payload
 * bytes into a bit stream, takes the section id from its first 8 bits and hands the same stream to
 * the decoder for that id. Each read moves the stream on, so the order and width of the reads are
 * the wire format itself. Reading past the end sets an overrun flag instead of stopping, and the
 * decoders test it before they deliver; a frame that fails is rejected whole. The QORSectionReader
 * functions hold the field layouts that other reports share, with fromSection choosing between the
 * two variants.
 */
#include "QORDumpMessages.h"
#include "QORFrameParser.h"
#include "QORSectionDecoder.h"
#include "../model/QORTextDecoding.h"

namespace
{
using Delivery = QORParseResult::Delivery;

/** Section ids of patch data (the first 8 bits of a section). */
struct SectionId
{
    // A plain enum inside a struct: the names need the SectionId prefix, yet convert to int for
    // the switch and for the messages.
    enum : int
    {
        synthSettings = 3,
        header = 33,
        patchName = 39,
        addModule = 48,
        unused54 = 54,
        uploadName = 55,
        modules = 74,
        parameters = 77,
        unused81 = 81,
        cables = 82,
        moduleNames = 90,
        customValues = 91,
        controllers = 96,
        knobs = 98,
        morphMap = 101,
        notes = 105
    };
};

// Bits of one record of the counted lists.
constexpr int moduleRecordBits = 28, cableRecordBits = 30, controllerRecordBits = 23;
// Each width must equal the sum of the reads in its decoder's loop: modules 4 x 7 = 28, cables 3 +
// 7 + 6 + 1 + 7 + 6 = 30, controllers 7 + 2 + 7 + 7 = 23, morphs 1 + 7 + 7 + 2 + 8 = 25, notes 3 x
// 7 = 21. Change one together with the other, or countFits judges wrongly.
constexpr int morphRecordBits = 25, noteRecordBits = 21;

QORParseResult truncated (int id)
{
    return QORParseResult::reject ("section " + juce::String (id) + " runs past the end of the frame");
}

QORParseResult outOfRange (int id, const juce::String& what)
{
    return QORParseResult::reject ("section " + juce::String (id) + ": " + what + " out of range");
}

/** Refuses a count whose records cannot fit the bits that are left, before
    anything is read or allocated for them.
*/
bool countFits (const QORBitStream& stream, int count, int bitsPerRecord) noexcept
{
    // The product is taken in 64 bits so that it cannot overflow. Bits left over are allowed: 20
    // cables need 600 bits and pass with 604 left, but not with 599.
    return (juce::int64) count * bitsPerRecord <= (juce::int64) stream.getBitsLeft();
}

// Takes over the message and passes it on. On the paths that reject, the unique_ptr frees the
// partly filled message instead.
QORParseResult deliverReply (std::unique_ptr<QORReceiveMessage> m)
{
    return QORParseResult::deliver (std::move (m), Delivery::reply);
}

//==============================================================================
QORParseResult decodeSettings (QORBitStream& s)
{
    auto m = std::make_unique<QORSynthSettingMessage>();
    QORSectionReader::readSettings (s, *m, true);

    // One 16-bit group per slot, of which the first 8 bits are the channel.
    for (int i = 0; i < 4; ++i)
    {
        m->midiChannels[(size_t) i] = s.readBits (8);
        s.skipBits (8);
    }

    // The skipped bits are not kept, but they must be consumed so that the next fields are read
    // from their own place.
    s.skipBits (12);

    for (int i = 0; i < 4; ++i)
        m->slotActive[(size_t) i] = s.readBits (1) != 0;

    s.skipBits (14);
    m->selectedSlot = s.readBits (2);
    s.skipBits (8);

    for (int i = 0; i < 4; ++i)
        m->voiceCounts[(size_t) i] = s.readBits (8);

    // One test at the end is enough, because no count read from the stream drives a loop or an
    // allocation here.
    return s.hasOverrun() ? truncated (SectionId::synthSettings) : deliverReply (std::move (m));
}

QORParseResult decodeHeader (QORBitStream& s)
{
    auto m = std::make_unique<QORHeaderAndNameMessage>();
    QORSectionReader::readHeader (s, *m, true);
    // These 8 bits between the header fields and the name are passed over; without the skip they
    // would be read as the first character.
    s.skipBits (8);
    m->name = QORSectionReader::readName (s);
    return s.hasOverrun() ? truncated (SectionId::header) : deliverReply (std::move (m));
}

QORParseResult decodeModules (QORBitStream& s)
{
    auto m = std::make_unique<QORModuleDumpMessage>();
    const auto location = s.readBits (1);
    const auto count = s.readBits (7);

    // After this test the loop cannot run past the end, so it needs no overrun check of its own.
    if (s.hasOverrun() || ! countFits (s, count, moduleRecordBits))
        return truncated (SectionId::modules);

    for (int i = 0; i < count; ++i)
    {
        QORModuleDumpEntry e;
        // The area stands once at the start of the section and is copied into each entry.
        e.location = location;
        e.type = s.readBits (7);
        e.index = s.readBits (7);
        e.column = s.readBits (7);
        e.row = s.readBits (7);

        // The morph module lives only in the morph area.
        if (e.type == 0)
            return outOfRange (SectionId::modules, "module type 0");

        m->modules.push_back (e);
    }

    m->setLocation (location);
    return deliverReply (std::move (m));
}

QORParseResult decodeParameters (QORBitStream& s, juce::String& note)
{
    auto m = std::make_unique<QORParameterDumpMessage>();
    const auto location = s.readBits (1);
    m->announcedModuleCount = s.readBits (7);

    // Records differ in length with the module type, so countFits cannot judge them beforehand;
    // the loop watches for the overrun instead.
    for (int i = 0; i < m->announcedModuleCount && ! s.hasOverrun(); ++i)
    {
        QORParameterDumpEntry e;
        // Index comes before type here, the reverse of the module section.
        e.index = s.readBits (7);
        e.type = s.readBits (7);

        // Without the type's definition the widths of its values are unknown:
        // stop here, so that no value lands in the wrong module.
        if (e.type == 0 || ! moduleDefinitions.isDefined (e.type))
        {
            // The modules read so far are still delivered. With 5 announced and the stop at i = 2,
            // the note reports 3 left out, the undefined one included.
            m->stoppedAtType = e.type;
            note = "parameter dump stopped at module " + juce::String (e.index) + " of undefined type "
                   + juce::String (e.type) + "; " + juce::String (m->announcedModuleCount - i) + " module(s) left out";
            break;
        }

        const auto& definition = moduleDefinitions[e.type];
        // The clamp keeps p within the values array of the entry.
        e.count = juce::jlimit (0, QORParameterDumpEntry::maxValues, definition.parameterCount);

        for (int p = 0; p < (int) e.count; ++p)
        {
            const auto width = definition.parameters[(size_t) p].bits;
            // A parameter of width 0 takes no bits from the stream and gets the value 0. The limit
            // of 31 bits keeps the result within a non-negative int.
            e.values[(size_t) p] = width > 0 ? s.readBits (juce::jmin (width, 31)) : 0;
        }

        m->modules.push_back (e);
    }

    if (s.hasOverrun())
        return truncated (SectionId::parameters);

    // Smaller than announcedModuleCount when the loop stopped at an undefined type.
    m->moduleCount = (int) m->modules.size();
    m->setLocation (location);
    return deliverReply (std::move (m));
}

QORParseResult decodeCables (QORBitStream& s)
{
    auto m = std::make_unique<QORCableDumpMessage>();
    const auto location = s.readBits (1);
    // 15 bits allow up to 32767 cables, so the check below has to come before the reserve.
    const auto count = s.readBits (15);

    if (s.hasOverrun() || ! countFits (s, count, cableRecordBits))
        return truncated (SectionId::cables);

    m->cables.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        QORCableModification c;
        c.kind = QORCableModification::addCable;
        c.location = location;
        c.colour = s.readBits (3);
        c.module1 = s.readBits (7);
        c.connector1 = s.readBits (6);
        c.direction1 = s.readBits (1);
        c.module2 = s.readBits (7);
        c.connector2 = s.readBits (6);
        // The stream gives a direction for the first end only; the second end is always set to an
        // input.
        c.direction2 = QORConnectorDirection::input;

        // Three bits can hold 0 to 7, so the value is compared with the number of colours before
        // it is stored.
        if (c.colour >= QORCableColour::count)
            return outOfRange (SectionId::cables, "cable colour " + juce::String (c.colour));

        m->cables.push_back (c);
    }

    m->setLocation (location);
    return deliverReply (std::move (m));
}

QORParseResult decodeModuleNames (QORBitStream& s)
{
    auto m = std::make_unique<QORNameDumpMessage>();
    const auto location = s.readBits (1);
    const auto count = s.readBits (7);

    // Names end at a 0 byte or after 16 characters, so the records have no fixed size and the
    // overrun is tested on each pass.
    for (int i = 0; i < count && ! s.hasOverrun(); ++i)
    {
        const auto index = s.readBits (8);

        // The index has 8 bits on the wire, while module indices elsewhere in the patch data have
        // 7.
        if (index > 127)
            return outOfRange (SectionId::moduleNames, "module index " + juce::String (index));

        m->indices.push_back (index);
        // indices and names run in parallel: an empty name is added too, so that entry n of one
        // belongs to entry n of the other.
        m->names.push_back (QORSectionReader::readName (s));
    }

    if (s.hasOverrun())
        return truncated (SectionId::moduleNames);

    m->setLocation (location);
    return deliverReply (std::move (m));
}

QORParseResult decodeCustomValues (QORBitStream& s)
{
    auto m = std::make_unique<QORCustomDumpMessage>();
    const auto location = s.readBits (1);
    const auto count = s.readBits (7);

    for (int i = 0; i < count && ! s.hasOverrun(); ++i)
    {
        QORCustomValues e;
        e.location = location;
        e.moduleIndex = s.readBits (7);
        const auto k = s.readBits (8);

        // A module has at most two custom values: all k are read, two are kept.
        e.count = juce::jmin (k, (int) e.values.size());

        // Leaving the surplus unread would shift all later records: with k = 3, 24 bits are
        // consumed and the third value is dropped.
        for (int v = 0; v < k; ++v)
        {
            const auto value = s.readBits (8);

            if (v < e.count)
                e.values[(size_t) v] = value;
        }

        m->entries.push_back (e);
    }

    return s.hasOverrun() ? truncated (SectionId::customValues) : deliverReply (std::move (m));
}

QORParseResult decodeControllers (QORBitStream& s)
{
    auto m = std::make_unique<QORMIDIControlMapDumpMessage>();
    const auto count = s.readBits (7);

    if (s.hasOverrun() || ! countFits (s, count, controllerRecordBits))
        return truncated (SectionId::controllers);

    for (int i = 0; i < count; ++i)
    {
        QORMidiControllerAssignment a;
        a.controller = s.readBits (7);
        a.location = s.readBits (2);
        a.moduleIndex = s.readBits (7);
        a.parameterNumber = s.readBits (7);

        // Two bits can hold 0 to 3, so the location needs a check here, unlike the one-bit
        // locations of the other lists.
        if (! QORSectionLocation::isValid (a.location))
            return outOfRange (SectionId::controllers, "location " + juce::String (a.location));

        m->controllers.push_back (a);
    }

    return deliverReply (std::move (m));
}

QORParseResult decodeKnobs (QORBitStream& s)
{
    auto m = std::make_unique<QORKnobMapDumpMessage>();

    // There is no count and no knob number on the wire: each knob has a flag bit, and its place in
    // the row gives the number. A free knob takes 1 bit, an assigned one 1 + 2 + 7 + 7 = 17.
    for (int knob = 0; knob < QORKnobAssignment::count; ++knob)
    {
        if (s.readBits (1) == 0)
            continue;

        QORKnobAssignment a;
        a.knob = knob;
        a.location = s.readBits (2);
        a.moduleIndex = s.readBits (7);
        a.parameterNumber = s.readBits (7);

        if (! QORSectionLocation::isValid (a.location))
            return outOfRange (SectionId::knobs, "location " + juce::String (a.location));

        m->knobs.push_back (a);
    }

    return s.hasOverrun() ? truncated (SectionId::knobs) : deliverReply (std::move (m));
}

QORParseResult decodeMorphMap (QORBitStream& s)
{
    auto m = std::make_unique<QORMorphMapDumpMessage>();

    // The sizes of the two arrays in the message decide how many bits are read here, so they are
    // part of the wire format.
    for (auto& v : m->morphValues)
        v = s.readBits (7);

    for (auto& k : m->keyboardAssignments)
        k = s.readBits (2);

    const auto count = s.readBits (5);

    // The 5-bit count allows at most 31 assignments, which take 775 bits.
    if (s.hasOverrun() || ! countFits (s, count, morphRecordBits))
        return truncated (SectionId::morphMap);

    for (int i = 0; i < count; ++i)
    {
        QORMorphAssignment a;
        a.location = s.readBits (1);
        a.moduleIndex = s.readBits (7);
        a.parameterNumber = s.readBits (7);
        a.morphGroup = s.readBits (2);
        a.range = s.readBits (8); // the 8-bit form; the editor core makes it signed
        m->assignments.push_back (a);
    }

    return deliverReply (std::move (m));
}

QORParseResult decodeNotes (QORBitStream& s)
{
    auto m = std::make_unique<QORNoteDumpMessage>();

    auto readNote = [&s] (QORCurrentNote& n)
    {
        n.note = s.readBits (7);
        n.attackVelocity = s.readBits (7);
        n.releaseVelocity = s.readBits (7);
    };

    // The first note is always present; the count that follows covers only the others.
    readNote (m->notes[0]);
    const auto further = s.readBits (5);

    if (s.hasOverrun() || ! countFits (s, further, noteRecordBits))
        return truncated (SectionId::notes);

    // further is at most 31, so the highest index is 31 and notes must have room for 32 entries.
    for (int i = 0; i < further; ++i)
        readNote (m->notes[(size_t) (i + 1)]);

    m->noteCount = further + 1;
    return deliverReply (std::move (m));
}
} // namespace

//==============================================================================
juce::String QORSectionReader::readName (QORBitStream& stream, bool lowSevenBits)
{
    juce::uint8 codes[maxNameLength] {};
    size_t count = 0;

    // A name of exactly 16 characters has no closing 0 byte, and none is consumed after it.
    for (int i = 0; i < maxNameLength; ++i)
    {
        auto c = stream.readBits (8);

        // Masking comes before the test for 0, so a group of 0x80 ends the name as well, and 0xC1
        // becomes 0x41, the letter A.
        if (lowSevenBits)
            c &= 0x7F;

        if (c == 0 || stream.hasOverrun())
            break;

        codes[count++] = (juce::uint8) c;
    }

    return latin1Text (codes, count);
}

// The fields before the name take 48 bits in both variants; only the reading of the name's
// characters depends on fromSection.
void QORSectionReader::readSettings (QORBitStream& s, QORSynthSettingsFields& f, bool fromSection)
{
    f.midiClockSource = s.readBits (1) != 0;
    f.minVelocityScale = s.readBits (7);
    f.ledsActive = s.readBits (1) != 0;
    f.maxVelocityScale = s.readBits (7);
    f.midiClockBpm = s.readBits (8);
    f.localOn = s.readBits (1) != 0;
    f.keyboardMode = s.readBits (1) != 0;
    f.pedalPolarity = s.readBits (1) != 0;
    f.globalSync = s.readBits (5);
    f.masterTune = QORMasterTune::fromWire (s.readBits (8));
    f.programChangeReceive = s.readBits (1) != 0;
    f.programChangeSend = s.readBits (1) != 0;
    f.knobMode = s.readBits (1) != 0;
    // Unused here, but needed to bring the name to its starting bit.
    s.skipBits (5);
    f.name = readName (s, fromSection);
}

void QORSectionReader::readHeader (QORBitStream& s, QORPatchHeaderFields& h, bool fromSection)
{
    h.keyboardRangeMin = s.readBits (7);
    h.keyboardRangeMax = s.readBits (7);
    h.velocityRangeMin = s.readBits (7);
    h.velocityRangeMax = s.readBits (7);
    h.bendRange = s.readBits (5);
    h.portamentoTime = s.readBits (7);
    h.portamentoAuto = s.readBits (1) != 0;
    h.pedalMode = s.readBits (1) != 0;
    // The wire holds the voice count less one: 0 to 31 stands for 1 to 32 voices.
    h.voices = s.readBits (5) + 1;
    h.headerExtra1 = s.readBits (2);
    h.separatorPosition = s.readBits (12);
    h.octaveShift = s.readBits (3);

    // 64 bits come before these flags and 9 after them, which leaves 7 flags in the 80 bits of the
    // header.
    for (auto& visible : h.cableVisible)
        visible = s.readBits (1) != 0;

    h.voiceRetriggerCommon = s.readBits (1) != 0;
    h.voiceRetriggerPoly = s.readBits (1) != 0;

    // Both forms take 7 bits, so whatever follows the header starts at the same bit. The section
    // form clears headerExtra3, so that no earlier value stays in the field.
    if (fromSection)
    {
        h.headerExtra2 = s.readBits (7);
        h.headerExtra3 = 0;
    }
    else
    {
        h.headerExtra2 = s.readBits (4);
        h.headerExtra3 = s.readBits (3);
    }
}

//==============================================================================
QORParseResult decodeSectionFrame (const QORFrameView& frame)
{
    const auto payloadStart = QORFrame::subCommandIndex;
    const auto payloadBytes = frame.getPayloadEnd() - payloadStart;

    if (payloadBytes <= 0)
        return QORParseResult::reject ("section frame without data");

    QORBitStream s;
    // Each byte adds 7 bits. The 8-bit section id therefore needs two payload bytes, and a frame
    // with a single one is rejected by the overrun test below.
    s.appendBytes (frame.getData() + payloadStart, payloadBytes, 7);

    const auto id = s.readBits (8);

    if (s.hasOverrun())
        return QORParseResult::reject ("section frame too short for a section id");

    // Only decodeParameters fills this; for the other sections the result gets an empty note.
    juce::String note;
    QORParseResult result;

    switch (id)
    {
        // clang-format off
        case SectionId::synthSettings: result = decodeSettings (s); break;
        case SectionId::header:        result = decodeHeader (s); break;
        case SectionId::modules:       result = decodeModules (s); break;
        case SectionId::parameters:    result = decodeParameters (s, note); break;
        case SectionId::cables:        result = decodeCables (s); break;
        case SectionId::moduleNames:   result = decodeModuleNames (s); break;
        case SectionId::customValues:  result = decodeCustomValues (s); break;
        case SectionId::controllers:   result = decodeControllers (s); break;
        case SectionId::knobs:         result = decodeKnobs (s); break;
        case SectionId::morphMap:      result = decodeMorphMap (s); break;
        case SectionId::notes:         result = decodeNotes (s); break;

        // clang-format on
        case SectionId::patchName:
        // These ids are known but have no decoder, so they are rejected with a text of their own,
        // apart from ids that are unknown.
        case SectionId::addModule:
        case SectionId::unused54:
        case SectionId::uploadName:
        case SectionId::unused81:
            return QORParseResult::reject ("section " + juce::String (id) + " is not read");

        default:
        {
            auto r = QORParseResult::reject ("unknown section " + juce::String (id));
            // Set beside the reject reason, and only for an unknown id.
            r.printed = "UNKNOWN Message with id : " + juce::String (id) + " \n";
            return r;
        }
    }

    result.note = note;
    return result;
}
