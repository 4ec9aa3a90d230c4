/*
 * Answers the requests that arrive as byte-coded records and takes in 7-bit transfers, changing
 * the instrument's slots, memory and settings as it goes. handleRequest serves one record and
 * gives its answer to reply. handleSevenBit gathers a transfer's bits in sevenBit, acknowledges
 * each packet it accepts, and at the last one calls finishSevenBit, which decodes the whole.
 * Breaches of the protocol are recorded with violation, and many of them do not stop the handling.
 * The code runs with stateLock held, except while the beforeAnswer action runs.
 */
#include "SimulatedInstrument.h"
#include "SimEdits.h"

namespace qorsim
{
namespace
{
// Bits a packet carries when another packet follows it: 189 values of 7 bits and 5 bits of the last.
constexpr int fullPacketBits = 1328;
constexpr int maxPacketValues = 190;

bool isLocation (int location)
{
    return location == 0 || location == 1;
}
} // namespace

//==============================================================================
void SimulatedInstrument::handleRequest (int slot, const Record& r)
{
    if (beforeAnswer != nullptr)
    {
        // Run as a test's own thread would run it, without the instrument's
        // state held: it may take the system's locks, whose holders ask the
        // instrument in turn.
        const auto action = beforeAnswer;
        // Copied because setBeforeAnswer can replace the member while the lock is released below.
        const juce::ScopedUnlock ul (stateLock);
        action (slot, r.kind);
    }

    const auto& d = r.data;
    // Taken only after the action has run, so that a patch or id it changed in the meantime is the
    // one answered with.
    const auto& patch = slots[(size_t) slot];
    const auto id = patchIds[(size_t) slot];
    auto bankAndPosition = [&] (size_t at, bool positionMayBeEnd)
    {
        // A list request may name the position one past the end of a bank, so numPositions itself
        // passes there; loading, storing and deleting need a real entry, as they index memory with
        // it.
        const auto ok = d[at] < numBanks && d[at + 1] < (positionMayBeEnd ? numPositions + 1 : numPositions);

        if (! ok)
            violation ("bank " + juce::String (d[at]) + " position " + juce::String (d[at + 1]));

        return ok;
    };

    switch (r.kind)
    {
        case 0x02:
            if (d != std::vector<int> { 6, 8, 4 })
                violation ("malformed settings request");

            reply (frames::settingsDump (settings), r.kind);
            break;

        case 0x14:
            if (bankAndPosition (0, true))
                reply (pagesWithoutNext ? frames::pageWithoutNext (memory) : frames::patchListPage (memory, d[0], d[1], pageSize), r.kind);
            break;

        case 0x09:
            // A slot that is refused leaves the selection as it was, yet the acknowledgement still
            // goes out.
            if (d[0] > 3 || ! isSlotPresent (d[0]))
                violation ("selecting slot " + juce::String (d[0]));
            else
                settings.selectedSlot = d[0];

            reply (frames::acknowledgement (0, patchIds[0]), r.kind);
            break;

        case 0x07:
            if (d[0] > 15)
                violation ("slot mask " + juce::String (d[0]));

            // The highest of the four mask bits stands for slot 0: a mask of 9, binary 1001,
            // activates slots 0 and 3. Bits above these are reported but otherwise ignored.
            for (int s = 0; s < 4; ++s)
                settings.slotActive[(size_t) s] = ((d[0] >> (3 - s)) & 1) != 0;

            reply (frames::acknowledgement (0, patchIds[0]), r.kind);
            break;

        case 0x0A:
            // The range of d[0] is tested first because it indexes slots and patchIds. A refused
            // load gets no reply at all.
            if (d[0] > 3 || ! isSlotPresent (d[0]) || ! bankAndPosition (1, false))
            {
                violation ("loading into slot " + juce::String (d[0]));
                break;
            }
            {
                // Entries lie bank after bank: bank 2, position 5 is entry 2 * numPositions + 5.
                const auto& entry = memory[(size_t) (d[1] * numPositions + d[2])];
                slots[(size_t) d[0]] = entry.used ? entry.patch : Patch {};
                // The slot holds another patch from here on, so it gets a new id, and the reply
                // carries that one.
                patchIds[(size_t) d[0]] = allocatePatchId();

                // As a load on the panel does, a load on request selects the slot.
                settings.selectedSlot = d[0];
                reply (frames::newPatchInSlot (true, d[0], patchIds[(size_t) d[0]]), r.kind);
            }
            break;

        case 0x0B:
            if (d[0] > 3 || ! isSlotPresent (d[0]) || ! bankAndPosition (1, false))
            {
                violation ("storing slot " + juce::String (d[0]));
                break;
            }

            memory[(size_t) (d[1] * numPositions + d[2])] = { true, slots[(size_t) d[0]] };
            reply (frames::singleEntryPage (memory, d[1], d[2]), r.kind);
            break;

        case 0x0C:
            if (! bankAndPosition (0, false))
                break;

            memory[(size_t) (d[0] * numPositions + d[1])] = {};
            // Counted after the entry was emptied, so the answer gives the entries that remain in
            // use.
            reply (frames::deleteResponse (d[0], d[1],
                                           (int) std::count_if (memory.begin(), memory.end(),
                                                                [] (const MemoryEntry& e)
                                                                { return e.used; })),
                   r.kind);
            break;

        case 0x35: reply (frames::patchAck (slot, id), r.kind); break;

        case 0x20:
            if (d[0] != 0x28)
                violation ("header request with byte " + juce::String (d[0]));

            reply (frames::headerDump (slot, id, patch), r.kind);
            break;

        case 0x4B:
        case 0x4C:
        case 0x4E:
        case 0x4F:
        case 0x53:
            if (! isLocation (d[0]))
            {
                violation ("dump request " + juce::String (r.kind) + " for location " + juce::String (d[0]));
                break;
            }

            reply (r.kind == 0x4B   ? frames::moduleDump (slot, id, patch, d[0])
                   : r.kind == 0x4C ? frames::parameterDump (slot, id, patch, d[0])
                   : r.kind == 0x4E ? frames::nameDump (slot, id, patch, d[0])
                   : r.kind == 0x4F ? frames::customDump (slot, id, patch, d[0])
                                    : frames::cableDump (slot, id, patch, d[0]),
                   r.kind);
            break;

        case 0x66: reply (frames::morphMapDump (slot, id, patch), r.kind); break;
        case 0x63: reply (frames::knobMapDump (slot, id, patch), r.kind); break;
        case 0x61: reply (frames::controllerMapDump (slot, id, patch), r.kind); break;
        case 0x68: reply (frames::noteDump (slot, id, patch), r.kind); break;
        case 0x70: reply (frames::acknowledgement (slot, id), r.kind); break;
        case 0x2E: reply (frames::parameterSelectAck (slot, id), r.kind); break;

        default:
            violation ("unhandled request " + juce::String (r.kind));
            break;
    }
}

//==============================================================================
void SimulatedInstrument::handleSevenBit (const frames::Frame& f)
{
    // The two lowest bits of f[2] give the slot, the next two mark the first and the last packet;
    // a transfer that fits in one packet has both set.
    const auto slot = f[2] & 3;
    const auto first = (f[2] & 4) != 0;
    const auto last = (f[2] & 8) != 0;
    const auto values = std::vector<int> (f.begin() + 5, f.end() - 2);

    if (first)
    {
        if (sevenBit.active)
            violation ("a 7-bit transfer began before the previous one ended");

        sevenBit = {};
        sevenBit.active = true;
        sevenBit.slot = slot;
    }
    else if (! sevenBit.active || sevenBit.slot != slot)
    {
        violation ("a continuation packet without its first packet");
        return;
    }

    if ((int) values.size() > maxPacketValues || values.empty())
        violation ("a packet of " + juce::String ((int) values.size()) + " values");

    if (! last && (int) values.size() != maxPacketValues)
        violation ("a packet that is followed by another holds " + juce::String ((int) values.size()) + " values");

    for (size_t i = 0; i < values.size(); ++i)
    {
        // The last value of a full packet that another follows carries 5 bits and 2 bits of padding.
        const auto width = (! last && i + 1 == (size_t) maxPacketValues) ? 5 : 7;

        if (width == 5 && (values[i] & 3) != 0)
            violation ("padding bits set in the last value of a packet");

        // The bits are taken from the top down, so a width of 5 takes bits 6 to 2 and leaves the
        // two padding bits out; 0x7C gives five ones.
        for (int b = 6; b > 6 - width; --b)
            sevenBit.bits.push_back (((values[i] >> b) & 1) != 0);
    }

    sevenBit.packetIds.push_back (f[4]);
    sevenBit.packetEnds.push_back ((int) sevenBit.bits.size());

    // The kind stands only in the first eight bits of the transfer; later packets use the stored
    // one.
    if (first)
        sevenBit.kind = BitReader (sevenBit.bits).read (8);

    const auto kind = sevenBit.kind;

    if (kind == 55)
    {
        // One new id is given out per upload, at its first packet; the later packets do not change
        // it.
        if (first)
            patchIds[(size_t) slot] = allocatePatchId();

        if (! isSlotPresent (slot))
            violation ("an upload to slot " + juce::String (slot) + " of a one-slot instrument");

        reply (frames::patchAck (slot, patchIds[(size_t) slot]), 55);
    }
    else if (kind == 39 || kind == 33)
    {
        checkPatchId (slot, f[4], kind == 39 ? "a patch name" : "a patch header");
        reply (frames::patchAck (slot, patchIds[(size_t) slot]), kind);
    }
    else if (kind == 3)
    {
        if (f[4] != frames::slotIndependent || slot != 0)
            violation ("synth settings with patch-id byte " + juce::String (f[4]) + " and slot " + juce::String (slot));

        reply (frames::acknowledgement (0, patchIds[0]), kind);
    }
    else
    {
        checkPatchId (slot, f[4], "a 7-bit modification");
        reply (frames::acknowledgement (slot, patchIds[(size_t) slot]), kind);
    }

    // The last packet is answered before its transfer is decoded, but stateLock is held
    // throughout, so getSlotPatch cannot see the state in between.
    if (last)
        finishSevenBit (f[4]);
}

// The kind picks the reader. An upload is decoded into a patch of its own first, while the other
// kinds write straight into the slot's patch or the settings, so what they read before a problem
// stays.
void SimulatedInstrument::finishSevenBit (int)
{
    sevenBit.active = false;
    BitReader reader (sevenBit.bits);
    const auto kind = sevenBit.kind;

    // An upload is read from its first section id on; the other kinds after their kind byte.
    if (kind != 55)
        reader.skip (8);
    auto& patch = slots[(size_t) sevenBit.slot];
    juce::String problem;

    switch (kind)
    {
        case 55:
        {
            Patch uploaded;
            std::vector<int> ends;
            problem = readUpload (reader, uploaded, ends);

            // Each packet's patch-id byte is 0x40 plus the number of sections that end inside it.
            size_t next = 0;

            for (size_t n = 0; n < sevenBit.packetIds.size(); ++n)
            {
                int count = 0;

                // The ends are in ascending order, so one pass over them serves all packets. An
                // end at bit 1328 still belongs to packet 0, one at 1336 to packet 1; with three
                // ends inside it, a packet must carry 0x43.
                while (next < ends.size() && ends[next] <= (int) (n + 1) * fullPacketBits)
                {
                    ++count;
                    ++next;
                }

                if (sevenBit.packetIds[n] != 0x40 + count)
                    violation ("upload packet " + juce::String ((int) n) + " carries "
                               + juce::String (sevenBit.packetIds[n]) + ", " + juce::String (count)
                               + " sections end in it");
            }

            // A faulty upload leaves the slot's former patch in place, although the slot's id was
            // renewed at the first packet.
            if (problem.isEmpty())
                patch = uploaded;
            break;
        }

        case 39:
            patch.name = reader.readName();
            break;

        case 33:
            readHeaderFields (reader, patch.header);
            // Keeps one note more than there are voices, the relation readUpload also demands of
            // an upload.
            patch.notes.resize ((size_t) patch.header.voices + 1);
            break;

        case 3:
            readSettingsFields (reader, settings);
            break;

        case 48:
        case 66:
            problem = readModifications (reader, patch, kind);
            break;

        default:
            problem = "a 7-bit transfer that begins with " + juce::String (kind);
            break;
    }

    // Reported only when the reader has named no problem itself.
    if (reader.hasOverrun() && problem.isEmpty())
        problem = "a 7-bit transfer of kind " + juce::String (kind) + " ends early";

    if (problem.isNotEmpty())
        violation (problem);
}
} // namespace qorsim
