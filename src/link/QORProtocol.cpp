#include "QORProtocol.h"

#include "QOREditMessages.h"
#include "QORPatchModificationEncoder.h"

QORProtocol::QORProtocol (QORMIDI& m, QORProtocolMessageSender::Timing timing)
    : midi (m),
      logLimiter ([] (const juce::String& line)
                  { juce::Logger::writeToLog (line); }),
      sender (m, timing)
{
    receiver.addListener (this);
    sender.addListener (this);
    midi.addListener (this);
}

QORProtocol::~QORProtocol()
{
    stop();
    sender.removeListener (this);
    receiver.removeListener (this);
}

void QORProtocol::stop()
{
    // Once this returns no delivery is in progress and none will come.
    midi.removeListener (this);
    sender.stop();
}

void QORProtocol::setLog (std::function<void (const juce::String&)> newLog)
{
    logLimiter.setSink (newLog);
    sender.setLog (newLog);
    receiver.setLog (std::move (newLog));
}

void QORProtocol::addListener (Listener* listener)
{
    listeners.add (listener);
}

void QORProtocol::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void QORProtocol::sysExReceived (const juce::uint8* data, int numBytes)
{
    // While this frame is handed on, the sender knows that any behind it wait.
    struct Receiving
    {
        explicit Receiving (QORProtocolMessageSender& s) : sender (s) { sender.receiveBegins(); }
        ~Receiving() { sender.receiveEnds(); }
        QORProtocolMessageSender& sender;
    } receiving { sender };

    receiver.parseShortMessage (data, numBytes);
}

void QORProtocol::messageReceived (QORReceiveMessage* message)
{
    // The matching runs first: the first identify reply sets the link up here,
    // so the listeners already receive that very reply.
    // A dump no request awaits (late, or a copy) would write over what the
    // read asked for now, or the settings over the musician's later change,
    // and such an acknowledgement would start or end a read the link does not
    // count: they are left out.
    if (! sender.handleReply (message))
        return;

    if (connected)
        listeners.call ([message] (Listener& l)
                        { l.messageReceived (message); });
}

void QORProtocol::spontaneousMessageReceived (QORReceiveMessage* message)
{
    // Lights and meters stream several times a second and describe no state
    // to keep: one dropped goes without a line, which would drown the log.
    if (! connected)
    {
        if (message->getType() != QORMessageType::lights)
            logLimiter.write ("Link: " + juce::String (message->getClassName()) + " for slot " + juce::String (message->getSlot())
                              + " came before the instrument answered the handshake; dropped, the reads that follow bring "
                                "what it changed");
        return;
    }

    sender.noteReport (message->getType());
    listeners.call ([message] (Listener& l)
                    { l.spontaneousMessageReceived (message); });
}

void QORProtocol::replyRefused (int replyType, int slot, const juce::String& reason)
{
    sender.handleRefusedReply (replyType, slot, reason);
}

void QORProtocol::slotReadIncomplete (int slot, const juce::String& what)
{
    listeners.call ([slot, &what] (Listener& l)
                    { l.slotReadIncomplete (slot, what); });
}

void QORProtocol::slotReadBack (int slot)
{
    listeners.call ([slot] (Listener& l)
                    { l.slotReadBack (slot); });
}

void QORProtocol::uploadAbandoned (int slot, const juce::String& what)
{
    listeners.call ([slot, &what] (Listener& l)
                    { l.uploadAbandoned (slot, what); });
}

void QORProtocol::editsDropped (const juce::String& what)
{
    listeners.call ([&what] (Listener& l)
                    { l.editsDropped (what); });
}

void QORProtocol::editsSuperseded (const juce::String& what)
{
    listeners.call ([&what] (Listener& l)
                    { l.editsSuperseded (what); });
}

void QORProtocol::settingsUnread (const juce::String& why)
{
    listeners.call ([&why] (Listener& l)
                    { l.settingsUnread (why); });
}

void QORProtocol::connectionStateChanged (bool isConnected)
{
    connected = isConnected;

    if (! isConnected)
        ready = false;

    listeners.call ([isConnected] (Listener& l)
                    { l.connectionStateChanged (isConnected); });
}

void QORProtocol::protocolReady()
{
    ready = true;
    listeners.call ([] (Listener& l)
                    { l.protocolReady(); });
}

//==============================================================================
void QORProtocol::sendParameterValue (int slot, int patchId, int location, int module, int parameter, int value)
{
    QORSendMessage::Ptr owner (new QORSetParameterValueMessage());
    auto& message = static_cast<QORSetParameterValueMessage&> (*owner);
    message.setSlot (slot);
    message.setPatchId (patchId);
    message.setLocation (location);
    message.setModule (module);
    message.setParameter (parameter);
    message.setValue (value);

    // The id the sender holds wins, exactly as for queued messages.
    message.setPatchId (sender.getPatchId (slot));

    if (! midi.sendSysEx (message.getBytes(), message.getLength()))
        juce::Logger::writeToLog ("Link: the transport refused to write the value " + juce::String (value) + " of parameter "
                                  + juce::String (parameter) + " of module " + juce::String (module) + " (area "
                                  + juce::String (location) + ", slot " + juce::String (slot) + "); not sent");
}

void QORProtocol::sendKeyboardAssignAdd (int slot, int patchId, int morph, int assignment)
{
    QORSendMessage::Ptr owner (new QORSendKeyboardAssignAddMessage());
    auto& message = static_cast<QORSendKeyboardAssignAddMessage&> (*owner);
    message.setSlot (slot);
    message.setPatchId (patchId);
    message.setMorph (morph);
    message.setAssignment (assignment);
    sender.enqueue (owner);
}

void QORProtocol::sendPatchModifications (int slot, int patchId, const QORCableModification* first,
                                          const QORCableModification* last)
{
    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::eightBitBase);

    for (auto* change = first; change != nullptr && change != last; ++change)
    {
        switch (change->kind)
        {
            case QORCableModification::removeCable:
                encoder.writeCableRecord (*change);
                break;

            case QORCableModification::addCable:
            case QORCableModification::setColour:
                encoder.writeCableModification (*change);
                break;

            default:
                break;
        }
    }

    std::vector<QORSendMessage::Ptr> messages;

    for (auto& frame : encoder.makeFrames())
    {
        auto* message = new QORSendPatchModificationMessage();
        messages.emplace_back (message);
        message->setBytes (frame.bytes.data(), frame.getLength());
        message->setSlot (slot);
        message->setPatchId (patchId);
    }

    sender.enqueue (messages);
}
