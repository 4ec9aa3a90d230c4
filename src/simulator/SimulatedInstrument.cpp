/*
 * Plays the instrument's end of a virtual MIDI connection on a thread of its own.
 * messageFromSystem stamps and queues each frame; run hands them one by one to process, which
 * checks form and pacing and picks a handler by command code. Handlers change the state and answer
 * through reply, where a pending fault may spoil the answer. stateLock guards the instrument's
 * state, incomingLock the queue, trace and counters, and deliveryLock what is known of the last
 * reply; stateLock is taken before either of the others. Breaches of the protocol are collected as
 * violations for getViolations.
 */
#include "SimulatedInstrument.h"
#include "SimEdits.h"

#include <algorithm>

namespace qorsim
{
namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

const frames::Frame identifyRequest { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 };

// 190 values with the five bytes before them and the two after them make 197; a byte-coded frame
// holds 166 payload bytes with the same seven around them.
constexpr int maxUploadFrame = 197;
constexpr int maxByteCodedFrame = 173;

std::vector<int> payloadOf (const frames::Frame& f)
{
    return { f.begin() + 5, f.end() - 2 };
}

juce::String hex (const frames::Frame& f)
{
    juce::String s;

    for (auto b : f)
        s << juce::String::toHexString (b).paddedLeft ('0', 2).toUpperCase() << " ";

    return s.trimEnd();
}
} // namespace

//==============================================================================
SimulatedInstrument::SimulatedInstrument (std::shared_ptr<QORVirtualMidiDevice> d)
    : juce::Thread ("Simulated instrument"), device (std::move (d)),
      memory ((size_t) (numBanks * numPositions))
{
    // The slots have ids and the memory its size before the endpoint is set, as frames may arrive
    // from then on; until the thread runs they wait in the queue.
    for (int s = 0; s < 4; ++s)
        patchIds[(size_t) s] = allocatePatchId();

    device->setEndpoint (this);
    startThread();
}

SimulatedInstrument::~SimulatedInstrument()
{
    device->setEndpoint (nullptr);
    // Woken, it ends after the frame it may be processing; the bound is for
    // a loaded machine, which may keep it from running for seconds. A thread
    // killed by force would end the program.
    signalThreadShouldExit();
    // run may be waiting on this event without a time limit, which the exit flag alone does not
    // end.
    wakeUp.signal();
    stopThread (20000);
}

//==============================================================================
void SimulatedInstrument::setIdentity (const Identity& i)
{
    const juce::ScopedLock sl (stateLock);
    identity = i;
}

void SimulatedInstrument::setSettings (const Settings& s)
{
    const juce::ScopedLock sl (stateLock);
    settings = s;
}

Settings SimulatedInstrument::getSettings() const
{
    const juce::ScopedLock sl (stateLock);
    return settings;
}

void SimulatedInstrument::setSlotPatch (int slot, const Patch& patch)
{
    const juce::ScopedLock sl (stateLock);
    jassert (juce::isPositiveAndBelow (slot, 4));
    slots[(size_t) slot] = patch;
    // A new patch means a new id. Unlike loadPatchOnPanel, this does not list the old id as
    // superseded, so checkPatchId does not go on accepting it.
    patchIds[(size_t) slot] = allocatePatchId();
}

Patch SimulatedInstrument::getSlotPatch (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return slots[(size_t) juce::jlimit (0, 3, slot)];
}

int SimulatedInstrument::getPatchId (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return patchIds[(size_t) juce::jlimit (0, 3, slot)];
}

void SimulatedInstrument::setMemoryPatch (int bank, int position, const Patch& patch)
{
    const juce::ScopedLock sl (stateLock);
    // Entries lie bank after bank; the caller must keep bank below numBanks and position below
    // numPositions.
    memory[(size_t) (bank * numPositions + position)] = { true, patch };
}

void SimulatedInstrument::clearMemory (int bank, int position)
{
    const juce::ScopedLock sl (stateLock);
    memory[(size_t) (bank * numPositions + position)] = {};
}

MemoryEntry SimulatedInstrument::getMemoryEntry (int bank, int position) const
{
    const juce::ScopedLock sl (stateLock);
    return memory[(size_t) (bank * numPositions + position)];
}

int SimulatedInstrument::getMemoryUsed() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) std::count_if (memory.begin(), memory.end(), [] (const MemoryEntry& e)
                                { return e.used; });
}

// While false, process drops each frame without a check or an answer, and run sends no lights. The
// frames are still traced and counted.
void SimulatedInstrument::setResponding (bool shouldRespond)
{
    const juce::ScopedLock sl (stateLock);
    responding = shouldRespond;
}

void SimulatedInstrument::setReplyLatency (double milliseconds)
{
    const juce::ScopedLock sl (stateLock);
    replyLatency = milliseconds;
}

void SimulatedInstrument::setNextPatchId (int id)
{
    const juce::ScopedLock sl (stateLock);
    // Ids run from 1 to 63: 0 becomes 1 and 100 becomes 63. The slots keep the ids they have; the
    // next allocation uses this one.
    nextPatchId = juce::jlimit (1, 63, id);
}

void SimulatedInstrument::setMinimumGap (double milliseconds)
{
    const juce::ScopedLock sl (stateLock);
    // Zero turns the pacing checks in process off.
    minimumGap = milliseconds;
}

void SimulatedInstrument::setPageSize (int entries)
{
    const juce::ScopedLock sl (stateLock);
    pageSize = juce::jmax (1, entries);
}

void SimulatedInstrument::setPagesWithoutNext (bool shouldSend)
{
    const juce::ScopedLock sl (stateLock);
    pagesWithoutNext = shouldSend;
}

void SimulatedInstrument::addFault (const Fault& fault)
{
    const juce::ScopedLock sl (stateLock);
    faults.push_back (fault);
}

int SimulatedInstrument::getNumPendingFaults() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) faults.size();
}

void SimulatedInstrument::clearFaults()
{
    const juce::ScopedLock sl (stateLock);
    faults.clear();
}

void SimulatedInstrument::streamLights (double intervalMs)
{
    {
        const juce::ScopedLock sl (stateLock);
        lightInterval = intervalMs;
    }

    // Without lights the thread waits with no time limit, so it has to be woken to see the new
    // interval.
    wakeUp.signal();
}

juce::StringArray SimulatedInstrument::getViolations() const
{
    const juce::ScopedLock sl (stateLock);
    // stateLock comes before incomingLock, as it does when a handler holding stateLock calls send;
    // the opposite order could deadlock against it.
    const juce::ScopedLock il (incomingLock);
    juce::StringArray lines;

    // A report cut short still has the frame and its time next to the
    // violation, and the frames before and after it, whatever the trace holds.
    for (auto& v : violations)
    {
        if (v.frame < 0)
        {
            lines.add (v.what);
            continue;
        }

        // Up to ten frames: for frame 20 those numbered 14 to 23, as far as they have come and are
        // still kept.
        lines.add (v.what + "\n    at " + juce::String (v.timeMs, 1) + " ms on the instrument's clock; the wire around it:\n      "
                   + wire.describe (v.frame - 6, v.frame + 3).joinIntoString ("\n      "));
    }

    return lines;
}

std::vector<TraceEvent> SimulatedInstrument::getTrace() const
{
    const juce::ScopedLock sl (incomingLock);
    return trace;
}

void SimulatedInstrument::clearTrace()
{
    const juce::ScopedLock sl (incomingLock);
    // The counters and the wire history are left alone, so getViolations can still show the frames
    // around a violation.
    trace.clear();
}

int SimulatedInstrument::getNumFramesReceived() const
{
    const juce::ScopedLock sl (incomingLock);
    return framesReceived;
}

int SimulatedInstrument::getNumFramesReceivedOtherThanIdentify() const
{
    const juce::ScopedLock sl (incomingLock);
    return framesReceived - identifyRequestsReceived;
}

// True once process has returned for each frame received, including those dropped while not
// responding. Replies sent with a delay may still be under way then.
bool SimulatedInstrument::hasProcessedEverythingReceived() const
{
    const juce::ScopedLock sl (incomingLock);
    return framesProcessed == framesReceived;
}

//==============================================================================
void SimulatedInstrument::setBeforeAnswer (std::function<void (int, int)> action)
{
    const juce::ScopedLock sl (stateLock);
    beforeAnswer = std::move (action);
}

// Location 2 stands for the morph values, with parameter as the index; otherwise location must be
// 0 or 1. The value is stored before the frame goes out. If the patch does not hold the module,
// nothing is stored, but the frame is still sent.
void SimulatedInstrument::turnKnob (int slot, int location, int module, int parameter, int value)
{
    const juce::ScopedLock sl (stateLock);
    auto& patch = slots[(size_t) slot];

    if (location == 2)
        patch.morphValues[(size_t) parameter] = value;
    else if (auto* m = patch.area (location)->findModule (module))
        m->values[(size_t) parameter] = value;

    send (frames::knobChange (slot, patchIds[(size_t) slot], location, module, parameter, value));
}

void SimulatedInstrument::changeMorphRange (int slot, int location, int module, int parameter, int range)
{
    const juce::ScopedLock sl (stateLock);

    for (auto& m : slots[(size_t) slot].morphs)
        if (m.location == location && m.module == module && m.parameter == parameter)
            m.range = range;

    send (frames::morphRangeChange (slot, patchIds[(size_t) slot], location, module, parameter, range));
}

void SimulatedInstrument::loadPatchOnPanel (int slot, int bank, int position)
{
    const juce::ScopedLock sl (stateLock);
    const auto& entry = memory[(size_t) (bank * numPositions + position)];
    slots[(size_t) slot] = entry.used ? entry.patch : Patch {};
    // The system may have edits under way that were written before it heard of the new patch.
    // checkPatchId accepts them while the old id is listed here, so it must be added before the
    // new id overwrites it.
    supersededPatchIds[(size_t) slot].addIfNotAlreadyThere (patchIds[(size_t) slot]);
    patchIds[(size_t) slot] = allocatePatchId();
    settings.selectedSlot = slot;
    send (frames::newPatchInSlot (false, slot, patchIds[(size_t) slot]));
}

void SimulatedInstrument::selectSlotOnPanel (int slot)
{
    const juce::ScopedLock sl (stateLock);
    settings.selectedSlot = slot;
    send (frames::slotSelected (slot));
}

void SimulatedInstrument::activateSlotsOnPanel (const std::array<bool, 4>& active)
{
    const juce::ScopedLock sl (stateLock);
    settings.slotActive = active;
    send (frames::slotsActivated (active));
}

void SimulatedInstrument::renamePatchOnPanel (int slot, const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    slots[(size_t) slot].name = name.substring (0, 16);
    send (frames::titleChange (slot, patchIds[(size_t) slot], name));
}

void SimulatedInstrument::changeSettingsOnPanel (const Settings& s)
{
    const juce::ScopedLock sl (stateLock);
    settings = s;
    send (frames::settingsUpdate (s));
}

void SimulatedInstrument::sendLights (int slot, int kind, int startIndex, const std::vector<int>& values)
{
    const juce::ScopedLock sl (stateLock);
    send (frames::lights (slot, patchIds[(size_t) slot], kind, startIndex, values));
}

void SimulatedInstrument::sendStrayFrame (const frames::Frame& frame)
{
    const juce::ScopedLock sl (stateLock);

    if (! frame.empty())
        send (frame);
}

//==============================================================================
void SimulatedInstrument::messageFromSystem (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    // Stamped before the lock is taken: process judges the pacing by this time, which a wait for
    // the lock or in the queue must not alter.
    Incoming in { now(), frames::Frame (data, data + message.getRawDataSize()) };

    {
        const juce::ScopedLock sl (incomingLock);
        trace.push_back ({ in.timeMs, true, in.bytes });
        in.number = wire.add (trace.back());
        ++framesReceived;

        if (in.bytes == identifyRequest)
            ++identifyRequestsReceived;

        incoming.push_back (std::move (in));
    }

    wakeUp.signal();
}

void SimulatedInstrument::run()
{
    auto nextLight = now();

    while (! threadShouldExit())
    {
        // Moved out of the queue so that process runs without incomingLock; it takes stateLock,
        // and send then takes incomingLock inside it.
        std::optional<Incoming> next;

        {
            const juce::ScopedLock sl (incomingLock);

            if (! incoming.empty())
            {
                next = std::move (incoming.front());
                incoming.pop_front();
            }
        }

        if (next.has_value())
        {
            process (*next);

            {
                const juce::ScopedLock sl (stateLock);
                // A violation recorded between frames must not be attributed to this one.
                processingFrame = -1;
            }

            const juce::ScopedLock sl (incomingLock);
            // Raised only after the frame's handling is complete. The continue then looks for the
            // next frame at once, so lights wait until the queue is empty.
            ++framesProcessed;
            continue;
        }

        double interval;

        {
            const juce::ScopedLock sl (stateLock);
            interval = responding ? lightInterval : 0.0;

            if (interval > 0.0 && now() >= nextLight)
            {
                std::vector<int> values (20);

                // The pattern moves on one step with each message: 0, 1, 2, 3, 0 and so on at
                // phase 0, then 1, 2, 3, 0, 1.
                for (size_t i = 0; i < values.size(); ++i)
                    values[i] = (int) ((i + (size_t) lightPhase) % 4);

                ++lightPhase;
                send (frames::lights (0, patchIds[0], 0, 0, values));
                // Counted from now, not from the time it was due, so a late thread does not send a
                // burst to catch up.
                nextLight = now() + interval;
            }
        }

        // A remainder under a millisecond would be cut to 0, and a time already passed would give
        // a negative wait, which has no limit; hence the minimum of 1. A signal given before the
        // wait begins is kept by the event, so no frame is missed.
        wakeUp.wait (interval > 0.0 ? juce::jmax (1, (int) (nextLight - now())) : -1);
    }
}

//==============================================================================
void SimulatedInstrument::violation (const juce::String& text)
{
    violations.push_back ({ text, processingTime, processingFrame });
}

int SimulatedInstrument::allocatePatchId()
{
    // Ids stay below 0x40, the marker of upload packets.
    const auto id = nextPatchId;
    nextPatchId = nextPatchId % 63 + 1;
    return id;
}

bool SimulatedInstrument::isSlotPresent (int slot) const noexcept
{
    // Model 2 has slot 0 only.
    return identity.model != 2 || slot == 0;
}

// Accepts the slot's current id and those loadPatchOnPanel replaced. The first frame with the
// current id shows that the system knows the new patch, so from then on an old id is a violation
// again.
void SimulatedInstrument::checkPatchId (int slot, int patchIdByte, const juce::String& what)
{
    auto& superseded = supersededPatchIds[(size_t) slot];

    if (patchIdByte == patchIds[(size_t) slot])
        superseded.clear();
    else if (! superseded.contains (patchIdByte))
        violation (what + " for slot " + juce::String (slot) + " carries patch id " + juce::String (patchIdByte)
                   + ", the slot's patch has id " + juce::String (patchIds[(size_t) slot]));

    if (! isSlotPresent (slot))
        violation (what + " addressed to slot " + juce::String (slot) + " of a one-slot instrument");
}

void SimulatedInstrument::send (const frames::Frame& f, double delayMs)
{
    // Taken before the device computes its own due time, so the trace never shows
    // a frame later than it was delivered.
    const auto due = now() + delayMs;
    std::vector<juce::uint8> bytes (f.begin(), f.end());
    device->sendToSystem (juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0), delayMs);

    // Taken only now, so incomingLock is not held during the device call, which may deliver the
    // frame at once.
    const juce::ScopedLock sl (incomingLock);
    trace.push_back ({ due, false, f });
    wire.add (trace.back());
}

// Sends the answer, or lets the first pending fault that fits spoil it. A fault with requestKind
// -1 fits any answer; one with skip 2 and count 1 lets two fitting answers pass, hits the third
// and is removed. While it skips, a later fault in the list may still hit the answer.
void SimulatedInstrument::reply (const frames::Frame& f, int requestKind)
{
    for (auto it = faults.begin(); it != faults.end(); ++it)
    {
        if (it->requestKind != -1 && it->requestKind != requestKind)
            continue;

        if (it->skip > 0)
        {
            --it->skip;
            continue;
        }

        const auto fault = *it;

        if (--it->count <= 0)
            faults.erase (it);

        // Keeps process from measuring the next frame against a reply that was spoilt.
        lastReplyFaulted = true;
        auto g = f;

        switch (fault.kind)
        {
            case Fault::Kind::drop:
                return;

            case Fault::Kind::delay:
                send (f, replyLatency + fault.delayMs);
                return;

            case Fault::Kind::duplicate:
                expectReply (f);
                send (f, replyLatency);
                send (f, replyLatency);
                return;

            case Fault::Kind::corrupt:
            {
                // Damage on a line never repeats itself: each corruption
                // changes the byte in another way.
                static constexpr juce::uint8 masks[] { 0x15, 0x2A, 0x0B, 0x36, 0x19, 0x26, 0x33 };
                // Hits the middle of the payload: index 10 in a frame of 17 bytes. The masks are
                // below 0x80, so the result is still a data byte.
                g[g.size() > 8 ? 5 + (g.size() - 7) / 2 : 5] ^= masks[corruptionsMade++ % 7];
                g[g.size() - 2] = (g[g.size() - 2] + 1) & 0x7F;
                send (g, replyLatency);
                return;
            }

            case Fault::Kind::truncate:
                // Half the frame, but at least six bytes, with the end byte put back: 20 bytes
                // become 11.
                g.resize (juce::jmax<size_t> (6, g.size() / 2));
                g.push_back (0xF7);
                send (g, replyLatency);
                return;
        }
    }

    lastReplyFaulted = false;
    expectReply (f);
    send (f, replyLatency);
}

void SimulatedInstrument::expectReply (const frames::Frame& f)
{
    // Noted before the reply is queued: it may be delivered at once.
    const juce::ScopedLock sl (deliveryLock);
    lastReplyBytes.assign (f.begin(), f.end());
}

// Notes when the last reply reached the system; process measures the pacing from there. Frames
// that differ from the expected bytes, such as lights, leave the time alone. Only deliveryLock is
// taken, since the device may call this while the handling thread is still inside send.
void SimulatedInstrument::messageDeliveredToSystem (const juce::MidiMessage& message, double startMs)
{
    const auto* data = message.getRawData();
    const juce::ScopedLock sl (deliveryLock);

    if ((size_t) message.getRawDataSize() == lastReplyBytes.size()
        && std::equal (lastReplyBytes.begin(), lastReplyBytes.end(), data))
        lastReplySeen = startMs;
}

//==============================================================================
bool SimulatedInstrument::checkFrame (const frames::Frame& f)
{
    const auto size = (int) f.size();

    // Only what makes a frame unreadable ends its handling; the checks further down note a
    // violation and let it go on. Eight bytes are the least that hold one payload byte, so f[5]
    // can be read from here on.
    if (size < 8 || f.front() != 0xF0 || f.back() != 0xF7 || f[1] != 0x33)
    {
        violation ("malformed frame: " + hex (f));
        return false;
    }

    if (! std::all_of (f.begin() + 1, f.end() - 1, [] (int b)
                       { return b < 0x80; }))
    {
        violation ("a data byte of 0x80 or more: " + hex (f));
        return false;
    }

    if (f[3] != 0x06)
        violation ("device byte " + juce::String (f[3]) + " in " + hex (f));

    // Bits 0 and 1 of f[2] are the slot, the five above them the command code: 0x5D is code 23 for
    // slot 1. In codes 20 to 23 and from 28 on, the code's two lowest bits mark the first and the
    // last frame of a transfer.
    const auto code = (f[2] >> 2) & 0x1F;
    const auto uncheckedFrame = f == identifyRequest || (code == 19 && f[5] == 0x43);

    if (! uncheckedFrame && f[(size_t) size - 2] != frames::checksum (f))
        violation ("wrong checksum in " + hex (f));

    if (code >= 28 && size > maxUploadFrame)
        violation ("a 7-bit frame of " + juce::String (size) + " bytes");

    if (code >= 20 && code <= 23 && size > maxByteCodedFrame)
        violation ("a byte-coded frame of " + juce::String (size) + " bytes");

    return true;
}

void SimulatedInstrument::process (const Incoming& in)
{
    const juce::ScopedLock sl (stateLock);
    processingTime = in.timeMs;
    processingFrame = in.number;

    if (! responding)
        return;

    const auto& f = in.bytes;

    if (! checkFrame (f))
        return;

    const auto code = (f[2] >> 2) & 0x1F;
    // Direct changes, and complete frames that store or delete a memory entry, are not paced: they
    // skip the checks below and do not move lastPacedWrite.
    const auto isDirect = code == 19 || (code == 23 && (f[5] == 0x0B || f[5] == 0x0C));

    if (! isDirect && minimumGap > 0.0)
    {
        // A frame written before the reply reached the system was not paced by
        // it: the system wrote it after giving up waiting, or this thread, slow
        // on a loaded machine, answered the frame before it late.
        double replySeen;
        {
            const juce::ScopedLock dl (deliveryLock);
            replySeen = lastReplySeen;
        }

        // With a gap of 20 ms and a reply seen at 100, a frame written at 110 is a violation; at
        // 95 or 120 it is not.
        if (! lastReplyFaulted && in.timeMs >= replySeen && in.timeMs < replySeen + minimumGap)
            violation ("a frame came " + juce::String (in.timeMs - replySeen, 1)
                       + " ms after the last reply, less than the pacing allows: " + hex (f));

        if (in.timeMs < lastPacedWrite + minimumGap)
            violation ("a frame came " + juce::String (in.timeMs - lastPacedWrite, 1)
                       + " ms after the previous one, less than the pacing allows: " + hex (f));

        lastPacedWrite = in.timeMs;
    }

    if (code == 0)
    {
        if (f == identifyRequest)
            reply (frames::identifyReply (identity), 0x03);
        else
            violation ("malformed identify request: " + hex (f));
    }
    else if (code == 19)
    {
        handleDirect (f);
    }
    else if (code >= 20 && code <= 23)
    {
        handleByteCoded (f, in.timeMs);
    }
    else if (code >= 28)
    {
        handleSevenBit (f);
    }
    else
    {
        violation ("unexpected command code " + juce::String (code) + ": " + hex (f));
    }
}

// Applies one change of a parameter value or a morph range. No answer goes out, not even an
// acknowledgement.
void SimulatedInstrument::handleDirect (const frames::Frame& f)
{
    const auto slot = f[2] & 3;

    if (f.size() != 12 || (f[5] != 0x40 && f[5] != 0x43))
    {
        violation ("malformed direct change: " + hex (f));
        return;
    }

    checkPatchId (slot, f[4], f[5] == 0x40 ? "a parameter value" : "a morph range");
    // The fifth byte lies where other frames have their checksum; checkFrame verifies it there for
    // 0x40 but not for 0x43.
    const std::vector<int> data (f.begin() + 6, f.begin() + 11);

    if (auto problem = applyDirectChange (f[5], data, slots[(size_t) slot]); problem.isNotEmpty())
        violation (problem + ": " + hex (f));
}

// Joins the payloads of a transfer's frames and splits them into records only after the last one,
// so a record may run across frames. Each earlier frame is acknowledged on its own; the last is
// answered through handleRecords.
void SimulatedInstrument::handleByteCoded (const frames::Frame& f, double)
{
    const auto slot = f[2] & 3;
    const auto first = (f[2] & 4) != 0;
    const auto last = (f[2] & 8) != 0;
    const auto payload = payloadOf (f);

    if (first)
    {
        if (eightBit.active)
            violation ("a byte-coded transfer began before the previous one ended");

        eightBit = {};
        eightBit.active = true;
        eightBit.slot = slot;
    }
    else if (! eightBit.active || eightBit.slot != slot)
    {
        violation ("a continuation frame without its first frame: " + hex (f));
        return;
    }

    eightBit.bytes.insert (eightBit.bytes.end(), payload.begin(), payload.end());

    std::vector<Record> records;
    juce::String problem;

    if (! last)
    {
        checkPatchId (slot, f[4], "a modification frame");
        reply (frames::acknowledgement (slot, patchIds[(size_t) slot]), payload.empty() ? -1 : payload[0]);
        return;
    }

    eightBit.active = false;

    if (! splitRecords (eightBit.bytes, records, problem) || records.empty())
    {
        violation ((problem.isEmpty() ? "an empty frame" : problem) + ": " + hex (f));
        return;
    }

    handleRecords (slot, f[4], records);
}

// A single record goes to handleRequest if it is a request or does not concern a patch; everything
// else is a row of edits, applied in order. A problem with one edit is reported and the next ones
// are still applied, and one acknowledgement covers the row.
void SimulatedInstrument::handleRecords (int slot, int patchIdByte, const std::vector<Record>& records)
{
    const auto& firstRecord = records.front();

    if (records.size() == 1 && (isRequestKind (firstRecord.kind) || ! isPatchRecord (firstRecord.kind)))
    {
        // Records that concern no patch carry a fixed byte in place of an id: 0x44 for kind 0x02,
        // slotIndependent for the rest.
        const auto expectedId = firstRecord.kind == 0x02 ? 0x44 : frames::slotIndependent;

        if (isPatchRecord (firstRecord.kind))
            checkPatchId (slot, patchIdByte, "request " + juce::String (firstRecord.kind));
        else if (patchIdByte != expectedId)
            violation ("request " + juce::String (firstRecord.kind) + " carries patch-id byte "
                       + juce::String (patchIdByte));

        if (firstRecord.kind == 0x35 && ! isSlotPresent (slot))
            violation ("a patch request for slot " + juce::String (slot) + " of a one-slot instrument");

        // Kind 0x35 asks for the patch of one slot, so its slot bits may be other than 0.
        if (! isPatchRecord (firstRecord.kind) && firstRecord.kind != 0x35 && slot != 0)
            violation ("request " + juce::String (firstRecord.kind) + " with slot bits " + juce::String (slot));

        handleRequest (slot, firstRecord);
        return;
    }

    checkPatchId (slot, patchIdByte, "an edit");

    for (auto& r : records)
    {
        if (isRequestKind (r.kind) || ! isPatchRecord (r.kind))
            violation ("request " + juce::String (r.kind) + " inside a row of edits");
        else if (auto problem = applyPatchRecord (r, slots[(size_t) slot]); problem.isNotEmpty())
            violation (problem);
    }

    reply (frames::acknowledgement (slot, patchIds[(size_t) slot]), firstRecord.kind);
}
} // namespace qorsim
