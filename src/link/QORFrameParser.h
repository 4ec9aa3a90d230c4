#pragma once

#include "QORMessage.h"

#include <deque>
#include <memory>

/*  Turning the instrument's frames into received messages.

    QORFrameParser is the pure part of the receiver: it checks a frame, records
    the slot and patch id it speaks for, and builds at most one message, with
    the delivery it gets (reply or report), the text the receiver prints for it
    and, when no message came of it, the reason. It reads only the bytes it was
    given: nothing assumes a maximum length, and no field is read past the end.

    Frames are refused whole when they do not start F0 33 and end F7, when a byte
    between those is 0x80 or more, or when they are too short for the fields of
    their kind; values that would index something (slot, location, knob, bank,
    position) are range-checked and a frame with one out of range is refused.
    Light and meter values missing at the end of a short frame read as 0.

    A patch-data dump or a page of the patch-memory list whose checksum does not
    hold is refused: a damaged one can still decode, into a wrong row, cable end
    or free location. The request is then given up and asked again; when the
    answer comes back byte for byte the same, the bytes are what the instrument
    holds (damage on the line does not repeat itself) and it is taken.
*/

//==============================================================================
/** What came of one frame. */
struct QORParseResult
{
    enum class Delivery
    {
        none,
        reply, // an answer to a request, a dump or an acknowledgement
        report // a change made on the instrument
    };

    std::unique_ptr<QORReceiveMessage> message;
    Delivery delivery = Delivery::none;

    /** The anomaly text the receiver writes to standard output for this frame. */
    juce::String printed;

    /** Why no message came of the frame; empty when one did. */
    juce::String rejection;

    /** What a message leaves out of its frame (a dump cut short), for the log. */
    juce::String note;

    /** For a refused frame that was recognisably a reply of some kind (a dump,
        a page of names), the message type it would have made, so that a
        request awaiting it can be given up at once; 0 otherwise.
    */
    int refusedReplyType = 0;

    /** The slot the refused frame spoke for (its command byte's slot bits). */
    int refusedSlot = 0;

    /** True for frames the link drops by design (commands 19 and 29): nothing is lost. */
    bool ignoredByDesign = false;

    bool hasMessage() const noexcept { return message != nullptr; }

    static QORParseResult reject (const juce::String& reason);
    static QORParseResult deliver (std::unique_ptr<QORReceiveMessage> m, Delivery d);
};

//==============================================================================
/** The bytes of one received frame, with reads that never leave it. */
class QORFrameView final
{
public:
    QORFrameView (const juce::uint8* frameData, int frameSize) noexcept : data (frameData), size (frameSize) {}

    int getSize() const noexcept { return size; }
    const juce::uint8* getData() const noexcept { return data; }

    /** The index of the checksum byte: payload bytes lie below it. */
    int getPayloadEnd() const noexcept { return juce::jmax (0, size - 2); }

    /** True when byte index lies in the payload (before the checksum). */
    bool hasPayloadByte (int index) const noexcept { return index >= 0 && index < getPayloadEnd(); }

    /** A payload byte, or 0 past the payload's end. */
    int payloadByte (int index) const noexcept { return hasPayloadByte (index) ? data[index] : 0; }

    /** True when the checksum byte equals the sum of the bytes before it and-ed with 0x7F. */
    bool hasValidChecksum() const noexcept;

private:
    const juce::uint8* data;
    int size;
};

//==============================================================================
/** Builds received messages from frames and keeps the slot and per-slot patch id
    of the frames it accepted. Used on one thread (the MIDI input thread, or a
    tool); holds no lock.
*/
class QORFrameParser final
{
public:
    QORFrameParser() = default;

    /** Parses one complete SysEx frame (F0 .. F7). */
    QORParseResult parse (const juce::uint8* data, int numBytes);

    /** Slot bits of the last accepted frame (0..3). */
    int getCurrentSlot() const noexcept { return currentSlot; }

    /** Byte 4 of the last accepted frame for a slot (0 for a slot outside 0..3). */
    int getPatchId (int slot) const noexcept { return juce::isPositiveAndBelow (slot, 4) ? patchIds[(size_t) slot] : 0; }

private:
    QORParseResult parseByteCoded (const QORFrameView& frame, int code);
    QORParseResult parseSevenBitCoded (const QORFrameView& frame);
    QORParseResult parseNewPatchInSlot (const QORFrameView& frame);
    QORParseResult parseKnobAssignment (const QORFrameView& frame, int subCommand);

    /** Gives a message the current slot and that slot's patch id. */
    void stamp (QORReceiveMessage& message) const;

    /** Whether a dump or page may be taken: its checksum holds, or the very
        same bytes were refused before.
    */
    bool takesChecksumOf (const QORFrameView& frame);

    int currentSlot = 0;
    std::array<int, 4> patchIds {};

    /** Dumps and pages refused for their checksum, the oldest first (bounded). */
    std::deque<juce::MemoryBlock> refusedForChecksum;
    static constexpr size_t maxRefusedKept = 64;
};

//==============================================================================
/** Every byte of the frame as "%i," (decimal, a comma after each). */
juce::String formatFrameBytes (const QORFrameView& frame);
