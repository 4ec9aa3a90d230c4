/*
 * Checks that an encoded patch upload can be read back as the patch it came from.
 * expectUploadDecodesToPatch encodes the patch, has the packets checked one by one, joins their
 * payloads into a single bit stream and reads that twice: once as a whole through the simulated
 * instrument, then section by section through the link decoder. The section ends reported by the
 * encoder tie the steps together, as they give the expected counts in the packets and the bit
 * range of each section.
 */
#include "PatchCodecCheck.h"
#include "link/QORDumpMessages.h"
#include "link/QOREditMessages.h"
#include "link/QORSectionDecoder.h"

#include "simulator/SimEdits.h"
#include "simulator/SimModel.h"

namespace linktest
{
namespace
{
constexpr int poly = QORSectionLocation::poly, common = QORSectionLocation::common;

/** The name as it travels: at most 16 characters, '?' for what 8 bits cannot hold. */
juce::String sentName (const juce::String& name)
{
    // Counts characters, not bytes, so a name of 20 characters keeps its first 16.
    juce::String result;
    int count = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty() && count < 16; ++count)
        result += (juce::juce_wchar) QORPatchEncoder::toSendableCharacter (p.getAndAdvance(), false);

    return result;
}

// Wraps the stream bits [start, end) in a frame of their own and parses it as a message of type M.
// Slot 2 and patch id 7 are arbitrary but not zero, so a parser that left them at 0 would show.
// The checks are EXPECTs because GoogleTest allows ASSERT just in functions returning void. A null
// result makes the caller skip its comparisons, with the failure already recorded.
template <typename M>
std::unique_ptr<M> decodeSection (const QORBitStream& stream, int start, int end)
{
    auto r = parseFrame (makeSectionFrame (stream, start, end, 2, 7));
    EXPECT_TRUE (r.hasMessage()) << r.rejection;

    if (! r.hasMessage())
        return nullptr;

    EXPECT_EQ (r.message->getSlot(), 2);
    EXPECT_EQ (r.message->getPatchId(), 7);
    auto* m = dynamic_cast<M*> (r.message.get());
    EXPECT_NE (m, nullptr);
    r.message.release();
    return std::unique_ptr<M> (m);
}
} // namespace

// Byte 2 marks the place in the upload: 0x70, plus 4 for the first packet and 8 for the last, so a
// single packet has 0x7C. The limit of 197 bytes is 190 payload values and 7 bytes of framing.
void expectWellFormedUpload (const std::vector<QORSysExFrame>& packets, const QORPatchEncoder::SectionEnds& ends)
{
    ASSERT_FALSE (packets.empty());
    int sectionsCounted = 0;

    for (size_t n = 0; n < packets.size(); ++n)
    {
        const auto& b = packets[n].bytes;
        SCOPED_TRACE ("packet " + std::to_string (n));

        ASSERT_GE (b.size(), 8u);
        EXPECT_LE (b.size(), 197u);
        EXPECT_EQ (b[0], 0xF0);
        EXPECT_EQ (b[1], 0x33);
        EXPECT_EQ (b[2], 0x70 + (n == 0 ? 4 : 0) + (n + 1 == packets.size() ? 8 : 0));
        EXPECT_EQ (b[3], 0x06);
        EXPECT_EQ (b.back(), 0xF7);
        EXPECT_EQ (b[b.size() - 2], QORFrame::computeChecksum (b.data(), (int) b.size() - 2));
        EXPECT_TRUE (QORFrame::isSendable (b.data(), (int) b.size()));

        // Byte 4 counts the sections whose end lies inside this packet.
        int ending = 0;
        // A full packet carries 1328 stream bits. The range leaves out its lower limit and
        // includes the upper one, so a section ending at bit 1328 counts for packet 0 and one
        // ending at 1329 for packet 1. Each end is thus counted once, and the sum must be 16.
        for (int i = 0; i < 16; ++i)
            if (ends[(size_t) i] > (int) n * 1328 && ends[(size_t) i] <= (int) (n + 1) * 1328)
                ++ending;

        EXPECT_EQ (b[4], 0x40 + ending);
        sectionsCounted += b[4] - 0x40;

        // Slot bits and the patch-id stamp as the sender applies them.
        auto* message = new QORPatchMessage();
        QORSendMessage::Ptr held (message);
        // Stamps a copy of the packet as for sending. The slot goes into the low two bits of byte
        // 2, and the patch id must leave the section count in byte 4 alone.
        message->setBytes (b.data(), (int) b.size());
        message->setSlot (3);
        message->setPatchId (21);
        EXPECT_EQ (message->getBytes()[2] & 3, 3);
        EXPECT_EQ (message->getBytes()[4], b[4]);
        // The temporary vector lives to the end of this expression, so the pointer into it stays
        // valid for the check. The checksum must have followed the changed bytes.
        EXPECT_TRUE (QORFrameView (toBytes (message->getFrame().bytes).data(), message->getLength()).hasValidChecksum());
    }

    EXPECT_EQ (sectionsCounted, 16);
}

// Relies on packets before the last being full: 189 values of 7 bits and one of 5 make 1328.
// Keeping the 2 padding bits would shift everything after them. The last packet's padding stays
// in, so the stream may be a little longer than the sections.
QORBitStream reassembleUpload (const std::vector<QORSysExFrame>& packets)
{
    QORBitStream stream;

    for (size_t n = 0; n < packets.size(); ++n)
    {
        const auto& b = packets[n].bytes;
        const auto count = (int) b.size() - 7;
        const bool full = n + 1 < packets.size();

        for (int j = 0; j < count; ++j)
        {
            // The last value of a full packet carries 5 stream bits and 2 of padding.
            if (full && j == 189)
                stream.appendBits (5, b[(size_t) (5 + j)] >> 2);
            else
                stream.appendBits (7, b[(size_t) (5 + j)]);
        }
    }

    return stream;
}

void expectInstrumentTakesUpload (const QORBitStream& stream, const QORPatch& patch)
{
    // The instrument refuses a whole upload on any section it cannot read
    // (a current note short of one per voice and one more is enough), so it
    // reads the stream as one and must build exactly the patch the model holds.
    std::vector<bool> bits;
    // peekBits leaves the stream's position alone, so the stream can be const and be read again
    // later.
    for (int bit = 0; bit < stream.getNumBits(); ++bit)
        bits.push_back (stream.peekBits (bit, 1) != 0);

    qorsim::BitReader reader (std::move (bits));
    qorsim::Patch received;
    std::vector<int> sectionEnds;
    EXPECT_EQ (qorsim::readUpload (reader, received, sectionEnds), "");

    // The expected patch comes straight from the model, so its names must first be cut and
    // replaced as the encoder does it. Otherwise a name of more than 16 characters would fail the
    // comparison.
    auto expected = qorsim::patchFromModel (patch);
    expected.name = sentName (patch.name);

    for (auto* area : { &expected.poly, &expected.common })
        for (auto& m : area->modules)
            m.name = sentName (m.name);

    // The upload carries the custom values area by area, poly first.
    for (auto* p : { &received, &expected })
        std::stable_sort (p->customs.begin(), p->customs.end(), [] (const auto& x, const auto& y)
                          { return x.location > y.location; });

    // Compared on its own so that a wrong number of notes is reported with both sizes; the
    // comparison of whole patches says just false.
    EXPECT_EQ (received.notes.size(), expected.notes.size());
    EXPECT_TRUE (received == expected);
}

// The patch's module types must be in the module-type table before the call. The 16 sections lie
// end to end in this order: name, header, modules, notes, cables, parameters, morphs, knobs,
// controllers, custom values, module names. Modules, cables, parameters, custom values and module
// names come as a pair, poly and then common.
void expectUploadDecodesToPatch (const QORPatch& patch)
{
    QORPatchEncoder encoder (patch);
    const auto packets = encoder.encodePatch();
    // A reference into the encoder, taken after encodePatch has run; the encoder must live as long
    // as it is used.
    const auto& ends = encoder.getSectionEnds();

    expectWellFormedUpload (packets, ends);

    const auto stream = reassembleUpload (packets);
    // Not an equality, because the last packet's padding may follow the final section.
    ASSERT_GE (stream.getNumBits(), ends[15]);
    expectInstrumentTakesUpload (stream, patch);

    // A section starts where the one before it ends, and the first at bit 0.
    auto start = [&ends] (int entry)
    { return entry == 0 ? 0 : ends[(size_t) entry - 1]; };
    auto end = [&ends] (int entry)
    { return ends[(size_t) entry]; };

    // Section 55 (the name) and 33 (the header) are read as the decoder's readers read them.
    {
        // Reading moves a stream's position, so the bits are copied into a stream of their own. It
        // stops at the end of the header, which lets hasOverrun catch a reader that takes too
        // much.
        QORBitStream s;
        for (int bit = 0; bit < end (1); ++bit)
            s.appendBits (1, stream.peekBits (bit, 1));
        s.setPosition (0);
        EXPECT_EQ (s.readBits (8), 55);
        s.skipBits (24);
        EXPECT_EQ (QORSectionReader::readName (s), sentName (patch.name));

        s.setPosition (start (1));
        EXPECT_EQ (s.readBits (8), 33);
        QORHeaderAndNameMessage h;
        QORSectionReader::readHeader (s, h, true);
        EXPECT_FALSE (s.hasOverrun());
        EXPECT_EQ (h.keyboardRangeMin, patch.keyboardRangeMin);
        EXPECT_EQ (h.keyboardRangeMax, patch.keyboardRangeMax);
        EXPECT_EQ (h.velocityRangeMin, patch.velocityRangeMin);
        EXPECT_EQ (h.velocityRangeMax, patch.velocityRangeMax);
        EXPECT_EQ (h.bendRange, patch.bendRange);
        EXPECT_EQ (h.portamentoTime, patch.portamentoTime);
        EXPECT_EQ (h.portamentoAuto, patch.portamentoAuto);
        EXPECT_EQ (h.pedalMode, patch.pedalMode);
        EXPECT_EQ (h.voices, patch.requestedVoices);
        EXPECT_EQ (h.separatorPosition, patch.separatorPosition);
        EXPECT_EQ (h.octaveShift, patch.octaveShift);
        EXPECT_EQ (h.cableVisible, patch.cableVisible);
        EXPECT_EQ (h.voiceRetriggerCommon, patch.voiceRetriggerCommon);
        EXPECT_EQ (h.voiceRetriggerPoly, patch.voiceRetriggerPoly);
    }

    // The second number is added to the index of a poly section and leads to the common one behind
    // it: modules are 2 and 3, cables 5 and 6.
    const std::array<std::pair<int, int>, 2> areas { { { poly, 0 }, { common, 1 } } };

    for (auto [location, offset] : areas)
    {
        SCOPED_TRACE ("location " + std::to_string (location));
        const auto& section = *patch.getSection (location);

        if (auto m = decodeSection<QORModuleDumpMessage> (stream, start (2 + offset), end (2 + offset)))
        {
            EXPECT_EQ (m->getLocation(), location);
            ASSERT_EQ ((int) m->modules.size(), section.modules.size());

            for (int i = 0; i < section.modules.size(); ++i)
            {
                const auto* module = section.modules[i];
                const auto& e = m->modules[(size_t) i];
                EXPECT_EQ (e.type, module->type);
                EXPECT_EQ (e.index, module->index);
                EXPECT_EQ (e.column, module->column);
                EXPECT_EQ (e.row, module->row);
            }
        }

        if (auto m = decodeSection<QORCableDumpMessage> (stream, start (5 + offset), end (5 + offset)))
        {
            const auto cables = section.connections.getCables();
            ASSERT_EQ ((int) m->cables.size(), cables.size());

            for (int i = 0; i < cables.size(); ++i)
            {
                const auto* c = cables[i];
                const auto& d = m->cables[(size_t) i];
                EXPECT_EQ (d.location, location);
                EXPECT_EQ (d.colour, c->colour);
                EXPECT_EQ (d.module1, c->from->moduleIndex);
                EXPECT_EQ (d.connector1, c->from->index);
                EXPECT_EQ (d.direction1, c->from->direction);
                EXPECT_EQ (d.module2, c->to->moduleIndex);
                EXPECT_EQ (d.connector2, c->to->index);
                // The dump entry is compared for the first end's direction alone, so the model's
                // second end has to be an input for nothing to be lost.
                EXPECT_EQ (c->to->direction, QORConnectorDirection::input);
            }
        }

        if (auto m = decodeSection<QORParameterDumpMessage> (stream, start (7 + offset), end (7 + offset)))
        {
            EXPECT_EQ (m->stoppedAtType, -1);
            // Modules without parameters have no entry in the dump, so next counts entries
            // separately from the model's modules. The check after the loop catches entries left
            // over.
            size_t next = 0;

            for (const auto* module : section.modules)
            {
                if (module->parameters.isEmpty())
                    continue;

                ASSERT_LT (next, m->modules.size());
                const auto& e = m->modules[next++];
                EXPECT_EQ (e.index, module->index);
                EXPECT_EQ (e.type, module->type);
                ASSERT_EQ (e.count, module->parameters.size());

                for (int p = 0; p < module->parameters.size(); ++p)
                    EXPECT_EQ (e.values[(size_t) p], module->parameters[p]->value) << "module " << module->index << " parameter " << p;
            }

            EXPECT_EQ (next, m->modules.size());
        }

        if (auto m = decodeSection<QORCustomDumpMessage> (stream, start (12 + offset), end (12 + offset)))
        {
            // The patch keeps the custom values of both areas in one list; a section holds those
            // of its own area, in the same order. They are compared by their low 8 bits, so -1 in
            // the model matches 255.
            std::vector<QORCustomValues> expected;
            for (const auto& e : patch.customValues)
                if (e.location == location)
                    expected.push_back (e);

            ASSERT_EQ (m->entries.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ (m->entries[i].moduleIndex, expected[i].moduleIndex);
                EXPECT_EQ (m->entries[i].count, expected[i].count);
                for (int v = 0; v < expected[i].count; ++v)
                    EXPECT_EQ (m->entries[i].values[(size_t) v], expected[i].values[(size_t) v] & 0xFF);
            }
        }

        if (auto m = decodeSection<QORNameDumpMessage> (stream, start (14 + offset), end (14 + offset)))
        {
            ASSERT_EQ ((int) m->names.size(), section.modules.size());
            for (int i = 0; i < section.modules.size(); ++i)
            {
                EXPECT_EQ (m->indices[(size_t) i], section.modules[i]->index);
                EXPECT_EQ (m->names[(size_t) i], sentName (section.modules[i]->name));
            }
        }
    }

    // The writer's count field is one less than the records after the first one,
    // and the decoder reads as many records as the field says: the last note
    // written is not read back.
    if (auto m = decodeSection<QORNoteDumpMessage> (stream, start (4), end (4)))
    {
        // The writer sends at least 2 and at most 33 notes, so the decoder sees from 1 to 32. With
        // three notes in the model it reads back two. With none it still reads one, which the loop
        // skips because the model has nothing to compare it with.
        const auto count = juce::jlimit (2, 33, patch.currentNotes.size());
        EXPECT_EQ (m->noteCount, count - 1);

        for (int i = 0; i < m->noteCount && i < patch.currentNotes.size(); ++i)
            EXPECT_EQ (m->notes[(size_t) i], patch.currentNotes[i]);
    }

    if (auto m = decodeSection<QORMorphMapDumpMessage> (stream, start (9), end (9)))
    {
        EXPECT_EQ (m->morphValues, patch.morphMap.morphValue);
        EXPECT_EQ (m->keyboardAssignments, patch.morphMap.keyboardAssignment);
        ASSERT_EQ ((int) m->assignments.size(), patch.morphMap.assignments.size());

        for (int i = 0; i < patch.morphMap.assignments.size(); ++i)
        {
            // A copy, so that the range can be masked to the 8 bits that come back: a range of -1
            // is read as 255.
            auto expected = patch.morphMap.assignments[i];
            expected.range &= 0xFF;
            EXPECT_EQ (m->assignments[(size_t) i], expected);
        }
    }

    if (auto m = decodeSection<QORKnobMapDumpMessage> (stream, start (10), end (10)))
    {
        // Knobs with -1 as module or parameter are unassigned and left out of the dump, so next
        // moves on just for assigned ones.
        size_t next = 0;

        for (const auto& k : patch.knobMap)
        {
            if (k.moduleIndex == -1 || k.parameterNumber == -1)
                continue;

            ASSERT_LT (next, m->knobs.size());
            const auto& d = m->knobs[next++];
            EXPECT_EQ (d.knob, k.knob);
            EXPECT_EQ (d.location, k.location);
            EXPECT_EQ (d.moduleIndex, k.moduleIndex);
            EXPECT_EQ (d.parameterNumber, k.parameterNumber);
        }

        EXPECT_EQ (next, m->knobs.size());
    }

    if (auto m = decodeSection<QORMIDIControlMapDumpMessage> (stream, start (11), end (11)))
    {
        ASSERT_EQ ((int) m->controllers.size(), patch.midiControllerMap.assigned.size());
        for (int i = 0; i < patch.midiControllerMap.assigned.size(); ++i)
            EXPECT_EQ (m->controllers[(size_t) i], patch.midiControllerMap.assigned[i]);
    }
}
} // namespace linktest
