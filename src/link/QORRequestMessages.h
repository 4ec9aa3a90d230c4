#pragma once

#include "QORMessage.h"

/*  The requests the editor sends: the handshake, the global settings, the patch
    memory, slot selection and activation, and the eighteen requests that read a
    slot's patch. Each constructor writes the frame template; the setters write
    their byte and refresh the checksum.
*/

//==============================================================================
/** The handshake: F0 33 00 06 00 03 03 F7, with no checksum. */
class QORIAmRequestMessage final : public QORSendMessage
{
public:
    QORIAmRequestMessage();
};

/** Asks for the global settings (answered by section 3). */
class QORSynthSettingsRequestMessage final : public QORSendMessage
{
public:
    QORSynthSettingsRequestMessage();
};

/** Asks for one page of the patch-memory list, starting at a bank and position. */
class QORPatchListRequestMessage final : public QORSendMessage
{
public:
    QORPatchListRequestMessage();

    // clang-format off
    void setBank (int newBank) { bank = newBank; writeByte (6, newBank); }
    void setPosition (int newPosition) { position = newPosition; writeByte (7, newPosition); }
    // clang-format on

    int getBank() const noexcept { return bank; }
    int getPosition() const noexcept { return position; }

private:
    int bank = 0, position = 0;
};

/** Selects a slot: the slot goes into byte 6, the command byte stays 0x5C. */
class QORSelectSlotMessage final : public QORSendMessage
{
public:
    QORSelectSlotMessage();
};

/** Activates slots: the slot setter takes the mask (bit 3 slot A .. bit 0 slot D)
    and writes it into byte 6; getSlot() then returns the mask.
*/
class QORActivateSlotMessage final : public QORSendMessage
{
public:
    QORActivateSlotMessage();
};

/** Base of the three patch-memory commands that name a bank and a position. */
class QORPatchMemoryMessage : public QORSendMessage
{
public:
    // clang-format off
    void setBank (int newBank) { bank = newBank; writeByte (bankByte, newBank); }
    void setPosition (int newPosition) { position = newPosition; writeByte (bankByte + 1, newPosition); }
    // clang-format on

    int getBank() const noexcept { return bank; }
    int getPosition() const noexcept { return position; }

protected:
    QORPatchMemoryMessage (int messageType, int replyMessageType, std::initializer_list<int> frameTemplate, int bankIndex);

private:
    int bankByte;
    int bank = 0, position = 0;
};

/** Loads a patch from memory into a slot (answered by a new-patch-in-slot report). */
class QORLoadPatchMessage final : public QORPatchMemoryMessage
{
public:
    QORLoadPatchMessage();
};

/** Stores a slot's patch in memory; written at once, never queued. */
class QORSendSaveInSynthMessage final : public QORPatchMemoryMessage
{
public:
    QORSendSaveInSynthMessage();
};

/** Deletes a patch from memory; written at once, never queued. The slot setter does nothing. */
class QORSendDeletePatchFromMemoryMessage final : public QORPatchMemoryMessage
{
public:
    QORSendDeletePatchFromMemoryMessage();
};

/** One frame of the global-settings encoding. Its patch-id byte is always 0x41. */
class QORChangeSynthSettingsMessage final : public QORSendMessage
{
public:
    QORChangeSynthSettingsMessage();

    /** Copies one frame of the settings encoding and refreshes its checksum.
        Returns false (and copies nothing) for a frame longer than 256 bytes.
    */
    bool setBytes (const int* frameBytes, int count);

    void setPatchId (int newPatchId) override;
};

//==============================================================================
/** Asks for the patch in a slot (answered by the patch acknowledgement). */
class QORPatchRequestMessage final : public QORSendMessage
{
public:
    QORPatchRequestMessage();
};

/** Asks for the patch header and name of a slot's patch. */
class QORHeaderRequestMessage final : public QORSendMessage
{
public:
    QORHeaderRequestMessage();
};

/** Base of the per-slot dump requests: command byte 5C + slot, byte 4 the patch
    id, byte 5 the sub-command, and for the per-section dumps byte 6 the location.
*/
class QORSlotRequestMessage : public QORSendMessage
{
protected:
    QORSlotRequestMessage (int messageType, int replyMessageType, int subCommand, bool perSection);
};

/** Asks for the module list of one area. */
class QORModuleDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORModuleDumpRequestMessage();
};

/** Asks for the module names of one area. */
class QORModuleNameDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORModuleNameDumpRequestMessage();
};

/** Asks for the cables of one area. */
class QORCableDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORCableDumpRequestMessage();
};

/** Asks for the parameter values of one area. */
class QORParameterDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORParameterDumpRequestMessage();
};

/** Asks for the custom values of one area. */
class QORCustomDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORCustomDumpRequestMessage();
};

/** Asks for the morph map. */
class QORMorphMapDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORMorphMapDumpRequestMessage();
};

/** Asks for the knob map. */
class QORKnobMapDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORKnobMapDumpRequestMessage();
};

/** Asks for the MIDI controller map. */
class QORControlMapDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORControlMapDumpRequestMessage();
};

/** Asks for the notes held for the voices. */
class QORNoteDumpRequestMessage final : public QORSlotRequestMessage
{
public:
    QORNoteDumpRequestMessage();
};

/** Asks the instrument to acknowledge that it has taken in what came before. */
class QORParseIsFinishRequestMessage final : public QORSlotRequestMessage
{
public:
    QORParseIsFinishRequestMessage();
};

/** Asks for the selected parameter. */
class QORSelectedParameterRequestMessage final : public QORSlotRequestMessage
{
public:
    QORSelectedParameterRequestMessage();
};
