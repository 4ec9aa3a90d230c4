/*
 * Builds and checks the int-per-byte SysEx frames of the link and keeps their checksum in step
 * with their contents. A message to send starts from a template; its slot, patch id and location
 * setters store the value and, where the message is set up for it, pass it to writeByte, which
 * refreshes the checksum. Received messages use only the stored fields, which toVar turns into
 * JSON.
 */
#include "QORMessage.h"

//==============================================================================
int QORFrame::computeChecksum (const int* bytes, int numBytes) noexcept
{
    int sum = 0;

    for (int i = 0; i < numBytes; ++i)
        sum += bytes[i];

    // F0 and 33 add up to 0x123, which gives 0x23: the result always fits a data byte.
    return sum & 0x7F;
}

bool QORFrame::isSendable (const int* bytes, int length) noexcept
{
    // The length test comes first because the next one reads bytes[length - 1].
    if (bytes == nullptr || length < 3 || length > maxSentFrameBytes)
        return false;

    if (bytes[0] != start || bytes[length - 1] != end)
        return false;

    for (int i = 1; i < length - 1; ++i)
        if (bytes[i] < 0 || bytes[i] > 0x7F)
            return false;

    return true;
}

juce::String toHexString (const int* bytes, int length)
{
    juce::StringArray parts;

    // Masking keeps two digits per byte even for a negative int: 6 gives 06, -1 gives FF.
    for (int i = 0; i < length; ++i)
        parts.add (juce::String::toHexString (bytes[i] & 0xFF).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

//==============================================================================
void QORMessage::updateChecksum() noexcept
{
    if (length < 3)
        return;

    const auto n = length - 2;
    // With length 8 this sums bytes 0 to 5 and overwrites byte 6, so the template must already
    // hold a placeholder there.
    bytes[(size_t) n] = QORFrame::computeChecksum (bytes.data(), n);
}

//==============================================================================
QORSendMessage::QORSendMessage (int messageType, int replyMessageType, bool waitsForReply,
                                std::initializer_list<int> frameTemplate, bool carriesChecksum)
    : QORMessage (messageType),
      checksummed (carriesChecksum),
      awaitsReply (waitsForReply),
      replyType (replyMessageType)
{
    jassert ((int) frameTemplate.size() <= QORFrame::maxSentFrameBytes);

    for (auto b : frameTemplate)
        if (length < QORFrame::maxSentFrameBytes)
            bytes[(size_t) length++] = b;

    if (checksummed)
        updateChecksum();
}

QORSendMessage::~QORSendMessage() = default;

void QORSendMessage::writeByte (int index, int value) noexcept
{
    // Also turns an unset position of -1, the default of slotByte, into a no-op.
    if (index < 0 || index >= length)
        return;

    bytes[(size_t) index] = value;

    if (checksummed)
        updateChecksum();
}

// Takes the checksum as it comes in the copied frame; only a later writeByte recomputes it.
bool QORSendMessage::copyFrame (const int* frameBytes, int count) noexcept
{
    if (frameBytes == nullptr || count < 0 || count > QORFrame::maxSentFrameBytes)
        return false;

    std::copy (frameBytes, frameBytes + count, bytes.begin());
    std::fill (bytes.begin() + count, bytes.end(), 0);
    length = count;
    return true;
}

void QORSendMessage::setSlot (int newSlot)
{
    switch (slotPlacement)
    {
        case SlotPlacement::ignore:
            return;

        case SlotPlacement::store:
            slot = newSlot;
            return;

        case SlotPlacement::commandByte:
            // The slot replaces the two slot bits: a second call never adds to them.
            slot = newSlot;
            // Command byte 5C with slot 2 becomes 5E, and a later slot 1 makes it 5D. Without the
            // mask the second call would give 5F.
            if (length > QORFrame::commandByteIndex)
                writeByte (QORFrame::commandByteIndex, (bytes[QORFrame::commandByteIndex] & ~3) | (newSlot & 3));
            return;

        case SlotPlacement::payloadByte:
            slot = newSlot;
            writeByte (slotByte, newSlot);
            return;
    }
}

void QORSendMessage::setPatchId (int newPatchId)
{
    patchId = newPatchId;

    if (patchIdInFrame)
        writeByte (QORFrame::patchIdIndex, newPatchId);
}

void QORSendMessage::setLocation (int newLocation)
{
    location = newLocation;

    // Unused entries are -1. With an offset of 2, location 1 is written as 3, while getLocation
    // still returns 1.
    for (auto index : locationBytes)
        if (index >= 0)
            writeByte (index, newLocation + locationOffset);
}

//==============================================================================
void QORReceiveMessage::addFields (juce::DynamicObject&) const
{
}

juce::var QORReceiveMessage::toVar() const
{
    auto* object = new juce::DynamicObject();
    // The var takes a reference at once, so the object is freed with the last var that holds it.
    juce::var result (object);

    object->setProperty ("class", juce::String (getClassName()));
    object->setProperty ("type", type);
    object->setProperty ("slot", slot);
    object->setProperty ("patchId", patchId);
    object->setProperty ("location", location);
    addFields (*object);
    return result;
}
