/*
 * Checks the way from an instrument's raw frame to a message in a listener's hands. Two tables of
 * frames go through the parser: one expects exact fields and a delivery kind, the other a refusal
 * with a reason. Further tests follow the state a parser keeps between frames, the current slot
 * and a patch id for each slot, which some frames change even when they build no message. The last
 * ones register listeners with a receiver and check who is called, in what order, and what happens
 * when the list changes during a delivery.
 */
#include "LinkTestHelpers.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"
#include "link/QORProtocolMessageReceiver.h"

namespace
{
using linktest::hexBytes;
using linktest::makeFrame;
using linktest::parseFrame;
using Delivery = QORParseResult::Delivery;

juce::String canonical (const juce::var& v)
{
    // Both sides are printed by the same call on one line, so spacing in the expected text does
    // not matter. Properties are printed in the order they were set, so an expected text must list
    // them in the order toVar adds them.
    return juce::JSON::toString (v, true);
}

juce::String canonicalJson (const juce::String& json)
{
    return canonical (juce::JSON::parse (json));
}

//==============================================================================
struct MessageCase
{
    const char* name;
    std::vector<juce::uint8> frame;
    // Checked by itself because the command code alone does not decide it: 0x50 gives a report for
    // most sub-commands here, but a reply for 0x38.
    Delivery delivery;
    const char* json; // the message as QORReceiveMessage::toVar gives it
    // Text left in the result beside the message; only the error case expects some.
    const char* printed;
};

// GoogleTest finds this by argument-dependent lookup and shows the name when a case fails; without
// it the struct would be printed as raw bytes.
void PrintTo (const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParsedMessages : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P (ParsedMessages, HaveTheirFieldsAndDelivery)
{
    const auto& c = GetParam();
    auto r = parseFrame (c.frame);

    // Stops the test when nothing was built, since the lines below dereference r.message; the
    // reason for the refusal goes into the failure text.
    ASSERT_TRUE (r.hasMessage()) << r.rejection;
    EXPECT_EQ (r.delivery, c.delivery);
    EXPECT_EQ (canonical (r.message->toVar()), canonicalJson (c.json));
    EXPECT_EQ (r.printed, juce::String (c.printed));
}

std::vector<juce::uint8> sevenBitFrame (int commandByte, int patchId, const QORBitStream& s)
{
    // The bit fields are cut into 7-bit values from bit 0 to the end, because a data byte of 0x80
    // or more makes the parser refuse the frame.
    return makeFrame (commandByte, patchId, linktest::toSevenBitValues (s, 0, s.getNumBits()));
}

// Builds a settings message bit by bit. Nothing in the frame marks where a field begins, so one
// wrong width shifts all that follows. Only the tune byte varies between the cases. The frame
// carries patch id 0x41, yet the expected message has patchId 0: this message does not take it
// over.
std::vector<juce::uint8> settingsUpdateFrame (int masterTuneByte)
{
    QORBitStream s;
    s.appendBits (7, 1); // selector
    s.appendBits (1, 0);
    s.appendBits (1, 1);  // midiClockSource
    s.appendBits (7, 10); // minVelocityScale
    s.appendBits (1, 0);  // ledsActive
    s.appendBits (7, 120);
    s.appendBits (8, 140); // bpm
    s.appendBits (1, 1);
    s.appendBits (1, 0);
    s.appendBits (1, 1);
    s.appendBits (5, 3); // globalSync
    s.appendBits (8, masterTuneByte);
    s.appendBits (1, 1);
    s.appendBits (1, 0);
    s.appendBits (1, 1);
    s.appendBits (5, 0);

    // The name travels as 8-bit characters and ends at the zero, which is not part of the expected
    // "Nord".
    for (auto c : { 'N', 'o', 'r', 'd', '\0' })
        s.appendBits (8, c);

    // Four pairs of bytes, one for each entry of midiChannels. The second byte of a pair, 27 here,
    // shows up in no expected field.
    for (int channel : { 0, 1, 2, 15 })
    {
        s.appendBits (8, channel);
        s.appendBits (8, 27);
    }

    return sevenBitFrame (0x70, 0x41, s);
}

// Builds a patch header, which selector 16 tells apart from the settings message with its selector
// 1. Unlike the settings, the header keeps the frame's slot and patch id: 0x71 is slot 1, and the
// id is 12.
std::vector<juce::uint8> headerFrame()
{
    QORBitStream s;
    s.appendBits (7, 16);
    s.appendBits (1, 0);
    s.appendBits (7, 10);  // keyboardRangeMin
    s.appendBits (7, 100); // keyboardRangeMax
    s.appendBits (7, 1);
    s.appendBits (7, 127);
    s.appendBits (5, 12); // bend
    s.appendBits (7, 30); // portamento
    s.appendBits (1, 1);
    s.appendBits (1, 0);
    // Sent as one less than the number of voices: 3 is expected back as 4.
    s.appendBits (5, 3);    // voices - 1
    s.appendBits (2, 3);    // extra1
    s.appendBits (12, 600); // separator
    s.appendBits (3, 2);    // octave shift
    // Seven flags, one for each entry of cableVisible; 1010101 comes back as true and false in
    // turn, beginning with true.
    s.appendBits (7, 0b1010101);
    s.appendBits (1, 1);
    s.appendBits (1, 0);
    s.appendBits (4, 9); // extra2
    s.appendBits (3, 5); // extra3
    return sevenBitFrame (0x71, 12, s);
}

// The low two bits of a command byte are the slot, the bits above them the code: 0x52 is code 20,
// slot 2. A knob byte holds the location above its low five bits: 0x31 is location 1, knob 17. LED
// bytes hold three 2-bit values, lowest bits first: 0x39 gives 1, 2, 3. The serial number has 7
// bits a byte: 0, 1, 5 make 1 * 128 + 5 = 133. A title ends at a zero, after 16 characters or with
// the payload. A tune byte of 255 reads as -1.
INSTANTIATE_TEST_SUITE_P (
    Frames, ParsedMessages,
    ::testing::Values (
        MessageCase { "identify", hexBytes ("F0 33 00 06 00 03 1E 00 01 05 01 F7"), Delivery::reply,
                      R"({"class":"QORIAmMessage","type":1624,"slot":0,"patchId":0,"location":0,"osVersionMajor":3,"osVersionMinor":30,"serialNumber":133,"model":1})", "" },
        MessageCase { "voiceCount", makeFrame (0x51, 7, { 0x05, 4, 1, 0, 2 }), Delivery::report,
                      R"({"class":"QORVoiceCountMessage","type":1644,"slot":1,"patchId":7,"location":0,"voiceCounts":[4,1,0,2]})", "" },
        MessageCase { "slotsAandCActive", makeFrame (0x50, 0, { 0x07, 0x0A }), Delivery::report,
                      R"({"class":"QORSlotActivatedMessage","type":1645,"slot":0,"patchId":0,"location":0,"slotActive":[true,false,true,false]})", "" },
        MessageCase { "slotSelected", makeFrame (0x50, 0, { 0x09, 2 }), Delivery::report,
                      R"({"class":"QORSlotSelectedMessage","type":1646,"slot":0,"patchId":0,"location":0,"selectedSlot":2})", "" },
        MessageCase { "knobAssigned", makeFrame (0x52, 3, { 0x25, 3, 1, 0x31 }), Delivery::report,
                      R"({"class":"QORKnobAssignmentMessage","type":1647,"slot":2,"patchId":3,"location":1,"kind":0,"knob":17,"module":3,"parameter":1,"previousKnob":0})", "" },
        MessageCase { "knobReleased", makeFrame (0x52, 3, { 0x26, 9, 0x38 }), Delivery::report,
                      R"({"class":"QORKnobAssignmentMessage","type":1647,"slot":2,"patchId":3,"location":0,"kind":1,"knob":0,"module":0,"parameter":0,"previousKnob":9})", "" },
        MessageCase { "knobMoved", makeFrame (0x52, 3, { 0x26, 9, 0x25, 4, 2, 0x06 }), Delivery::report,
                      R"({"class":"QORKnobAssignmentMessage","type":1647,"slot":2,"patchId":3,"location":0,"kind":2,"knob":6,"module":4,"parameter":2,"previousKnob":9})", "" },
        MessageCase { "titleOfFour", makeFrame (0x50, 1, { 0x27, 'A', 'B', 'C', 'D', 0, 'X' }), Delivery::report,
                      R"({"class":"QORPatchTitleChangeMessage","type":1648,"slot":0,"patchId":1,"location":0,"name":"ABCD"})", "" },
        MessageCase { "titleOfSixteen", makeFrame (0x50, 1, { 0x27, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r' }), Delivery::report,
                      R"({"class":"QORPatchTitleChangeMessage","type":1648,"slot":0,"patchId":1,"location":0,"name":"abcdefghijklmnop"})", "" },
        MessageCase { "titleStopsAtThePayloadEnd", makeFrame (0x50, 1, { 0x27, 'a', 'b' }), Delivery::report,
                      R"({"class":"QORPatchTitleChangeMessage","type":1648,"slot":0,"patchId":1,"location":0,"name":"ab"})", "" },
        MessageCase { "parameterSelected", makeFrame (0x53, 4, { 0x2F }), Delivery::report,
                      R"({"class":"QORParameterSelectChangeMessage","type":1649,"slot":3,"patchId":4,"location":0})", "" },
        MessageCase { "leds", makeFrame (0x50, 1, { 0x39, 5, 0x39, 0, 0, 0, 0, 0, 0 }), Delivery::report,
                      R"({"class":"QORLightsMessage","type":1651,"slot":0,"patchId":1,"location":0,"kind":0,"startIndex":5,"values":[1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", "" },
        MessageCase { "ledsOfAShortFrameReadAsZero", makeFrame (0x50, 1, { 0x39, 0, 0x3F }), Delivery::report,
                      R"({"class":"QORLightsMessage","type":1651,"slot":0,"patchId":1,"location":0,"kind":0,"startIndex":0,"values":[3,3,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", "" },
        MessageCase { "meters", makeFrame (0x50, 1, { 0x3A, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), Delivery::report,
                      R"({"class":"QORLightsMessage","type":1651,"slot":0,"patchId":1,"location":0,"kind":1,"startIndex":2,"values":[1,2,3,4,5,6,7,8,9,10,0,0,0,0,0,0,0,0,0,0]})", "" },
        MessageCase { "knobTurned", makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 }), Delivery::report,
                      R"({"class":"QORKnobChangeMessage","type":1653,"slot":1,"patchId":7,"location":1,"module":3,"parameter":2,"value":100})", "" },
        MessageCase { "morphRangeNegative", makeFrame (0x51, 7, { 0x43, 1, 3, 2, 20, 1 }), Delivery::report,
                      R"({"class":"QORMorphRangeChangeMessage","type":1655,"slot":1,"patchId":7,"location":1,"module":3,"parameter":2,"range":-20})", "" },
        MessageCase { "morphRangePositive", makeFrame (0x51, 7, { 0x43, 0, 3, 2, 20, 0 }), Delivery::report,
                      R"({"class":"QORMorphRangeChangeMessage","type":1655,"slot":1,"patchId":7,"location":0,"module":3,"parameter":2,"range":20})", "" },
        MessageCase { "error", makeFrame (0x50, 2, { 0x7E }), Delivery::report,
                      R"({"class":"QORErrorMessage","type":1656,"slot":0,"patchId":2,"location":0})", "ERROR !!!\n" },
        MessageCase { "deleteResponse", makeFrame (0x58, 0x41, { 0x15, 2, 40, 0, 5, 2, 13 }), Delivery::reply,
                      R"({"class":"QORReceivePatchDeleteResponseMessage","type":1629,"slot":0,"patchId":65,"location":0,"bank":2,"position":40,"memoryUsed":229})", "" },
        MessageCase { "deleteResponseWithoutMemoryMarker", makeFrame (0x58, 0x41, { 0x15, 2, 40, 0, 5, 2, 12 }), Delivery::reply,
                      R"({"class":"QORReceivePatchDeleteResponseMessage","type":1629,"slot":0,"patchId":65,"location":0,"bank":2,"position":40,"memoryUsed":0})", "" },
        MessageCase { "parameterSelectAck", makeFrame (0x59, 4, { 0x2F }), Delivery::reply,
                      R"({"class":"QORParameterSelectAckMessage","type":1632,"slot":0,"patchId":0,"location":0})", "" },
        MessageCase { "patchAck", makeFrame (0x5A, 9, { 0x36 }), Delivery::reply,
                      R"({"class":"QORPatchAckMessage","type":1627,"slot":2,"patchId":9,"location":0})", "" },
        MessageCase { "parseFinishedAck", makeFrame (0x5B, 9, { 0x7F }), Delivery::reply,
                      R"({"class":"QORParseIsFinishAckMessage","type":1631,"slot":3,"patchId":0,"location":0})", "" },
        MessageCase { "newPatchInSlotNamesItsSlot", makeFrame (0x50, 0, { 0x38, 2, 9 }), Delivery::reply,
                      R"({"class":"QORNewPatchInSlotMessage","type":1650,"slot":2,"patchId":9,"location":0})", "" },
        MessageCase { "newPatchInSlotAsReply", makeFrame (0x58, 0, { 0x38, 1, 4 }), Delivery::reply,
                      R"({"class":"QORNewPatchInSlotMessage","type":1650,"slot":1,"patchId":4,"location":0})", "" },
        MessageCase { "settingsUpdateTune101", settingsUpdateFrame (101), Delivery::report,
                      R"({"class":"QORSynthSettingsUpdateMessage","type":1626,"slot":0,"patchId":0,"location":0,"midiClockSource":true,"minVelocityScale":10,"ledsActive":false,"maxVelocityScale":120,"midiClockBpm":140,"localOn":true,"keyboardMode":false,"pedalPolarity":true,"globalSync":3,"masterTune":101,"programChangeReceive":true,"programChangeSend":false,"knobMode":true,"name":"Nord","midiChannels":[0,1,2,15]})", "" },
        MessageCase { "settingsUpdateTune255", settingsUpdateFrame (255), Delivery::report,
                      R"({"class":"QORSynthSettingsUpdateMessage","type":1626,"slot":0,"patchId":0,"location":0,"midiClockSource":true,"minVelocityScale":10,"ledsActive":false,"maxVelocityScale":120,"midiClockBpm":140,"localOn":true,"keyboardMode":false,"pedalPolarity":true,"globalSync":3,"masterTune":-1,"programChangeReceive":true,"programChangeSend":false,"knobMode":true,"name":"Nord","midiChannels":[0,1,2,15]})", "" },
        MessageCase { "patchHeader", headerFrame(), Delivery::reply,
                      R"({"class":"QORPatchHeaderMessage","type":1643,"slot":1,"patchId":12,"location":0,"keyboardRangeMin":10,"keyboardRangeMax":100,"velocityRangeMin":1,"velocityRangeMax":127,"bendRange":12,"portamentoTime":30,"portamentoAuto":true,"pedalMode":false,"voices":4,"headerExtra1":3,"separatorPosition":600,"octaveShift":2,"cableVisible":[true,false,true,false,true,false,true],"voiceRetriggerCommon":true,"voiceRetriggerPoly":false,"headerExtra2":9,"headerExtra3":5})", "" }),
    linktest::CaseName());

//==============================================================================
struct RejectCase
{
    const char* name;
    std::vector<juce::uint8> frame;
    // Compared exactly although no message is built: some codes list the frame's bytes, code 31
    // gives a fixed line, and the other cases leave the text empty.
    const char* printed;
};

void PrintTo (const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class RejectedFrames : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P (RejectedFrames, BuildNothingAndSayWhy)
{
    const auto& c = GetParam();
    auto r = parseFrame (c.frame);

    EXPECT_FALSE (r.hasMessage());
    // A refusal must give a reason, but the wording is left open, so it can change without
    // breaking the cases.
    EXPECT_TRUE (r.rejection.isNotEmpty());
    EXPECT_EQ (r.printed, juce::String (c.printed));
}

// The index counts from the F0 at 0. In the knob frames below, 5 is the sub-command, 6 the
// location and 9 the value. The frame is passed by value, so the caller's bytes stay as they were.
std::vector<juce::uint8> withByte (std::vector<juce::uint8> frame, size_t index, juce::uint8 value)
{
    frame[index] = value;
    return frame;
}

// Removes the closing F7, so that the frame has no end mark.
std::vector<juce::uint8> withoutLast (std::vector<juce::uint8> frame)
{
    frame.pop_back();
    return frame;
}

// Refusals come at several levels: the envelope (a closing F7, six bytes or more, 0x33 after the
// F0, data below 0x80), then the code and sub-command, then the length and range of the fields.
// Slots run from 0 to 3, so 4 and 5 fail. Knob byte 0x71 means location 3, and 0x37 means knob 23
// at location 1; both are out of range. Bytes are listed in decimal with a comma after each: F0 33
// 5C gives "240,51,92,". Truncated settings and headers are refused, while a short LED frame reads
// as zeros.
INSTANTIATE_TEST_SUITE_P (
    Frames, RejectedFrames,
    ::testing::Values (
        RejectCase { "requestCodePrintsItsBytes", hexBytes ("F0 33 5C 06 00 70 75 F7"), "240,51,92,6,0,112,117,247," },
        RejectCase { "code31", makeFrame (0x7C, 0, { 1 }), "??? Message \n" },
        RejectCase { "code19", makeFrame (0x4C, 0, { 0x40, 1, 2, 3, 4 }), "" },
        RejectCase { "code29", makeFrame (0x74, 0, { 1 }), "" },
        RejectCase { "code1PrintsItsBytes", hexBytes ("F0 33 04 06 00 01 00 F7"), "240,51,4,6,0,1,0,247," },
        RejectCase { "sevenBitSelector5", makeFrame (0x70, 0, { 0x05, 0 }), "" },
        RejectCase { "unknownReportSubCommand", makeFrame (0x50, 0, { 0x11, 0 }), "" },
        RejectCase { "unknownReplySubCommand", makeFrame (0x58, 0, { 0x05, 0 }), "" },
        RejectCase { "noF7", withoutLast (makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 })), "" },
        RejectCase { "fewerThanSixBytes", hexBytes ("F0 33 50 06 F7"), "" },
        RejectCase { "notTheInstrument", hexBytes ("F0 43 50 06 00 40 01 03 02 64 00 F7"), "" },
        RejectCase { "dataByteOf80", withByte (makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 }), 9, 0x80), "" },
        RejectCase { "dataByteF7Inside", withByte (makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 }), 6, 0xF7), "" },
        RejectCase { "knobChangeTooShort", makeFrame (0x51, 7, { 0x40, 1, 3 }), "" },
        RejectCase { "knobChangeLocation3", makeFrame (0x51, 7, { 0x40, 3, 3, 2, 100 }), "" },
        RejectCase { "morphRangeTooShort", makeFrame (0x51, 7, { 0x43, 1, 3, 2, 20 }), "" },
        RejectCase { "voiceCountTooShort", makeFrame (0x51, 7, { 0x05, 1, 2 }), "" },
        RejectCase { "selectedSlotOutOfRange", makeFrame (0x50, 0, { 0x09, 5 }), "" },
        RejectCase { "newPatchInSlot4", makeFrame (0x50, 0, { 0x38, 4, 9 }), "" },
        RejectCase { "knobByteLocation3", makeFrame (0x50, 0, { 0x25, 3, 1, 0x71 }), "" },
        RejectCase { "knob23", makeFrame (0x50, 0, { 0x25, 3, 1, 0x37 }), "" },
        RejectCase { "knobReleaseOfUnknownForm", makeFrame (0x50, 0, { 0x26, 3, 0x11 }), "" },
        RejectCase { "deleteResponseBank9", makeFrame (0x58, 0x41, { 0x15, 9, 40, 0, 5, 2, 13 }), "" },
        RejectCase { "deleteResponsePosition99", makeFrame (0x58, 0x41, { 0x15, 1, 99, 0, 5, 2, 13 }), "" },
        RejectCase { "identifyShorterThan12", hexBytes ("F0 33 00 06 00 03 1E 00 01 05 F7"), "" },
        RejectCase { "settingsUpdateTruncated", makeFrame (0x70, 0, { 0x01, 0x40, 0x10 }), "" },
        RejectCase { "headerTruncated", makeFrame (0x70, 0, { 0x10, 0x00, 0x10 }), "" }),
    linktest::CaseName());

//==============================================================================
TEST (FrameParser, AWrongChecksumIsParsedLikeARightOne)
{
    auto frame = makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 });
    // The checksum is the byte before the F7. Flipping bits of 0x15 makes it wrong but keeps it
    // below 0x80, so the frame is not refused for its data range instead.
    frame[frame.size() - 2] ^= 0x15;

    auto r = parseFrame (frame);
    ASSERT_TRUE (r.hasMessage());
    // A cast to a reference throws when the message is of another type, so the test fails rather
    // than reading a wrong object.
    EXPECT_EQ (dynamic_cast<QORKnobChangeMessage&> (*r.message).value, 100);
    EXPECT_FALSE (QORFrameView (frame.data(), (int) frame.size()).hasValidChecksum());
}

TEST (FrameParser, EveryAcceptedFrameRecordsItsSlotAndPatchId)
{
    QORFrameParser parser;
    // 0x4D is code 19 for slot 1. No message is built for that code, yet the envelope is right,
    // and that is enough to record slot 1 and patch id 7.
    const auto ignored = makeFrame (0x4D, 7, { 0x40, 1, 2, 3, 4 });
    EXPECT_FALSE (parser.parse (ignored.data(), (int) ignored.size()).hasMessage());
    EXPECT_EQ (parser.getCurrentSlot(), 1);
    EXPECT_EQ (parser.getPatchId (1), 7);
}

TEST (FrameParser, RefusedFramesLeaveTheSlotAndPatchIdsAlone)
{
    QORFrameParser parser;
    // Gives the parser a known state first: 0x52 selects slot 2, with patch id 5.
    const auto first = makeFrame (0x52, 5, { 0x36 });
    parser.parse (first.data(), (int) first.size());

    // Three faults of the envelope: no F7, a byte above 0x7F, and too few bytes. The frames name
    // slot 1, so a parser that recorded the slot before checking would show 1 instead of 2.
    for (auto frame : { withoutLast (makeFrame (0x51, 7, { 0x40 })), withByte (makeFrame (0x51, 7, { 0x40 }), 6, 0x90),
                        hexBytes ("F0 33 51 06 F7") })
    {
        parser.parse (frame.data(), (int) frame.size());
        EXPECT_EQ (parser.getCurrentSlot(), 2);
        EXPECT_EQ (parser.getPatchId (1), 0);
        EXPECT_EQ (parser.getPatchId (2), 5);
    }
}

TEST (FrameParser, ANewPatchInSlotNoticeMovesTheCurrentSlot)
{
    QORFrameParser parser;
    // The command byte says slot 0, but the payload names slot 2 and patch 9, and the payload
    // wins.
    const auto notice = makeFrame (0x50, 0, { 0x38, 2, 9 });
    parser.parse (notice.data(), (int) notice.size());
    EXPECT_EQ (parser.getCurrentSlot(), 2);
    EXPECT_EQ (parser.getPatchId (2), 9);

    // A notice for slot 4 is dropped after the command byte's slot was recorded.
    const auto bad = makeFrame (0x51, 3, { 0x38, 4, 11 });
    // Only the payload is at fault here, unlike the broken envelopes of the test before: slot 1
    // and patch id 3 from the frame's head stay recorded, and slot 2 keeps its 9.
    parser.parse (bad.data(), (int) bad.size());
    EXPECT_EQ (parser.getCurrentSlot(), 1);
    EXPECT_EQ (parser.getPatchId (1), 3);
    EXPECT_EQ (parser.getPatchId (2), 9);
}

TEST (FrameParser, EveryTruncationOfAValidFrameIsRefusedOrReadsInsideIt)
{
    // One short message of fixed layout, one reply with range checks, and the two bit-packed
    // messages, whose fields do not line up with the bytes.
    const std::vector<std::vector<juce::uint8>> frames {
        makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 }),
        makeFrame (0x58, 0x41, { 0x15, 2, 40, 0, 5, 2, 13 }),
        settingsUpdateFrame (3),
        headerFrame(),
    };

    for (auto& full : frames)
    {
        // The cuts run from nothing, which leaves a lone F7, up to all but the last byte, which
        // the added F7 turns back into the full frame.
        for (size_t length = 0; length < full.size(); ++length)
        {
            // Cut after `length` bytes, then close the frame again with an F7.
            std::vector<juce::uint8> cut (full.begin(), full.begin() + (long) length);
            cut.push_back (0xF7);
            // A new parser for each cut, so that no slot or patch id is carried over from the one
            // before.
            QORFrameParser parser;
            auto r = parser.parse (cut.data(), (int) cut.size());
            // Either outcome is accepted: a wrong checksum does not stop a frame, so a cut that
            // still holds enough bytes may be read as a message. What may not happen is a result
            // with neither a message nor a reason.
            EXPECT_TRUE (r.hasMessage() || r.rejection.isNotEmpty());
        }
    }
}

//==============================================================================
class RecordingListener final : public QORProtocolMessageReceiver::Listener
{
public:
    // Listeners share one log, held by reference, so its lines show the order of calls across
    // them. The log must outlive the listeners.
    RecordingListener (juce::StringArray& logToUse, juce::String nameToUse) : log (logToUse), name (std::move (nameToUse)) {}

    void messageReceived (QORReceiveMessage* m) override
    {
        // Logged before onReply runs, so a listener that removes itself in the callback has still
        // left its line.
        log.add (name + " reply " + m->getClassName());
        if (onReply)
            onReply();
    }

    void spontaneousMessageReceived (QORReceiveMessage* m) override { log.add (name + " report " + m->getClassName()); }

    // Left empty by most listeners and therefore tested before the call; a test sets it to change
    // the listener list in the middle of a delivery.
    std::function<void()> onReply;

private:
    juce::StringArray& log;
    juce::String name;
};

TEST (MessageReceiver, DeliversRepliesAndReportsToTheLastRegisteredListenerFirst)
{
    juce::StringArray log, printed;
    QORProtocolMessageReceiver receiver;
    // Collects the printed text apart from the log of deliveries. The lambda refers to printed,
    // which is declared before the receiver and so outlives it.
    receiver.setOutput ([&printed] (const juce::String& s)
                        { printed.add (s); });
    RecordingListener a (log, "a"), b (log, "b");
    receiver.addListener (&a);
    receiver.addListener (&b);
    // Adding a listener a second time has no effect: the log below has a once for each message,
    // and still after b.
    receiver.addListener (&a);

    const auto ack = makeFrame (0x5A, 9, { 0x36 });
    const auto knob = makeFrame (0x51, 7, { 0x40, 1, 3, 2, 100 });
    // A request code builds no message, so this frame reaches no listener and only its bytes go to
    // the output.
    const auto request = hexBytes ("F0 33 5C 06 00 70 75 F7");
    receiver.parseShortMessage (ack.data(), (int) ack.size());
    receiver.parseShortMessage (knob.data(), (int) knob.size());
    receiver.parseShortMessage (request.data(), (int) request.size());

    // Each message goes to b, the last one registered, before a. The ack arrives as a reply and
    // the knob change as a report.
    EXPECT_EQ (log, juce::StringArray ({ "b reply QORPatchAckMessage", "a reply QORPatchAckMessage",
                                         "b report QORKnobChangeMessage", "a report QORKnobChangeMessage" }));
    // A single entry: the two accepted frames have no text to print, and the output is not called
    // with an empty one.
    EXPECT_EQ (printed, juce::StringArray ({ "240,51,92,6,0,112,117,247," }));
    // The receiver's own parser keeps the state: 0x5A is slot 2, with patch id 9.
    EXPECT_EQ (receiver.getParser().getPatchId (2), 9);
}

TEST (MessageReceiver, AListenerThatRemovesItselfOrAnotherCausesNoSkipOrRepeat)
{
    juce::StringArray log;
    QORProtocolMessageReceiver receiver;
    RecordingListener a (log, "a"), b (log, "b"), c (log, "c");
    receiver.addListener (&a);
    receiver.addListener (&b);
    receiver.addListener (&c);
    // c is called first, being registered last. During that call it removes itself and a, which
    // has not had its turn yet.
    c.onReply = [&]
    { receiver.removeListener (&c); receiver.removeListener (&a); };

    const auto ack = makeFrame (0x5A, 9, { 0x36 });
    receiver.parseShortMessage (ack.data(), (int) ack.size());
    // b follows once, neither skipped nor called twice because the list shrank, and a is left out
    // although it was registered when the delivery began.
    EXPECT_EQ (log, juce::StringArray ({ "c reply QORPatchAckMessage", "b reply QORPatchAckMessage" }));

    log.clear();
    // The second frame shows that the removals last: only b is still registered.
    receiver.parseShortMessage (ack.data(), (int) ack.size());
    EXPECT_EQ (log, juce::StringArray ({ "b reply QORPatchAckMessage" }));
}
} // namespace
