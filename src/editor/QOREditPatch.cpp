#include "QOREditOperations.h"
#include "QOREditor.h"
#include "QORHeldPatches.h"

#include "link/QOREditMessages.h"
#include "link/QORPatchEncoder.h"
#include "link/QORPatchModificationEncoder.h"
#include "link/QORRequestMessages.h"
#include "model/QORPatchFile.h"
#include "model/QORTextDecoding.h"

juce::Result QOREditOperations::loadPatchFile (int slot, const juce::String& path)
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
    {
        refuse ("loading " + path + ": there is no slot " + juce::String (slot));
        return juce::Result::fail ("There is no slot " + juce::String (slot) + ".");
    }

    // Read before anything is touched: a file that cannot be read leaves the
    // slot and the instrument as they are.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    auto read = readPatchFile (file);

    if (! read.wasOk())
    {
        refuse ("loading " + fileSystemNameText (path) + ": " + read.error);
        return juce::Result::fail (read.error);
    }

    // The name's bytes may not be UTF-8; the log holds text.
    for (auto& warning : read.warnings)
        editor.log (fileSystemNameText (file.getFileName()) + ": " + warning);

    return loadPatch (slot, read.patch);
}

juce::Result QOREditOperations::loadPatch (int slot, QORPatch::Ptr patch)
{
    if (patch == nullptr)
    {
        refuse ("loading a patch into slot " + juce::String (slot) + ": there is none");
        return juce::Result::fail ("There is no patch to load.");
    }

    // Checked before the slot is touched: the instrument would refuse the
    // upload, or hold another patch than the window shows.
    if (const auto unsendable = QORPatchEncoder::findWhatCannotBeSent (*patch); unsendable.isNotEmpty())
    {
        refuse ("loading \"" + patch->name + "\" into slot " + juce::String (slot) + ": " + unsendable);
        return juce::Result::fail ("The instrument cannot hold this patch: " + unsendable + ".");
    }

    const EditScope scope (*this);

    if (findEditablePatch (slot, "loading a patch") == nullptr)
        return juce::Result::fail (editor.synth->getSlot (slot) == nullptr
                                       ? "There is no slot " + juce::String (slot) + "."
                                       : "The slot is being read from the instrument; try again when it has been read.");

    // The slot holds id 0 until the instrument acknowledges the upload with the new id.
    editor.synth->replaceSlotPatch (slot, patch, 0);
    editor.heldPatches->patchLoaded (slot);

    std::vector<QORSendMessage::Ptr> messages;

    for (auto& packet : QORPatchEncoder (*patch).encodePatch())
    {
        auto* message = new QORPatchMessage();
        messages.emplace_back (message);
        message->setWritesPatchId (false); // byte 4 keeps the packet's section count
        message->setBytes (packet.bytes.data(), packet.getLength());
        message->setSlot (slot);
    }

    QORSendMessage::Ptr finish (new QORParseIsFinishRequestMessage());
    QORSendMessage::Ptr selected (new QORSelectedParameterRequestMessage());

    for (auto& m : { finish, selected })
    {
        m->setSlot (slot);
        m->setPatchId (0);
        messages.push_back (m);
    }

    enqueue (messages);

    // Whatever the patch held unsent (a setting held back) goes with it.
    editor.noteUnsentChangeSent (slot, true);
    return juce::Result::ok();
}

bool QOREditOperations::setPatchName (int slot, const juce::String& name)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "naming the patch");

    if (patch == nullptr)
        return false;

    // The name it has: nothing changes, nothing to send.
    if (patch->name == name)
        return true;

    // The musician's text stays whole in the editor and its file; the instrument
    // gets what it can hold, and a read of the slot compares only that much.
    patch->name = name;
    enqueueSinglePacket (slot, QORPatchEncoder::encodePatchName (name));
    return true;
}

bool QOREditOperations::sendPatchName (int slot)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "sending the patch name");

    if (patch == nullptr)
        return false;

    enqueueSinglePacket (slot, QORPatchEncoder::encodePatchName (patch->name));
    return true;
}

bool QOREditOperations::sendPatchSettings (int slot)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "sending the patch settings");

    if (patch == nullptr)
        return false;

    sendSettings (slot, *patch);
    return true;
}

void QOREditOperations::sendSynthSettings()
{
    const EditScope scope (*this);

    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::sevenBitBase);
    encoder.writeSynthSettings (*editor.synth);

    std::vector<QORSendMessage::Ptr> messages;

    for (auto& frame : encoder.makeFrames())
    {
        auto* message = new QORChangeSynthSettingsMessage();
        messages.emplace_back (message);
        message->setBytes (frame.bytes.data(), frame.getLength());
        message->setSlot (0);
    }

    enqueue (messages);
}
