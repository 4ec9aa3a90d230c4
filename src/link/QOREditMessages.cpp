/*
 * Builds the frames that edit a slot's patch. A constructor lays down a template with the fixed
 * bytes and zeros for the rest, then records at which index each field belongs; the setters later
 * write into those places. Template and indices therefore have to change together, as a shifted
 * byte would send a value in the wrong field. Most edits wait for the parse-finished reply, while
 * parameter values and morph ranges expect none. The two patch-data carriers have no template and
 * take a whole frame through setBytes.
 */
#include "QOREditMessages.h"

using T = QORMessageType;

namespace
{
constexpr int F0 = QORFrame::start, F7 = QORFrame::end, M = QORFrame::manufacturer, D = QORFrame::device;

// Command bytes: code 23 (acknowledged single frame) and code 19 (immediate, no reply).
constexpr int acknowledged = 0x5C, immediate = 0x4C;

// These bytes open a record, the first at byte 5 of the frame. A change frame holds two records,
// so its second one starts further on.
constexpr int subControllerAssign = 0x22, subControllerRelease = 0x23;
constexpr int subKnobAssign = 0x25, subKnobRelease = 0x26;
constexpr int subMoveModule = 0x34, subParameterValue = 0x40, subMorphRange = 0x43;
constexpr int subMorphAssign = 0x64, subKeyboardAssign = 0x67;

// The morph group that means "no morph assignment".
constexpr int noMorphGroup = 4;

// Morph-assignment frames carry the section location plus this.
constexpr int morphLocationOffset = 2;
} // namespace

//==============================================================================
QOREditMessage::QOREditMessage (int messageType, int replyMessageType, bool waitsForReply,
                                std::initializer_list<int> frameTemplate, bool carriesChecksum)
    : QORSendMessage (messageType, replyMessageType, waitsForReply, frameTemplate, carriesChecksum)
{
    // The slot is added to the command byte, so slot 2 turns 0x5C into 0x5E.
    slotPlacement = SlotPlacement::commandByte;
    patchIdInFrame = true;
}

// An index of -1 means the frame has no such byte and is skipped; the setter then only stores its
// value. Two indices serve the frame that names the same parameter in both of its records.
void QOREditMessage::writeBytes (const std::array<int, 2>& indices, int value)
{
    for (auto index : indices)
        if (index >= 0)
            writeByte (index, value);
}

//==============================================================================
QORSetParameterValueMessage::QORSetParameterValueMessage()
    : QOREditMessage (T::setParameterValue, T::none, false,
                      { F0, M, immediate, D, 0, subParameterValue, 0, 0, 0, 0, 0, F7 })
{
    // After these come the value in byte 9 and the checksum in byte 10.
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
    parameterBytes[0] = 8;
}

QORSendMorphRangeChangeMessage::QORSendMorphRangeChangeMessage()
    : QOREditMessage (T::sendMorphRangeChange, T::none, false,
                      { F0, M, immediate, D, 0, subMorphRange, 0, 0, 0, 0, 0, F7 }, false)
{
    // Byte 10, the checksum's place in the parameter value frame, is the sign flag here, which is
    // why the constructor turns the checksum off.
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
    parameterBytes[0] = 8;
}

// Splits the range into magnitude and sign, so -56 becomes 56 in byte 9 and 1 in byte 10. This is
// not the 8-bit form of the morph map dump; zero counts as positive.
void QORSendMorphRangeChangeMessage::setRange (int signedRange)
{
    setRangeMagnitude (std::abs (signedRange));
    setRangeNegative (signedRange < 0);
}

QORMoveModuleMessage::QORMoveModuleMessage()
    : QOREditMessage (T::moveModule, T::parseIsFinishAck, true,
                      { F0, M, acknowledged, D, 0, subMoveModule, 0, 0, 0, 0, 0, F7 })
{
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
}

//==============================================================================
QORKnobMessage::QORKnobMessage (int messageType, std::initializer_list<int> frameTemplate, int knobByteIndex)
    : QOREditMessage (messageType, T::parseIsFinishAck, true, frameTemplate),
      knobByte (knobByteIndex)
{
}

// Replaces the inherited setter because location and knob share one byte, which has to be rebuilt
// from both. With location 1 and knob 5, the first setter called leaves a half-finished byte and
// the second gives (1 << 5) | 5 = 37.
void QORKnobMessage::setLocation (int newLocation)
{
    location = newLocation;
    writeKnobByte();
}

void QORKnobMessage::setKnob (int newKnob)
{
    knob = newKnob;
    writeKnobByte();
}

void QORKnobMessage::writeKnobByte()
{
    // The release frame has no knob byte of this form: its byte 6 is the knob alone.
    if (getType() == T::knobAssignRemove)
        writeByte (knobByte, knob);
    else
        writeByte (knobByte, makeKnobByte (location, knob));
}

QORSendKnobAssignAddMessage::QORSendKnobAssignAddMessage()
    : QORKnobMessage (T::knobAssignAdd, { F0, M, acknowledged, D, 0, subKnobAssign, 0, 0, 0, 0, F7 }, 8)
{
    // Byte 6 is the module here, so setPreviousKnob, which writes byte 6, belongs to the change
    // frame only.
    moduleBytes[0] = 6;
    parameterBytes[0] = 7;
}

QORSendKnobAssignChangeMessage::QORSendKnobAssignChangeMessage()
    : QORKnobMessage (T::knobAssignChange,
                      { F0, M, acknowledged, D, 0, subKnobRelease, 0, subKnobAssign, 0, 0, 0, 0, F7 }, 10)
{
    // The release record fills bytes 5 and 6, which moves the module, parameter and knob two
    // places on from the add frame.
    moduleBytes[0] = 8;
    parameterBytes[0] = 9;
}

QORSendKnobAssignRemoveMessage::QORSendKnobAssignRemoveMessage()
    : QORKnobMessage (T::knobAssignRemove, { F0, M, acknowledged, D, 0, subKnobRelease, 0, 0, F7 }, 6)
{
}

//==============================================================================
QORMorphMessage::QORMorphMessage (int messageType, std::initializer_list<int> frameTemplate, int morphIndex)
    : QOREditMessage (messageType, T::parseIsFinishAck, true, frameTemplate),
      morphByte (morphIndex)
{
    // Location 1 is sent as 3. The templates already hold the offset, so a frame whose location
    // was never set reads as location 0.
    locationOffset = morphLocationOffset;
}

QORSendAddMorphAssignmentMessage::QORSendAddMorphAssignmentMessage()
    : QORMorphMessage (T::addMorphAssignment,
                       { F0, M, acknowledged, D, 0, subMorphAssign, morphLocationOffset, 0, 0, 0, 0, 0, 0, F7 }, 9)
{
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
    parameterBytes[0] = 8;
}

QORSendMorphAssignmentChangeMessage::QORSendMorphAssignmentChangeMessage()
    : QORMorphMessage (T::morphAssignmentChange,
                       { F0, M, acknowledged, D, 0,
                         subMorphAssign, morphLocationOffset, 0, 0, noMorphGroup, 0, 0,
                         subMorphAssign, morphLocationOffset, 0, 0, 0, 0, 0,
                         0, F7 },
                       16)
{
    // Each record is seven bytes long, so the addition's fields lie seven after the removal's.
    // Byte 9 keeps the removal's group 4, and only byte 16 takes the new group.
    locationBytes = { { 6, 13 } };
    moduleBytes = { { 7, 14 } };
    parameterBytes = { { 8, 15 } };
}

QORSendRemoveMorphAssignmentMessage::QORSendRemoveMorphAssignmentMessage()
    : QORMorphMessage (T::removeMorphAssignment,
                       { F0, M, acknowledged, D, 0, subMorphAssign, morphLocationOffset, 0, 0, noMorphGroup, 0, 0, 0, F7 }, -1)
{
    // The group in byte 9 is fixed at 4 by the template, so no morph index is given.
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
    parameterBytes[0] = 8;
}

//==============================================================================
QORControllerMessage::QORControllerMessage (int messageType, std::initializer_list<int> frameTemplate, int controllerIndex)
    : QOREditMessage (messageType, T::parseIsFinishAck, true, frameTemplate),
      controllerByte (controllerIndex)
{
}

QORSendMidiControlAssignAddMessage::QORSendMidiControlAssignAddMessage()
    : QORControllerMessage (T::midiControlAssignAdd,
                            { F0, M, acknowledged, D, 0, subControllerAssign, 0, 0, 0, 0, 0, F7 }, 9)
{
    locationBytes[0] = 6;
    moduleBytes[0] = 7;
    parameterBytes[0] = 8;
}

QORSendMidiControlAssignChangeMessage::QORSendMidiControlAssignChangeMessage()
    : QORControllerMessage (T::midiControlAssignChange,
                            { F0, M, acknowledged, D, 0, subControllerRelease, 0, subControllerAssign, 0, 0, 0, 0, 0, F7 }, 11)
{
    // Byte 6 holds the controller being released; the new assignment starts at byte 7.
    locationBytes[0] = 8;
    moduleBytes[0] = 9;
    parameterBytes[0] = 10;
}

QORSendMidiControlAssignRemoveMessage::QORSendMidiControlAssignRemoveMessage()
    : QORControllerMessage (T::midiControlAssignRemove, { F0, M, acknowledged, D, 0, subControllerRelease, 0, 0, F7 }, 6)
{
}

QORSendKeyboardAssignAddMessage::QORSendKeyboardAssignAddMessage()
    : QOREditMessage (T::keyboardAssignAdd, T::parseIsFinishAck, true,
                      { F0, M, acknowledged, D, 0, subKeyboardAssign, 0, 0, 0, F7 })
{
}

//==============================================================================
QORSendPatchModificationMessage::QORSendPatchModificationMessage()
    : QORSendMessage (T::patchModification, T::parseIsFinishAck, true, {})
{
    slotPlacement = SlotPlacement::commandByte;
    patchIdInFrame = true;
}

bool QORSendPatchModificationMessage::setBytes (const int* frameBytes, int count)
{
    if (! copyFrame (frameBytes, count))
        return false;

    // Runs after the copy because the sum depends on the bytes just copied in. A refused frame
    // returns before this.
    updateChecksum();
    return true;
}

QORPatchMessage::QORPatchMessage()
    : QORSendMessage (T::patch, T::patchAck, true, {})
{
    // Unlike the modification frame, patchIdInFrame is not set here, since byte 4 of an upload
    // packet counts sections.
    slotPlacement = SlotPlacement::commandByte;
}

bool QORPatchMessage::setBytes (const int* frameBytes, int count)
{
    return copyFrame (frameBytes, count);
}

// The id is always stored but reaches the frame only when writesPatchId is already set, so set
// that flag first, and copy the bytes first too, since setBytes replaces the frame. An upload
// packet in which three sections end keeps its 0x43.
void QORPatchMessage::setPatchId (int newPatchId)
{
    patchId = newPatchId;

    if (writesPatchId)
        writeByte (QORFrame::patchIdIndex, newPatchId);
}
