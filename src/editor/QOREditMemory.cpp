#include "QOREditOperations.h"
#include "QOROutageReport.h"
#include "QORMemoryNames.h"
#include "QOREditor.h"

#include "link/QORPatchEncoder.h"
#include "link/QORRequestMessages.h"

namespace
{
bool isMemoryLocation (int bank, int position) noexcept
{
    return juce::isPositiveAndBelow (bank, QORSynth::numBanks) && juce::isPositiveAndBelow (position, QORPatchListBank::numEntries);
}

juce::String describe (int bank, int position)
{
    return "bank " + juce::String (bank) + ", position " + juce::String (position);
}

// A write to memory whose asker waits for the instrument's answer: a time-out
// of the link names it nowhere else, so that one failure makes one box.
void markTold (QORSendMessage& message, QORFailureToldBy toldBy)
{
    if (toldBy == QORFailureToldBy::asker)
        message.markFailureToldByAsker();
}
} // namespace

bool QOREditOperations::storePatchInMemory (int slot, int bank, int position)
{
    const EditScope scope (*this);

    if (findEditablePatch (slot, "storing a patch") == nullptr)
        return false;

    return writeStore (slot, bank, position, QORFailureToldBy::link);
}

bool QOREditOperations::storePatchInMemory (int slot, const QORPatch::Ptr& patch, int bank, int position,
                                            QORFailureToldBy toldBy)
{
    const EditScope scope (*this);

    // The musician agreed to store this patch; one the slot got since (a load on
    // the instrument's panel, a read-back) would overwrite the location unasked.
    if (findPatchMadeFor (slot, patch, "storing a patch") == nullptr)
        return false;

    return writeStore (slot, bank, position, toldBy);
}

bool QOREditOperations::writeStore (int slot, int bank, int position, QORFailureToldBy toldBy)
{
    if (! isMemoryLocation (bank, position))
        return refuse ("storing a patch: there is no memory location at " + describe (bank, position));

    auto* message = new QORSendSaveInSynthMessage();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setBank (bank);
    message->setPosition (position);
    markTold (*message, toldBy);

    // Written at once, unless edits of the slot are still on their way: the
    // memory would then get the patch without them.
    if (! writeNowOrAfterQueued (slot, owner))
        return refuse ("storing a patch: " + notWritten);

    editor.outage->noteStore (bank, position);

    if (const auto* s = editor.synth->getSlot (slot); s != nullptr && s->patch != nullptr)
        editor.memoryNames->noteStored (bank, position, QORPatchEncoder::heldName (s->patch->name, false));

    return true;
}

bool QOREditOperations::deletePatchFromMemory (int bank, int position, QORFailureToldBy toldBy)
{
    if (! isMemoryLocation (bank, position))
        return refuse ("deleting a patch: there is no memory location at " + describe (bank, position));

    auto* message = new QORSendDeletePatchFromMemoryMessage();
    QORSendMessage::Ptr owner (message);
    message->setBank (bank);
    message->setPosition (position);
    markTold (*message, toldBy);

    const EditScope scope (*this);

    // Written at once, or queued while the sender holds the stream: never
    // waited for under the editor's lock. No slot's edits go before it.
    if (! writeNowOrAfterQueued (-1, owner))
        return refuse ("deleting a patch: " + notWritten);

    editor.outage->noteDelete (bank, position);
    editor.memoryNames->forget (bank, position);
    return true;
}

bool QOREditOperations::loadPatchFromMemory (int slot, int bank, int position)
{
    const EditScope scope (*this);

    if (findEditablePatch (slot, "loading a patch from memory") == nullptr)
        return false;

    if (! isMemoryLocation (bank, position))
        return refuse ("loading a patch from memory: there is no memory location at " + describe (bank, position));

    // The instrument answers with a new patch in the slot, which is then read.
    auto* message = new QORLoadPatchMessage();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setBank (bank);
    message->setPosition (position);
    enqueue ({ owner });
    return true;
}

bool QOREditOperations::askMemoryPlace (int bank, int position)
{
    if (! isMemoryLocation (bank, position))
        return refuse ("asking what a memory place holds: there is no memory location at " + describe (bank, position));

    // Under the lock the link is replaced under; queued while the instrument
    // is away, the request would only be dropped at the next handshake.
    const juce::ScopedLock sl (editor.lock);

    if (editor.isLinkDown() || ! editor.connected.load())
        return refuse ("asking what a memory place holds: the instrument is away");

    return getProtocol().getSender().askMemoryPlace (bank, position);
}
