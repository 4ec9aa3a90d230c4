#pragma once

#include "QORLogLimiter.h"
#include "QORMIDI.h"
#include "QORProtocolMessageReceiver.h"
#include "QORProtocolMessageSender.h"
#include "../model/QORConnectionManager.h"

#include <atomic>

/*  The protocol front: the one object through which the editor core talks to
    the instrument.

    It owns the frame parser (fed with every SysEx frame from the transport) and
    the sender thread, joins their events into one stream for its listeners,
    and keeps the link's two flags: connected (the instrument answered the
    handshake) and ready (the initial reads are done). Replies reach the
    listeners once the sender has matched them and only while the link is
    connected; reports of changes made on the instrument from the moment it
    is connected, also while the initial reads go on: a slot read whole
    before the link is ready would otherwise keep the state it had when read.
    A report that comes before the handshake is logged and dropped: the reads
    that follow it bring what it changed.

    A lost link (the sender's three reply time-outs in a row) is reported as
    connectionStateChanged (false); both flags drop, the sender goes back to the
    handshake, and the same front reports connected and ready again when the
    instrument answers.

    It also writes parameter values at once and queues keyboard assignments,
    stamped with the patch id the sender holds for the slot.
*/
class QORProtocol final : private QORMIDI::Listener,
                          private QORProtocolMessageReceiver::Listener,
                          private QORProtocolMessageSender::Listener
{
public:
    //==============================================================================
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A reply or dump, after the sender matched it, while connected. MIDI input
            thread, QORMIDI::lock held; the message is valid only during the call.
        */
        virtual void messageReceived (QORReceiveMessage* message) = 0;

        /** A change made on the instrument, while connected. MIDI input
            thread, QORMIDI::lock held; the message is valid only during the call.
        */
        virtual void spontaneousMessageReceived (QORReceiveMessage* message) = 0;

        /** true on the MIDI input thread when the instrument answers; false on the
            sender thread when the link is lost.
        */
        virtual void connectionStateChanged (bool isConnected) = 0;

        /** The initial reads are done. Sender thread, no lock held. */
        virtual void protocolReady() = 0;

        /** A read of a slot's patch ended without some of its parts: what names
            them and why (no reply in time, a reply refused, a write refused).
            The slot's patch is then not the instrument's whole patch. Sender
            thread or MIDI input thread, no lock of the link held.
        */
        virtual void slotReadIncomplete (int slot, const juce::String& what)
        {
            juce::ignoreUnused (slot, what);
        }

        /** A patch frame of the slot (an upload packet, a name, the header) was
            not acknowledged; the slot is read back from the instrument. Same
            threads as slotReadIncomplete.
        */
        virtual void uploadAbandoned (int slot, const juce::String& what)
        {
            juce::ignoreUnused (slot, what);
        }

        /** An edit of the slot was not acknowledged: the slot is read back, so
            that the model follows what the instrument holds. Same threads as
            slotReadIncomplete; the edit itself is named through editsDropped.
        */
        virtual void slotReadBack (int slot) { juce::ignoreUnused (slot); }

        /** Queued edits were dropped (the link was lost); what names them.
            Sender thread, no lock held.
        */
        virtual void editsDropped (const juce::String& what) { juce::ignoreUnused (what); }

        /** Edits made for a slot's old patch were not sent: another was loaded
            into it first. Same threads as slotReadIncomplete.
        */
        virtual void editsSuperseded (const juce::String& what) { juce::ignoreUnused (what); }

        /** The global settings could not be read, even when asked again. Same
            threads as slotReadIncomplete.
        */
        virtual void settingsUnread (const juce::String& why) { juce::ignoreUnused (why); }
    };

    //==============================================================================
    /** Builds the parser (registered with the transport at once) and the sender
        (not started).
    */
    explicit QORProtocol (QORMIDI& midi, QORProtocolMessageSender::Timing timing = {});

    /** Unregisters the parser (waiting for a delivery in progress), stops the
        sender thread (waiting until it has ended) and drops the unsent messages. Message thread.
    */
    /** Stops as stop() does; the same rule on locks applies. */
    ~QORProtocol() override;

    /** Adds a listener unless null or present. Any thread. */
    void addListener (Listener* listener);

    /** Removes a listener. A call to it in progress on another thread (the MIDI
        input or the sender thread) is waited for: once this returns it is not
        called again and may be destroyed. Safe from inside its own call. Hold
        no lock that a listener call may wait for (the editor's model lock).
    */
    void removeListener (Listener* listener);

    /** Where the log lines of the front, the parser and the sender go
        (juce::Logger by default); before frames arrive.
    */
    void setLog (std::function<void (const juce::String&)> newLog);

    /** Starts the sender thread. */
    void start() { sender.start(); }

    /** Detaches from the transport and stops the sender thread (waiting until
        it has ended, see QORThreadStop). Call it holding no lock, the editor's model lock
        included: the sender thread may be waiting for that lock in a listener
        call, and stopping it would then stall. The destructor calls it too.
    */
    void stop();

    bool isConnected() const noexcept { return connected.load(); }
    bool isReady() const noexcept { return ready.load(); }

    QORProtocolMessageSender& getSender() noexcept { return sender; }
    QORProtocolMessageReceiver& getReceiver() noexcept { return receiver; }
    QORMIDI& getMidi() noexcept { return midi; }

    //==============================================================================
    /** Writes a parameter value at once on the calling thread, with the patch id
        the sender holds for the slot (the one passed is replaced). No reply.
    */
    void sendParameterValue (int slot, int patchId, int location, int module, int parameter, int value);

    /** Queues a morph group's keyboard assignment; it awaits the acknowledgement. */
    void sendKeyboardAssignAdd (int slot, int patchId, int morph, int assignment);

    /** Queues the cable changes [first, last) (kinds 80 add, 81 delete, 84 colour;
        others are skipped) as patch-modification frames, all under one hold of
        the queue lock, each awaiting its acknowledgement.
    */
    void sendPatchModifications (int slot, int patchId, const QORCableModification* first,
                                 const QORCableModification* last);

private:
    //==============================================================================
    void sysExReceived (const juce::uint8* data, int numBytes) override;

    void messageReceived (QORReceiveMessage* message) override;
    void spontaneousMessageReceived (QORReceiveMessage* message) override;
    void replyRefused (int replyType, int slot, const juce::String& reason) override;
    void connectionStateChanged (bool isConnected) override;
    void protocolReady() override;
    void slotReadIncomplete (int slot, const juce::String& what) override;
    void uploadAbandoned (int slot, const juce::String& what) override;
    void slotReadBack (int slot) override;
    void editsDropped (const juce::String& what) override;
    void editsSuperseded (const juce::String& what) override;
    void settingsUnread (const juce::String& why) override;

    QORMIDI& midi;
    QORLogLimiter logLimiter;
    std::atomic<bool> connected { false };
    std::atomic<bool> ready { false };
    QORListenerList<Listener> listeners;
    QORProtocolMessageReceiver receiver;
    QORProtocolMessageSender sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORProtocol)
};
