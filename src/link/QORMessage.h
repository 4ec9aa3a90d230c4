#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>
#include <vector>

/*  The frame shared by both directions of the instrument link, and the bases of
    every protocol message.

    A frame is one SysEx message: F0 33, a command byte (command code << 2 or-ed
    with the slot in bits 1..0), the device byte 06, the patch-id byte, a
    sub-command, the payload, a checksum (the sum of every earlier byte and-ed
    with 0x7F) and F7. Two frames the editor sends carry no checksum: the
    identify request and the morph-range change.
*/

//==============================================================================
/** The kind of a protocol message. Every message class has its own value (two
    pairs of request classes share one); replies are matched through them.
*/
struct QORMessageType
{
    enum : int
    {
        none = 0,

        // Sent to the instrument
        iAmRequest = 1,
        synthSettingsRequest = 2,
        patchListRequest = 3,
        patchRequest = 100,
        headerRequest = 200,
        moduleDumpRequest = 300, // also the module-name dump request
        cableDumpRequest = 500,
        parameterDumpRequest = 700,
        customDumpRequest = 800,
        morphMapDumpRequest = 900,
        knobMapDumpRequest = 1000,
        controlMapDumpRequest = 1100,
        noteDumpRequest = 1400,
        parseIsFinishRequest = 1500,
        selectedParameterRequest = 1600,
        setParameterValue = 1601,
        moveModule = 1602,
        knobAssignAdd = 1604,
        knobAssignChange = 1605,
        knobAssignRemove = 1606,
        addMorphAssignment = 1607,
        morphAssignmentChange = 1608,
        removeMorphAssignment = 1609,
        sendMorphRangeChange = 1610,
        midiControlAssignAdd = 1611,
        midiControlAssignChange = 1612,
        midiControlAssignRemove = 1613,
        keyboardAssignAdd = 1614,
        patchModification = 1617,
        changeSynthSettings = 1618,
        selectSlot = 1619, // also slot activation
        loadPatch = 1621,
        saveInSynth = 1622,
        deletePatchFromMemory = 1623,
        patch = 1630,

        // Received from the instrument
        iAm = 1624,
        synthSetting = 1625,
        synthSettingsUpdate = 1626,
        patchAck = 1627,
        patchList = 1628,
        patchDeleteResponse = 1629,
        parseIsFinishAck = 1631,
        parameterSelectAck = 1632,
        headerAndName = 1633,
        moduleDump = 1634,
        cableDump = 1635,
        parameterDump = 1636,
        morphMapDump = 1637,
        knobMapDump = 1638,
        midiControlMapDump = 1639,
        nameDump = 1640,
        noteDump = 1641,
        customDump = 1642,
        patchHeader = 1643,
        voiceCount = 1644,
        slotActivated = 1645,
        slotSelected = 1646,
        knobAssignment = 1647,
        patchTitleChange = 1648,
        parameterSelectChange = 1649,
        newPatchInSlot = 1650,
        lights = 1651,
        knobChange = 1653,
        morphRangeChange = 1655,
        error = 1656
    };
};

//==============================================================================
/** Byte positions, codes and limits of the frame. */
struct QORFrame
{
    static constexpr int start = 0xF0;
    static constexpr int end = 0xF7;
    static constexpr int manufacturer = 0x33;
    static constexpr int device = 0x06;

    static constexpr int commandByteIndex = 2;
    static constexpr int patchIdIndex = 4;
    static constexpr int subCommandIndex = 5;

    /** Patch-id byte of the requests addressed to no slot. */
    static constexpr int noSlotPatchId = 0x41;

    /** Frames built by the editor fit this many bytes (the longest, an upload
        packet, has 197). Frames received may be longer and are never copied here.
    */
    static constexpr int maxSentFrameBytes = 256;

    /** The command code in bits 7..2 of the command byte. */
    static constexpr int getCommandCode (int commandByte) noexcept { return (commandByte >> 2) & 0x1F; }

    /** The checksum of bytes [0, numBytes): their sum and-ed with 0x7F. */
    static int computeChecksum (const int* bytes, int numBytes) noexcept;

    /** True when a frame may be written to MIDI: F0 first, F7 last, every byte
        between them below 0x80, length 3..maxSentFrameBytes.
    */
    static bool isSendable (const int* bytes, int length) noexcept;
};

//==============================================================================
/** One finished SysEx frame as the encoders produce it: its bytes, one int each,
    0xF0 first and 0xF7 last.
*/
struct QORSysExFrame
{
    std::vector<int> bytes;

    int getLength() const noexcept { return (int) bytes.size(); }
    bool operator== (const QORSysExFrame& other) const { return bytes == other.bytes; }
};

/** The frame as hex bytes separated by blanks ("F0 33 5C ... F7"). */
juce::String toHexString (const int* bytes, int length);

//==============================================================================
/** The root of every protocol message: its frame (used by messages to send),
    type, section location, slot and patch id.

    @see QORSendMessage, QORReceiveMessage
*/
class QORMessage
{
public:
    virtual ~QORMessage() = default;

    //==============================================================================
    /** Stores the section location (0 common, 1 poly, 2 morph); messages to send
        also write it into their frame where it has a place there.
    */
    virtual void setLocation (int newLocation) { location = newLocation; }

    /** Stores the slot (0..3); messages to send also write it into their frame. */
    virtual void setSlot (int newSlot) { slot = newSlot; }

    /** Stores the patch id; messages to send whose frame carries it write it too. */
    virtual void setPatchId (int newPatchId) { patchId = newPatchId; }

    int getType() const noexcept { return type; }
    int getLocation() const noexcept { return location; }
    int getSlot() const noexcept { return slot; }
    int getPatchId() const noexcept { return patchId; }

    //==============================================================================
    const int* getBytes() const noexcept { return bytes.data(); }
    int getLength() const noexcept { return length; }

    /** Recomputes the checksum over bytes 0..length-3 and stores it at length-2. */
    void updateChecksum() noexcept;

protected:
    explicit QORMessage (int messageType) noexcept : type (messageType) {}

    // Messages are copied as values; with the virtual destructor declared,
    // copies the compiler made on its own would be deprecated.
    QORMessage (const QORMessage&) = default;
    QORMessage& operator= (const QORMessage&) = default;

    std::array<int, QORFrame::maxSentFrameBytes> bytes {};
    int length = 0;
    int type = QORMessageType::none;
    int location = 0;
    int slot = 0;
    int patchId = 0;
};

//==============================================================================
/** Who tells the musician when the instrument does not answer a message:
    the link, among the edits it gives up, or the one who asked for it, which
    waits for the answer itself; one failure makes one box.
*/
enum class QORFailureToldBy
{
    link,
    asker
};

/** The base of the messages sent to the instrument.

    A message is a fixed frame template plus setters that write the variable
    bytes and keep the checksum right. The building code wraps a new message in a
    Ptr before it calls any setter, then queues it or writes it at once; once
    queued only the sender touches it (its patch-id stamp and the sent flag).
*/
class QORSendMessage : public QORMessage,
                       public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QORSendMessage>;

    ~QORSendMessage() override = 0;

    void setSlot (int newSlot) override;
    void setPatchId (int newPatchId) override;
    void setLocation (int newLocation) override;

    //==============================================================================
    /** True: the message stays at the front of the send queue until a message of
        getReplyType() arrives.
    */
    bool isAwaitingReply() const noexcept { return awaitsReply; }

    /** The type of the received message that acknowledges this one (0 none). */
    int getReplyType() const noexcept { return replyType; }

    bool isSent() const noexcept { return sent; }
    void markSent() noexcept { sent = true; }

    /** Makes a message whose reply never came go out once more. */
    void markUnsent() noexcept { sent = false; }

    /** True for a request the link made to read a slot's patch: what the
        musician did not ask for, even once a later read of the slot replaced it.
    */
    bool readsSlot() const noexcept { return slotRead; }
    void markReadsSlot() noexcept { slotRead = true; }

    /** True when whoever asked for the message waits for its answer and tells
        the musician when none comes: a link that gives it up after a time-out
        logs it but names it to the musician nowhere else, so one failure makes
        one box.
    */
    bool isFailureToldByAsker() const noexcept { return failureToldByAsker; }
    void markFailureToldByAsker() noexcept { failureToldByAsker = true; }

    /** False for the two frames that carry no checksum. */
    bool hasChecksum() const noexcept { return checksummed; }

    /** True when the frame may be written to MIDI (QORFrame::isSendable). */
    bool isSendable() const noexcept { return QORFrame::isSendable (bytes.data(), length); }

    QORSysExFrame getFrame() const { return { std::vector<int> (bytes.begin(), bytes.begin() + length) }; }

protected:
    /** Where the slot setter puts the slot. */
    enum class SlotPlacement
    {
        store,       // only stored
        commandByte, // replaces bits 1..0 of the command byte
        payloadByte, // written into a payload byte
        ignore       // not even stored
    };

    QORSendMessage (int messageType, int replyMessageType, bool waitsForReply,
                    std::initializer_list<int> frameTemplate, bool carriesChecksum = true);

    /** Writes one byte of the frame and refreshes the checksum where there is one. */
    void writeByte (int index, int value) noexcept;

    /** Copies a whole frame into the message (at most maxSentFrameBytes bytes;
        returns false and copies nothing for a longer one).
    */
    bool copyFrame (const int* frameBytes, int count) noexcept;

    SlotPlacement slotPlacement = SlotPlacement::store;
    int slotByte = -1;
    bool patchIdInFrame = false;
    std::array<int, 2> locationBytes { { -1, -1 } };
    int locationOffset = 0;

private:
    bool checksummed = true;
    bool sent = false;
    bool slotRead = false;
    bool failureToldByAsker = false;
    bool awaitsReply = false;
    int replyType = QORMessageType::none;
};

//==============================================================================
/** The base of the messages parsed from the instrument's frames.

    A received message lives only for the dispatch that delivers it; listeners
    read it and copy what they need later. Its fields are plain public data.
*/
class QORReceiveMessage : public QORMessage
{
public:
    /** The class name, as syxtool and the logs print it. */
    virtual const char* getClassName() const noexcept = 0;

    /** Adds the message's own fields (beyond type, slot, patch id and location)
        to a JSON object, in field order.
    */
    virtual void addFields (juce::DynamicObject& fields) const;

    /** The whole message as one JSON object: class, type, slot, patchId, location
        and the own fields.
    */
    juce::var toVar() const;

protected:
    explicit QORReceiveMessage (int messageType) noexcept : QORMessage (messageType) {}
};
