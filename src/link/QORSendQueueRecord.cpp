/*
 * Puts outgoing messages into words and keeps track of the patch reads in progress for the four
 * slots. kindOf names a message, describeMessage adds its slot, describeEdit words it as an
 * action, and describeGrouped joins a list of them into one line. QORSlotReads holds one record
 * per slot: begin stores the requests of a read, noteMissing notes the replies that failed, and
 * retire or abandon closes the read and reports them. Requests are matched by address, so the
 * messages passed later must be the very objects given to begin.
 */
#include "QORSendQueueRecord.h"
#include "QOREditMessages.h"
#include "QORRequestMessages.h"

namespace
{
juce::String slotName (int slot)
{
    // Slots 0 to 3 become A to D, so 2 gives C; a number outside that range is printed as it is.
    return juce::isPositiveAndBelow (slot, 4) ? juce::String::charToString ((juce::juce_wchar) ('A' + slot))
                                              : juce::String (slot);
}

/** The reply a request stands for, by the reply it awaits. */
const char* replyName (int replyType)
{
    // Callers must test the result, since a reply type without a name gives nullptr.
    switch (replyType)
    {
        case QORMessageType::patchAck: return "patch acknowledgement";
        case QORMessageType::headerAndName: return "header";
        case QORMessageType::moduleDump: return "module dump";
        case QORMessageType::cableDump: return "cable dump";
        case QORMessageType::parameterDump: return "parameter dump";
        case QORMessageType::morphMapDump: return "morph map";
        case QORMessageType::knobMapDump: return "knob map";
        case QORMessageType::midiControlMapDump: return "controller map";
        case QORMessageType::customDump: return "custom value dump";
        case QORMessageType::nameDump: return "module name dump";
        case QORMessageType::noteDump: return "note dump";
        case QORMessageType::parseIsFinishAck: return "end-of-read acknowledgement";
        case QORMessageType::parameterSelectAck: return "selected parameter";
        case QORMessageType::synthSetting: return "settings";
        case QORMessageType::patchList: return "page of patch names";
        default: return nullptr;
    }
}

/** Kinds whose frames name an area. */
bool namesArea (int type)
{
    switch (type)
    {
        // Covers the module name request too, as it is built with this same type.
        case QORMessageType::moduleDumpRequest:
        case QORMessageType::cableDumpRequest:
        case QORMessageType::parameterDumpRequest:
        case QORMessageType::customDumpRequest:
            return true;
        default:
            return false;
    }
}

juce::String kindOf (const QORSendMessage& m)
{
    juce::String text;

    switch (m.getType())
    {
        case QORMessageType::iAmRequest: text = "the identify request"; break;
        case QORMessageType::patch:
        {
            // A single packet that renames the patch or sets its header is an
            // edit of its own; the others are packets of a whole patch's upload.
            const auto* packet = dynamic_cast<const QORPatchMessage*> (&m);
            text = packet != nullptr && packet->getWritesPatchId() ? "the patch's name or settings" : "a patch frame";
            break;
        }
        case QORMessageType::patchRequest: text = "the patch request"; break;
        case QORMessageType::setParameterValue: text = "a parameter value"; break;
        case QORMessageType::moveModule: text = "a module move"; break;
        case QORMessageType::knobAssignAdd:
        case QORMessageType::knobAssignChange:
        case QORMessageType::knobAssignRemove: text = "a knob assignment"; break;
        case QORMessageType::addMorphAssignment:
        case QORMessageType::morphAssignmentChange:
        case QORMessageType::removeMorphAssignment: text = "a morph assignment"; break;
        case QORMessageType::sendMorphRangeChange: text = "a morph range"; break;
        case QORMessageType::midiControlAssignAdd:
        case QORMessageType::midiControlAssignChange:
        case QORMessageType::midiControlAssignRemove: text = "a MIDI controller assignment"; break;
        case QORMessageType::keyboardAssignAdd: text = "a keyboard assignment"; break;
        case QORMessageType::patchModification: text = "a change of modules or cables"; break;
        case QORMessageType::changeSynthSettings: text = "the global settings"; break;
        case QORMessageType::selectSlot: text = "the slot selection"; break;
        case QORMessageType::loadPatch: text = "a load from memory"; break;
        case QORMessageType::saveInSynth: text = "a store to memory"; break;
        case QORMessageType::deletePatchFromMemory: text = "a delete from memory"; break;
        default:
            // The dump requests have no case above and are named by the reply they await, which
            // separates module lists from module names although both have one type. The comparison
            // relies on the numeric order of the types: from setParameterValue on, a message
            // without a case is named by its number, even if its reply has a name.
            if (auto* name = replyName (m.getReplyType()); name != nullptr && m.getType() < QORMessageType::setParameterValue)
                text = juce::String ("the ") + name + " request";
            else
                text = "a message of type " + juce::String (m.getType());
            break;
    }

    if (namesArea (m.getType()))
        text << (m.getLocation() == 1 ? " (poly)" : " (common)");

    return text;
}
} // namespace

// The test goes by type alone. Loading and storing count as concerning no slot although their
// frames carry a slot byte, and selectSlot covers both selection and activation.
bool concernsNoSlot (int type) noexcept
{
    switch (type)
    {
        case QORMessageType::iAmRequest:
        case QORMessageType::synthSettingsRequest:
        case QORMessageType::patchListRequest:
        case QORMessageType::changeSynthSettings:
        case QORMessageType::selectSlot:
        case QORMessageType::loadPatch:
        case QORMessageType::saveInSynth:
        case QORMessageType::deletePatchFromMemory:
            return true;
        default:
            return false;
    }
}

juce::String describeMessage (const QORSendMessage& message)
{
    return kindOf (message) + " for slot " + slotName (message.getSlot());
}

juce::String describeEdit (const QORSendMessage& message)
{
    const auto slot = slotName (message.getSlot());

    // This test must stay ahead of the switch. It gives all requests of one patch read the same
    // text, so that describeGrouped merges them, and it keeps them from being described as part of
    // an upload or as a note request.
    if (message.readsSlot())
        return "reading slot " + slot + "'s patch";

    switch (message.getType())
    {
        // They close the upload of a patch the musician loaded into the slot.
        case QORMessageType::parseIsFinishRequest:
        case QORMessageType::selectedParameterRequest: return "sending a patch to slot " + slot;
        case QORMessageType::noteDumpRequest: return "asking for the current notes of slot " + slot;
        case QORMessageType::changeSynthSettings: return "changing the global settings";
        // The cast below relies on both types being built only by classes derived from
        // QORPatchMemoryMessage; another class using one of them would break it.
        case QORMessageType::saveInSynth:
        case QORMessageType::deletePatchFromMemory:
        {
            // The memory's own frames name a place, counted from 1 as the browser shows it.
            const auto& memory = static_cast<const QORPatchMemoryMessage&> (message);
            const auto place = "in memory at bank " + juce::String (memory.getBank() + 1) + ", position "
                               + juce::String (memory.getPosition() + 1);
            // Only the store names a slot, because the delete frame carries none.
            return message.getType() == QORMessageType::saveInSynth ? "storing the patch of slot " + slot + " " + place
                                                                    : "deleting the patch " + place;
        }
        case QORMessageType::selectSlot:
        {
            // Selection and activation share one type, so the class has to decide; for an
            // activation getSlot() is a mask and not a slot number.
            if (dynamic_cast<const QORActivateSlotMessage*> (&message) == nullptr)
                return "selecting slot " + slot;

            // An activation carries the mask of the slots active (bit 3 is slot A).
            juce::StringArray active;

            // 8 >> i gives 8, 4, 2, 1 for slots A to D. A mask of 10 matches i = 0 and i = 2 and
            // reads "setting the active slots to A, C".
            for (int i = 0; i < 4; ++i)
                if ((message.getSlot() & (8 >> i)) != 0)
                    active.add (slotName (i));

            return active.isEmpty() ? juce::String ("making every slot inactive")
                                    : "setting the active " + juce::String (active.size() == 1 ? "slot to " : "slots to ")
                                          + active.joinIntoString (", ");
        }
        default: return describeMessage (message);
    }
}

namespace
{
// Merges messages whose texts are equal and keeps the order in which each text first appeared: the
// texts a, b, a give "2 x a, b". groups and counts run in parallel, and null entries are skipped.
juce::String describeGrouped (const std::vector<QORSendMessage::Ptr>& messages, bool includeHandshakes,
                              juce::String (*describe) (const QORSendMessage&))
{
    juce::StringArray groups;
    std::vector<int> counts;

    for (auto& m : messages)
    {
        if (m == nullptr || (! includeHandshakes && m->getType() == QORMessageType::iAmRequest))
            continue;

        const auto text = describe (*m);
        const auto index = groups.indexOf (text);

        if (index >= 0)
        {
            ++counts[(size_t) index];
        }
        else
        {
            groups.add (text);
            counts.push_back (1);
        }
    }

    // The counts are put in front only now, because indexOf above has to find the bare texts.
    for (int i = 0; i < groups.size(); ++i)
        if (counts[(size_t) i] > 1)
            groups.set (i, juce::String (counts[(size_t) i]) + " x " + groups[i]);

    return groups.joinIntoString (", ");
}
} // namespace

juce::String describeMessages (const std::vector<QORSendMessage::Ptr>& messages, bool includeHandshakes)
{
    return describeGrouped (messages, includeHandshakes, describeMessage);
}

juce::String describeEdits (const std::vector<QORSendMessage::Ptr>& messages)
{
    // Handshakes are left out, as they are no edit.
    return describeGrouped (messages, false, describeEdit);
}

void addNamed (juce::String& list, const juce::String& named)
{
    list << (list.isEmpty() ? "" : ", ") << named;
}

//==============================================================================
void QORSlotReads::begin (int slot, const std::vector<QORSendMessage::Ptr>& requests)
{
    // A slot outside 0 to 3 is ignored and starts no read.
    if (! juce::isPositiveAndBelow (slot, 4))
        return;

    auto& read = reads[(size_t) slot];
    // Replaces a read still open for this slot, without a report. The order of the list matters:
    // retire takes its last request as the end of the read.
    read.requests = requests;
    // Failures of an earlier read must not be reported against the new one.
    read.missing.clear();
}

QORSlotReads::Read* QORSlotReads::findRead (const QORSendMessage& request)
{
    // Casting const away is allowed here because this overload runs on a non-const object.
    return const_cast<Read*> (static_cast<const QORSlotReads&> (*this).findRead (request));
}

const QORSlotReads::Read* QORSlotReads::findRead (const QORSendMessage& request) const
{
    // Compares addresses and not contents, since reads of different slots can hold requests of the
    // same kind.
    for (auto& read : reads)
        for (auto& r : read.requests)
            if (r.get() == &request)
                return &read;

    return nullptr;
}

void QORSlotReads::noteMissing (const QORSendMessage& request, const juce::String& why)
{
    // A request that belongs to no read leaves no trace. For a poly cable dump with the reason "no
    // answer", the entry is "cable dump (poly): no answer".
    if (auto* read = findRead (request))
    {
        const auto* name = replyName (request.getReplyType());
        auto text = juce::String (name != nullptr ? name : "reply");

        if (namesArea (request.getType()))
            text << (request.getLocation() == 1 ? " (poly)" : " (common)");

        read->missing.add (text + ": " + why);
    }
}

// Closes the read that ends with this message. The return value is the slot if nothing was
// missing, and -1 if the read was incomplete or the message ends no read; an incomplete one is
// added to reports.
int QORSlotReads::retire (const QORSendMessage& message, std::vector<Incomplete>& reports)
{
    auto whole = -1;

    for (size_t slot = 0; slot < reads.size(); ++slot)
    {
        auto& read = reads[slot];

        // Earlier requests of a read leave it open. The test for an empty list has to come first,
        // because back() needs an element.
        if (read.requests.empty() || read.requests.back().get() != &message)
            continue;

        if (! read.missing.isEmpty())
            reports.push_back ({ (int) slot, read.missing.joinIntoString ("; ") });
        else
            whole = (int) slot;

        // Cleared only after the report has taken its text; from here on isReading gives false for
        // the slot.
        read = {};
    }

    return whole;
}

// Ends a read early, whichever of its requests is passed, and returns the full list of its
// requests. Unlike retire it always adds a report for the read it ends, with an empty text if
// nothing was noted as missing.
std::vector<QORSendMessage::Ptr> QORSlotReads::abandon (const QORSendMessage& request, std::vector<Incomplete>& reports)
{
    auto* read = findRead (request);

    if (read == nullptr)
        return {};

    // Moved out first, because the record is cleared before the return.
    auto requests = std::move (read->requests);
    // The slot number is the distance of the record from the start of the array.
    reports.push_back ({ (int) (read - reads.data()), read->missing.joinIntoString ("; ") });
    *read = {};
    return requests;
}

bool QORSlotReads::isPartOfRead (const QORSendMessage& request) const
{
    return findRead (request) != nullptr;
}

bool QORSlotReads::isReading (int slot) const
{
    // The range check guards the index. A read begun with an empty list does not count as reading.
    return juce::isPositiveAndBelow (slot, 4) && ! reads[(size_t) slot].requests.empty();
}

void QORSlotReads::reset()
{
    // Drops the open reads of all slots without reporting them.
    reads = {};
}
