#include "QOREditOperations.h"
#include "QOREditor.h"

#include "link/QOREditMessages.h"

#include <utility>

namespace
{
juce::String where (int slot, int location, int module)
{
    return "slot " + juce::String (slot) + ", location " + juce::String (location) + ", module " + juce::String (module);
}
} // namespace

QOREditOperations::EditScope::EditScope (QOREditOperations& o)
    : operations (o), lock (o.editor.lock), outerSlot (std::exchange (o.foundSlot, -1)), outerEdit (std::exchange (o.foundEdit, nullptr))
{
    ++operations.openScopes;
}

QOREditOperations::EditScope::~EditScope()
{
    --operations.openScopes;
    operations.foundSlot = outerSlot;
    operations.foundEdit = outerEdit;
}

void QOREditOperations::noteChange()
{
    if (foundSlot >= 0)
        editor.noteEdit (foundSlot, foundEdit);
}

bool QOREditOperations::refuse (const juce::String& why) const
{
    editor.log ("edit refused: " + why);
    return false;
}

QORProtocol& QOREditOperations::getProtocol() const
{
    return *editor.protocol;
}

QORPatch* QOREditOperations::findEditablePatch (int slot, const char* edit)
{
    auto* s = editor.synth != nullptr ? editor.synth->getSlot (slot) : nullptr;

    if (s == nullptr)
    {
        refuse (juce::String (edit) + ": there is no slot " + juce::String (slot));
        return nullptr;
    }

    // Queued now, it would only be dropped at the next handshake.
    if (editor.isLinkDown())
    {
        refuse (juce::String (edit) + ": the instrument is away");
        return nullptr;
    }

    // Its patch is being replaced by what the instrument holds now; an edit made
    // on the old one would land on the new one, or be lost. The link may have
    // queued the read before this core hears of it: an edit queued now would
    // reach the instrument after the read, and the model the read makes would
    // not have it.
    if (editor.isSlotBeingRead (slot) || (editor.isLinkStarted() && getProtocol().getSender().isReadingSlot (slot)))
    {
        refuse (juce::String (edit) + ": slot " + juce::String (slot) + " is being read from the instrument");
        return nullptr;
    }

    // Counted as an edit once it changes something (EditScope).
    jassert (openScopes > 0);
    foundSlot = slot;
    foundEdit = edit;
    return s->patch.get();
}

QORSection* QOREditOperations::findEditableSection (int slot, int location, const char* edit, bool allowMorph)
{
    auto* patch = findEditablePatch (slot, edit);

    if (patch == nullptr)
        return nullptr;

    if (location == QORSectionLocation::morph && ! allowMorph)
    {
        refuse (juce::String (edit) + ": not in the morph area");
        return nullptr;
    }

    if (auto* section = patch->getSection (location))
        return section;

    refuse (juce::String (edit) + ": there is no location " + juce::String (location));
    return nullptr;
}

QORModule* QOREditOperations::findModule (int slot, int location, int module, const char* edit, bool allowMorph)
{
    auto* section = findEditableSection (slot, location, edit, allowMorph);

    if (section == nullptr)
        return nullptr;

    if (auto* m = section->findModule (module))
        return m;

    refuse (juce::String (edit) + ": there is no module at " + where (slot, location, module));
    return nullptr;
}

QORParameter* QOREditOperations::findParameter (int slot, int location, int module, int parameter, const char* edit)
{
    auto* m = findModule (slot, location, module, edit, true);

    if (m == nullptr)
        return nullptr;

    if (juce::isPositiveAndBelow (parameter, m->parameters.size()))
        return m->parameters[parameter];

    refuse (juce::String (edit) + ": there is no parameter " + juce::String (parameter) + " at " + where (slot, location, module));
    return nullptr;
}

//==============================================================================
void QOREditOperations::enqueue (const std::vector<QORSendMessage::Ptr>& messages)
{
    if (messages.empty())
        return;

    noteChange();
    getProtocol().getSender().enqueue (messages);
}

void QOREditOperations::sendCableChanges (int slot, int patchId, const QORCableModifications& changes)
{
    noteChange();
    getProtocol().sendPatchModifications (slot, patchId, changes.data(), changes.data() + changes.size());
}

void QOREditOperations::enqueueModificationFrames (int slot, int patchId, const std::vector<QORSysExFrame>& frames)
{
    std::vector<QORSendMessage::Ptr> messages;

    for (auto& frame : frames)
    {
        auto* message = new QORSendPatchModificationMessage();
        messages.emplace_back (message);
        message->setBytes (frame.bytes.data(), frame.getLength());
        message->setSlot (slot);
        message->setPatchId (patchId);
    }

    enqueue (messages);
}

bool QOREditOperations::writeNowOrAfterQueued (int slot, QORSendMessage::Ptr message)
{
    auto& sender = getProtocol().getSender();

    // Not counted as an edit (noteChange), nor does it clear one the slot
    // holds: a value or morph range that a loss leaves unheard is set again
    // after it (QORUnheardWrites), and the rest (a store, a delete in
    // memory) changes no slot's patch.
    if (! sender.hasPendingFor (slot))
    {
        // The caller holds the editor's lock, which the window's refresh and
        // the replies wait for: it does not wait for the sender thread's
        // pacing or long frame. While the sender holds the stream the frame
        // is queued instead, and a value or morph range leaves at its next
        // pass, past the other slots' frames; what the slot gets next queues
        // behind it, so nothing overtakes it.
        using AtOnce = QORProtocolMessageSender::AtOnce;
        const auto outcome = sender.writeAtOnceUnlessBusy (message);

        if (outcome != AtOnce::busy)
            return outcome == AtOnce::written || ! editor.isLinkStarted();
    }

    // Queued, a value or morph range is set again after a loss just as well:
    // the link keeps it with the unheard writes whether it left or not.
    sender.enqueueValue (std::move (message));
    return true;
}

const juce::String QOREditOperations::notWritten { "the MIDI output did not take it (is the instrument's MIDI device there?)" };

void QOREditOperations::enqueueSinglePacket (int slot, const std::vector<QORSysExFrame>& packets)
{
    auto* s = editor.synth->getSlot (slot);
    std::vector<QORSendMessage::Ptr> messages;

    for (auto& packet : packets)
    {
        auto* message = new QORPatchMessage();
        messages.emplace_back (message);
        message->setWritesPatchId (true);
        message->setBytes (packet.bytes.data(), packet.getLength());
        message->setSlot (slot);
        message->setPatchId (s->patchId);
    }

    enqueue (messages);
}

bool QOREditOperations::isAssignableController (int controller) noexcept
{
    // 121..127 are the channel mode messages; 32 and 64 the instrument keeps for itself.
    return juce::isPositiveAndNotGreaterThan (controller, 120) && controller != 32 && controller != 64;
}
