/*
 * Builds the frames the simulated instrument sends, from a patch, the settings or the patch
 * memory. Short replies and reports hand their payload bytes straight to byteFrame, while
 * patch-data sections are first written bit by bit into a BitWriter and reach byteFrame through
 * dumpFrame as 7-bit values. slotRead strings the section dumps of one patch together in a fixed
 * order. The functions keep no state between calls and leave their arguments unchanged. Except
 * where a line limits or masks a value, it goes out as given, so callers must keep values within
 * their field widths.
 */
#include "SimFrames.h"

#include "model/QORModuleTable.h"

namespace qorsim::frames
{
namespace
{
// The command codes stand already shifted left by two (22 * 4 = 0x58), which leaves the low two
// bits free for a slot from 0 to 3 to be added.
constexpr int replyCode = 0x58;  // code 22
constexpr int reportCode = 0x50; // code 20
constexpr int dumpCode = 0x78;   // code 30

// Section ids of the patch-data dumps.
constexpr int settingsSection = 3;
constexpr int headerSection = 33;
constexpr int moduleSection = 74;
constexpr int parameterSection = 77;
constexpr int cableSection = 82;
constexpr int nameSection = 90;
constexpr int customSection = 91;
constexpr int controllerSection = 96;
constexpr int knobSection = 98;
constexpr int morphSection = 101;
constexpr int noteSection = 105;

// Only sections that exist once per area start this way. The header, morph, knob, controller and
// note sections have no location bit after their id and write the id themselves.
BitWriter startSection (int id, int location)
{
    BitWriter w;
    w.write (8, id);
    w.write (1, location);
    return w;
}

// The settings from the first bit after the id or selector to the end of the name,
// as the settings dump and the settings report both carry them.
void writeSettingsFields (BitWriter& w, const Settings& s)
{
    // The fixed fields up to the name add up to 48 bits. Both callers write 8 bits before them, so
    // the name starts at bit 56, on a byte boundary; a changed width here would shift everything
    // after it in both frames.
    w.write (1, s.midiClockSource);
    w.write (7, s.minVelocityScale);
    w.write (1, s.ledsActive);
    w.write (7, s.maxVelocityScale);
    w.write (8, s.midiClockBpm);
    w.write (1, s.localOn);
    w.write (1, s.keyboardMode);
    w.write (1, s.pedalPolarity);
    w.write (5, s.globalSync);
    w.write (8, s.masterTune);
    w.write (1, s.programChangeReceive);
    w.write (1, s.programChangeSend);
    w.write (1, s.knobMode);
    w.write (5, 0);
    w.writeName (s.name);
}

// Any location other than 1 gives the common area, unlike Patch::area, which gives none for an
// unknown location.
const Area& areaOf (const Patch& patch, int location)
{
    return location == 1 ? patch.poly : patch.common;
}
} // namespace

//==============================================================================
int checksum (const Frame& frame)
{
    // The loop leaves out the last two places, the checksum itself and F7, so the result is the
    // same whether or not the checksum has been filled in.
    int sum = 0;

    for (size_t i = 0; i + 2 < frame.size(); ++i)
        sum += frame[i];

    return sum & 0x7F;
}

Frame byteFrame (int commandByte, int patchIdByte, const std::vector<int>& payload)
{
    Frame f { 0xF0, 0x33, commandByte, 0x06, patchIdByte };
    f.insert (f.end(), payload.begin(), payload.end());
    // The 0 holds the checksum's place, because checksum expects a frame of full length. For
    // patchAck (0, 1) the bytes F0 33 58 06 01 36 add up to 440, and 440 & 0x7F gives 0x38.
    f.push_back (0);
    f.push_back (0xF7);
    f[f.size() - 2] = checksum (f);
    return f;
}

Frame dumpFrame (int slot, int patchId, const BitWriter& section)
{
    return byteFrame (dumpCode + slot, patchId, section.toSevenBitValues());
}

int byteCodedCharacter (juce::juce_wchar c)
{
    // A 0 character also becomes '?', since a 0 byte would end the name early in a byte-coded
    // frame.
    return c > 0 && c < 0x80 ? (int) c : '?';
}

//==============================================================================
Frame identifyReply (const Identity& identity)
{
    // The serial number goes out as two 7-bit halves, high half first: 4711 becomes 36 and 103 (36
    // * 128 + 103). Bits above the fourteenth are dropped.
    return byteFrame (0x00, 0x00, { identity.osVersionMajor & 0x7F, identity.osVersionMinor & 0x7F, 0, (identity.serialNumber >> 7) & 0x7F, identity.serialNumber & 0x7F, identity.model & 0x7F });
}

Frame settingsDump (const Settings& s)
{
    BitWriter w;
    w.write (8, settingsSection);
    writeSettingsFields (w, s);

    for (auto channel : s.midiChannels)
    {
        w.write (8, channel);
        w.write (8, 27);
    }

    // The zero bits here and below fill up whole bytes: 12 with the four slot flags make 16, and
    // 14 with the two bits of the selected slot make 16 again.
    w.write (12, 0);

    for (auto active : s.slotActive)
        w.write (1, active);

    w.write (14, 0);
    w.write (2, s.selectedSlot);
    w.write (8, 0);

    for (auto count : s.voiceCounts)
        w.write (8, count);

    return dumpFrame (0, slotIndependent, w);
}

Frame patchAck (int slot, int patchId)
{
    return byteFrame (replyCode + slot, patchId, { 0x36 });
}

Frame acknowledgement (int slot, int patchId)
{
    return byteFrame (replyCode + slot, patchId, { 0x7F });
}

Frame parameterSelectAck (int slot, int patchId)
{
    return byteFrame (replyCode + slot, patchId, { 0x2F });
}

Frame newPatchInSlot (bool asReply, int slot, int patchId)
{
    // The frame itself is slot-independent, so the slot and its new patch id travel in the payload
    // and not in the command and patch-id bytes.
    return byteFrame ((asReply ? replyCode : reportCode), slotIndependent, { 0x38, slot, patchId });
}

Frame deleteResponse (int bank, int position, int memoryUsed)
{
    // The count is split to base 112, low digit first, so that both parts fit in 7 bits: 250 used
    // locations become 26 and 2.
    return byteFrame (replyCode, slotIndependent,
                      { 0x15, bank, position, 0, memoryUsed % 112, memoryUsed / 112, 0x0D });
}

//==============================================================================
namespace
{
// A name shorter than 16 characters ends with a 0 byte, but one of 16 or more is cut to 16 and
// gets no 0, so a reader must stop by count as well. With firstCharacterWritten the caller has
// already put the first character in the payload.
void appendPageName (std::vector<int>& payload, const juce::String& name, bool firstCharacterWritten)
{
    const auto length = juce::jmin (16, name.length());

    for (int i = firstCharacterWritten ? 1 : 0; i < length; ++i)
        payload.push_back (byteCodedCharacter (name[i]));

    if (length < 16)
        payload.push_back (0);
}

// Entry groups from `first` (a linear location) on; returns the linear location after the last written.
int appendEntries (std::vector<int>& payload, const std::vector<MemoryEntry>& memory, int first, int maxEntries)
{
    // Both start at 0 on every page, so each page can be read without the one before. A page whose
    // first entry is in bank 0 at position 0 may therefore begin directly with the name.
    int previousPlusOne = 0;
    int bank = 0;
    int written = 0;
    int location = first;

    for (; location < (int) memory.size() && written < maxEntries; ++location)
    {
        const auto& entry = memory[(size_t) location];

        if (! entry.used)
            continue;

        const auto entryBank = location / numPositions;
        const auto position = location % numPositions;
        const auto& name = entry.patch.name;
        // An empty name gives 0 and so can never take the short form below, which needs a first
        // character to send.
        const auto firstCharacter = name.isEmpty() ? 0 : byteCodedCharacter (name[0]);

        if (entryBank != bank)
        {
            // Code 3 gives bank and position in full. It must be tested first, as the shorter
            // forms only make sense within the current bank.
            payload.insert (payload.end(), { 3, entryBank, position });
            appendPageName (payload, name, false);
            bank = entryBank;
        }
        else if (position == previousPlusOne && firstCharacter >= 6)
        {
            // The entry directly after the previous one needs no code: its name's first character
            // stands in the code's place. Characters below 6 are excluded because they would read
            // as one of the codes 1 to 3 or the page endings 4 and 5.
            payload.push_back (firstCharacter);
            appendPageName (payload, name, true);
        }
        else if (position == previousPlusOne + 1)
        {
            // Code 2 skips exactly one position. With entries at 0, 1, 3 and 7 of bank 0, 0 and 1
            // go out as bare names, 3 with code 2, and 7 as code 1 followed by 7.
            payload.push_back (2);
            appendPageName (payload, name, false);
        }
        else
        {
            // Code 1 names the position within the current bank. It also serves an adjacent entry
            // whose name is empty or starts with a character below 6.
            payload.insert (payload.end(), { 1, position });
            appendPageName (payload, name, false);
        }

        previousPlusOne = position + 1;
        ++written;
    }

    return location;
}

int countUsed (const std::vector<MemoryEntry>& memory)
{
    return (int) std::count_if (memory.begin(), memory.end(), [] (const MemoryEntry& e)
                                { return e.used; });
}
} // namespace

Frame patchListPage (const std::vector<MemoryEntry>& memory, int bank, int position, int maxEntries)
{
    // The count covers the whole memory, not just the entries on this page.
    const auto used = countUsed (memory);
    std::vector<int> payload { 0x13, used % 112, used / 112, 0, 0 };
    const auto next = appendEntries (payload, memory, bank * numPositions + position, maxEntries);

    auto more = false;

    // Unused locations after the page do not count: the page ends with 5 only if a used one is
    // still to come, so a full page holding the last entry ends with 4.
    for (auto l = next; l < (int) memory.size() && ! more; ++l)
        more = memory[(size_t) l].used;

    payload.push_back (more ? 5 : 4);
    return byteFrame (replyCode, slotIndependent, payload);
}

Frame pageWithoutNext (const std::vector<MemoryEntry>& memory)
{
    const auto used = countUsed (memory);
    return byteFrame (replyCode, slotIndependent, { 0x13, used % 112, used / 112, 0, 0, 5 });
}

Frame singleEntryPage (const std::vector<MemoryEntry>& memory, int bank, int position)
{
    const auto used = countUsed (memory);
    std::vector<int> payload { 0x13, used % 112, used / 112, 0, 0 };
    const auto location = bank * numPositions + position;

    // An unused location or one outside the memory gives a page without entries, still ended by 4.
    if (juce::isPositiveAndBelow (location, (int) memory.size()) && memory[(size_t) location].used)
    {
        payload.insert (payload.end(), { 3, bank, position });
        appendPageName (payload, memory[(size_t) location].patch.name, false);
    }

    payload.push_back (4);
    return byteFrame (replyCode, slotIndependent, payload);
}

//==============================================================================
Frame headerDump (int slot, int patchId, const Patch& patch)
{
    const auto& h = patch.header;
    BitWriter w;
    w.write (8, headerSection);
    w.write (7, h.keyboardRangeMin);
    w.write (7, h.keyboardRangeMax);
    w.write (7, h.velocityRangeMin);
    w.write (7, h.velocityRangeMax);
    w.write (5, h.bendRange);
    w.write (7, h.portamentoTime);
    w.write (1, h.portamentoAuto);
    w.write (1, h.pedalMode);
    // Sent as one less, so that 1 to 32 voices fit in 5 bits.
    w.write (5, h.voices - 1);
    w.write (2, 0);
    w.write (12, h.separatorPosition);
    w.write (3, h.octaveShift);

    for (auto visible : h.cableVisible)
        w.write (1, visible);

    w.write (1, h.voiceRetriggerCommon);
    w.write (1, h.voiceRetriggerPoly);
    // These 7 bits complete the fields up to bit 87; the 8 after them bring the name to bit 96, a
    // byte boundary.
    w.write (7, 0);
    w.write (8, 0);
    w.writeName (patch.name);
    return dumpFrame (slot, patchId, w);
}

Frame moduleDump (int slot, int patchId, const Patch& patch, int location)
{
    const auto& area = areaOf (patch, location);
    auto w = startSection (moduleSection, location);
    w.write (7, (int) area.modules.size());

    for (auto& m : area.modules)
    {
        // Type comes before index here, while parameterDump writes index before type.
        w.write (7, m.type);
        w.write (7, m.index);
        w.write (7, m.column);
        w.write (7, m.row);
    }

    return dumpFrame (slot, patchId, w);
}

Frame cableDump (int slot, int patchId, const Patch& patch, int location)
{
    const auto& area = areaOf (patch, location);
    auto w = startSection (cableSection, location);
    w.write (15, (int) area.cables.size());

    for (auto& c : area.cables)
    {
        // A cable takes 30 bits. Only the first end carries a direction bit, as the second is an
        // input.
        w.write (3, c.colour);
        w.write (7, c.module1);
        w.write (6, c.connector1);
        w.write (1, c.direction1);
        w.write (7, c.module2);
        w.write (6, c.connector2);
    }

    return dumpFrame (slot, patchId, w);
}

Frame parameterDump (int slot, int patchId, const Patch& patch, int location)
{
    const auto& area = areaOf (patch, location);
    auto w = startSection (parameterSection, location);
    std::vector<const Module*> withParameters;

    // Modules without parameters are left out, and the count goes before the entries, so the
    // modules to send are gathered first.
    for (auto& m : area.modules)
        if (moduleDefinitions[m.type].parameterCount > 0)
            withParameters.push_back (&m);

    w.write (7, (int) withParameters.size());

    for (auto* m : withParameters)
    {
        const auto& definition = moduleDefinitions[m->type];
        w.write (7, m->index);
        w.write (7, m->type);

        // The module table fixes the number and width of the values, and nothing in the section
        // marks where a module ends. Missing values are therefore sent as 0 to keep the following
        // modules in place.
        for (int p = 0; p < definition.parameterCount; ++p)
            w.write (definition.parameters[(size_t) p].bits, p < (int) m->values.size() ? m->values[(size_t) p] : 0);
    }

    return dumpFrame (slot, patchId, w);
}

Frame customDump (int slot, int patchId, const Patch& patch, int location)
{
    auto w = startSection (customSection, location);
    std::vector<const CustomValues*> here;

    // The patch keeps the custom values of both areas in one list, so those of the other area are
    // skipped and the rest counted before writing.
    for (auto& c : patch.customs)
        if (c.location == location)
            here.push_back (&c);

    w.write (7, (int) here.size());

    for (auto* c : here)
    {
        w.write (7, c->module);
        w.write (8, (int) c->values.size());

        for (auto v : c->values)
            w.write (8, v);
    }

    return dumpFrame (slot, patchId, w);
}

Frame nameDump (int slot, int patchId, const Patch& patch, int location)
{
    const auto& area = areaOf (patch, location);
    auto w = startSection (nameSection, location);
    w.write (7, (int) area.modules.size());

    for (auto& m : area.modules)
    {
        // The index takes 8 bits here, against 7 in the module and parameter dumps.
        w.write (8, m.index);
        w.writeName (m.name);
    }

    return dumpFrame (slot, patchId, w);
}

Frame morphMapDump (int slot, int patchId, const Patch& patch)
{
    BitWriter w;
    w.write (8, morphSection);

    for (auto v : patch.morphValues)
        w.write (7, v);

    for (auto k : patch.keyboardAssignments)
        w.write (2, k);

    // The 5-bit count leaves room for at most 31 assignments.
    w.write (5, (int) patch.morphs.size());

    for (auto& m : patch.morphs)
    {
        w.write (1, m.location);
        w.write (7, m.module);
        w.write (7, m.parameter);
        w.write (2, m.group);
        // A negative range goes out in two's complement: -5 becomes 251.
        w.write (8, m.range & 0xFF);
    }

    return dumpFrame (slot, patchId, w);
}

Frame knobMapDump (int slot, int patchId, const Patch& patch)
{
    BitWriter w;
    w.write (8, knobSection);

    // There is no count, because all 23 knobs are sent and a knob's place in the row is its
    // number. A free knob takes a single 0 bit, an assigned one 17 bits.
    for (auto& k : patch.knobs)
    {
        w.write (1, k.assigned);

        if (k.assigned)
        {
            w.write (2, k.location);
            w.write (7, k.module);
            w.write (7, k.parameter);
        }
    }

    return dumpFrame (slot, patchId, w);
}

Frame controllerMapDump (int slot, int patchId, const Patch& patch)
{
    BitWriter w;
    w.write (8, controllerSection);
    w.write (7, (int) patch.controllers.size());

    for (auto& c : patch.controllers)
    {
        w.write (7, c.controller);
        w.write (2, c.location);
        w.write (7, c.module);
        w.write (7, c.parameter);
    }

    return dumpFrame (slot, patchId, w);
}

Frame noteDump (int slot, int patchId, const Patch& patch)
{
    BitWriter w;
    w.write (8, noteSection);
    // The first note stands before the count and cannot be left out, so an empty list sends the
    // default note 64 with velocities 0.
    const auto first = patch.notes.empty() ? Note {} : patch.notes.front();
    w.write (7, first.note);
    w.write (7, first.attack);
    w.write (7, first.release);
    // In the instrument's dump the count is the number of notes after the first.
    const auto further = juce::jlimit (0, 31, (int) patch.notes.size() - 1);
    // Two notes give 1 here, and an empty list gives 0 thanks to the lower limit. Notes after the
    // thirty-second are not sent.
    w.write (5, further);

    for (int i = 1; i <= further; ++i)
    {
        const auto& n = patch.notes[(size_t) i];
        w.write (7, n.note);
        w.write (7, n.attack);
        w.write (7, n.release);
    }

    return dumpFrame (slot, patchId, w);
}

std::vector<Frame> slotRead (int slot, int patchId, const Patch& patch)
{
    std::vector<Frame> frames { newPatchInSlot (false, slot, patchId), patchAck (slot, patchId),
                                headerDump (slot, patchId, patch) };

    // The dumps in each list share one signature, so they can be called in a loop; for each kind
    // the poly area (1) goes before the common area (0).
    for (auto dump : { moduleDump, cableDump, parameterDump })
        for (int location : { 1, 0 })
            frames.push_back (dump (slot, patchId, patch, location));

    frames.push_back (morphMapDump (slot, patchId, patch));
    frames.push_back (knobMapDump (slot, patchId, patch));
    frames.push_back (controllerMapDump (slot, patchId, patch));

    for (auto dump : { customDump, nameDump })
        for (int location : { 1, 0 })
            frames.push_back (dump (slot, patchId, patch, location));

    frames.push_back (noteDump (slot, patchId, patch));
    frames.push_back (acknowledgement (slot, patchId));
    frames.push_back (parameterSelectAck (slot, patchId));
    return frames;
}

//==============================================================================
Frame knobChange (int slot, int patchId, int location, int module, int parameter, int value)
{
    return byteFrame (reportCode + slot, patchId, { 0x40, location, module, parameter, value });
}

Frame morphRangeChange (int slot, int patchId, int location, int module, int parameter, int range)
{
    // The range is sent as size and sign, since a payload byte has only 7 bits: -5 becomes 5, 1.
    // The morph map dump carries the same range as one 8-bit value.
    return byteFrame (reportCode + slot, patchId,
                      { 0x43, location, module, parameter, std::abs (range), range < 0 ? 1 : 0 });
}

Frame slotSelected (int slot)
{
    return byteFrame (reportCode, slotIndependent, { 0x09, slot });
}

Frame slotsActivated (const std::array<bool, 4>& active)
{
    // Slot 0 is the highest of the four bits, so slots 0 and 2 active give 8 + 2 = 10.
    const auto mask = (active[0] ? 8 : 0) | (active[1] ? 4 : 0) | (active[2] ? 2 : 0) | (active[3] ? 1 : 0);
    return byteFrame (reportCode, slotIndependent, { 0x07, mask });
}

Frame voiceCounts (const std::array<int, 4>& counts)
{
    return byteFrame (reportCode, slotIndependent, { 0x05, counts[0], counts[1], counts[2], counts[3] });
}

Frame titleChange (int slot, int patchId, const juce::String& name)
{
    std::vector<int> payload { 0x27 };
    appendPageName (payload, name, false);
    return byteFrame (reportCode + slot, patchId, payload);
}

Frame lights (int slot, int patchId, int kind, int startIndex, const std::vector<int>& values)
{
    // A short list is filled up with zeros, so the frame has the same length however many values
    // are given.
    auto valueAt = [&values] (size_t i)
    { return i < values.size() ? values[i] : 0; };
    std::vector<int> payload { kind == 0 ? 0x39 : 0x3A, startIndex };

    if (kind == 0)
    {
        for (size_t b = 0; b < 7; ++b)
        {
            int packed = 0;

            // Three 2-bit values share a byte, the first in the lowest bits: 1, 2, 3 become 1 + 8
            // + 48 = 57. The limit of 20 leaves two values for the seventh byte.
            for (size_t k = 0; k < 3 && b * 3 + k < 20; ++k)
                packed |= (valueAt (b * 3 + k) & 3) << (2 * k);

            payload.push_back (packed);
        }
    }
    else
    {
        for (size_t i = 0; i < 10; ++i)
            payload.push_back (valueAt (i) & 0x7F);
    }

    return byteFrame (reportCode + slot, patchId, payload);
}

Frame settingsUpdate (const Settings& s)
{
    BitWriter w;
    // The selector and the 0 bit fill the 8 bits that the section id takes in settingsDump, so the
    // shared fields start at the same bit.
    w.write (7, 1); // selector
    w.write (1, 0);
    writeSettingsFields (w, s);

    for (auto channel : s.midiChannels)
    {
        w.write (8, channel);
        w.write (8, 0);
    }

    return byteFrame (0x70, slotIndependent, w.toSevenBitValues());
}
} // namespace qorsim::frames
