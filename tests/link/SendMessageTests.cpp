/*
 * Checks the outgoing message classes byte for byte: each test builds a message through its
 * setters or from a ready-made frame, then compares the frame as hex text or reads single bytes
 * and flags. A table of cases drives one parameterised test for the frames, message types and
 * expected replies. The single tests after it cover what a table row can't show: setter order,
 * repeated stamping of slot and patch id, frames copied in with setBytes, and the check that
 * decides whether a frame may be sent. In the frames stamped here the slot sits in the low bits of
 * byte 2, the patch id usually in byte 4 and the checksum just before the closing F7.
 */
#include "LinkTestHelpers.h"
#include "link/QOREditMessages.h"
#include "link/QORRequestMessages.h"

#include <functional>

namespace
{
using T = QORMessageType;
using linktest::hexBytes;
using linktest::toInts;

// Takes the base class, so one helper serves every message type. Comparing text rather than arrays
// makes a failed test print both frames in readable form.
juce::String frameOf (const QORSendMessage& m)
{
    return toHexString (m.getBytes(), m.getLength());
}

//==============================================================================
struct TemplateCase
{
    // Written out by PrintTo, so a failure names the case.
    const char* name;
    // A recipe rather than a finished message: the table is copied when the suite is set up, and
    // the message itself is created only when the test body calls this.
    std::function<QORSendMessage::Ptr()> build;
    // The whole frame as hex, so stamped bytes and checksum are checked too. In "knobPoly" knob 17
    // (0x11) goes out as 31, because location 1 adds 0x20 to the knob byte; "knobCommonKnobFirst"
    // sets the knob before location 0 and must still give 11. In "morphRangeNegative" a range of
    // -10 goes out as its size 0A followed by the sign 01.
    const char* frame;
    // Not unique to a case: "modulesCommon" and "namesPolyByTemplate" both have moduleDumpRequest
    // and are told apart by replyType.
    int type;
    int replyType;
    // False for the parameter value and morph range cases, whose replyType is none; true for the
    // rest of the table.
    bool awaitsReply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TemplateCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo (const TemplateCase& c, std::ostream* os)
{
    *os << c.name;
}

// M can't be deduced and is named by the caller, while Setup is deduced from the lambda. That lets
// the table pass generic lambdas taking auto&, which receive the concrete M and can reach setters
// the base class doesn't have.
template <typename M, typename Setup>
std::function<QORSendMessage::Ptr()> make (Setup setup)
{
    // Captures setup by copy, because the function runs long after make has returned and a
    // reference would dangle.
    return [setup]
    {
        auto* m = new M();
        // The message goes into the Ptr before setup runs; m is kept beside it only for its
        // concrete type.
        QORSendMessage::Ptr ptr (m);
        setup (*m);
        return ptr;
    };
}

template <typename M>
std::function<QORSendMessage::Ptr()> plain()
{
    return make<M> ([] (M&) {});
}

// Adds no state of its own; it ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class SendMessageFrames : public ::testing::TestWithParam<TemplateCase>
{
};

// Runs once for each table row. The checks are EXPECTs, so one wrong byte still lets the type and
// reply checks report.
TEST_P (SendMessageFrames, HaveTheirBytesTypesAndReplies)
{
    const auto& c = GetParam();
    auto m = c.build();

    EXPECT_EQ (frameOf (*m), juce::String (c.frame));
    EXPECT_EQ (m->getType(), c.type);
    EXPECT_EQ (m->getReplyType(), c.replyType);
    EXPECT_EQ (m->isAwaitingReply(), c.awaitsReply);
    // Building and stamping alone must not mark a message as sent.
    EXPECT_FALSE (m->isSent());
    EXPECT_TRUE (m->isSendable());
}

// Each case builds its message with the setters the building code calls.
// Laid out by hand (one case a line).
// clang-format off
INSTANTIATE_TEST_SUITE_P (
    Catalogue, SendMessageFrames,
    ::testing::Values (
        TemplateCase { "identify", make<QORIAmRequestMessage> ([] (auto& m) { m.setSlot (2); m.setPatchId (9); }),
                       "F0 33 00 06 00 03 03 F7", T::iAmRequest, T::iAm, true },
        TemplateCase { "settingsRequest", make<QORSynthSettingsRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (3); }),
                       "F0 33 5C 06 44 02 06 08 04 5D F7", T::synthSettingsRequest, T::synthSetting, true },
        TemplateCase { "patchList", make<QORPatchListRequestMessage> ([] (auto& m) { m.setBank (2); m.setPosition (40); }),
                       "F0 33 5C 06 41 14 02 28 04 F7", T::patchListRequest, T::patchList, true },
        TemplateCase { "selectSlot", make<QORSelectSlotMessage> ([] (auto& m) { m.setSlot (3); m.setPatchId (7); }),
                       "F0 33 5C 06 41 09 03 52 F7", T::selectSlot, T::parseIsFinishAck, true },
        TemplateCase { "activateAandC", make<QORActivateSlotMessage> ([] (auto& m) { m.setSlot (0x0A); }),
                       "F0 33 5C 06 41 07 0A 57 F7", T::selectSlot, T::parseIsFinishAck, true },
        TemplateCase { "load", make<QORLoadPatchMessage> ([] (auto& m) { m.setSlot (1); m.setBank (3); m.setPosition (12); }),
                       "F0 33 5C 06 41 0A 01 03 0C 60 F7", T::loadPatch, T::newPatchInSlot, true },
        TemplateCase { "store", make<QORSendSaveInSynthMessage> ([] (auto& m) { m.setSlot (2); m.setBank (0); m.setPosition (98); }),
                       "F0 33 5C 06 41 0B 02 00 62 35 F7", T::saveInSynth, T::patchList, true },
        TemplateCase { "delete", make<QORSendDeletePatchFromMemoryMessage> ([] (auto& m) { m.setSlot (3); m.setBank (8); m.setPosition (5); }),
                       "F0 33 5C 06 41 0C 08 05 5F F7", T::deletePatchFromMemory, T::patchDeleteResponse, true },
        TemplateCase { "patchRequest", make<QORPatchRequestMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (7); }),
                       "F0 33 5C 06 41 35 7B F7", T::patchRequest, T::patchAck, true },
        TemplateCase { "patchRequestSlotC", make<QORPatchRequestMessage> ([] (auto& m) { m.setSlot (2); m.setPatchId (7); }),
                       "F0 33 5E 06 41 35 7D F7", T::patchRequest, T::patchAck, true },
        TemplateCase { "header", make<QORHeaderRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (9); }),
                       "F0 33 5D 06 09 20 28 57 F7", T::headerRequest, T::headerAndName, true },
        TemplateCase { "modulesCommon", make<QORModuleDumpRequestMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (4); m.setLocation (0); }),
                       "F0 33 5C 06 04 4B 00 54 F7", T::moduleDumpRequest, T::moduleDump, true },
        TemplateCase { "namesPolyByTemplate", make<QORModuleNameDumpRequestMessage> ([] (auto& m) { m.setSlot (3); m.setPatchId (2); }),
                       "F0 33 5F 06 02 4E 01 59 F7", T::moduleDumpRequest, T::nameDump, true },
        TemplateCase { "cables", make<QORCableDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); m.setLocation (1); }),
                       "F0 33 5D 06 06 53 01 60 F7", T::cableDumpRequest, T::cableDump, true },
        TemplateCase { "parameters", make<QORParameterDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); m.setLocation (0); }),
                       "F0 33 5D 06 06 4C 00 58 F7", T::parameterDumpRequest, T::parameterDump, true },
        TemplateCase { "customValues", make<QORCustomDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); m.setLocation (0); }),
                       "F0 33 5D 06 06 4F 00 5B F7", T::customDumpRequest, T::customDump, true },
        TemplateCase { "morphMap", make<QORMorphMapDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); m.setLocation (0); }),
                       "F0 33 5D 06 06 66 72 F7", T::morphMapDumpRequest, T::morphMapDump, true },
        TemplateCase { "knobMap", make<QORKnobMapDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); }),
                       "F0 33 5D 06 06 63 6F F7", T::knobMapDumpRequest, T::knobMapDump, true },
        TemplateCase { "controllerMap", make<QORControlMapDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); }),
                       "F0 33 5D 06 06 61 6D F7", T::controlMapDumpRequest, T::midiControlMapDump, true },
        TemplateCase { "notes", make<QORNoteDumpRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); }),
                       "F0 33 5D 06 06 68 74 F7", T::noteDumpRequest, T::noteDump, true },
        TemplateCase { "parseFinished", make<QORParseIsFinishRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); }),
                       "F0 33 5D 06 06 70 7C F7", T::parseIsFinishRequest, T::parseIsFinishAck, true },
        TemplateCase { "selectedParameter", make<QORSelectedParameterRequestMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (6); }),
                       "F0 33 5D 06 06 2E 3A F7", T::selectedParameterRequest, T::parameterSelectAck, true },
        // Slot C, patch id 5, poly, module 3, parameter 0, value 64: the bytes sum to 512, so the checksum is 00.
        TemplateCase { "parameterValue", make<QORSetParameterValueMessage> ([] (auto& m) { m.setSlot (2); m.setPatchId (5); m.setLocation (1); m.setModule (3); m.setParameter (0); m.setValue (64); }),
                       "F0 33 4E 06 05 40 01 03 00 40 00 F7", T::setParameterValue, T::none, false },
        TemplateCase { "morphRangeNegative", make<QORSendMorphRangeChangeMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (3); m.setLocation (1); m.setModule (2); m.setParameter (5); m.setRange (-10); }),
                       "F0 33 4C 06 03 43 01 02 05 0A 01 F7", T::sendMorphRangeChange, T::none, false },
        TemplateCase { "morphRangeZero", make<QORSendMorphRangeChangeMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (3); m.setLocation (0); m.setModule (2); m.setParameter (5); m.setRange (0); }),
                       "F0 33 4D 06 03 43 00 02 05 00 00 F7", T::sendMorphRangeChange, T::none, false },
        TemplateCase { "move", make<QORMoveModuleMessage> ([] (auto& m) { m.setSlot (1); m.setPatchId (8); m.setLocation (0); m.setModule (4); m.setColumn (2); m.setRow (10); }),
                       "F0 33 5D 06 08 34 00 04 02 0A 52 F7", T::moveModule, T::parseIsFinishAck, true },
        TemplateCase { "knobPoly", make<QORSendKnobAssignAddMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (1); m.setModule (3); m.setParameter (1); m.setKnob (17); }),
                       "F0 33 5C 06 01 25 03 01 31 60 F7", T::knobAssignAdd, T::parseIsFinishAck, true },
        TemplateCase { "knobCommonKnobFirst", make<QORSendKnobAssignAddMessage> ([] (auto& m) { m.setKnob (17); m.setModule (3); m.setParameter (1); m.setLocation (0); m.setPatchId (1); m.setSlot (0); }),
                       "F0 33 5C 06 01 25 03 01 11 40 F7", T::knobAssignAdd, T::parseIsFinishAck, true },
        TemplateCase { "knobChange", make<QORSendKnobAssignChangeMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setPreviousKnob (4); m.setLocation (1); m.setModule (5); m.setParameter (2); m.setKnob (6); }),
                       "F0 33 5C 06 01 26 04 25 05 02 26 02 F7", T::knobAssignChange, T::parseIsFinishAck, true },
        TemplateCase { "knobRemove", make<QORSendKnobAssignRemoveMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (1); m.setKnob (9); }),
                       "F0 33 5C 06 01 26 09 35 F7", T::knobAssignRemove, T::parseIsFinishAck, true },
        TemplateCase { "morphAdd", make<QORSendAddMorphAssignmentMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (1); m.setModule (3); m.setParameter (2); m.setMorph (1); }),
                       "F0 33 5C 06 01 64 03 03 02 01 00 00 73 F7", T::addMorphAssignment, T::parseIsFinishAck, true },
        TemplateCase { "morphChange", make<QORSendMorphAssignmentChangeMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (0); m.setModule (3); m.setParameter (2); m.setMorph (2); }),
                       "F0 33 5C 06 01 64 02 03 02 04 00 00 64 02 03 02 02 00 00 62 F7", T::morphAssignmentChange, T::parseIsFinishAck, true },
        TemplateCase { "morphRemove", make<QORSendRemoveMorphAssignmentMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (1); m.setModule (3); m.setParameter (2); }),
                       "F0 33 5C 06 01 64 03 03 02 04 00 00 76 F7", T::removeMorphAssignment, T::parseIsFinishAck, true },
        TemplateCase { "controllerAdd", make<QORSendMidiControlAssignAddMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setLocation (1); m.setModule (3); m.setParameter (2); m.setController (7); }),
                       "F0 33 5C 06 01 22 01 03 02 07 35 F7", T::midiControlAssignAdd, T::parseIsFinishAck, true },
        TemplateCase { "controllerChange", make<QORSendMidiControlAssignChangeMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setPreviousController (9); m.setLocation (0); m.setModule (3); m.setParameter (2); m.setController (7); }),
                       "F0 33 5C 06 01 23 09 22 00 03 02 07 60 F7", T::midiControlAssignChange, T::parseIsFinishAck, true },
        TemplateCase { "controllerRemove", make<QORSendMidiControlAssignRemoveMessage> ([] (auto& m) { m.setSlot (0); m.setPatchId (1); m.setController (7); }),
                       "F0 33 5C 06 01 23 07 30 F7", T::midiControlAssignRemove, T::parseIsFinishAck, true },
        TemplateCase { "keyboard", make<QORSendKeyboardAssignAddMessage> ([] (auto& m) { m.setSlot (3); m.setPatchId (1); m.setMorph (2); m.setAssignment (1); }),
                       "F0 33 5F 06 01 67 02 01 73 F7", T::keyboardAssignAdd, T::parseIsFinishAck, true }),
    linktest::CaseName());
// clang-format on

//==============================================================================
TEST (SendMessages, SettersInAnyOrderGiveTheSameFrame)
{
    // Both messages get the same values, one in the reverse order of the other. This holds only if
    // each setter leaves the other fields alone and the checksum matches the final bytes. Going by
    // the layout of the "move" case, both should read F0 33 5F 06 2C 34 01 09 01 46 39 F7.
    QORSendMessage::Ptr a (new QORMoveModuleMessage());
    QORSendMessage::Ptr b (new QORMoveModuleMessage());
    // The base Ptr has no row or column setters, hence the cast; on a reference a wrong type
    // throws instead of giving null.
    auto& ma = dynamic_cast<QORMoveModuleMessage&> (*a);
    auto& mb = dynamic_cast<QORMoveModuleMessage&> (*b);

    // Laid out by hand (one setter order a line).
    // clang-format off
    ma.setSlot (3); ma.setPatchId (44); ma.setLocation (1); ma.setModule (9); ma.setColumn (1); ma.setRow (70);
    mb.setRow (70); mb.setColumn (1); mb.setModule (9); mb.setLocation (1); mb.setPatchId (44); mb.setSlot (3);
    // clang-format on

    EXPECT_EQ (frameOf (ma), frameOf (mb));
}

TEST (SendMessages, TheSlotReplacesTheSlotBitsAndNeverAddsToThem)
{
    QORSendMessage::Ptr m (new QORHeaderRequestMessage());
    m->setSlot (3);
    // Slot 3 made byte 2 0x5C + 3 = 0x5F. Slot 1 must clear those bits first: merely or-ing it in
    // would leave 0x5F instead of 0x5D.
    m->setSlot (1);
    EXPECT_EQ (m->getBytes()[2], 0x5D);

    // The same rule for a message whose bytes come from outside, with 0x7C as the base of byte 2.
    QORSendMessage::Ptr packet (new QORPatchMessage());
    const auto frame = toInts (linktest::makeFrame (0x7C, 0x42, { 0x37, 0x00 }));
    dynamic_cast<QORPatchMessage&> (*packet).setBytes (frame.data(), (int) frame.size());
    packet->setSlot (2);
    // Stamping the same slot twice must change nothing. Adding it each time would give 0x7C + 2 +
    // 2 = 0x80, which is no longer a 7-bit data byte.
    packet->setSlot (2);
    EXPECT_EQ (packet->getBytes()[2], 0x7E);
    EXPECT_EQ (frameOf (*packet), juce::String ("F0 33 7E 06 42 37 00 20 F7"));
}

// Byte 4 of an upload packet already holds a value of its own, 0x42 here, which an ordinary patch
// id stamp must not overwrite.
TEST (SendMessages, UploadPacketsKeepTheSectionCountThroughThePatchIdStamp)
{
    const auto frame = toInts (linktest::makeFrame (0x7C, 0x42, { 0x37, 0x00 }));
    auto* packet = new QORPatchMessage();
    QORSendMessage::Ptr held (packet);
    packet->setBytes (frame.data(), (int) frame.size());
    // The id is remembered by the message but not written: getPatchId gives 9 while byte 4 stays
    // 0x42.
    packet->setPatchId (9);
    EXPECT_EQ (packet->getBytes()[4], 0x42);
    EXPECT_EQ (packet->getPatchId(), 9);

    auto* rename = new QORPatchMessage();
    QORSendMessage::Ptr heldRename (rename);
    rename->setBytes (frame.data(), (int) frame.size());
    // With this on, the id does go into byte 4, and the checksum follows: the bytes before it sum
    // to 485, and 485 mod 128 is 101, or 0x65.
    rename->setWritesPatchId (true);
    rename->setPatchId (9);
    EXPECT_EQ (frameOf (*rename), juce::String ("F0 33 7C 06 09 37 00 65 F7"));
}

TEST (SendMessages, ModificationFramesGetSlotPatchIdAndChecksum)
{
    // Slot bits, patch id (byte 4) and checksum (the byte before F7) are all zero here, so the
    // setters below have to fill them in.
    const std::vector<int> frame { 0xF0, 0x33, 0x5C, 0x06, 0x00, 0x50, 0x18, 0x01, 0x40, 0x02, 0x00, 0x00, 0xF7 };
    auto* m = new QORSendPatchModificationMessage();
    QORSendMessage::Ptr held (m);
    // A new message of this type is empty until setBytes gives it a frame.
    EXPECT_EQ (m->getLength(), 0);
    // An ASSERT, since the stamping and comparisons below mean nothing without the frame.
    ASSERT_TRUE (m->setBytes (frame.data(), (int) frame.size()));
    m->setSlot (1);
    m->setPatchId (12);
    // Slot 1 turns 5C into 5D and patch id 12 becomes 0C. The bytes before the checksum then sum
    // to 573, and 573 mod 128 is 61, or 0x3D.
    EXPECT_EQ (frameOf (*m), juce::String ("F0 33 5D 06 0C 50 18 01 40 02 00 3D F7"));
    EXPECT_EQ (m->getType(), T::patchModification);
    EXPECT_EQ (m->getReplyType(), T::parseIsFinishAck);
}

TEST (SendMessages, SettingsFramesAlwaysCarry41AsPatchId)
{
    const std::vector<int> frame { 0xF0, 0x33, 0x7C, 0x06, 0x00, 0x01, 0x00, 0x00, 0xF7 };
    auto* m = new QORChangeSynthSettingsMessage();
    QORSendMessage::Ptr held (m);
    m->setBytes (frame.data(), (int) frame.size());
    m->setSlot (0);
    // Unlike in the modification frame above, the id 17 (0x11) must not show up in byte 4, which
    // reads 41 although the frame came in with 00 there. The checksum 67 is worked out with the 41
    // in place: 487 mod 128 is 103.
    m->setPatchId (17);
    EXPECT_EQ (frameOf (*m), juce::String ("F0 33 7C 06 41 01 00 67 F7"));
}

TEST (SendMessages, AFrameLongerThanTheMessageHoldsIsRefused)
{
    // Start, end and data bytes are all valid, so the length is the only ground for refusal.
    std::vector<int> frame (300, 0);
    frame.front() = 0xF0;
    frame.back() = 0xF7;
    auto* m = new QORSendPatchModificationMessage();
    QORSendMessage::Ptr held (m);
    EXPECT_FALSE (m->setBytes (frame.data(), (int) frame.size()));
    // A refused frame leaves nothing behind, not even a truncated part, and an empty message is
    // not sendable.
    EXPECT_EQ (m->getLength(), 0);
    EXPECT_FALSE (m->isSendable());
}

TEST (SendMessages, AFrameWithADataByteOf80OrMoreIsNotSendable)
{
    QORSendMessage::Ptr m (new QORSetParameterValueMessage());
    // 200 is 0xC8 and has the top bit set. The setter doesn't reject it; the fault shows up in
    // isSendable.
    dynamic_cast<QORSetParameterValueMessage&> (*m).setValue (200);
    EXPECT_FALSE (m->isSendable());
    // The largest 7-bit value. The verdict follows the current bytes, so a good value makes the
    // same message sendable again.
    dynamic_cast<QORSetParameterValueMessage&> (*m).setValue (127);
    EXPECT_TRUE (m->isSendable());
}

// Tests the frame check directly on int arrays, without a message around them.
TEST (SendMessages, SendableFrameCheck)
{
    struct Case
    {
        // Ints rather than bytes, so that the table can hold -1, which a check for values above
        // 0x7F alone would let through.
        std::vector<int> bytes;
        bool sendable;
    };

    // Only the first row passes. The others fail in turn for a data byte of 0x80, a missing F7, a
    // missing F0, nothing between the two ends, and a negative value.
    const Case cases[] = {
        { { 0xF0, 0x33, 0x00, 0xF7 }, true },
        { { 0xF0, 0x33, 0x80, 0xF7 }, false },
        { { 0xF0, 0x33, 0x00 }, false },
        { { 0x33, 0x00, 0xF7 }, false },
        { { 0xF0, 0xF7 }, false },
        { { 0xF0, 0x33, -1, 0xF7 }, false },
    };

    // The bytes are added to the failure text because the loop has no case names to tell the rows
    // apart.
    for (auto& c : cases)
        EXPECT_EQ (QORFrame::isSendable (c.bytes.data(), (int) c.bytes.size()), c.sendable) << toHexString (c.bytes.data(), (int) c.bytes.size());
}
} // namespace
