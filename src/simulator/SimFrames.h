#pragma once

#include "SimBits.h"
#include "SimPatch.h"

#include <vector>

/*  The frames the simulated instrument writes, written independently of the
    system's own message classes, so that a fault in those is not mirrored here.

    Every frame is F0 33, a command byte (command code << 2 | slot), 06, a
    patch-id byte, a sub-command or the first 7-bit value, the payload, a
    checksum (the sum of all earlier bytes, masked to 7 bits) and F7. Replies
    to requests use code 22 (0x58 + slot), patch-data dumps code 30
    (0x78 + slot, one section packed in 7-bit values), reports of changes made
    on the instrument code 20 (0x50 + slot), the settings update code 28.
    Frames are vectors of ints, one per byte.
*/
namespace qorsim::frames
{
using Frame = std::vector<int>;

/** Patch-id byte of frames that concern no slot. */
constexpr int slotIndependent = 0x41;

//==============================================================================
/** The checksum of a frame whose checksum sits at length-2. */
int checksum (const Frame& frame);

/** F0 33 command 06 patchId payload... checksum F7. */
Frame byteFrame (int commandByte, int patchIdByte, const std::vector<int>& payload);

/** A code-30 dump: the section's bits in 7-bit values. */
Frame dumpFrame (int slot, int patchId, const BitWriter& section);

//==============================================================================
Frame identifyReply (const Identity& identity);
Frame settingsDump (const Settings& settings);
Frame patchAck (int slot, int patchId);
Frame acknowledgement (int slot, int patchId);
Frame parameterSelectAck (int slot, int patchId);
Frame newPatchInSlot (bool asReply, int slot, int patchId);
Frame deleteResponse (int bank, int position, int memoryUsed);

/** One page of the patch-memory list, from the first used location at or after
    (bank, position), at most maxEntries entries. morePages tells whether it ended with 5.
*/
Frame patchListPage (const std::vector<MemoryEntry>& memory, int bank, int position, int maxEntries);

/** A page without entries that says more pages follow: it names no place for
    the next page to start (an instrument fault the system must survive).
*/
Frame pageWithoutNext (const std::vector<MemoryEntry>& memory);

/** A page that lists one location only and says the list is complete. */
Frame singleEntryPage (const std::vector<MemoryEntry>& memory, int bank, int position);

//==============================================================================
/** The dumps of one slot's patch; location 1 poly, 0 common. */
Frame headerDump (int slot, int patchId, const Patch& patch);
Frame moduleDump (int slot, int patchId, const Patch& patch, int location);
Frame cableDump (int slot, int patchId, const Patch& patch, int location);
Frame parameterDump (int slot, int patchId, const Patch& patch, int location);
Frame customDump (int slot, int patchId, const Patch& patch, int location);
Frame nameDump (int slot, int patchId, const Patch& patch, int location);
Frame morphMapDump (int slot, int patchId, const Patch& patch);
Frame knobMapDump (int slot, int patchId, const Patch& patch);
Frame controllerMapDump (int slot, int patchId, const Patch& patch);
Frame noteDump (int slot, int patchId, const Patch& patch);

/** Every frame a slot read brings, in the instrument's order, as if the patch
    had just been loaded on its panel: the new-patch report, the acknowledgement
    of the patch request, the dumps, and the acknowledgements that end the read.
*/
std::vector<Frame> slotRead (int slot, int patchId, const Patch& patch);

//==============================================================================
Frame knobChange (int slot, int patchId, int location, int module, int parameter, int value);
Frame morphRangeChange (int slot, int patchId, int location, int module, int parameter, int range);
Frame slotSelected (int slot);
Frame slotsActivated (const std::array<bool, 4>& active);
Frame voiceCounts (const std::array<int, 4>& counts);
Frame titleChange (int slot, int patchId, const juce::String& name);

/** kind 0: LEDs (20 values of 2 bits), 1: meters (10 values of 7 bits). */
Frame lights (int slot, int patchId, int kind, int startIndex, const std::vector<int>& values);

Frame settingsUpdate (const Settings& settings);

/** The character that carries c in a byte-coded frame (no byte of 0x80 or more). */
int byteCodedCharacter (juce::juce_wchar c);
} // namespace qorsim::frames
