/*
 * Writes edits to a patch or to the synth settings as records in one bit stream, then packs them
 * into SysEx frames. Each write method appends a record and closes it with endRecord, which stores
 * the boundary. makeFrames puts as many whole records into a frame as fit and has makeFrame build
 * it. The base decides whether a frame value carries 8 stream bits or 7. Frames are complete
 * messages of their own, so cuts are made between records wherever possible.
 */
#include "QORPatchModificationEncoder.h"
#include "QORInstrumentMessages.h"
#include "QORPatchEncoder.h"

namespace
{
// Command byte flags: +4 the first frame, +8 the last. Every frame here is both.
constexpr int singleFrameFlags = 4 + 8;

// Section ids that follow an add-module record in its payload.
constexpr int idCables = 82, idParameters = 77, idCustomValues = 91, idModuleNames = 90;

// The settings record puts this after each slot's MIDI channel.
constexpr int channelFiller = 27;
} // namespace

// Must be called once after each record's last bit, padding included: makeFrames cuts only at
// these positions unless a record alone exceeds a frame.
void QORPatchModificationEncoder::endRecord()
{
    ++recordCount;
    recordEnds.push_back (stream.getNumBits());
}

//==============================================================================
void QORPatchModificationEncoder::writeCableRecord (const QORCableModification& change)
{
    // Works on a copy because the kind is overwritten: whatever kind the caller passes, a removal
    // is written.
    auto c = change;
    c.kind = QORCableModification::removeCable;
    writeCableModification (c);
}

void QORPatchModificationEncoder::writeCableModification (const QORCableModification& c)
{
    auto& s = stream;
    const auto location = c.location & 1;
    auto end = [&s] (int module, int direction, int connector)
    {
        // The masks keep both bytes below 128, as SysEx data bytes must be when a frame carries
        // them unchanged. Direction 1 with connector 3 gives 0x43.
        s.appendBits (8, module & 0x7F);
        s.appendBits (8, ((direction & 1) << 6) | (connector & 0x3F));
    };

    s.appendBits (8, c.kind);

    if (c.kind == QORCableModification::addCable)
    {
        // Location 1 with colour 2 gives 0x10 + 8 + 2 = 0x1A. Recolouring uses the same layout
        // without the 0x10, so 0x0A.
        s.appendBits (8, 0x10 | (location << 3) | (c.colour & 7));
        end (c.module1, c.direction1, c.connector1);
        end (c.module2, c.direction2, c.connector2);
    }
    else
    {
        // Deletion and recolouring list the second end first.
        if (c.kind == QORCableModification::removeCable)
            s.appendBits (8, 2 | location);
        else
            s.appendBits (8, (location << 3) | (c.colour & 7));

        end (c.module2, c.direction2, c.connector2);
        end (c.module1, c.direction1, c.connector1);
    }

    endRecord();
}

void QORPatchModificationEncoder::writeControllerRelease (int controller)
{
    stream.appendBits (8, Kind::releaseController);
    stream.appendBits (8, controller & 0x7F);
    endRecord();
}

void QORPatchModificationEncoder::writeKnobRelease (int knob)
{
    stream.appendBits (8, Kind::releaseKnob);
    stream.appendBits (8, knob & 0x7F);
    endRecord();
}

void QORPatchModificationEncoder::writeMorphRelease (int location, int moduleIndex, int parameterNumber)
{
    // The location is sent plus 2 in this record only; deletion and renaming send it as it is. The
    // cast gives the braced list a single element type, which the loop needs.
    for (auto b : { (int) Kind::releaseMorph, (location + 2) & 0x7F, moduleIndex & 0x7F, parameterNumber & 0x7F, 4, 0, 0 })
        stream.appendBits (8, b);

    endRecord();
}

void QORPatchModificationEncoder::writeModuleDeletion (int location, int moduleIndex)
{
    stream.appendBits (8, Kind::deleteModule);
    stream.appendBits (8, location & 0x7F);
    stream.appendBits (8, moduleIndex & 0x7F);
    endRecord();
}

void QORPatchModificationEncoder::writeModuleRename (int location, int moduleIndex, const juce::String& name)
{
    stream.appendBits (8, Kind::renameModule);
    stream.appendBits (8, location & 0x7F);
    stream.appendBits (8, moduleIndex & 0x7F);

    // Each character travels as one SysEx data byte: what needs 8 bits becomes '?'.
    int written = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty() && written < 16; ++written)
        stream.appendBits (8, QORPatchEncoder::toSendableCharacter (p.getAndAdvance(), true));

    // The 0 is written even after 16 characters, unlike in QORPatchEncoder::writeName, so the
    // longest name takes 17 bytes.
    stream.appendBits (8, 0);
    endRecord();
}

//==============================================================================
void QORPatchModificationEncoder::writeCustomValues (int location, int moduleIndex, int count, const std::array<int, 2>& values)
{
    // Limits the count to the two elements of values; the count byte and the loop use the same
    // number.
    const auto n = juce::jlimit (0, 2, count);
    stream.appendBits (8, Kind::customValues);
    stream.appendBits (8, location);
    stream.appendBits (8, moduleIndex);
    stream.appendBits (8, n);

    for (int i = 0; i < n; ++i)
        stream.appendBits (8, values[(size_t) i]);

    stream.padToByte();
    endRecord();
}

// The record is six bytes of placement and a short name, followed by small cable, parameter,
// custom value and name sections laid out as in a full upload. Parameters and custom values come
// from the definition's defaults, not from the module's current values.
void QORPatchModificationEncoder::writeAddModule (const QORModule& module)
{
    auto& s = stream;
    const auto& definition = module.definition;

    s.appendBits (8, Kind::addModule);
    s.appendBits (8, module.type);
    s.appendBits (8, module.location);
    s.appendBits (8, module.index);
    s.appendBits (8, module.column);
    s.appendBits (8, module.row);

    // The short name is written at its full length, with no limit of 16, so the 0 after it is
    // always needed to end it.
    for (auto p = definition.shortName.getCharPointer(); ! p.isEmpty();)
        s.appendBits (8, QORPatchEncoder::toSendableCharacter (p.getAndAdvance(), false));

    s.appendBits (8, 0);

    // No cables yet.
    s.appendBits (8, idCables);
    s.appendBits (1, module.location);
    s.appendBits (15, 0);

    // The parameters at their defaults.
    const auto parameterCount = juce::jlimit (0, QORModuleDefinitionBase::maxParameters, definition.parameterCount);
    s.appendBits (8, idParameters);
    s.appendBits (1, module.location);
    // Counts modules, not parameters: 1 when this module has parameters, otherwise 0 with no
    // record behind it.
    s.appendBits (7, parameterCount > 0 ? 1 : 0);

    if (parameterCount > 0)
    {
        s.appendBits (7, module.index);
        s.appendBits (7, module.type);

        // Each parameter has its own width, so the section can end in the middle of a byte.
        for (int i = 0; i < parameterCount; ++i)
            s.appendBits (definition.parameters[(size_t) i].bits, definition.parameters[(size_t) i].defaultValue);
    }

    // The custom values at their defaults.
    const auto customCount = juce::jlimit (0, QORModuleDefinitionBase::maxCustomValues, definition.customValueCount);
    // The next section's id must start on a byte, as endSection ensures in a full upload.
    s.padToByte();
    s.appendBits (8, idCustomValues);
    s.appendBits (1, module.location);
    s.appendBits (7, customCount > 0 ? 1 : 0);

    if (customCount > 0)
    {
        // 7 + 8 bits and then whole bytes leave the stream one bit short of a byte, hence the
        // padding before the name section.
        s.appendBits (7, module.index);
        s.appendBits (8, customCount);

        for (int i = 0; i < customCount; ++i)
            s.appendBits (8, definition.customValues[(size_t) i].defaultValue);
    }

    // The module's name.
    s.padToByte();
    s.appendBits (8, idModuleNames);
    s.appendBits (1, module.location);
    s.appendBits (7, 1);
    s.appendBits (8, module.index);
    QORPatchEncoder::writeName (s, module.name);

    endRecord();
}

void QORPatchModificationEncoder::writeSynthSettings (const QORSynth& synth)
{
    auto& s = stream;
    // The fields up to the name fill whole bytes, for example 1 + 1 + 1 + 5 for the flags and the
    // sync value. Changing one width would shift everything behind it.
    s.appendBits (8, Kind::synthSettings);
    s.appendBits (1, synth.midiClockSource ? 1 : 0);
    s.appendBits (7, synth.minVelocityScale);
    s.appendBits (1, synth.ledsActive ? 1 : 0);
    s.appendBits (7, synth.maxVelocityScale);
    s.appendBits (8, synth.midiClockBpm);
    s.appendBits (1, synth.localOn ? 1 : 0);
    s.appendBits (1, synth.keyboardMode ? 1 : 0);
    s.appendBits (1, synth.pedalPolarity ? 1 : 0);
    s.appendBits (5, synth.globalSync);
    s.appendBits (8, QORMasterTune::toWire (synth.masterTune));
    s.appendBits (1, synth.programChangeReceive ? 1 : 0);
    s.appendBits (1, synth.programChangeSend ? 1 : 0);
    s.appendBits (1, synth.knobMode ? 1 : 0);
    s.appendBits (5, 0);

    // The instrument reads 7 bits of each name character.
    QORPatchEncoder::writeName (s, synth.name, true);

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        const auto* target = synth.getSlot (slot);
        // An empty slot still writes its two bytes, with channel 0, because a slot is known only
        // by its position.
        s.appendBits (8, target != nullptr ? target->midiChannel : 0);
        s.appendBits (8, channelFiller);
    }

    s.padToByte();
    endRecord();
}

//==============================================================================
QORSysExFrame QORPatchModificationEncoder::makeFrame (int firstBit, int endBit) const
{
    QORSysExFrame frame;
    auto& b = frame.bytes;
    b = { QORFrame::start, QORFrame::manufacturer, base + singleFrameFlags, QORFrame::device, 0 };

    const auto bitsPerValue = base == eightBitBase ? 8 : 7;
    const auto bits = endBit - firstBit;
    // Whole bytes are expected in the 8-bit case, so that division is exact. The 7-bit case rounds
    // up: 48 bits give 7 values.
    const auto values = base == eightBitBase ? bits / 8 : (bits + 6) / 7;

    // The frame's last value is filled up with 0 bits: the bits after endBit
    // belong to the next frame's first record, which this frame must not carry.
    for (int j = 0; j < values; ++j)
    {
        const auto start = firstBit + j * bitsPerValue;
        // For 48 bits the seventh value starts at bit 42 and has 6 bits left; they are read alone
        // and shifted up by 1.
        const auto width = juce::jmin (bitsPerValue, endBit - start);
        b.push_back (stream.peekBits (start, width) << (bitsPerValue - width));
    }

    b.push_back (QORFrame::computeChecksum (b.data(), (int) b.size()));
    b.push_back (QORFrame::end);
    return frame;
}

std::vector<QORSysExFrame> QORPatchModificationEncoder::makeFrames() const
{
    std::vector<QORSysExFrame> frames;
    const auto totalBits = stream.getNumBits();

    if (totalBits == 0)
        return frames;

    // The limit is kept in stream bits, so one loop serves both bases.
    const auto maxBits = base == eightBitBase ? maxPayloadBytes * 8 : maxValues * 7;

    // Record boundaries, with the stream's end as the last one (bits appended
    // after the last endRecord form a record of their own).
    auto ends = recordEnds;

    // Also covers a stream on which endRecord was never called, and makes sure the last end is the
    // stream's end.
    if (ends.empty() || ends.back() != totalBits)
        ends.push_back (totalBits);

    // frameStart is where the open frame begins, lastFit the last record end that still fits it.
    // With room for 100 bits and ends at 40, 80 and 130, the third record does not fit: bits 0..79
    // go out and the next frame starts at 80.
    int frameStart = 0, lastFit = 0;

    for (size_t i = 0; i < ends.size(); ++i)
    {
        const auto end = ends[i];

        if (end - frameStart <= maxBits)
        {
            lastFit = end;
            continue;
        }

        // The records so far fill a frame; a single record longer than a frame
        // (none of the record kinds is) is cut at the frame's size.
        if (lastFit > frameStart)
        {
            frames.push_back (makeFrame (frameStart, lastFit));
            frameStart = lastFit;
        }

        // Measured again from the new start, since the record that overflowed the old frame often
        // fits an empty one. One of 250 bits with room for 100 would send two full frames and
        // leave 50 bits open.
        while (end - frameStart > maxBits)
        {
            frames.push_back (makeFrame (frameStart, frameStart + maxBits));
            frameStart += maxBits;
        }

        lastFit = end;
    }

    // The loop sends a frame only when a later record overflows it, so the last one is still open
    // here.
    if (lastFit > frameStart)
        frames.push_back (makeFrame (frameStart, lastFit));

    return frames;
}
