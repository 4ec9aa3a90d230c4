#pragma once

#include "QORMessage.h"
#include "../model/QORGlobalSettings.h"

/*  Messages from the instrument about the instrument itself and its slots: the
    identify reply, the global settings (the reply and the change report), the
    patch-memory list and delete response, acknowledgements, the new-patch-in-slot
    notice, voice counts, slot activation and selection, and the error report.

    Every field is zero (false, empty) when the message is made; the parser fills
    them. The master tune is signed (-128..127): the instrument's 8-bit form is
    read as two's complement and written back the same way (QORMasterTune).
*/

//==============================================================================
/** The one signed form of the master tune, shared by the model, the settings
    frames and the saved state: the 8-bit value on the wire is the low 8 bits of
    the signed value (two's complement), so every round trip keeps it.
*/
struct QORMasterTune
{
    static constexpr int fromWire (int byte) noexcept { return (byte & 0xFF) < 128 ? (byte & 0xFF) : (byte & 0xFF) - 256; }
    static constexpr int toWire (int value) noexcept { return value & 0xFF; }
};

/** The global settings shared by the settings reply and the settings change
    report, with the four slots' MIDI channels.
*/
struct QORSynthSettingsFields : public QORGlobalSettings
{
    std::array<int, 4> midiChannels {};

    void addTo (juce::DynamicObject& fields) const;

    bool operator== (const QORSynthSettingsFields& other) const
    {
        return QORGlobalSettings::operator== (other) && midiChannels == other.midiChannels;
    }

    bool operator!= (const QORSynthSettingsFields& other) const { return ! operator== (other); }
};

//==============================================================================
/** The handshake reply: operating-system version, serial number and model
    (0 keyboard, 1 rack, 2 micro with one slot).
*/
class QORIAmMessage final : public QORReceiveMessage
{
public:
    QORIAmMessage() noexcept : QORReceiveMessage (QORMessageType::iAm) {}
    const char* getClassName() const noexcept override { return "QORIAmMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int osVersionMajor = 0, osVersionMinor = 0, serialNumber = 0, model = 0;
};

/** The global settings reply (section 3), with slot activation, the selected
    slot and the voices each slot has now.
*/
class QORSynthSettingMessage final : public QORReceiveMessage,
                                     public QORSynthSettingsFields
{
public:
    QORSynthSettingMessage() noexcept : QORReceiveMessage (QORMessageType::synthSetting) {}
    const char* getClassName() const noexcept override { return "QORSynthSettingMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::array<bool, 4> slotActive {};
    int selectedSlot = 0;
    std::array<int, 4> voiceCounts {};

    // Set by the link on a late answer whose settings the instrument's panel
    // has changed since: only the slots switched on and selected are news.
    bool settingsOld = false;
};

/** A change of the global settings made on the instrument. */
class QORSynthSettingsUpdateMessage final : public QORReceiveMessage,
                                            public QORSynthSettingsFields
{
public:
    QORSynthSettingsUpdateMessage() noexcept : QORReceiveMessage (QORMessageType::synthSettingsUpdate) {}
    const char* getClassName() const noexcept override { return "QORSynthSettingsUpdateMessage"; }
    void addFields (juce::DynamicObject& fields) const override { addTo (fields); }
};

//==============================================================================
/** One entry of a patch-memory list page. */
struct QORPatchListMessageEntry
{
    int position = 0; // 0..98
    int bank = 0;     // 0..8
    juce::String name;
    bool used = true;
};

/** One page of the patch-memory list. */
class QORPatchListMessage final : public QORReceiveMessage
{
public:
    static constexpr int moreFollow = 5;
    static constexpr int listComplete = 4;

    QORPatchListMessage() noexcept : QORReceiveMessage (QORMessageType::patchList) {}
    const char* getClassName() const noexcept override { return "QORPatchListMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORPatchListMessageEntry> entries;
    int nextBank = 0, nextPosition = 0, moreCode = 0, memoryUsed = 0;

    /** The page said more follow but named no place for them: the list ends
        with it (moreCode is then listComplete), yet not every location was listed.
    */
    bool endsListEarly = false;

    /** Where the page request it answers asked it to start (bank * 99 +
        position), set by the link when it matched the page with that request;
        -1 for a page that answers a store. Every place from there that the
        page covers and does not list is free.
    */
    int askedFrom = -1;

    /** Set by the link on a page request's page: the place (bank * 99 +
        position) of a store whose answer came before it, while the request
        awaited, and could be told from a page only by this page; -1 for none.
    */
    int answersStoreAt = -1;
};

/** The answer to deleting a patch from memory. */
class QORReceivePatchDeleteResponseMessage final : public QORReceiveMessage
{
public:
    QORReceivePatchDeleteResponseMessage() noexcept : QORReceiveMessage (QORMessageType::patchDeleteResponse) {}
    const char* getClassName() const noexcept override { return "QORReceivePatchDeleteResponseMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int bank = 0, position = 0, memoryUsed = 0;
};

/** The instrument accepted a patch; the patch id is the one it gave it. */
class QORPatchAckMessage final : public QORReceiveMessage
{
public:
    QORPatchAckMessage() noexcept : QORReceiveMessage (QORMessageType::patchAck) {}
    const char* getClassName() const noexcept override { return "QORPatchAckMessage"; }
};

/** Acknowledges the parse-finished request and every acknowledged edit. */
class QORParseIsFinishAckMessage final : public QORReceiveMessage
{
public:
    QORParseIsFinishAckMessage() noexcept : QORReceiveMessage (QORMessageType::parseIsFinishAck) {}
    const char* getClassName() const noexcept override { return "QORParseIsFinishAckMessage"; }
};

/** Acknowledges the selected-parameter request. */
class QORParameterSelectAckMessage final : public QORReceiveMessage
{
public:
    QORParameterSelectAckMessage() noexcept : QORReceiveMessage (QORMessageType::parameterSelectAck) {}
    const char* getClassName() const noexcept override { return "QORParameterSelectAckMessage"; }
};

/** The instrument put a new patch into a slot (slot and patch id from the payload). */
class QORNewPatchInSlotMessage final : public QORReceiveMessage
{
public:
    QORNewPatchInSlotMessage() noexcept : QORReceiveMessage (QORMessageType::newPatchInSlot) {}
    const char* getClassName() const noexcept override { return "QORNewPatchInSlotMessage"; }
};

//==============================================================================
/** The voices each slot has now. */
class QORVoiceCountMessage final : public QORReceiveMessage
{
public:
    QORVoiceCountMessage() noexcept : QORReceiveMessage (QORMessageType::voiceCount) {}
    const char* getClassName() const noexcept override { return "QORVoiceCountMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::array<int, 4> voiceCounts {};
};

/** Which slots are active (switched on the instrument). */
class QORSlotActivatedMessage final : public QORReceiveMessage
{
public:
    QORSlotActivatedMessage() noexcept : QORReceiveMessage (QORMessageType::slotActivated) {}
    const char* getClassName() const noexcept override { return "QORSlotActivatedMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::array<bool, 4> slotActive {};
};

/** The slot selected on the instrument. */
class QORSlotSelectedMessage final : public QORReceiveMessage
{
public:
    QORSlotSelectedMessage() noexcept : QORReceiveMessage (QORMessageType::slotSelected) {}
    const char* getClassName() const noexcept override { return "QORSlotSelectedMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int selectedSlot = 0;
};

/** The instrument reported an error. */
class QORErrorMessage final : public QORReceiveMessage
{
public:
    QORErrorMessage() noexcept : QORReceiveMessage (QORMessageType::error) {}
    const char* getClassName() const noexcept override { return "QORErrorMessage"; }
};

//==============================================================================
/** Helpers that put arrays into JSON fields. */
juce::var toVarArray (const int* values, int count);
juce::var toVarArray (const bool* values, int count);
