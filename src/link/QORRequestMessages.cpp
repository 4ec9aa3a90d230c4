/*
 * Gives the requests their message type, the reply type they await, their frame template and the
 * place of their slot number. The constructors pass the types and the template to QORSendMessage,
 * then set slotPlacement, which decides whether the slot goes into a payload byte, into the
 * command byte or nowhere. A template holds 0 where a setter or the checksum, the byte before F7,
 * is written later, so the byte numbers used here and in the setters must match its layout. The
 * dump requests share QORSlotRequestMessage, and the commands that name a memory place share
 * QORPatchMemoryMessage.
 */
#include "QORRequestMessages.h"

using T = QORMessageType;

namespace
{
// Sub-commands of the requests (byte 5).
constexpr int subSettings = 0x02, subIdentify = 0x03, subActivate = 0x07, subSelect = 0x09;
constexpr int subLoad = 0x0A, subStore = 0x0B, subDelete = 0x0C, subPatchList = 0x14;
constexpr int subHeader = 0x20, subSelectedParameter = 0x2E, subPatch = 0x35;
constexpr int subModules = 0x4B, subParameters = 0x4C, subModuleNames = 0x4E, subCustomValues = 0x4F;
constexpr int subCables = 0x53, subControllerMap = 0x61, subKnobMap = 0x63, subMorphMap = 0x66;
constexpr int subNotes = 0x68, subParseFinished = 0x70;

// Command byte of single-frame requests: code 23 (0x50, first and last flags).
constexpr int request = 0x5C;
constexpr int F0 = QORFrame::start, F7 = QORFrame::end, M = QORFrame::manufacturer, D = QORFrame::device;
constexpr int noSlot = QORFrame::noSlotPatchId;
} // namespace

//==============================================================================
QORIAmRequestMessage::QORIAmRequestMessage()
    : QORSendMessage (T::iAmRequest, T::iAm, true, { F0, M, 0x00, D, 0x00, subIdentify, 0x03, F7 }, false)
{
}

QORSynthSettingsRequestMessage::QORSynthSettingsRequestMessage()
    : QORSendMessage (T::synthSettingsRequest, T::synthSetting, true,
                      { F0, M, request, D, 0x44, subSettings, 0x06, 0x08, 0x04, 0, F7 })
{
}

// Bytes 6 and 7 are the bank and position that setBank and setPosition fill, and byte 8 is the
// checksum. Left as built, the request starts at bank 0, position 0.
QORPatchListRequestMessage::QORPatchListRequestMessage()
    : QORSendMessage (T::patchListRequest, T::patchList, true, { F0, M, request, D, noSlot, subPatchList, 0, 0, 0, F7 })
{
}

QORSelectSlotMessage::QORSelectSlotMessage()
    : QORSendMessage (T::selectSlot, T::parseIsFinishAck, true, { F0, M, request, D, noSlot, subSelect, 0, 0, F7 })
{
    slotPlacement = SlotPlacement::payloadByte;
    // Byte 6 is the first one after the sub-command: selecting slot 2 puts 09 02 into bytes 5 and
    // 6.
    slotByte = 6;
}

// Shares the type selectSlot with QORSelectSlotMessage, so only the class tells the two apart. A
// mask of 10 (8 + 2) makes slots A and C active.
QORActivateSlotMessage::QORActivateSlotMessage()
    : QORSendMessage (T::selectSlot, T::parseIsFinishAck, true, { F0, M, request, D, noSlot, subActivate, 0, 0, F7 })
{
    slotPlacement = SlotPlacement::payloadByte;
    slotByte = 6;
}

// The position is written at bankIndex + 1, so the template must keep two neighbouring bytes free
// there, ahead of the checksum.
QORPatchMemoryMessage::QORPatchMemoryMessage (int messageType, int replyMessageType,
                                              std::initializer_list<int> frameTemplate, int bankIndex)
    : QORSendMessage (messageType, replyMessageType, true, frameTemplate),
      bankByte (bankIndex)
{
}

// Byte 6 is the slot, 7 the bank, 8 the position and 9 the checksum, hence the bank index 7.
QORLoadPatchMessage::QORLoadPatchMessage()
    : QORPatchMemoryMessage (T::loadPatch, T::newPatchInSlot, { F0, M, request, D, noSlot, subLoad, 0, 0, 0, 0, F7 }, 7)
{
    slotPlacement = SlotPlacement::payloadByte;
    slotByte = 6;
}

QORSendSaveInSynthMessage::QORSendSaveInSynthMessage()
    : QORPatchMemoryMessage (T::saveInSynth, T::patchList, { F0, M, request, D, noSlot, subStore, 0, 0, 0, 0, F7 }, 7)
{
    slotPlacement = SlotPlacement::payloadByte;
    slotByte = 6;
}

// With no slot byte in the frame, bank and position move up to bytes 6 and 7.
QORSendDeletePatchFromMemoryMessage::QORSendDeletePatchFromMemoryMessage()
    : QORPatchMemoryMessage (T::deletePatchFromMemory, T::patchDeleteResponse,
                             { F0, M, request, D, noSlot, subDelete, 0, 0, 0, F7 }, 6)
{
    // A slot written into byte 6, as in the load and store commands, would overwrite the bank.
    slotPlacement = SlotPlacement::ignore;
}

// The template is empty, so setBytes must supply a frame before the message is sent.
QORChangeSynthSettingsMessage::QORChangeSynthSettingsMessage()
    : QORSendMessage (T::changeSynthSettings, T::parseIsFinishAck, true, {})
{
    slotPlacement = SlotPlacement::commandByte;
}

bool QORChangeSynthSettingsMessage::setBytes (const int* frameBytes, int count)
{
    if (! copyFrame (frameBytes, count))
        return false;

    updateChecksum();
    return true;
}

void QORChangeSynthSettingsMessage::setPatchId (int newPatchId)
{
    // The settings belong to no slot: the frame always names the instrument itself.
    patchId = newPatchId;
    writeByte (QORFrame::patchIdIndex, noSlot);
}

//==============================================================================
QORPatchRequestMessage::QORPatchRequestMessage()
    : QORSendMessage (T::patchRequest, T::patchAck, true, { F0, M, request, D, noSlot, subPatch, 0, F7 })
{
    // The command byte becomes 5C + slot, so slot 2 sends 5E. Byte 4 holds noSlot here, not a 0
    // that waits for a patch id.
    slotPlacement = SlotPlacement::commandByte;
}

QORHeaderRequestMessage::QORHeaderRequestMessage()
    : QORSendMessage (T::headerRequest, T::headerAndName, true, { F0, M, request, D, 0, subHeader, 0x28, 0, F7 })
{
    slotPlacement = SlotPlacement::commandByte;
    patchIdInFrame = true;
}

// The template has nine bytes with a section byte and eight without. Both branches name the list
// type because a bare braced list cannot be an operand of the conditional operator.
QORSlotRequestMessage::QORSlotRequestMessage (int messageType, int replyMessageType, int subCommand, bool perSection)
    : QORSendMessage (messageType, replyMessageType, true,
                      perSection ? std::initializer_list<int> { F0, M, request, D, 0, subCommand, 1, 0, F7 }
                                 : std::initializer_list<int> { F0, M, request, D, 0, subCommand, 0, F7 })
{
    slotPlacement = SlotPlacement::commandByte;
    patchIdInFrame = true;

    if (perSection)
    {
        // Must agree with the 1 in byte 6 of the template, or getLocation() would report another
        // area than the frame asks for.
        location = 1; // the template asks for the poly section
        locationBytes[0] = 6;
    }
}

QORModuleDumpRequestMessage::QORModuleDumpRequestMessage() : QORSlotRequestMessage (T::moduleDumpRequest, T::moduleDump, subModules, true) {}
// Has the same message type as the module list request; the reply type and the sub-command are
// what differ.
QORModuleNameDumpRequestMessage::QORModuleNameDumpRequestMessage() : QORSlotRequestMessage (T::moduleDumpRequest, T::nameDump, subModuleNames, true) {}
QORCableDumpRequestMessage::QORCableDumpRequestMessage() : QORSlotRequestMessage (T::cableDumpRequest, T::cableDump, subCables, true) {}
QORParameterDumpRequestMessage::QORParameterDumpRequestMessage() : QORSlotRequestMessage (T::parameterDumpRequest, T::parameterDump, subParameters, true) {}
QORCustomDumpRequestMessage::QORCustomDumpRequestMessage() : QORSlotRequestMessage (T::customDumpRequest, T::customDump, subCustomValues, true) {}
QORMorphMapDumpRequestMessage::QORMorphMapDumpRequestMessage() : QORSlotRequestMessage (T::morphMapDumpRequest, T::morphMapDump, subMorphMap, false) {}
QORKnobMapDumpRequestMessage::QORKnobMapDumpRequestMessage() : QORSlotRequestMessage (T::knobMapDumpRequest, T::knobMapDump, subKnobMap, false) {}
QORControlMapDumpRequestMessage::QORControlMapDumpRequestMessage() : QORSlotRequestMessage (T::controlMapDumpRequest, T::midiControlMapDump, subControllerMap, false) {}
QORNoteDumpRequestMessage::QORNoteDumpRequestMessage() : QORSlotRequestMessage (T::noteDumpRequest, T::noteDump, subNotes, false) {}
// Slot selection, slot activation and the settings change await this same acknowledgement, so the
// reply type alone does not identify the request.
QORParseIsFinishRequestMessage::QORParseIsFinishRequestMessage() : QORSlotRequestMessage (T::parseIsFinishRequest, T::parseIsFinishAck, subParseFinished, false) {}
QORSelectedParameterRequestMessage::QORSelectedParameterRequestMessage() : QORSlotRequestMessage (T::selectedParameterRequest, T::parameterSelectAck, subSelectedParameter, false) {}
