/*
 * Turns one SysEx frame at a time into at most one typed message, or into a rejection that says
 * why. parse checks the outer shape, records the slot and patch id, then hands the frame on by
 * command code to the byte-coded, bit-stream or section decoding. stamp copies currentSlot and
 * patchIds into a message, so both must be up to date before it runs. Decoded dumps, patch list
 * pages and delete responses also depend on takesChecksumOf, which remembers refused bytes so that
 * an identical repeat gets through. refusedReply then labels a failed reply with the message type
 * a request may be awaiting.
 */
#include "QORFrameParser.h"
#include "QORBitStream.h"
#include "QORInstrumentMessages.h"
#include "QORPatchReportMessages.h"
#include "QORPatchListParser.h"
#include "QORSectionDecoder.h"
#include "../model/QORPatch.h"
#include "../model/QORTextDecoding.h"

namespace
{
using Delivery = QORParseResult::Delivery;

// Command codes of received frames.
constexpr int codeIdentify = 0, codeImmediate = 19, codeReport = 20, codeReply = 22;
constexpr int codeSevenBit = 28, codeIgnored = 29, codeSection = 30, codeUnknown = 31;

// Sub-commands of code 20 and 22 frames (byte 5).
constexpr int subVoiceCount = 0x05, subSlotActivated = 0x07, subSlotSelected = 0x09, subPatchList = 0x13;
// 0x25, and 0x38 below, have a second use: parseKnobAssignment compares them with byte 7 of a 0x26
// frame to tell a knob move from a plain release.
constexpr int subDeleteResponse = 0x15, subKnobAssign = 0x25, subKnobRelease = 0x26, subTitle = 0x27;
constexpr int subParameterSelect = 0x2F, subPatchAck = 0x36, subNewPatch = 0x38, subLeds = 0x39;
constexpr int subMeters = 0x3A, subKnobChange = 0x40, subMorphRange = 0x43, subError = 0x7E, subParseFinished = 0x7F;

// Selectors of code 28 frames.
constexpr int selectorSettings = 1, selectorHeader = 16;

// A frame has at least F0, 33, the command byte, the device, the patch id and F7.
constexpr int minimumFrameBytes = 6;

// A handshake reply shorter than this is not a reply: its model byte is byte 10.
constexpr int minimumIdentifyBytes = 12;

// The delete response gives the memory used as byte 10 x 112 + byte 9 when byte 11 holds this marker.
constexpr int memoryMarker = 13;
constexpr int memoryHighUnit = 112;

// Pads before the prefix is joined on, and upper-cases the digits alone, so 10 becomes "0x0A" with
// a small x.
juce::String hexByte (int value)
{
    return "0x" + juce::String::toHexString (value).paddedLeft ('0', 2).toUpperCase();
}

/** Refuses a frame whose payload does not reach byte lastIndex. */
bool reaches (const QORFrameView& frame, int lastIndex) noexcept
{
    // The payload ends two bytes before the frame does, so reaching byte 9 takes a frame of at
    // least 12 bytes.
    return frame.hasPayloadByte (lastIndex);
}

QORParseResult tooShort (const char* what)
{
    return QORParseResult::reject (juce::String ("frame too short for ") + what);
}

/** The reply type a patch-data section makes, by its section id; 0 for the others. */
int sectionReplyType (int sectionId) noexcept
{
    // The 0 of the default case is also what refusedReplyType holds when no request is to be given
    // up, so an unlisted id, or the -1 of sectionIdOf, releases nothing.
    switch (sectionId)
    {
        case 3: return QORMessageType::synthSetting;
        case 33: return QORMessageType::headerAndName;
        case 74: return QORMessageType::moduleDump;
        case 77: return QORMessageType::parameterDump;
        case 82: return QORMessageType::cableDump;
        case 90: return QORMessageType::nameDump;
        case 91: return QORMessageType::customDump;
        case 96: return QORMessageType::midiControlMapDump;
        case 98: return QORMessageType::knobMapDump;
        case 101: return QORMessageType::morphMapDump;
        case 105: return QORMessageType::noteDump;
        default: return 0;
    }
}

/** The section id of a code-30 frame: the first 8 bits of its 7-bit payload (-1 when absent). */
int sectionIdOf (const QORFrameView& frame)
{
    // The id straddles two payload bytes, so both must be there.
    if (! frame.hasPayloadByte (QORFrame::subCommandIndex + 1))
        return -1;

    // Seven bits come from the first byte and the eighth from the top data bit of the next: 0x26
    // and 0x40 give 76 | 1 = 77, a parameter dump.
    return (frame.payloadByte (QORFrame::subCommandIndex) << 1) | (frame.payloadByte (QORFrame::subCommandIndex + 1) >> 6);
}

/** Marks a refused result with the reply it would have been. */
QORParseResult refusedReply (QORParseResult result, int replyType, int slot)
{
    // A result with a message passes through unchanged, so callers can wrap an outcome without
    // first asking whether it succeeded.
    if (! result.hasMessage() && result.rejection.isNotEmpty())
    {
        result.refusedReplyType = replyType;
        result.refusedSlot = slot;
    }

    return result;
}
} // namespace

//==============================================================================
QORParseResult QORParseResult::reject (const juce::String& reason)
{
    // The message stays null and the delivery none; callers may still add printed text or the
    // ignoredByDesign flag to what they get back.
    QORParseResult r;
    r.rejection = reason;
    return r;
}

// Takes over the message; rejection stays empty, which is how refusedReply recognises a success.
QORParseResult QORParseResult::deliver (std::unique_ptr<QORReceiveMessage> m, Delivery d)
{
    QORParseResult r;
    r.message = std::move (m);
    r.delivery = d;
    return r;
}

// Not a plain query: a failing frame is stored, and a matching stored one is removed. Call it at
// most once for each received frame, since a second call on the same damaged frame would find the
// bytes the first one stored and accept them.
bool QORFrameParser::takesChecksumOf (const QORFrameView& frame)
{
    if (frame.hasValidChecksum())
        return true;

    // A copy is needed because the view merely points at the caller's bytes, while the stored
    // frame has to outlast this call.
    const juce::MemoryBlock bytes (frame.getData(), (size_t) frame.getSize());

    for (auto i = refusedForChecksum.begin(); i != refusedForChecksum.end(); ++i)
    {
        if (*i == bytes)
        {
            // Acceptance uses the entry up: of four identical damaged arrivals the first and third
            // are refused, the second and fourth taken. Erasing invalidates the iterator, so the
            // loop must be left at once.
            refusedForChecksum.erase (i);
            return true;
        }
    }

    // At 64 entries the oldest makes room. A repeat that arrives after its entry was dropped
    // counts as a first arrival and is refused again.
    if (refusedForChecksum.size() == maxRefusedKept)
        refusedForChecksum.pop_front();

    refusedForChecksum.push_back (bytes);
    return false;
}

bool QORFrameView::hasValidChecksum() const noexcept
{
    // Below three bytes there is nothing in front of a checksum and an end byte to add up.
    if (size < 3)
        return false;

    // The sum includes the F0 start byte and leaves out the checksum and F7. For F0 33 10 06 01 it
    // is 240 + 51 + 16 + 6 + 1 = 314, and 314 & 0x7F = 58, so the checksum byte must be 0x3A.
    int sum = 0;

    for (int i = 0; i < size - 2; ++i)
        sum += data[i];

    return (sum & 0x7F) == data[size - 2];
}

// Covers the whole frame with its start, checksum and end bytes; F0 33 comes out as "240,51,".
juce::String formatFrameBytes (const QORFrameView& frame)
{
    juce::String text;

    for (int i = 0; i < frame.getSize(); ++i)
        text << (int) frame.getData()[i] << ",";

    return text;
}

//==============================================================================
void QORFrameParser::stamp (QORReceiveMessage& message) const
{
    // currentSlot is kept within 0..3 by every assignment to it, which is what makes the unchecked
    // index into patchIds valid.
    message.setSlot (currentSlot);
    message.setPatchId (patchIds[(size_t) currentSlot]);
}

QORParseResult QORFrameParser::parse (const juce::uint8* data, int numBytes)
{
    // The null and length tests come first because the later conditions, and the reads of the
    // command and patch id bytes below, rely on them.
    if (data == nullptr || numBytes < minimumFrameBytes || data[0] != QORFrame::start || data[1] != QORFrame::manufacturer)
        return QORParseResult::reject ("not a frame of the instrument (it must start F0 33 and have 6 bytes or more)");

    if (data[numBytes - 1] != QORFrame::end)
        return QORParseResult::reject ("truncated frame: no F7 at the end");

    // Skips F0 and F7 but includes the checksum. Later code relies on the result: payload values
    // are 0..127, fit the 7-bit stream and can never be mistaken for the -1 markers used here.
    for (int i = 1; i < numBytes - 1; ++i)
        if (data[i] >= 0x80)
            return QORParseResult::reject ("data byte " + hexByte (data[i]) + " at " + juce::String (i) + " is 0x80 or more");

    // The view borrows data, so it is valid for the length of this call and must not be kept.
    const QORFrameView frame (data, numBytes);
    const auto code = QORFrame::getCommandCode (data[QORFrame::commandByteIndex]);

    // Every accepted frame records the slot and patch id it speaks for, also
    // the frames that are then ignored or printed.
    currentSlot = data[QORFrame::commandByteIndex] & 3;
    // This precedes the checks of the single commands, so a frame turned down further on, for its
    // length or checksum, has already updated the pair. A frame that fails the tests above leaves
    // it as it was.
    patchIds[(size_t) currentSlot] = data[QORFrame::patchIdIndex];

    switch (code)
    {
        case codeIdentify:
        {
            // The reads below go straight to data, so this test is their bound.
            if (numBytes < minimumIdentifyBytes)
                return tooShort ("the identify reply");

            auto m = std::make_unique<QORIAmMessage>();
            // Reads data and not the view: in a 12-byte reply byte 10 stands at the checksum's
            // place, where payloadByte would return 0 for the model.
            m->osVersionMajor = data[5];
            m->osVersionMinor = data[6];
            // Two 7-bit halves, high one first: bytes 3 and 5 give 3 * 128 + 5 = 389.
            m->serialNumber = data[8] * 128 + data[9];
            m->model = data[10];
            return QORParseResult::deliver (std::move (m), Delivery::reply);
        }

        case codeImmediate:
        case codeIgnored:
        {
            // It has a reason text like other rejections; the flag is what lets a caller tell an
            // intended drop from a loss.
            auto r = QORParseResult::reject ("command " + juce::String (code) + " is ignored");
            r.ignoredByDesign = true;
            return r;
        }

        case codeReport:
        case codeReply:
            return parseByteCoded (frame, code);

        case codeSevenBit:
            return parseSevenBitCoded (frame);

        case codeSection:
        {
            // Decoding comes before the checksum test, so a section that fails to decode keeps its
            // own reason and is not stored for a repeat.
            auto result = decodeSectionFrame (frame);

            // A damaged dump that still decodes would put a wrong value into the
            // model (a module's row, a cable's end) where nothing shows it.
            if (result.hasMessage() && ! frame.hasValidChecksum())
            {
                // The checksum is already known to be wrong here, so true can mean just one thing:
                // the same bytes were stored earlier.
                if (takesChecksumOf (frame))
                    result.note << (result.note.isEmpty() ? "" : "; ") << "its checksum does not hold, but the same bytes came twice";
                else
                    result = QORParseResult::reject ("section " + juce::String (sectionIdOf (frame)) + " with a wrong checksum");
            }

            // The message is tested again because the checksum branch may have replaced the
            // result. Synth settings go out without slot or patch id, as they do in
            // parseSevenBitCoded.
            if (result.message != nullptr && result.message->getType() != QORMessageType::synthSetting)
                stamp (*result.message);

            // Covers both kinds of failure, decoding and checksum: a refused section 74 is marked
            // as a moduleDump for this slot.
            return refusedReply (std::move (result), sectionReplyType (sectionIdOf (frame)), currentSlot);
        }

        case codeUnknown:
        {
            auto r = QORParseResult::reject ("command 31 is not handled");
            r.printed = "??? Message \n";
            return r;
        }

        default:
        {
            auto r = QORParseResult::reject ("command " + juce::String (code) + " is not handled");
            r.printed = formatFrameBytes (frame);
            return r;
        }
    }

    jassertfalse;
    return {};
}

//==============================================================================
QORParseResult QORFrameParser::parseByteCoded (const QORFrameView& frame, int code)
{
    // parse lets 6-byte frames through, but a sub-command at byte 5 needs at least 8.
    if (! reaches (frame, QORFrame::subCommandIndex))
        return tooShort ("a sub-command");

    const auto sub = frame.payloadByte (QORFrame::subCommandIndex);
    // Bytes past the payload read as 0, so each case first checks the highest byte it cannot do
    // without.
    auto b = [&frame] (int index)
    { return frame.payloadByte (index); };

    // A damaged page can shift its entries, showing a stored patch's location as
    // free, where a store would then replace it unasked: its checksum must hold.
    if (sub == subPatchList)
        return refusedReply (takesChecksumOf (frame) ? parsePatchListFrame (frame)
                                                     : QORParseResult::reject ("patch list page with a wrong checksum"),
                             QORMessageType::patchList, currentSlot);

    // Tested before commands 20 and 22 part ways, as the patch list is, so the notice is handled
    // the same under either.
    if (sub == subNewPatch)
        return parseNewPatchInSlot (frame);

    if (code == codeReply)
    {
        switch (sub)
        {
            case subDeleteResponse:
            {
                // A damaged answer could name another place as freed.
                if (! takesChecksumOf (frame))
                    return refusedReply (QORParseResult::reject ("delete response with a wrong checksum"),
                                         QORMessageType::patchDeleteResponse, currentSlot);

                // Bytes 9 to 11 are not demanded: without them the response still names its place
                // and just reports no memory figure.
                if (! reaches (frame, 7))
                    return refusedReply (tooShort ("the delete response"), QORMessageType::patchDeleteResponse, currentSlot);

                // Allows banks 0..8 and positions 0..98; the values cannot be negative.
                if (b (6) > 8 || b (7) > 98)
                    return refusedReply (QORParseResult::reject ("delete response names bank " + juce::String (b (6)) + " position " + juce::String (b (7)) + ", out of range"),
                                         QORMessageType::patchDeleteResponse, currentSlot);

                auto m = std::make_unique<QORReceivePatchDeleteResponseMessage>();
                m->bank = b (6);
                m->position = b (7);
                // With 13 in byte 11, bytes 10 = 2 and 9 = 5 give 2 * 112 + 5 = 229. A short frame
                // reads byte 11 as 0, so the result is 0.
                m->memoryUsed = b (11) == memoryMarker ? b (10) * memoryHighUnit + b (9) : 0;
                stamp (*m);
                return QORParseResult::deliver (std::move (m), Delivery::reply);
            }

            case subParameterSelect:
                // Under command 22 this sub-command is an unstamped acknowledgement; under command
                // 20 it is a change report with slot and patch id.
                return QORParseResult::deliver (std::make_unique<QORParameterSelectAckMessage>(), Delivery::reply);

            case subPatchAck:
            {
                auto m = std::make_unique<QORPatchAckMessage>();
                stamp (*m);
                return QORParseResult::deliver (std::move (m), Delivery::reply);
            }

            case subParseFinished:
            {
                auto m = std::make_unique<QORParseIsFinishAckMessage>();
                // Sets the slot alone, where stamp would add the patch id.
                m->setSlot (currentSlot);
                return QORParseResult::deliver (std::move (m), Delivery::reply);
            }

            default:
                return QORParseResult::reject ("sub-command " + hexByte (sub) + " of command 22 is not handled");
        }
    }

    // parse passes on commands 20 and 22 only, so what is left here is command 20.
    switch (sub)
    {
        case subVoiceCount:
        {
            if (! reaches (frame, 9))
                return tooShort ("the voice counts");

            auto m = std::make_unique<QORVoiceCountMessage>();
            for (int i = 0; i < 4; ++i)
                m->voiceCounts[(size_t) i] = b (6 + i);
            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subSlotActivated:
        {
            if (! reaches (frame, 6))
                return tooShort ("the slot activation");

            auto m = std::make_unique<QORSlotActivatedMessage>();
            // The highest of the four bits belongs to slot 0: a byte of 10, binary 1010, marks
            // slots 0 and 2 active.
            for (int i = 0; i < 4; ++i)
                m->slotActive[(size_t) i] = ((b (6) >> (3 - i)) & 1) != 0;
            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subSlotSelected:
        {
            if (! reaches (frame, 6))
                return tooShort ("the slot selection");

            if (b (6) > 3)
                return QORParseResult::reject ("selected slot " + juce::String (b (6)) + " is out of range");

            auto m = std::make_unique<QORSlotSelectedMessage>();
            // The selected slot travels as a field. stamp still uses the command byte's slot, and
            // currentSlot does not move to the selection.
            m->selectedSlot = b (6);
            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subKnobAssign:
        case subKnobRelease:
            return parseKnobAssignment (frame, sub);

        case subTitle:
        {
            auto m = std::make_unique<QORPatchTitleChangeMessage>();
            juce::uint8 codes[16] {};
            size_t count = 0;

            // Stops at 16 characters, at a 0 byte or at the payload's end. No length check is
            // needed: a frame without text gives an empty name.
            for (int i = 6; i < 6 + 16 && frame.hasPayloadByte (i) && b (i) != 0; ++i)
                codes[count++] = (juce::uint8) b (i);

            // The count goes along because a full 16-character title leaves no terminating 0 in
            // codes.
            m->name = latin1Text (codes, count);

            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subParameterSelect:
        {
            auto m = std::make_unique<QORParameterSelectChangeMessage>();
            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subLeds:
        case subMeters:
        {
            if (! reaches (frame, 6))
                return tooShort ("the lights");

            // Values missing at the end of a short frame read as 0.
            auto m = std::make_unique<QORLightsMessage>();
            m->startIndex = b (6);

            if (sub == subLeds)
            {
                m->kind = QORLightsMessage::leds;
                // Each byte packs three 2-bit values, lowest bits first. Value 4 sits in byte 8 at
                // shift 2, so a byte 8 of 0x24 gives values 3, 4 and 5 as 0, 1 and 2.
                for (int k = 0; k < QORLightsMessage::maxValues; ++k)
                    m->values[(size_t) k] = (b (7 + k / 3) >> (2 * (k % 3))) & 3;
            }
            else
            {
                m->kind = QORLightsMessage::meters;
                // Meters take a whole byte each, from bytes 7 to 16.
                for (int k = 0; k < 10; ++k)
                    m->values[(size_t) k] = b (7 + k);
            }

            stamp (*m);
            return QORParseResult::deliver (std::move (m), Delivery::report);
        }

        case subKnobChange:
        case subMorphRange:
        {
            // The morph range needs one byte more, for its sign.
            if (! reaches (frame, sub == subKnobChange ? 9 : 10))
                return tooShort (sub == subKnobChange ? "the parameter change" : "the morph range change");

            if (! QORSectionLocation::isValid (b (6)))
                return QORParseResult::reject ("location " + juce::String (b (6)) + " is out of range");

            // Held by its base type so that both kinds share the stamping, location and delivery
            // below.
            std::unique_ptr<QORReceiveMessage> message;

            if (sub == subKnobChange)
            {
                auto m = std::make_unique<QORKnobChangeMessage>();
                m->module = b (7);
                m->parameter = b (8);
                m->value = b (9);
                message = std::move (m);
            }
            else
            {
                auto m = std::make_unique<QORMorphRangeChangeMessage>();
                m->module = b (7);
                m->parameter = b (8);
                // Byte 9 is the size and byte 10 the sign: 20 with 0 gives 20, 20 with any other
                // value gives -20.
                m->range = b (10) == 0 ? b (9) : -b (9);
                message = std::move (m);
            }

            stamp (*message);
            message->setLocation (b (6));
            return QORParseResult::deliver (std::move (message), Delivery::report);
        }

        case subError:
        {
            auto m = std::make_unique<QORErrorMessage>();
            stamp (*m);
            // Both a message and printed text result; nothing after the sub-command is read.
            auto r = QORParseResult::deliver (std::move (m), Delivery::report);
            r.printed = "ERROR !!!\n";
            return r;
        }

        default:
            return QORParseResult::reject ("sub-command " + hexByte (sub) + " of command 20 is not handled");
    }
}

QORParseResult QORFrameParser::parseNewPatchInSlot (const QORFrameView& frame)
{
    if (! reaches (frame, 7))
        return tooShort ("the new-patch-in-slot notice");

    const auto slot = frame.payloadByte (6);

    // Must come before the slot is used as an index into patchIds.
    if (slot > 3)
        return QORParseResult::reject ("new patch in slot " + juce::String (slot) + ", out of range");

    // The notice speaks for the slot it names, not for its command byte's.
    currentSlot = slot;
    // parse has already stored byte 4 for the command byte's slot. If that is slot 0 and the
    // notice names slot 2 with id 17, slot 2 becomes current with 17 and slot 0 keeps byte 4.
    patchIds[(size_t) slot] = frame.payloadByte (7);

    auto m = std::make_unique<QORNewPatchInSlotMessage>();
    stamp (*m);
    return QORParseResult::deliver (std::move (m), Delivery::reply);
}

QORParseResult QORFrameParser::parseKnobAssignment (const QORFrameView& frame, int subCommand)
{
    auto b = [&frame] (int index)
    { return frame.payloadByte (index); };
    auto m = std::make_unique<QORKnobAssignmentMessage>();
    // Stays -1 for a plain release, which has no new knob, and so skips the decoding at the end.
    int knobByte = -1;

    if (subCommand == subKnobAssign)
    {
        if (! reaches (frame, 8))
            return tooShort ("the knob assignment");

        m->kind = QORKnobAssignmentMessage::assigned;
        m->module = b (6);
        m->parameter = b (7);
        knobByte = b (8);
    }
    else
    {
        if (! reaches (frame, 7))
            return tooShort ("the knob release");

        m->previousKnob = b (6);

        // Byte 7 acts as a second sub-command: 0x38 ends the release, while 0x25 introduces a new
        // assignment in bytes 8 to 10, laid out like bytes 6 to 8 of a direct one.
        if (b (7) == subNewPatch)
        {
            m->kind = QORKnobAssignmentMessage::released;
        }
        else if (b (7) == subKnobAssign)
        {
            if (! reaches (frame, 10))
                return tooShort ("the knob move");

            m->kind = QORKnobAssignmentMessage::moved;
            m->module = b (8);
            m->parameter = b (9);
            knobByte = b (10);
        }
        else
        {
            return QORParseResult::reject ("knob release followed by " + hexByte (b (7)) + " is not handled");
        }

        // Checked after the branches, so it holds for releases and moves alike.
        if (m->previousKnob >= QORKnobAssignment::count)
            return QORParseResult::reject ("knob " + juce::String (m->previousKnob) + " is out of range");
    }

    stamp (*m);

    if (knobByte >= 0)
    {
        // Bits 5 and 6 hold the location and the low five the knob: 0x2A is location 1, knob 10.
        // Five bits reach 31, hence the separate test against the knob count.
        const auto location = (knobByte >> 5) & 3;
        m->knob = knobByte & 0x1F;

        if (! QORSectionLocation::isValid (location) || m->knob >= QORKnobAssignment::count)
            return QORParseResult::reject ("knob byte " + hexByte (knobByte) + " is out of range");

        m->setLocation (location);
    }

    return QORParseResult::deliver (std::move (m), Delivery::report);
}

//==============================================================================
QORParseResult QORFrameParser::parseSevenBitCoded (const QORFrameView& frame)
{
    // Joins the 7 data bits of each payload byte, from byte 5 up to the checksum, into one run, so
    // fields may cross byte borders.
    QORBitStream stream;
    stream.appendBytes (frame.getData() + QORFrame::subCommandIndex,
                        frame.getPayloadEnd() - QORFrame::subCommandIndex, 7);

    // The selector fills byte 5 exactly; the skipped bit means the fields that follow start at the
    // second data bit of byte 6.
    const auto selector = stream.readBits (7);
    stream.skipBits (1);

    if (selector == selectorSettings)
    {
        auto m = std::make_unique<QORSynthSettingsUpdateMessage>();
        QORSectionReader::readSettings (stream, *m, false);
        for (int i = 0; i < 4; ++i)
        {
            m->midiChannels[(size_t) i] = stream.readBits (8);

            // The 8 bits skipped lie between channels; the last channel has none after it to step
            // over.
            if (i < 3)
                stream.skipBits (8);
        }

        // One test after all the reads is enough, since a message filled from missing bits is
        // dropped here before anyone sees it.
        if (stream.hasOverrun())
            return tooShort ("the settings");

        return QORParseResult::deliver (std::move (m), Delivery::report);
    }

    if (selector == selectorHeader)
    {
        auto m = std::make_unique<QORPatchHeaderMessage>();
        QORSectionReader::readHeader (stream, *m, false);

        // Unlike the settings, a header is delivered as a reply, so its refusal is marked to let a
        // waiting request be given up.
        if (stream.hasOverrun())
            return refusedReply (tooShort ("the patch header"), QORMessageType::patchHeader, currentSlot);

        stamp (*m);
        return QORParseResult::deliver (std::move (m), Delivery::reply);
    }

    // Without this a frame with no room for a selector would be reported as an unknown one.
    if (stream.hasOverrun())
        return tooShort ("a selector");

    return QORParseResult::reject ("selector " + juce::String (selector) + " of command 28 is not handled");
}
